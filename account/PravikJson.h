#pragma once
// The JSON record mapping of the account SDK bridge: a record declares its mapped members once, each with its
// member name and its wire key; it is filled from a parsed JSON object by wire key and written back either with
// the wire keys (the text sent to native code) or with the member names (the text handed to scripts).
//
// Reading (ReadJson): objects, arrays, strings, true/false and null as JSON has them; a number without a '.' is a
// 64-bit integer and one with a '.' a double; a number that does not parse in its kind (an exponent without a
// '.', an integer beyond 64 bits) reads as 0; invalid UTF-8 reads as U+FFFD. Text that is not JSON, or nests deeper
// than 128, gives no value.
//
// Filling, per member in declaration order (base members first): a missing key leaves the member as it is;
//   1. a list member is filled only from an array and only while it is null: object elements are built as
//      records, any other element by the standard conversion;
//   2. a record member is built from an object (anything else is an error);
//   3. any other member takes the value by the standard conversion:
//        exact kind -> taken; integer <-> double with a range check (double to integer rounds half to even);
//        bool -> 1/0, number -> bool is non-zero; any scalar -> text as its text form ("True"/"False");
//        text -> number or bool by parsing; null -> text is null, null -> number or bool is an error;
//        object or array -> scalar is an error.
//   Errors (format, overflow, conversion, a nested record's) end the filling and reach the caller.
// Writing: a null text, record or list is left out; numbers and bools always written; a record member as its own
// map; a list as an array whose records are their wire texts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/binding/HostLists.h"

namespace Nubrex::Pravik {

using Text = std::optional<std::string>;
using Json = nlohmann::json;                 // a parsed value
using OrderedJson = nlohmann::ordered_json;  // a written map, keys in insertion order

// A filling error; `kind` says which: "ArgumentNull", "Argument", "Format", "Overflow", "InvalidCast".
class JsonMappingError : public std::runtime_error {
 public:
  JsonMappingError(std::string kind, const std::string& message)
      : std::runtime_error(message), kind_(std::move(kind)) {}
  const std::string& Kind() const { return kind_; }

 private:
  std::string kind_;
};

// The parsed value of a text, or none (see Reading above).
std::optional<Json> ReadJson(std::string_view text);
// A map written as JSON text: printable ASCII as it is, quote, backslash and \b \f \n \r \t as two-character
// escapes, every other character as \u and four lower-case hex digits.
std::string WriteJson(const OrderedJson& value);
// The JSON text of a value built from outside text (device facts, links, what scripts and answers carry): compact,
// UTF-8 as it is, a byte that is not UTF-8 written as U+FFFD, so one bad byte never fails the write.
std::string JsonText(const OrderedJson& value);
std::string JsonText(const Json& value);
// A double in its shortest round-trip text.
std::string DoubleText(double value);

// The standard conversion of a parsed value to a member's type.
namespace convert {
int64_t ToInteger(const Json& v, int64_t min, int64_t max, const char* typeName);
double ToDouble(const Json& v);
bool ToBool(const Json& v);
Text ToText(const Json& v);
}  // namespace convert

class JsonSerializable;

// One mapped member of a record type.
struct JsonField {
  const char* name;  // the member name
  const char* wire;  // the JSON key
  std::function<void(JsonSerializable&, const Json&)> fill;
  // The value to write (none: left out); `wire` picks the key form of nested records.
  std::function<std::optional<OrderedJson>(const JsonSerializable&, bool wire)> write;
};
using JsonFields = std::vector<JsonField>;

class JsonSerializable {
 public:
  virtual ~JsonSerializable() = default;
  // The mapped members of this record's type, base members first.
  virtual const JsonFields& Fields() const = 0;

  // From a parsed value: null is "json cannot be null", a non-object "we take Dictionary<string,object> only".
  void Fill(const std::optional<Json>& json);
  // From a text: parsed first; an absent, empty or unparsable text fills from no value.
  void Fill(const Text& json);

  OrderedJson EnginexJsonDict() const { return Dict(true); }
  OrderedJson JsonDict() const { return Dict(false); }
  // The wire form.
  std::string ToString() const { return WriteJson(EnginexJsonDict()); }
  // The member-name form.
  std::string ToJsonString() const { return WriteJson(JsonDict()); }

