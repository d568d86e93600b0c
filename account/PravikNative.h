#pragma once
// Calls into the native account SDK module: each entry found by name on its first use and kept; texts go as
// NUL-terminated copies (absent: null), booleans and enumerations as int32; a text result is copied and released
// with free, a bool result is non-zero for true. A missing module or entry throws, for the bridge operation to
// log and answer its fallback.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/sdk/pravik.h"

namespace Nubrex::Pravik {

// The module or one of its entries could not be found.
class NativeEntryMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace native {

// The entry's address, or throws NativeEntryMissing.
void* Find(const char* entry);

// One cache slot per entry name.
template <class Fn>
Fn Entry(const char* name, std::atomic<void*>& slot) {
  void* p = slot.load(std::memory_order_acquire);
  if (!p) {
    p = Find(name);
    slot.store(p, std::memory_order_release);
  }
  return reinterpret_cast<Fn>(p);
}

// Argument conversion: the value as the C entry takes it, valid until the call returns.
inline const char* Arg(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }
inline const char* Arg(const std::string& s) { return s.c_str(); }
inline const char* Arg(const char* s) { return s; }
inline int32_t Arg(bool b) { return b ? 1 : 0; }
inline double Arg(double d) { return d; }
template <class R, class... P>
auto Arg(R (*callback)(P...)) {
  return callback;
}
template <class E>
requires(std::is_integral_v<E> || std::is_enum_v<E>) int32_t Arg(E e) { return static_cast<int32_t>(e); }

// A text result: copied, the native buffer released.
inline std::optional<std::string> TakeText(char* p) {
  if (!p) return std::nullopt;
  std::string out(p);
  std::free(p);
  return out;
}

// Calls entry Fn (found by `name`, which is Fn's own name) with the converted arguments; a char* result comes
// back as an optional text.
template <auto Fn, class... A>
auto Call(const char* name, const A&... a) {
  static std::atomic<void*> slot{nullptr};
  auto fn = Entry<decltype(Fn)>(name, slot);
  using R = decltype(fn(Arg(a)...));
  if constexpr (std::is_same_v<R, char*>)
    return TakeText(fn(Arg(a)...));
  else
    return fn(Arg(a)...);
}

}  // namespace native

// Calls the C entry NAME of pravik.h.
#define PRAVIK_NATIVE(NAME, ...) ::Nubrex::Pravik::native::Call<&::NAME>(#NAME __VA_OPT__(, ) __VA_ARGS__)

}  // namespace Nubrex::Pravik
