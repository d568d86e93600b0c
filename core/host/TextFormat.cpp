/*
 * Turns floating-point values into text without depending on the locale. AppendFloating settles
 * NaN, infinities and zeros itself and has std::to_chars produce the shortest exponent form of the
 * rest; AppendShortest then splits that into sign, digits and exponent and lays them out again.
 */
#include "core/host/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace VozIrarozari::text {

namespace {

// `sci` is the shortest round-trip form in exponent notation ("d.dddde+XX"); `limit` is the decimal exponent
// from which the exponent form is used.
void AppendShortest(std::string& out, const char* sci, int limit) {
  std::string_view s(sci);
  bool neg = s.front() == '-';
  if (neg) s.remove_prefix(1);
  size_t e = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (neg) out += '-';
  if (exp >= limit || exp < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "E%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    out += buf;
  } else if (exp < 0) {
    out += "0.";
    // For 0.00015 the digits are "15" and exp is -4, so three zeros follow the point.
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  } else {
    // 1234.5 arrives as "1.2345e+03": intLen is 4, giving "1234", the point and "5". 1200 has only
    // the digits "12", so two zeros fill it up.
    size_t intLen = static_cast<size_t>(exp) + 1;
    if (digits.size() <= intLen) {
      out += digits;
      out.append(intLen - digits.size(), '0');
    } else {
      out.append(digits, 0, intLen);
      out += '.';
      out.append(digits, intLen);
    }
  }
}

template <class F>
void AppendFloating(std::string& out, F v, int limit) {
  if (std::isnan(v)) {
    out += "NaN";
  } else if (std::isinf(v)) {
    out += v < 0 ? "-Infinity" : "Infinity";
  } else if (v == 0) {
    out += std::signbit(v) ? "-0" : "0";
  } else {
    char buf[64];
    // std::to_chars writes no terminator, so one byte is held back for it.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
    *r.ptr = '\0';
    AppendShortest(out, buf, limit);
  }
}

}  // namespace

void AppendDouble(std::string& out, double v) { AppendFloating(out, v, 15); }
// The lower limit makes a float of 10000000 print as "1E+07", where a double prints all its
// digits.
void AppendFloat(std::string& out, float v) { AppendFloating(out, v, 7); }

}  // namespace VozIrarozari::text
