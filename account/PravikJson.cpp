/*
 * Turns JSON text into records and records into JSON text. Builder grows a value tree from the
 * parser's events and applies the number rules on the way; JsonSerializable::Fill then walks the
 * record's field table, and each field converts its value through the convert functions or throws
 * JsonMappingError. In the other direction Dict gathers the fields into an ordered map that
 * WriteJson renders as ASCII. Nested records take the same path, as converting to a record member
 * calls Fill again.
 */
#include "account/PravikJson.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/jaspel/Utf8.h"
#include "platform/secrets/Json.h"
#include "platform/secrets/Secrets.h"

namespace Nubrex::Pravik {
namespace {

// Builds the value tree from the parser's events, with the bridge's number rules.
class Builder {
 public:
  using string_t = std::string;
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using binary_t = Json::binary_t;
  static constexpr std::size_t kMaxDepth = 128;

  Json root;

  bool null() { return Add(nullptr); }
  bool boolean(bool v) { return Add(v); }
  bool number_integer(number_integer_t v) { return Add(v); }
  bool number_unsigned(number_unsigned_t v) {
    // The largest signed value, 9223372036854775807, is kept and the next one up becomes 0.
    // Storing int64_t here keeps a later get<int64_t>() from wrapping to a negative number.
    return Add(v <= static_cast<number_unsigned_t>(INT64_MAX) ? static_cast<int64_t>(v) : int64_t{0});
  }
  bool number_float(number_float_t v, const string_t& text) {
    // The parser also reports exponent forms and integers beyond 64 bits as floats. "1.5e3" has a
    // point and stays 1500.0; in "1e3" from_chars stops at the 'e', short of the end, so the
    // result is 0.
    if (text.find('.') != std::string::npos) return Add(v);
    int64_t i = 0;  // an integer text: it must parse as one
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
    return Add(ec == std::errc() && p == text.data() + text.size() ? i : int64_t{0});
  }
  bool string(string_t& v) { return Add(std::move(v)); }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool key(string_t& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // The returned pointer stays good while it is on stack_: a parent array can grow, and so move
  // its elements, only after the child container has been closed and popped.
  Json* Place(Json v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    // A repeated key finds the slot already there and overwrites it, so {"a":1,"a":2} ends with 2.
    Json& slot = top[key_];
    slot = std::move(v);
    return &slot;
  }
  bool Add(Json v) {
    Place(std::move(v));
    return true;
  }
  bool Open(Json v) {
    // Up to 128 containers may be open at once; the 129th returns false, which stops the parser
    // and makes ReadJson give no value.
    if (stack_.size() >= kMaxDepth) return false;
    stack_.push_back(Place(std::move(v)));
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }
  std::vector<Json*> stack_;
  std::string key_;
};

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

[[noreturn]] void Overflow(const char* typeName) {
  throw JsonMappingError("Overflow", std::string("Value was either too large or too small for an ") + typeName + ".");
}
[[noreturn]] void Format(const std::string& text) {
  throw JsonMappingError("Format", "The input string '" + text + "' was not in a correct format.");
}
[[noreturn]] void Cast(const Json& v, const char* target) {
  if (v.is_null())
    throw JsonMappingError("InvalidCast", std::string("Null object cannot be converted to ") + target + ".");
  throw JsonMappingError("InvalidCast",
                         std::string("A JSON ") + v.type_name() + " cannot be converted to " + target + ".");
}

}  // namespace

std::optional<Json> ReadJson(std::string_view text) {
  // Invalid UTF-8 becomes U+FFFD first: the parser would refuse the whole text for one bad byte.
  std::string clean;
  if (!cp::jaspel::IsAscii(text.data(), text.size())) {
    std::u16string wide;
    cp::jaspel::Utf8ToUtf16(text.data(), text.size(), wide);
    cp::jaspel::AppendUtf16AsUtf8(wide.data(), wide.size(), clean);
    text = clean;
  }
  Builder b;
  // The final true demands that nothing but whitespace follows the value. After a failure the
  // half-built root is dropped.
  if (!Json::sax_parse(text.begin(), text.end(), &b, Json::input_format_t::json, true)) return std::nullopt;
  return std::move(b.root);
}

std::string WriteJson(const OrderedJson& value) {
  std::string out = cp::secrets::DumpJson(value, -1, ' ', true, OrderedJson::error_handler_t::replace);
  // The writer leaves DEL as it is; it is outside the printable range too.
  for (std::size_t i = out.find('\x7f'); i != std::string::npos; i = out.find('\x7f', i)) out.replace(i, 1, "\\u007f");
  return out;
}

std::string JsonText(const OrderedJson& value) {
  return cp::secrets::DumpJson(value, -1, ' ', false, OrderedJson::error_handler_t::replace);
}
std::string JsonText(const Json& value) {
  return cp::secrets::DumpJson(value, -1, ' ', false, Json::error_handler_t::replace);
}

std::string DoubleText(double value) {
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

namespace convert {

int64_t ToInteger(const Json& v, int64_t min, int64_t max, const char* typeName) {
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    if (i < min || i > max) Overflow(typeName);
    return i;
  }
  if (v.is_number_float()) {
    const double d = std::nearbyint(v.get<double>());  // the default mode rounds half to even
    // For Int64 the upper bound as a double is already 2^63, so d must be strictly below it or the
    // cast would be undefined; for Int32 the bound is 2147483648, which admits 2147483647. The
    // negated form also rejects NaN, which fails both comparisons.
    if (!(d >= static_cast<double>(min) && d < static_cast<double>(max) + 1.0)) Overflow(typeName);
    return static_cast<int64_t>(d);
  }
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    const std::string t = Trim(v.get<std::string>());
    const char* b = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    int64_t i = 0;
    auto [p, ec] = std::from_chars(b, t.data() + t.size(), i);
    // Tested ahead of the range: for digits beyond 64 bits from_chars still moves p to the end, so
    // "99999999999999999999" is reported as Overflow and "12x" as Format. An empty text would
    // leave p at the end too, hence its own test.
    if (t.empty() || p != t.data() + t.size()) Format(v.get<std::string>());
    if (ec == std::errc::result_out_of_range || i < min || i > max) Overflow(typeName);
    return i;
  }
  Cast(v, typeName);
}

double ToDouble(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    const std::string t = Trim(v.get<std::string>());
    double d = 0;
    auto [p, ec] = std::from_chars(t.data() + (!t.empty() && t[0] == '+' ? 1 : 0), t.data() + t.size(), d);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) Format(v.get<std::string>());
    return d;
  }
  Cast(v, "Double");
}

