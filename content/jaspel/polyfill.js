// jaspel/polyfill: the few web globals the engine lacks that game scripts expect.
// queueMicrotask(fn) runs fn as a promise job (in the host's tick).
if (typeof globalThis.queueMicrotask !== 'function') {
  globalThis.queueMicrotask = (fn) => {
    if (typeof fn !== 'function') throw new TypeError('queueMicrotask needs a function');
    Promise.resolve().then(() => fn());
  };
}
