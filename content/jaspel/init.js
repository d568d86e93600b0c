// jaspel/init: runs first in every script environment.
// Defines `global` (the global object itself) and the `jaspel` global:
//   $ref(v) -> a by-reference holder for host ref/out parameters; $unref(r) reads it, $set(r, v) writes it;
//   getLoader() -> the host's module loader object (FileExists(path), ReadFile(path, debugPathHolder));
//   loadType(name | typeObject, ...typeArgs) -> a host class or undefined; getNestedTypes(...) -> host array;
//   $typeof(cls) -> the host type object of a class; $generic(cls, ...typeArgs) -> the constructed class;
//   $genericMethod(cls, name, ...typeArgs) -> a callable generic method.
const native = globalThis.__jaspelNative;

globalThis.global = globalThis;

let loader;
const jaspel = {
  $ref(value) {
    return native.newRef(value);
  },
  $unref(ref) {
    return ref.value;
  },
  $set(ref, value) {
    ref.value = value;
  },
  getLoader() {
    if (loader === undefined) loader = globalThis.__kwjsGetLoader();
    return loader;
  },
  loadType(...args) {
    return globalThis.__kwjsLoadType(...args);
  },
  getNestedTypes(...args) {
    return globalThis.__kwjsGetNestedTypes(...args);
  },
  $typeof(cls) {
    return cls ? cls.__p_innerType : undefined;
  },
  $generic(cls, ...typeArgs) {
    return globalThis.__kwjsLoadType(cls.__p_innerType, ...typeArgs);
  },
  $genericMethod(cls, name, ...typeArgs) {
    return globalThis.__kwjsGetGenericMethod(cls.__p_innerType, name, ...typeArgs);
  },
};

Object.defineProperty(globalThis, 'jaspel', { value: jaspel, enumerable: false, configurable: false, writable: false });
