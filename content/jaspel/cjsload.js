// jaspel/cjsload: jaspel.require(id), CommonJS modules through the host's loader.
// An id starting with "./" or "../" is taken relative to the requiring module; a file the loader does not
// have is tried again with ".cjs" appended. The text comes from the loader's ReadFile (its debug path names
// the module in stacks) and runs once, wrapped as (exports, require, module, __filename, __dirname); ".json"
// files are parsed. Results are cached by id (a cycle sees the partial exports) until
// jaspel.clearCommonJsCache(). A module that throws is not cached and the error reaches the caller.
const native = globalThis.__jaspelNative;
const cache = new Map();

function normalise(path) {
  const out = [];
  for (const part of path.split('/')) {
    if (part === '..') out.pop();
    else if (part !== '.' && part !== '') out.push(part);
  }
  return out.join('/');
}

function dirname(id) {
  const at = id.lastIndexOf('/');
  return at < 0 ? '' : id.slice(0, at);
}

function resolve(id, from) {
  const full = id.startsWith('./') || id.startsWith('../') ? normalise(dirname(from) + '/' + id) : id;
  const loader = jaspel.getLoader();
  if (loader.FileExists(full)) return full;
  if (loader.FileExists(full + '.cjs')) return full + '.cjs';
  throw new Error(`module not found: ${id}` + (from ? ` (required from ${from})` : ''));
}

function load(id, from) {
  const full = resolve(String(id), from);
  const cached = cache.get(full);
  if (cached) return cached.exports;
  const debugPath = jaspel.$ref('');
  const text = jaspel.getLoader().ReadFile(full, debugPath);
  if (text === null || text === undefined) throw new Error(`module not found: ${full}`);
  const module = { id: full, filename: full, exports: {}, loaded: false };
  if (full.endsWith('.json')) {
    module.exports = JSON.parse(text);
    module.loaded = true;
    cache.set(full, module);
    return module.exports;
  }
  // The wrapper's head is line 0, so the module's own lines and columns stay as they are.
  const body = native.evalScript(
    '(function (exports, require, module, __filename, __dirname) {\n' + text + '\n})',
    debugPath.value || full, 0);
  cache.set(full, module);
  try {
    body.call(module.exports, module.exports, (child) => load(child, full), module, full, dirname(full));
  } catch (e) {
    cache.delete(full);
    throw e;
  }
  module.loaded = true;
  return module.exports;
}

jaspel.require = (id) => load(id, '');
jaspel.clearCommonJsCache = () => cache.clear();