 private:
  OrderedJson Dict(bool wire) const;
};

template <class T>
concept JsonRecord = std::is_base_of_v<JsonSerializable, T>;

namespace detail {

template <class T>
struct IsList : std::false_type {};
template <class E>
struct IsList<std::shared_ptr<std::vector<E>>> : std::true_type {
  using Element = E;
};
template <class E>
struct IsList<std::shared_ptr<Jaspel::HostList<E>>> : std::true_type {
  using Element = E;
};
template <class T>
struct IsRecordPtr : std::false_type {};
template <JsonRecord R>
struct IsRecordPtr<std::shared_ptr<R>> : std::true_type {
  using Record = R;
};

template <class T>
T Convert(const Json& v) {
  if constexpr (std::is_same_v<T, bool>)
    return convert::ToBool(v);
  else if constexpr (std::is_same_v<T, int32_t>)
    return static_cast<int32_t>(convert::ToInteger(v, INT32_MIN, INT32_MAX, "Int32"));
  else if constexpr (std::is_same_v<T, int64_t>)
    return convert::ToInteger(v, INT64_MIN, INT64_MAX, "Int64");
  else if constexpr (std::is_floating_point_v<T>)
    return static_cast<T>(convert::ToDouble(v));
  else if constexpr (std::is_same_v<T, Text>)
    return convert::ToText(v);
  else if constexpr (IsRecordPtr<T>::value) {
    if (!v.is_object())
      throw JsonMappingError("InvalidCast", "a " + std::string(v.type_name()) + " cannot be converted to a record");
    auto r = std::make_shared<typename IsRecordPtr<T>::Record>();
    r->Fill(std::optional<Json>(v));
    return r;
  } else
    static_assert(sizeof(T) == 0, "no standard conversion to this member type");
}

template <class T>
std::optional<OrderedJson> Write(const T& value, bool wire) {
  if constexpr (std::is_same_v<T, Text>) {
    if (!value) return std::nullopt;
    return OrderedJson(*value);
  } else if constexpr (IsRecordPtr<T>::value) {
    if (!value) return std::nullopt;
    return wire ? value->EnginexJsonDict() : value->JsonDict();
  } else if constexpr (IsList<T>::value) {
    if (!value) return std::nullopt;
    OrderedJson out = OrderedJson::array();
    for (const auto& e : *value) {
      if constexpr (IsRecordPtr<typename IsList<T>::Element>::value) {
        if (e)
          out.push_back(e->ToString());
        else
          out.push_back(nullptr);
      } else if (auto w = Write(e, wire))
        out.push_back(*w);
      else
        out.push_back(nullptr);
    }
    return out;
  } else {
    return OrderedJson(value);
  }
}

}  // namespace detail

// The declaration of one member: Field(&Rec::Member, "Member", "wire_key").
template <JsonRecord R, class T>
JsonField Field(T R::*member, const char* name, const char* wire) {
  JsonField f{name, wire, nullptr, nullptr};
  f.fill = [member](JsonSerializable& rec, const Json& v) {
    auto& target = static_cast<R&>(rec).*member;
    if constexpr (detail::IsList<T>::value) {
      using E = typename detail::IsList<T>::Element;
      if (!v.is_array() || target) return;  // only an array, and never over a list already present
      auto list = std::make_shared<typename T::element_type>();
      for (const auto& e : v) list->push_back(detail::Convert<E>(e));
      target = std::move(list);
    } else {
      target = detail::Convert<T>(v);
    }
  };
  f.write = [member](const JsonSerializable& rec, bool wire) {
    return detail::Write(static_cast<const R&>(rec).*member, wire);
  };
  return f;
}

// The member list of a record type: its base's, then its own.
inline JsonFields Extend(const JsonFields& base, std::initializer_list<JsonField> own) {
  JsonFields out = base;
  out.insert(out.end(), own.begin(), own.end());
  return out;
}

}  // namespace Nubrex::Pravik

// Inside a record class: the filling constructors and the cached member list (PRAVIK_RECORD adds the empty one).
#define PRAVIK_RECORD_FILLING(TYPE)                                                                                  \
 public:                                                                                                             \
  explicit TYPE(const ::Nubrex::Pravik::Text& json) { Fill(json); }                                                  \
  explicit TYPE(const ::Nubrex::Pravik::Json::object_t& json) { Fill(std::optional<::Nubrex::Pravik::Json>(json)); } \
  static const ::Nubrex::Pravik::JsonFields& MappedFields();                                                         \
  const ::Nubrex::Pravik::JsonFields& Fields() const override { return MappedFields(); }
#define PRAVIK_RECORD(TYPE)   \
  PRAVIK_RECORD_FILLING(TYPE) \
  TYPE() = default;
