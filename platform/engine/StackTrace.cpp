/*
 * Turns the current call stack into text with glibc's backtrace functions and the C++ ABI
 * demangler.
 */
#include "platform/engine/StackTrace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace cp::engine {

std::string CurrentStackTrace(int skip) {
  void* frames[64];
  const int n = ::backtrace(frames, 64);
  std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, n), &std::free);
  // The symbol list is one malloc block, released by a single free; if it could not be allocated,
  // the trace is empty.
  if (!symbols) return {};
  std::string out;
  // Frame 0 is this function itself, so output starts at 1. At most 64 frames are captured,
  // skipped ones included.
  for (int i = 1 + skip; i < n; ++i) {
    // "binary(mangled+0x1f) [0x...]": the function's readable name when the binary exports it.
    std::string_view line(symbols.get()[i]);
    const auto open = line.find('('), plus = line.find('+', open == std::string_view::npos ? 0 : open);
    std::string name;
    if (open != std::string_view::npos && plus != std::string_view::npos && plus > open + 1) {
      std::string mangled(line.substr(open + 1, plus - open - 1));
      int status = 0;
      std::unique_ptr<char, decltype(&std::free)> demangled(
          abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
      // Names that do not demangle, such as those of C functions, are shown as they are.
      name = status == 0 && demangled ? demangled.get() : mangled;
    }
    out += name.empty() ? std::string(line) : name + " (at " + std::string(line.substr(0, open)) + ")";
    out += '\n';
  }
  return out;
}

}  // namespace cp::engine
