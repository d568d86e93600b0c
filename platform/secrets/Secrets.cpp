/*
 * Masks secrets in text and JSON in two ways: by searching for registered values and by finding
 * the value that follows a telling name. Register expands a value into its encoded spellings and
 * publishes a new list under the registry's mutex; MaskKnown searches such a list without holding
 * the lock. MaskPatterns walks the words of a text, asks IsSecretKey about each and lets
 * ValueAfterName find the span to replace. RegisterFrom and MaskJson share one parse and recurse
 * through the result. A value must be registered before MaskKnown runs to be found by it.
 */
#include "platform/secrets/Secrets.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/secrets/Json.h"

namespace cp::secrets {
namespace {

// ---- names ----------------------------------------------------------------------------------------------------

// Compared against the end of the name in lower case with '_' and '-' removed, so "pay_token", "x-access-token"
// and "%26pfKey" (a word after a URL-encoded '&') all match. A bare "...key" is too common in log lines ("SystemKey",
// a dictionary's "key") to count: only the keys that are credentials do.
constexpr std::string_view kSecretEndings[] = {"token",
                                               "password",
                                               "passwd",
                                               "pwd",
                                               "secret",
                                               "credential",
                                               "credentials",
                                               "ticket",
                                               "cookie",
                                               "salt",
                                               "deviceid",
                                               "udid",
                                               "uniqueidentifier",
                                               "oaid",
                                               "imei",
                                               "androidid",
                                               "idfa",
                                               "idfv",
                                               "macaddress",
                                               "longitude",
                                               "latitude",
                                               "confirmcode",
                                               "verifycode",
                                               "verificationcode",
                                               "authorization",
                                               "signature",
                                               "appkey",
                                               "pfkey",
                                               "openkey",
                                               "apikey",
                                               "secretkey",
                                               "privatekey",
                                               "accesskey",
                                               "signkey",
                                               "signingkey",
                                               "sessionkey",
                                               "paykey",
                                               "authkey",
                                               "encryptkey",
                                               "encryptionkey",
                                               "aeskey",
                                               "masterkey",
                                               "clientkey"};

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string Folded(std::string_view key) {
  std::string out;
  for (char c : key)
    if (c != '_' && c != '-') out.push_back(Lower(c));
  return out;
}

// Works byte by byte, so the result is as long as the input and offsets fit both; MaskKnown relies
// on this.
std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view part) {
  // Testing at first keeps the unsigned subtraction from wrapping.
  if (at > text.size() || text.size() - at < part.size()) return false;
  for (std::size_t k = 0; k < part.size(); ++k)
    if (Lower(text[at + k]) != Lower(part[k])) return false;
  return true;
}

// ---- registered values ----------------------------------------------------------------------------------------

std::string UrlEncoded(std::string_view v, bool spaceAsPlus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : v) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ' && spaceAsPlus) {
      out.push_back('+');
    } else {
      // Two hex digits per byte: '/' is 0x2F and becomes "%2F". Register lowers the form
      // afterwards, so hex digits in either case match.
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string JsonEscaped(std::string_view v, bool escapeSlash) {
  // Dumps the value as a JSON string, whose two outer quotes are then cut off. The replace handler
  // is needed because a strict dump throws on invalid UTF-8.
  std::string out = DumpJson(nlohmann::json(std::string(v)), -1, ' ', false, nlohmann::json::error_handler_t::replace);
  out = out.substr(1, out.size() - 2);
  if (!escapeSlash) return out;
  std::string slashed;
  for (char c : out) {
    if (c == '/') slashed.push_back('\\');
    slashed.push_back(c);
  }
  return slashed;
}

// values holds the secrets exactly as registered, forms their lowercase spellings. mu guards both
// members; a published vector is never changed, only replaced by an extended copy.
struct Registry {
  std::mutex mu;
  std::set<std::string> values;
  std::shared_ptr<const std::vector<std::string>> forms = std::make_shared<std::vector<std::string>>();
};

Registry& R() {
  static Registry* r = new Registry;  // never destroyed: threads may log during exit
  return *r;
}

// Hands out a share of the current list, so the lock covers a pointer copy and not a search, and
// the list outlives its replacement by Register.
std::shared_ptr<const std::vector<std::string>> Forms() {
  auto& r = R();
  std::lock_guard lock(r.mu);
  return r.forms;
}

// ---- patterns -------------------------------------------------------------------------------------------------

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return IsBlank(c) || c == '\n' || c == '\r'; }