bool ToBool(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) return v.get<int64_t>() != 0;
  if (v.is_number_float()) return v.get<double>() != 0;
  if (v.is_string()) {
    std::string t = Trim(v.get<std::string>());
    for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "true") return true;
    if (t == "false") return false;
    Format(v.get<std::string>());
  }
  Cast(v, "Boolean");
}

Text ToText(const Json& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return std::string(v.get<bool>() ? "True" : "False");
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number_float()) return DoubleText(v.get<double>());
  Cast(v, "String");
}

}  // namespace convert

void JsonSerializable::Fill(const std::optional<Json>& json) {
  if (!json || json->is_null()) throw JsonMappingError("ArgumentNull", "json cannot be null");
  if (!json->is_object()) throw JsonMappingError("Argument", "we take Dictionary<string,object> only");
  // Filling isn't undone on an error: when a conversion throws, fields handled before it keep
  // their new values and later ones stay untouched.
  for (const auto& f : Fields()) {
    auto it = json->find(f.wire);
    if (it == json->end()) continue;
    // A secret the SDK hands over (a token, the pfKey, a coordinate) is known to the masking service before
    // anything can log it.
    if (cp::secrets::IsSecretKey(f.wire)) {
      if (it->is_string())
        cp::secrets::Register(it->get_ref<const std::string&>());
      else if (it->is_number())
        cp::secrets::Register(cp::secrets::DumpJson(*it));
    }
    // Registration has to come first, because a Format error from this conversion quotes the input
    // text in its message.
    f.fill(*this, *it);
  }
}

void JsonSerializable::Fill(const Text& json) { Fill(json && !json->empty() ? ReadJson(*json) : std::nullopt); }

OrderedJson JsonSerializable::Dict(bool wire) const {
  OrderedJson out = OrderedJson::object();
  // The wire flag also goes into write, so a nested record uses the same key form as its parent;
  // records inside a list are written as wire text in both forms.
  for (const auto& f : Fields())
    if (auto v = f.write(*this, wire)) out[wire ? f.wire : f.name] = std::move(*v);
  return out;
}

}  // namespace Nubrex::Pravik
