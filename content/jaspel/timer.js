// jaspel/timer: setTimeout, setInterval, setImmediate and their clear functions, driven by the host's tick.
// One tick handler (registered with __kwjsRegisterTickHandler) runs, every frame, the timers due by the
// host's clock (the engine's, so they follow virtual time too), earliest first and in creation order for
// equal times. A one-shot timer is removed before its
// callback runs; an interval is rescheduled after it (never catching up a backlog in one frame). A callback
// that throws is logged; the other timers still run. jaspel.clearAllTimers() drops every timer.
const clock = globalThis.__jaspelNative.now;
const timers = new Map();
let nextId = 1;

function add(fn, delay, args, repeat) {
  if (typeof fn !== 'function') throw new TypeError('timer callback must be a function');
  const ms = Math.max(0, Number(delay) || 0);
  const id = nextId++;
  timers.set(id, { id, fn, args, due: clock() + ms, every: repeat ? Math.max(1, ms) : 0 });
  return id;
}

function tick() {
  const now = clock();
  const due = [];
  for (const t of timers.values()) if (t.due <= now) due.push(t);
  due.sort((a, b) => a.due - b.due || a.id - b.id);
  for (const t of due) {
    if (timers.get(t.id) !== t) continue;  // cleared by an earlier callback
    if (t.every) t.due = Math.max(t.due + t.every, now + 1);
    else timers.delete(t.id);
    try {
      t.fn(...t.args);
    } catch (e) {
      console.error('timer callback failed:', e);
    }
  }
}

globalThis.setTimeout = (fn, delay, ...args) => add(fn, delay, args, false);
globalThis.setInterval = (fn, delay, ...args) => add(fn, delay, args, true);
globalThis.setImmediate = (fn, ...args) => add(fn, 0, args, false);
globalThis.clearTimeout = (id) => void timers.delete(id);
globalThis.clearInterval = globalThis.clearTimeout;
globalThis.clearImmediate = globalThis.clearTimeout;
jaspel.clearAllTimers = () => timers.clear();

globalThis.__kwjsRegisterTickHandler(tick);
