// jaspel/log: `console` writes to the host log.
// log/info/debug go out as info lines, warn as warnings, error and failed assert as errors; trace adds the
// current stack. Arguments are joined by blanks; objects print as JSON when they can, errors with their stack.
const native = globalThis.__jaspelNative;

function show(value) {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.stack ? `${value}\n${value.stack}` : String(value);
  if (value !== null && typeof value === 'object') {
    try {
      return JSON.stringify(value);
    } catch (e) {
      // cyclic or not serialisable: fall back to the plain text form
    }
  }
  try {
    return String(value);
  } catch (e) {
    return Object.prototype.toString.call(value);
  }
}

function writer(level) {
  return (...args) => native.log(level, args.map(show).join(' '));
}

globalThis.console = {
  log: writer(0),
  info: writer(0),
  debug: writer(0),
  warn: writer(1),
  error: writer(2),
  trace: (...args) => native.log(0, [...args.map(show), new Error().stack].join(' ')),
  assert: (condition, ...args) => {
    if (!condition) native.log(2, ['Assertion failed', ...args.map(show)].join(' '));
  },
};
