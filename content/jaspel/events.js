// jaspel/events: a small event hub on `jaspel`.
// jaspel.on(name, fn) adds a handler (a handler already added is moved to the end, never doubled);
// jaspel.off(name, fn) removes it; jaspel.emit(name, ...args) calls the handlers of that moment in order,
// each on its own: a handler that throws is logged and the others still run.
const handlers = new Map();

jaspel.on = (name, fn) => {
  if (typeof fn !== 'function') throw new TypeError('jaspel.on needs a function');
  const list = handlers.get(name) || [];
  const at = list.indexOf(fn);
  if (at >= 0) list.splice(at, 1);
  list.push(fn);
  handlers.set(name, list);
};

jaspel.off = (name, fn) => {
  const list = handlers.get(name);
  if (!list) return;
  const at = list.indexOf(fn);
  if (at >= 0) list.splice(at, 1);
  if (list.length === 0) handlers.delete(name);
};

jaspel.emit = (name, ...args) => {
  const list = handlers.get(name);
  if (!list) return;
  for (const fn of [...list]) {
    try {
      fn(...args);
    } catch (e) {
      console.error(`event ${String(name)} handler failed:`, e);
    }
  }
};