// A quote as the text writes it: `"`, `'`, an escaped quote (`\"`, `\\\"`) or "%22". Its length, 0 for none.
std::size_t QuoteAt(std::string_view t, std::size_t at) {
  if (StartsWithNoCase(t, at, "%22")) return 3;
  std::size_t k = at;
  while (k < t.size() && t[k] == '\\') ++k;
  // Backslashes count only when a quote follows them: three backslashes and a quote give 4.
  if (k < t.size() && (t[k] == '"' || t[k] == '\'')) return k + 1 - at;
  return 0;
}

// Blanks and line ends between a separator and its value, as written or JSON-escaped ("\n").
std::size_t SkipSpace(std::string_view t, std::size_t at) {
  while (at < t.size()) {
    if (IsSpace(t[at])) {
      ++at;
    } else if (t[at] == '\\' && at + 1 < t.size() && (t[at + 1] == 'n' || t[at + 1] == 'r' || t[at + 1] == 't')) {
      at += 2;
    } else {
      break;
    }
  }
  return at;
}

// "=", ":", "%3D" or "%3A": its length, 0 for none.
std::size_t SeparatorAt(std::string_view t, std::size_t at) {
  if (at < t.size() && (t[at] == '=' || t[at] == ':')) return 1;
  if (StartsWithNoCase(t, at, "%3D") || StartsWithNoCase(t, at, "%3A")) return 3;
  return 0;
}

// Where an unquoted value ends. A comma belongs to the value unless a blank, a quote or a closing bracket follows
// it (the value "a,b" is one secret; "a, b" and "a,\"next\"" are a list).
bool EndsUnquoted(std::string_view t, std::size_t k) {
  const char c = t[k];
  if (IsSpace(c) || c == '"' || c == '\'' || c == '\\' || c == '&' || c == ';' || c == ')' || c == ']' || c == '}' ||
      c == '<' || c == '>' || c == '|')
    return true;
  if (c == ',') {
    if (k + 1 >= t.size()) return true;
    const char n = t[k + 1];
    return IsSpace(n) || n == '"' || n == '\'' || n == '\\' || n == ']' || n == '}';
  }
  // Other URL escapes stay inside the value, so "a%2Fb%26c" ends before "%26".
  return StartsWithNoCase(t, k, "%26") || StartsWithNoCase(t, k, "%20") || StartsWithNoCase(t, k, "%22");
}

// The end of a quoted value that starts at `from` and closes with the quote `q`; the line's end (or the text's) when
// the quote never closes.
std::size_t QuotedEnd(std::string_view t, std::size_t from, std::string_view q) {
  if (q.size() == 1) {
    for (std::size_t k = from; k < t.size(); ++k) {
      if (t[k] == '\\') {
        ++k;
      } else if (t[k] == q[0]) {
        return k;
      }
    }
  } else {
    // The closing quote must be spelled like the opening one. When that is an escaped quote, a
    // match right after another backslash is the tail of a more deeply escaped quote and is passed
    // over. A match at from means an empty value.
    for (std::size_t k = from; k + q.size() <= t.size(); ++k)
      if (StartsWithNoCase(t, k, q) && (k == from || t[k - 1] != '\\' || q[0] != '\\')) return k;
  }
  const std::size_t line = t.find('\n', from);
  return line == std::string_view::npos ? t.size() : line;
}

struct Span {
  std::size_t begin = 0, end = 0;
};

// The value after the name that ends at `at`, or an empty span.
Span ValueAfterName(std::string_view t, std::size_t at, bool authorization) {
  std::size_t j = at;
  while (std::size_t q = QuoteAt(t, j)) j += q;  // the name's closing quote
  while (j < t.size() && IsBlank(t[j])) ++j;
  const std::size_t sep = SeparatorAt(t, j);
  if (!sep) return {};
  j = SkipSpace(t, j + sep);
  // The span leaves the quotes in place: token="abc" gives {7, 10}. A quoted authorization value
  // is taken whole, scheme included.
  if (const std::size_t q = QuoteAt(t, j)) {
    const std::string_view quote = t.substr(j, q);
    return {j + q, QuotedEnd(t, j + q, quote)};
  }
  if (j < t.size() && (t[j] == '{' || t[j] == '[')) return {};  // a nested object: its own names are checked
  std::size_t v = j;
  while (v < t.size() && !EndsUnquoted(t, v)) ++v;
  if (authorization) {
    // "Authorization: Bearer x": the scheme stays readable, the credential after it is masked.
    const std::string scheme = Lowered(t.substr(j, v - j));
    // In "Authorization: Bearer abc" the scheme spans 15 to 21, so j moves on to 22 and the result
    // is {22, 25}. With no blank after it, the word is itself the value.
    if ((scheme == "bearer" || scheme == "basic" || scheme == "token" || scheme == "digest") && v < t.size() &&
        IsBlank(t[v])) {
      j = v;
      while (j < t.size() && IsBlank(t[j])) ++j;
      v = j;
      while (v < t.size() && !EndsUnquoted(t, v)) ++v;
    }
  }
  return {j, v};
}

