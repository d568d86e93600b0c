/*
 * Holds the part of value translation that needs no template: the registry of delegate readers,
 * the date and byte-box conversions, and the functions that word and throw refusals. The
 * translators in the header call these with a script kind and a TypeInfo, so the wording is not
 * repeated in each instantiation. Delegate readers are recorded during static initialisation and
 * looked up later by the address of their TypeInfo. A value of the wrong kind ends as
 * InvalidCastException, a failure while the engine walks a container as JsException.
 */
#include "core/binding/Translate.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace Jaspel {

// The kind is tested first, so a value that is not a bigint is refused instead of being converted.
int64_t ArgumentReader::BigInt(JaspelIsolate* iso, Value v, bool byRef) {
    if (!ValueIsBigInt(iso, v, byRef)) throw InvalidCastException("expect a bigint");
    return GetBigIntFromValue(iso, v, byRef);
}

void ByRefWriter::JSObject(JaspelIsolate*, Target, JaspelObject*) { throw std::logic_error("not implemented yet"); }
void ByRefWriter::Function(JaspelIsolate*, Target, JaspelFunction*) { throw std::logic_error("not implemented yet"); }

namespace {
struct DelegateReaders {
    std::mutex lock;
    std::map<const TypeInfo*, DelegateReader> readers;
};
// Built on the first call, so a registration works whatever order the source files' statics are
// initialised in.
DelegateReaders& Readers() {
    static auto* r = new DelegateReaders();  // filled during static initialisation, lives for the process
    return *r;
}
}  // namespace

// emplace keeps the first reader; registering the same type again changes nothing.
void RegisterDelegateReader(const TypeInfo* type, DelegateReader reader) {
    std::lock_guard lock(Readers().lock);
    Readers().readers.emplace(type, reader);
}

// Returns null when no reader was recorded for the type.
DelegateReader FindDelegateReader(const TypeInfo* type) {
    std::lock_guard lock(Readers().lock);
    auto it = Readers().readers.find(type);
    return it == Readers().readers.end() ? nullptr : it->second;
}

namespace detail {

// The range test is written negated because comparisons with NaN are false, so NaN throws too. It
// also keeps the cast within int64_t; the cast drops fractions toward zero, so 1.9 gives 1 and
// -1.9 gives -1.
DateTime DateFromMs(double ms) {
    // A script date lies within +-8.64e15 ms; an invalid date (NaN) has no host value.
    if (!(ms >= -8.64e15 && ms <= 8.64e15)) throw std::invalid_argument("invalid date");
    return DateTime(std::chrono::milliseconds(static_cast<int64_t>(ms)));
}

// A null `bytes` leaves calloc's zeros as the value. A type of size 0 still gets one byte, so that
// a null result can only mean that memory ran out. The deleter must be std::free to match calloc.
HostObject BoxBytes(const TypeInfo* type, const void* bytes) {
    // The types are plain bytes, so a copy of them in fresh storage is a value of the type.
    std::shared_ptr<void> box(std::calloc(1, type->size ? type->size : 1), &std::free);
    if (!box) throw std::bad_alloc();
    if (bytes) std::memcpy(box.get(), bytes, type->size);
    return HostObject(type, std::move(box));
}

void ThrowNoDelegateBridge(const TypeInfo* delegateType) {
    throw InvalidCastException("can not find delegate bridge for " + delegateType->name +
                               ", Please use JsEnv.UsingAction() Or JsEnv.UsingFunc() following the FAQ.");
}

void ThrowNotAFunction(JsValueType kind, const TypeInfo* delegateType) { ThrowBadValue(kind, delegateType); }

// Kinds without a case of their own keep the general name "script value".
std::string ValueKindText(JsValueType kind) {
    const char* name = "script value";
    switch (kind) {
        case JsValueType::BigInt: name = "script bigint"; break;
        case JsValueType::Number: name = "script number"; break;
        case JsValueType::String: name = "script string"; break;
        case JsValueType::Boolean: name = "script boolean"; break;
        case JsValueType::JsObject: name = "script object"; break;
        case JsValueType::Array: name = "script array"; break;
        case JsValueType::Date: name = "script date"; break;
        case JsValueType::ArrayBuffer: name = "script array buffer"; break;
        case JsValueType::NullOrUndefined: name = "script null"; break;
        case JsValueType::Function: name = "script function"; break;
        case JsValueType::NativeObject: name = "host object"; break;
        default: break;
    }
    return name;
}

void ThrowBadValue(JsValueType kind, const TypeInfo* expected) {
    throw InvalidCastException("invalid cast from " + ValueKindText(kind) + " to " + expected->name);
}

namespace {
// Null and empty member names both fall back to the type's name.
std::string OfWhat(const TypeInfo* map, const char* member) {
    return member && *member ? std::string(member) : map->name;
}
}  // namespace

// The expected type is named here in any case, and a known member is added after it as " for
// <member>".
void ThrowBadMap(JsValueType kind, const TypeInfo* expected, const char* member) {
    std::string text = "invalid cast from " + ValueKindText(kind) + " to " + expected->name;
    if (member && *member) text += " for " + std::string(member);
    throw InvalidCastException(text);
}

void ThrowBadEntry(const std::string& what, const std::string& key, const TypeInfo* expected, const char* member) {
    throw InvalidCastException("invalid cast from " + what + " at key '" + key + "' of " + OfWhat(expected, member));
}

void ThrowBadNumberEntry(double d, const TypeInfo* value, const std::string& key, const TypeInfo* expected,
                         const char* member) {
    // to_chars writes the shortest text that reads back as the same double, at most 24 characters,
    // so the buffer suffices and the result needs no check. For 1.5 at key 'a' the message has
    // "script number 1.5 to <value type> at key 'a'".
    char text[40];
    auto end = std::to_chars(text, text + sizeof text, d).ptr;
    ThrowBadEntry("script number " + std::string(text, end) + " to " + value->name, key, expected, member);
}

// An empty key text drops the quotes as well: "FPS" gives "key 'FPS' to", no text gives "key to".
void ThrowBadKey(JsValueType kind, const std::string& key, const TypeInfo* keyType, const TypeInfo* expected,
                 const char* member) {
    const std::string named = key.empty() ? std::string() : "'" + key + "' ";
    throw InvalidCastException("invalid cast from " + ValueKindText(kind) + " key " + named + "to " + keyType->name +
                               " in " + OfWhat(expected, member));
}

// The index counts from zero: the list reader passes the number of elements already stored.
void ThrowBadElement(JsValueType kind, const TypeInfo* element, size_t index, const TypeInfo* list,
                     const char* member) {
    throw InvalidCastException("invalid cast from " + ValueKindText(kind) + " to " + element->name + " at index " +
                               std::to_string(index) + " of " + OfWhat(list, member));
}

// A negative length counts as zero, since casting it to size_t would give a huge one; a null text
// leaves the message ending after "failed: ".
void ThrowMapScriptError(const char* text, int32_t len, const TypeInfo* expected, const char* member) {
    throw JsException("reading " + OfWhat(expected, member) + " failed: " +
                      (text ? std::string(text, static_cast<size_t>(len < 0 ? 0 : len)) : std::string()));
}

}  // namespace detail
}  // namespace Jaspel
