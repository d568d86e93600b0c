// jaspel/modular: the global clearModuleCache(), run last; it also freezes the `jaspel` global.
// It forgets both module caches: CommonJS modules (jaspel.require) and the engine's ES module map, so the
// next require or import asks the loader again. Modules already imported keep their bindings.
const native = globalThis.__jaspelNative;

globalThis.clearModuleCache = () => {
  jaspel.clearCommonJsCache();
  native.clearModuleCache();
};

// Last of the built-ins: from here on game code cannot replace what the `jaspel` global offers.
Object.freeze(jaspel);