// A value that begins with the mask counts as done, so MaskPatterns passes over what MaskKnown
// replaced.
bool Masked(std::string_view t, Span s) { return t.substr(s.begin, s.end - s.begin).starts_with(kMasked); }

// ---- JSON -----------------------------------------------------------------------------------------------------

using Json = nlohmann::ordered_json;
// Bounds the recursion of both walks below. JSON held in a string continues its parent's count
// instead of starting again at 0.
constexpr int kMaxDepth = 64;

void MaskJsonValue(Json& v, int depth) {
  if (depth > kMaxDepth) return;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      const bool blank = it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty());
      // An object or array under a secret name is walked, not replaced. A number or boolean turns
      // into a string: {"longitude":12.5} becomes {"longitude":"***"}. Null and empty strings stay
      // as they are.
      if (IsSecretKey(it.key()) && !it->is_object() && !it->is_array()) {
        if (!blank) *it = std::string(kMasked);
      } else {
        MaskJsonValue(*it, depth + 1);
      }
    }
  } else if (v.is_array()) {
    for (auto& e : v) MaskJsonValue(e, depth + 1);
  } else if (v.is_string()) {
    // s refers into v. Both assignments below build their new string before v changes, but s must
    // not be read after either.
    const std::string& s = v.get_ref<const std::string&>();
    if (s.find_first_of("{[") != std::string::npos) {
      auto inner = ParseOrderedJsonOrDiscarded(s);
      if (!inner.is_discarded() && (inner.is_object() || inner.is_array())) {
        MaskJsonValue(inner, depth + 1);
        v = DumpJson(inner, -1, ' ', false, Json::error_handler_t::replace);
        return;
      }
    }
    v = Mask(s);
  }
}

void RegisterJsonValue(const Json& v, int depth) {
  if (depth > kMaxDepth) return;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      // Only strings are registered, so a number under a secret name is left out. A secret string
      // is registered whole, even when it holds JSON.
      if (it->is_string() && IsSecretKey(it.key()))
        Register(it->get_ref<const std::string&>());
      else
        RegisterJsonValue(*it, depth + 1);
    }
  } else if (v.is_array()) {
    for (const auto& e : v) RegisterJsonValue(e, depth + 1);
  } else if (v.is_string() && v.get_ref<const std::string&>().find_first_of("{[") != std::string::npos) {
    auto inner = ParseOrderedJsonOrDiscarded(v.get_ref<const std::string&>());
    // A result that is itself a string is walked too, so JSON encoded twice is still reached.
    if (!inner.is_discarded()) RegisterJsonValue(inner, depth + 1);
  }
}

// A parsed object or array, or none (not JSON, or nested too deep to walk).
std::optional<Json> Parsed(std::string_view json) {
  bool tooDeep = false;
  auto v = ParseOrderedJson(
      json,
      [&](int depth, Json::parse_event_t, Json&) {
        // The parse runs on and the flag is read afterwards. Returning false here would drop the
        // element from the result.
        tooDeep |= depth > kMaxDepth;
        return true;
      },
      false);
  if (tooDeep || v.is_discarded() || !(v.is_object() || v.is_array())) return std::nullopt;
  return v;
}

}  // namespace

void RegisterFrom(std::string_view json) {
  if (auto v = Parsed(json)) RegisterJsonValue(*v, 0);
}

void Register(std::string_view value) {
  if (value.size() < kMinSecretLength) return;
  auto& r = R();
  std::lock_guard lock(r.mu);
  if (!r.values.emplace(value).second) return;
  // Copy, extend, then publish: readers may hold the old vector outside the lock, so it must not
  // change.
  auto forms = std::make_shared<std::vector<std::string>>(*r.forms);
  // The spellings are plain, URL-encoded with "%20" or '+', JSON-escaped without and with an
  // escaped slash, and JSON-escaped twice for JSON inside a JSON string. For "a/b c" the six come
  // down to four: a/b c, a%2fb%20c, a%2fb+c and a\/b c.
  for (std::string f :
       {std::string(value), UrlEncoded(value, false), UrlEncoded(value, true), JsonEscaped(value, false),
        JsonEscaped(value, true), JsonEscaped(JsonEscaped(value, false), false)}) {
    f = Lowered(f);
    if (std::find(forms->begin(), forms->end(), f) == forms->end()) forms->push_back(std::move(f));
  }
  r.forms = std::move(forms);
}

