// A real engine per test, a resolver over an in-memory module table, and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/jaspel/jaspel.h"

namespace jaspeltest {

// Module texts by id, with a count of every lookup, misses included. current holds the text handed
// out last, so that its pointer stays valid after Resolve returns.
struct Modules {
  std::map<std::string, std::string> texts;
  std::map<std::string, int> asked;
  std::string current;
};
inline Modules* gModules = nullptr;

// Looks the id up in the table of the running fixture. The returned pointer leads into
// gModules->current, so the next id that is found overwrites it. An unknown id gives nullptr and
// leaves textLen untouched.
inline const char* Resolve(const char* id, int32_t idLen, int32_t, const char**, int32_t*, int32_t* textLen) {
  std::string key(id, static_cast<size_t>(idLen));
  ++gModules->asked[key];
  auto it = gModules->texts.find(key);
  if (it == gModules->texts.end()) return nullptr;
  gModules->current = it->second;
  *textLen = static_cast<int32_t>(gModules->current.size());
  return gModules->current.data();
}

inline std::string Str(const char* p, int32_t n) { return p ? std::string(p, static_cast<size_t>(n)) : "<null>"; }

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gModules = &modules;
    engine = CreateJSEngine();
    ASSERT_NE(engine, nullptr);
    SetModuleResolver(engine, Resolve, 0);
  }
  void TearDown() override {
    if (engine) DestroyJSEngine(engine);
    gModules = nullptr;
  }

  // Evaluates a script and returns its completion value as text ("<exception> ..." on a JS exception).
  std::string Run(const std::string& code) {
    JaspelResult* r = Eval(engine, code.data(), static_cast<int32_t>(code.size()), "test.js");
    if (!r) {
      int32_t n = 0;
      const char* t = GetLastExceptionInfo(engine, &n);
      return "<exception> " + Str(t, n);
    }
    int32_t n = 0;
    const char* s = GetStringFromResult(r, &n);
    std::string out = Str(s, n);
    ResetResult(r);
    return out;
  }

  std::string LastError() {
    int32_t n = 0;
    const char* t = GetLastExceptionInfo(engine, &n);
    return Str(t, n);
  }

  JaspelFunction* Function(const std::string& code) {
    JaspelResult* r = Eval(engine, code.data(), static_cast<int32_t>(code.size()), "fn.js");
    // The message is evaluated only when the check fails, so the code runs a second time just to
    // fetch its exception text.
    EXPECT_NE(r, nullptr) << Run(code);
    if (!r) return nullptr;
    JaspelFunction* f = GetFunctionFromResult(r);
    ResetResult(r);
    return f;
  }

  JaspelIsolate* engine = nullptr;
  Modules modules;
};

// A file of the source tree (the built-in modules' scripts), as text.
inline std::string ReadSource(const std::string& rel) {
  // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
  // string instead of a failure, so a wrong path shows up only later in the test.
  std::ifstream in(std::string(CP_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace jaspeltest
