// jaspel/hostside: the `hostside` global, host types by dotted name.
// `hostside.Ns.Sub.Type` asks the host for "Ns.Sub.Type" (through __kwjsLoadType) and gives its class; a name
// the host does not know is a namespace when some host type's name lies under it, whose members are looked up
// the same way. Any other name is an unknown leaf: reading a member of it, calling or constructing it raises a
// host exception naming it, so a typo shows where it is written. A generic definition is written with `$` for
// the arity mark: `hostside.Ns.List$1` asks for "Ns.List`1". Results are cached per name.
function unknown(full) {
  const fail = () => globalThis.__kwjsCheckNamespace(full, true);
  return new Proxy(function () {}, {
    get(target, name) {
      if (typeof name !== 'string') return undefined;
      return fail();
    },
    apply: fail,
    construct: fail,
    set() {
      return false;
    },
  });
}

function namespace(prefix) {
  const members = new Map();
  return new Proxy(Object.create(null), {
    get(target, name) {
      if (typeof name !== 'string') return undefined;
      if (members.has(name)) return members.get(name);
      const full = (prefix ? prefix + '.' : '') + name.replace(/\$(\d+)$/, '`$1');
      let member = globalThis.__kwjsLoadType(full);
      if (member === undefined) member = globalThis.__kwjsCheckNamespace(full, false) ? namespace(full) : unknown(full);
      members.set(name, member);
      return member;
    },
    set() {
      return false;
    },
  });
}

Object.defineProperty(globalThis, 'hostside', { value: namespace(''), enumerable: false, configurable: false, writable: false });