bool IsRegistered(std::string_view value) {
  auto& r = R();
  std::lock_guard lock(r.mu);
  // Compares exact bytes, while MaskKnown also finds other letter cases and encodings.
  return r.values.count(std::string(value)) > 0;
}

bool IsSecretKey(std::string_view key) {
  // Only the end of the folded name counts: "Access-Token" folds to "accesstoken" and matches,
  // "tokenCount" does not.
  const std::string k = Folded(key);
  return std::any_of(std::begin(kSecretEndings), std::end(kSecretEndings),
                     [&](std::string_view e) { return k.ends_with(e); });
}

std::string MaskKnown(std::string_view text) {
  const auto forms = Forms();
  if (forms->empty() || text.empty()) return std::string(text);
  const std::string lower = Lowered(text);
  // One flag per byte of text, allocated at the first match. Marking before replacing lets
  // overlapping forms be masked together.
  std::vector<bool> hit;
  for (const auto& f : *forms) {
    // Advancing by one rather than by the form's length finds overlapping matches: "abab" occurs
    // in "ababab" at 0 and 2, so all six bytes are marked.
    for (std::size_t at = lower.find(f); at != std::string::npos; at = lower.find(f, at + 1)) {
      if (hit.empty()) hit.assign(text.size(), false);
      std::fill(hit.begin() + static_cast<std::ptrdiff_t>(at), hit.begin() + static_cast<std::ptrdiff_t>(at + f.size()),
                true);
    }
  }
  if (hit.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (!hit[i]) {
      out.push_back(text[i++]);
      continue;
    }
    // A run of marked bytes becomes one mask, so the output does not show the secret's length.
    out.append(kMasked);
    while (i < text.size() && hit[i]) ++i;
  }
  return out;
}

std::string MaskPatterns(std::string_view t) {
  std::string out;
  // copied is the end of the text already carried over to out, i is where the scan goes on; copied
  // never passes i.
  std::size_t copied = 0, i = 0;
  auto maskSpan = [&](Span s) {
    out.append(t.substr(copied, s.begin - copied));
    out.append(kMasked);
    copied = i = s.end;
  };
  while (i < t.size()) {
    if (!IsWordChar(t[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < t.size() && IsWordChar(t[end])) ++end;
    const std::string name = Folded(t.substr(i, end - i));
    // Unless a span is masked, the scan resumes right after the name, so names inside a nested
    // object are still examined.
    i = end;
    if (name == "bearer") {
      // "Bearer x": a blank, then the credential.
      std::size_t j = end;
      while (j < t.size() && IsBlank(t[j])) ++j;
      if (j == end) continue;
      Span s{j, j};
      while (s.end < t.size() && !EndsUnquoted(t, s.end)) ++s.end;
      if (s.end > s.begin && !Masked(t, s)) maskSpan(s);
      continue;
    }
    if (!IsSecretKey(name)) continue;
    const Span s = ValueAfterName(t, end, name.ends_with("authorization"));
    // In "token=abc&x=1" the span is {6, 9}: out becomes "token=***" and the scan goes on at '&'.
    if (s.end > s.begin && !Masked(t, s)) maskSpan(s);
  }
  if (copied == 0) return std::string(t);
  out.append(t.substr(copied));
  return out;
}

// Known values go first because a pattern may cut one short. With "ab cd" registered, patterns
// alone would turn "token=ab cd" into "token=*** cd", and the full value could no longer be found.
std::string Mask(std::string_view text) { return MaskPatterns(MaskKnown(text)); }

std::string MaskJson(std::string_view json) {
  auto v = Parsed(json);
  // Also taken for a bare JSON string or number, and for nesting past kMaxDepth.
  if (!v) return Mask(json);
  MaskJsonValue(*v, 0);
  // Numbers and names are not masked as text above; a registered value among them still is.
  return MaskKnown(DumpJson(*v, -1, ' ', false, Json::error_handler_t::replace));
}

std::string MaskValue(std::string_view key, std::string_view value) {
  // A secret name hides the whole value whatever it looks like; an empty value falls through and
  // stays empty.
  if (IsSecretKey(key) && !value.empty()) return std::string(kMasked);
  return Mask(value);
}

}  // namespace cp::secrets
