// jaspel/promises: what happens to a promise rejection that nobody handled by the end of a tick.
// By default it is logged as an error with its reason and stack. jaspel.onUnhandledRejection(fn) installs
// fn(reason, promise) instead (null restores the default).
const native = globalThis.__jaspelNative;

jaspel.onUnhandledRejection = (fn) => {
  if (fn !== null && typeof fn !== 'function') throw new TypeError('jaspel.onUnhandledRejection needs a function or null');
  native.unhandledRejection = fn;
};
