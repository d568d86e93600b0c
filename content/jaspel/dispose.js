// jaspel/dispose: the clean-up an environment on an outside engine runs when it is disposed.
// Its default export drops every pending timer and event handler hook the built-in modules own.
export default function dispose() {
  if (typeof jaspel.clearAllTimers === 'function') jaspel.clearAllTimers();
}
