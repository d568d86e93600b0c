#pragma once
// How host values print in log lines and texts: "True"/"False" for booleans, the shortest round-trip form of
// numbers (exponent form from 1E+15 up and from 1E-05 down, as "1E+15", "1.5E-07"), "NaN", "Infinity", "-Infinity";
// an absent value (null pointer, empty optional, nullptr) adds nothing. One helper, used everywhere.
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace VozIrarozari::text {

void AppendDouble(std::string& out, double v);
void AppendFloat(std::string& out, float v);

template <class T>
void Append(std::string& out, const T& v);

namespace detail {
template <class T>
concept HasToString = requires(const T& t) {
  { t.ToString() } -> std::convertible_to<std::string>;
};
}  // namespace detail

template <class T>
void Append(std::string& out, const T& v) {
  using U = std::decay_t<T>;
  if constexpr (std::is_array_v<T>) {
    out += std::string_view(v);
  } else if constexpr (std::is_same_v<U, bool>) {
    out += v ? "True" : "False";
  } else if constexpr (std::is_same_v<U, char>) {
    out += v;
  } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
  } else if constexpr (std::is_same_v<U, double>) {
    AppendDouble(out, v);
  } else if constexpr (std::is_same_v<U, float>) {
    AppendFloat(out, v);
  } else if constexpr (std::is_integral_v<U>) {
    out += std::to_string(v);
  } else if constexpr (std::is_enum_v<U>) {
    out += std::to_string(static_cast<std::underlying_type_t<U>>(v));
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    if (v) out += v;
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    out += std::string_view(v);
  } else if constexpr (detail::HasToString<U>) {
    out += v.ToString();
  } else if constexpr (requires { v.has_value(); *v; }) {
    if (v.has_value()) Append(out, *v);
  } else if constexpr (requires { static_cast<bool>(v); *v; }) {
    if (v) Append(out, *v);  // pointers and smart pointers
  } else {
    static_assert(sizeof(U) == 0, "no text form for this type");
  }
}

template <class T>
std::string ToText(const T& v) {
  std::string s;
  Append(s, v);
  return s;
}

}  // namespace VozIrarozari::text
