// ES modules: the resolve hook asks the host's resolver once per specifier; the engine caches the module.
#include "platform/jaspel/Modules.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Modules.h>
#include <js/Promise.h>
#include <js/SourceText.h>

#include <utility>

#include "platform/jaspel/Utf8.h"

namespace cp::jaspel {
namespace {

// The private value that LoadModule gives each module is its identifier. Code without one, such as
// a script run by Eval, yields an empty text, so its relative imports start at the root.
std::string ModuleId(JSContext* cx, JS::HandleValue priv) {
  std::string id;
  if (priv.isString()) {
    JS::RootedString str(cx, priv.toString());
    if (!AppendUtf8(cx, str, id)) JS_ClearPendingException(cx);
  }
  return id;
}

// "./x" and "../x" are taken relative to the importing module's identifier; others pass as they are.
std::string ResolveSpecifier(const std::string& referrer, const std::string& spec) {
  // From "game/ui/menu.mjs", "../core/log.mjs" first collects game and ui, then ".." drops ui,
  // leaving "game/core/log.mjs". Empty and "." parts vanish, and a ".." with nothing left to drop
  // is ignored, so the result never climbs above the root.
  if (spec.rfind("./", 0) != 0 && spec.rfind("../", 0) != 0) return spec;
  std::vector<std::string> parts;
  auto split = [&](const std::string& s) {
    size_t start = 0;
    while (start <= s.size()) {
      size_t end = s.find('/', start);
      if (end == std::string::npos) end = s.size();
      std::string part = s.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
  };
  size_t slash = referrer.rfind('/');
  if (slash != std::string::npos) split(referrer.substr(0, slash));
  split(spec);
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

JSObject* RequestedModule(JSContext* cx, JS::HandleValue referencingPrivate, JS::HandleObject moduleRequest) {
  JaspelIsolate* e = CurrentEngine(cx);
  if (!e) {
    JS_ReportErrorASCII(cx, "import outside a jaspel engine");
    return nullptr;
  }
  JS::RootedString spec(cx, JS::GetModuleRequestSpecifier(cx, moduleRequest));
  std::string specifier;
  if (!spec || !AppendUtf8(cx, spec, specifier)) return nullptr;
  return LoadModule(cx, e, ResolveSpecifier(ModuleId(cx, referencingPrivate), specifier));
}

JSObject* ResolveHook(JSContext* cx, JS::HandleValue referencingPrivate, JS::HandleObject moduleRequest) {
  return RequestedModule(cx, referencingPrivate, moduleRequest);
}

bool MetadataHook(JSContext* cx, JS::HandleValue priv, JS::HandleObject meta) {
  // import.meta.url is the module's identifier, not the debugger URL kept in scriptUrls; without
  // an identifier it is undefined.
  JS::RootedValue url(cx, priv.isString() ? priv : JS::UndefinedHandleValue);
  return JS_DefineProperty(cx, meta, "url", url, JSPROP_ENUMERATE);
}

bool DynamicImportHook(JSContext* cx, JS::HandleValue referencingPrivate, JS::HandleObject moduleRequest,
                       JS::HandleObject promise) {
  JS::RootedObject module(cx, RequestedModule(cx, referencingPrivate, moduleRequest));
  JS::RootedValue rval(cx);
  // The steps stop at the first failure, leaving its exception pending and evaluationPromise null;
  // FinishDynamicModuleImport then rejects the script's promise with that exception. On success
  // the import waits on the evaluation promise, so a top-level await is honoured.
  bool ok = module && JS::ModuleInstantiate(cx, module) && JS::ModuleEvaluate(cx, module, &rval);
  JS::RootedObject evaluationPromise(cx, ok && rval.isObject() ? &rval.toObject() : nullptr);
  return JS::FinishDynamicModuleImport(cx, evaluationPromise, referencingPrivate, moduleRequest, promise);
}

}  // namespace

void InstallModuleHooks(JSContext* cx) {
  JSRuntime* rt = JS_GetRuntime(cx);
  JS::SetModuleResolveHook(rt, ResolveHook);
  JS::SetModuleMetadataHook(rt, MetadataHook);
  JS::SetModuleDynamicImportHook(rt, DynamicImportHook);
}

namespace {
// The built-in modules have one id each: "jaspel/init", "jaspel/init.js" and "jaspel/init.mjs" are one module.
std::string CanonicalId(const std::string& id) {
  if (id.rfind("jaspel/", 0) != 0) return id;
  auto endsWith = [&](std::string_view tail) {
    return id.size() >= tail.size() && id.compare(id.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (endsWith(".mjs")) return id;
  if (endsWith(".js")) return id.substr(0, id.size() - 3) + ".mjs";
  // An extension counts only in the last path part: in "jaspel/v1.2/init" the last dot comes
  // before the last slash, so ".mjs" is still added. Another extension, as in "jaspel/data.json",
  // stays.
  size_t slash = id.rfind('/'), dot = id.rfind('.');
  return dot == std::string::npos || dot < slash ? id + ".mjs" : id;
}

}  // namespace

// Looks the module up by its canonical id, else asks the resolver, compiles the text and stores
// the module. It neither links nor evaluates: callers do that, and linking comes back here through
// ResolveHook. The returned pointer is unrooted, so callers root it at once.
JSObject* LoadModule(JSContext* cx, JaspelIsolate* e, const std::string& requested) {
  const std::string id = CanonicalId(requested);
  auto cached = e->modules.find(id);
  if (cached != e->modules.end()) return *cached->second;
  const char* text = nullptr;
  const char* debugPath = nullptr;
  int32_t textLen = 0, debugPathLen = 0;
  // SetModuleUrl fills this during the resolver call, so a value left by an earlier load must go
  // first or it would be filed under this module's path.
  e->resolvedUrl.clear();
  if (e->resolver) {
    GcStressPoint();
    try {
      text = e->resolver(id.c_str(), static_cast<int32_t>(id.size()), e->envIdx, &debugPath, &debugPathLen, &textLen);
    } catch (...) {
      text = nullptr;
    }
  }
  if (!text) {
    JS_ReportErrorUTF8(cx, "module not found: %s", id.c_str());
    return nullptr;
  }
  std::u16string source;
  Utf8ToUtf16(text, static_cast<size_t>(textLen > 0 ? textLen : 0), source);
  std::string path = debugPath && debugPathLen > 0 ? std::string(debugPath, static_cast<size_t>(debugPathLen)) : id;
  if (!e->resolvedUrl.empty()) e->scriptUrls[path] = std::exchange(e->resolvedUrl, {});
  JS::CompileOptions opts(cx);
  opts.setFileAndLine(path.c_str(), 1);
  JS::SourceText<char16_t> src;
  if (!src.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed)) return nullptr;
  JS::RootedObject module(cx, JS::CompileModule(cx, opts, src));
  if (!module) return nullptr;
  JSString* idStr = NewStringUtf8(cx, id.data(), id.size());
  if (!idStr) return nullptr;
  // Nothing may allocate between making idStr, which is unrooted, and storing it here. This id is
  // what ModuleId later reads to resolve the module's own imports.
  JS::SetModulePrivate(module, JS::StringValue(idStr));
  // Stored before anything links it, so when two modules import each other the second lookup finds
  // this one instead of compiling it again.
  e->modules[id] = std::make_unique<JS::PersistentRootedObject>(cx, module);
  return module;
}

}  // namespace cp::jaspel

using namespace cp::jaspel;

namespace {

JaspelResult* Fail(JaspelIsolate* e, JSContext* cx) {
  e->lastException = TakeException(cx);
  return nullptr;
}

JaspelResult* Keep(JaspelIsolate* e, JS::HandleValue v) {
  auto* r = new JaspelResult(e, true);
  r->value = v;
  e->results.insert(r);
  return r;
}

}  // namespace

extern "C" {

// `exportee` picks what comes back: null gives undefined, an empty name the whole namespace
// object, and "start" the export of that name, or undefined if there is none. A null return leaves
// its reason in lastException, except when the arguments are refused at the start.
JaspelResult* ExecuteModule(JaspelIsolate* e, const char* path, const char* exportee) {
  if (!e || !Cx() || !path) return nullptr;
  JSContext* cx = Cx();
  try {
    EnterEngine enter(e);
    JS::RootedObject module(cx, LoadModule(cx, e, path));
    if (!module || !JS::ModuleInstantiate(cx, module)) return Fail(e, cx);
    JS::RootedValue rval(cx);
    if (!JS::ModuleEvaluate(cx, module, &rval)) return Fail(e, cx);
    if (rval.isObject()) {
      JS::RootedObject promise(cx, &rval.toObject());
      // A module with top-level await settles through jobs.
      if (JS::IsPromiseObject(promise) && JS::GetPromiseState(promise) == JS::PromiseState::Pending) {
        js::RunJobs(cx);
        // Waiting on something outside the jobs (a timer, the host): no exports to read yet.
        if (JS::GetPromiseState(promise) == JS::PromiseState::Pending) {
          e->lastException = std::string("module ") + path + " has not finished evaluating: a top-level await is pending";
          return nullptr;
        }
      }
      // A module that throws does not make ModuleEvaluate fail: its promise is rejected. This
      // turns the rejection back into a pending exception that Fail can read.
      if (!JS::ThrowOnModuleEvaluationFailure(cx, promise, JS::ThrowModuleErrorsSync)) return Fail(e, cx);
    }
    JS::RootedValue out(cx);
    if (exportee) {
      JS::RootedObject ns(cx, JS::GetModuleNamespace(cx, module));
      if (!ns) return Fail(e, cx);
      if (*exportee == '\0') {
        out.setObject(*ns);
      } else {
        JS::RootedId id(cx);
        if (!IdFromUtf8(cx, exportee, &id) || !JS_GetPropertyById(cx, ns, id, &out)) return Fail(e, cx);
      }
    }
    return Keep(e, out);
  } catch (...) {
    e->lastException = "ExecuteModule: host failure";
    return nullptr;
  }
}

// Runs classic script text, not a module, so the value is that of its last statement. A length of
// 0 or below runs an empty text and gives undefined.
JaspelResult* Eval(JaspelIsolate* e, const char* code, int32_t codeLen, const char* path) {
  if (!e || !Cx() || !code) return nullptr;
  JSContext* cx = Cx();
  try {
    EnterEngine enter(e);
    std::u16string source;
    Utf8ToUtf16(code, static_cast<size_t>(codeLen > 0 ? codeLen : 0), source);
    JS::CompileOptions opts(cx);
    opts.setFileAndLine(path ? path : "chunk", 1);
    JS::SourceText<char16_t> src;
    JS::RootedValue out(cx);
    if (!src.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed) ||
        !JS::Evaluate(cx, opts, src, &out))
      return Fail(e, cx);
    return Keep(e, out);
  } catch (...) {
    e->lastException = "Eval: host failure";
    return nullptr;
  }
}

const char* GetLastExceptionInfo(JaspelIsolate* e, int32_t* len) {
  if (!e) {
    if (len) *len = 0;
    return "";
  }
  if (len) *len = static_cast<int32_t>(e->lastException.size());
  return e->lastException.c_str();
}

void ResetResult(JaspelResult* r) {
  if (!r) return;
  if (r->owned) {
    r->engine->results.erase(r);
    delete r;
    return;
  }
  // A function's built-in result is part of its handle and cannot be freed here; it drops its
  // value, and its text strings are kept for reuse.
  r->value.setUndefined();
  r->scratchUsed = 0;
}

}  // extern "C"
