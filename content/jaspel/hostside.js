// jaspel/hostside: the `hostside` global, host types by dotted name.
// `hostside.Ns.Sub.Type` asks the host for "Ns.Sub.Type" (through __kwjsLoadType) and gives its class; a name
// the host does not know is taken as a namespace, whose members are looked up the same way. A generic
// definition is written with `$` for the arity mark: `hostside.Ns.List$1` asks for "Ns.List`1".
// Results are cached per name.
function namespace(prefix) {
  const members = new Map();
  return new Proxy(Object.create(null), {
    get(target, name) {
      if (typeof name !== 'string') return undefined;
      if (members.has(name)) return members.get(name);
      const full = (prefix ? prefix + '.' : '') + name.replace(/\$(\d+)$/, '`$1');
      let member = globalThis.__kwjsLoadType(full);
      if (member === undefined) member = namespace(full);
      members.set(name, member);
      return member;
    },
    set() {
      return false;
    },
  });
}

Object.defineProperty(globalThis, 'hostside', { value: namespace(''), enumerable: false, configurable: false, writable: false });
