// The data-reporting record codec as scripts reach it: records encode to and decode from array buffers, or
// through a writer and a reader. The writer's typed members write their own layout; a script number is an int32
// (a host typed number, new Jaspel.Int16Value(5), picks its own member); the write of a value by its type takes
// only the codec's value kinds and refuses the rest. A reader's typed members read into a holder, { value: 0 }; its
// generic read takes the value's type as a type argument (jaspel.$genericMethod(Reader, 'Read', type)), and a
// default instance of a type named at run time comes from BasicClassTypeUtil (jaspel.$typeof(R.UserInfo)).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/binding/Binder.h"
#include "core/binding/Errors.h"
#include "core/binding/HostLists.h"
#include "core/binding/HostObject.h"
#include "core/binding/TextMaps.h"
#include "core/binding/Values.h"
#include "reporting/RvgBufferScript.h"

using namespace Jaspel::bind;

namespace {

using Buffer = std::shared_ptr<Jaspel::ArrayBuffer>;
using Writer = RVG::RvgBufferWriter;
using Reader = RVG::RvgScriptBufferReader;
using Record = RVG::RvgBufferBase;
using TypePtr = std::shared_ptr<Jaspel::Type>;

// The codec's view of a script buffer, without a copy. Count comes from the buffer object and is
// clamped to what its storage holds: with 4 stored bytes, Count 3 gives 3 bytes, Count 10 gives 4
// and Count -1 gives 0, so the cast to size_t never sees a negative number. The span owns nothing,
// so the buffer must outlive it and its byte vector must not be resized while the span is in use.
std::span<const uint8_t> BytesOf(const Jaspel::ArrayBuffer& b) {
  const auto n = std::max<int32_t>(0, std::min<int32_t>(b.Count, static_cast<int32_t>(b.Bytes.size())));
  return {b.Bytes.data(), static_cast<std::size_t>(n)};
}
// Takes the vector by value and moves it into a new buffer object. A caller that passes std::move
// gives up its storage without a copy, while one that passes an lvalue keeps its own vector and
// pays for a copy.
Buffer BufferOf(RVG::Bytes bytes) { return std::make_shared<Jaspel::ArrayBuffer>(std::move(bytes)); }

// Turns a null handle from a script into an argument exception that names the parameter, before
// anything dereferences it. The reference is borrowed: it lasts only as long as the caller's
// shared_ptr.
Writer& Need(const std::shared_ptr<Writer>& w) {
  if (!w) throw Jaspel::ArgumentNullException("writer");
  return *w;
}
Reader& Need(const std::shared_ptr<Reader>& r) {
  if (!r) throw Jaspel::ArgumentNullException("reader");
  return *r;
}

// The write of a value by its type: the codec's value kinds only, with its widening of unsigned numbers.
void WriteValue(Writer& w, const Jaspel::HostObject& value) {
  // This check has to come first, since the kind is read through the type pointer just below.
  if (!value) throw Jaspel::InvalidCastException("RvgBufferWriter cannot write null as a value");
  const Jaspel::TypeInfo* type = value.Type();
  // An untyped pointer to the held value. Each static_cast in the switch relies on the case label
  // for its type, so a label and its cast must be changed together.
  const void* p = value.Get();
  using K = Jaspel::TypeKind;
  // The cast picks the WriteObject overload, and with it the form written. A value held as UInt16
  // must reach the uint16_t overload for the codec's widening to apply, so these cases cannot be
  // merged into one integer path.
  switch (type->kind) {
    case K::Bool:
      return w.WriteObject(*static_cast<const bool*>(p));
    case K::Byte:
      return w.WriteObject(*static_cast<const uint8_t*>(p));
    case K::Int16:
      return w.WriteObject(*static_cast<const int16_t*>(p));
    case K::UInt16:
      return w.WriteObject(*static_cast<const uint16_t*>(p));
    case K::Int32:
      return w.WriteObject(*static_cast<const int32_t*>(p));
    case K::UInt32:
      return w.WriteObject(*static_cast<const uint32_t*>(p));
    case K::Int64:
      return w.WriteObject(*static_cast<const int64_t*>(p));
    case K::UInt64:
      return w.WriteObject(*static_cast<const uint64_t*>(p));
    case K::String:
      return w.WriteObject(*static_cast<const std::string*>(p));
    // Byte arrays go through BytesOf, so only the part that Count covers is written, not the spare
    // storage behind it.
    case K::ArrayBuffer:
      return w.Write(BytesOf(*value.As<Jaspel::ArrayBuffer>()));
    // An enum is written as its underlying number, and only if that number is an int32. With
    // another width the read through const int32_t* would not match the stored value, so such
    // enums break out to the exception.
    case K::Enum:
      if (type->element && type->element->kind == K::Int32) return w.WriteObject(*static_cast<const int32_t*>(p));
      break;
    // Records have no kind of their own in this switch, so they are found by trying the cast.
    // Kinds without a case, such as floating-point numbers, end up here too, fail the cast and
    // fall through to the exception.
    default:
      if (auto record = value.As<Record>()) return w.Write(*record);
      break;
  }
  // Reached only by a break, since each successful case returns. The type's name goes into the
  // message so that a script can tell which value was refused.
  throw Jaspel::InvalidCastException("RvgBufferWriter cannot write a value of type " + type->name +
                                     ": floating-point numbers, arrays other than byte arrays, lists and maps are "
                                     "not values of this codec");
}

// The generic read of a number or text: into the target; the value read is returned, zero or "" when none was.
template <class T>
T ReadGeneric(Reader& r, T& v) {
  // The target is updated through the reference, and the result is converted to a T of its own, so
  // the script gets both a filled holder and a return value.
  return T(r.Read(v));
}

}  // namespace

// Lets scripts drive a record from either side. The four Virtual members pass their handle through
// Need and throw on null, while Encode and Decode treat a null writer, reader or buffer as failure
// and return false. Encode and Decode each have two forms, one on an array buffer and one on a
// writer or reader the script already holds.
JASPEL_REFLECT(RVG::RvgBufferBase) {
  using B = Record;
  return Class<B>()
      .noConstructor()
      .method("WriteTo", member(+[](B* self, const std::shared_ptr<Writer>& w) { self->WriteTo(Need(w)); }),
              {arg("writer")}, Virtual)
      .method("ReadFrom", member(+[](B* self, const std::shared_ptr<Reader>& r) { self->ReadFrom(Need(r)); }),
              {arg("reader")}, Virtual)
      .method("BeforeEncode", member(+[](B* self, const std::shared_ptr<Writer>& w) { self->BeforeEncode(Need(w)); }),
              {arg("writer")}, Virtual)
      .method("BeforeDecode", member(+[](B* self, const std::shared_ptr<Reader>& r) { self->BeforeDecode(Need(r)); }),
              {arg("reader")}, Virtual)
      .method("Encode", member(+[](B* self, const std::shared_ptr<Writer>& w) { return w && self->Encode(*w); }),
              {arg("writer")})
      .method("Encode", member(+[](B* self, Buffer& bytes) {
                RVG::Bytes out;
                const bool ok = self->Encode(out);
                // The holder is assigned on both paths: a failed encode sets it to null, so a
                // buffer left from an earlier call cannot be taken for this result.
                bytes = ok ? BufferOf(std::move(out)) : nullptr;
                return ok;
              }),
              {arg("bytes")})
      .method("Decode", member(+[](B* self, const Buffer& bytes) { return bytes && self->Decode(BytesOf(*bytes)); }),
              {arg("bytes")})
      .method("Decode", member(+[](B* self, const std::shared_ptr<Reader>& r) { return r && self->Decode(*r); }),
              {arg("reader")});
}

// Null arguments differ by overload: a null buffer, list or map is written as an empty one, a null
// record is passed to the codec as a null pointer, and a null that arrives as a plain host object
// is refused by WriteValue. Lists and maps are accepted here through their typed overloads,
// although WriteValue rejects them.
JASPEL_REFLECT(RVG::RvgBufferWriter) {
  using W = Writer;
  return Class<W>()
      .ctor<>()
      .ctor<int32_t>({arg("capacity")})
      .method("Write", member(+[](W* w, bool v) { w->Write(v); }), {arg("b")})
      .method("Write", member(+[](W* w, int32_t v) { w->Write(v); }), {arg("n")})
      .method("Write", member(+[](W* w, uint8_t v) { w->Write(v); }), {arg("b")})
      .method("Write", member(+[](W* w, int16_t v) { w->Write(v); }), {arg("n")})
      .method("Write", member(+[](W* w, uint16_t v) { w->Write(v); }), {arg("n")})
      .method("Write", member(+[](W* w, uint32_t v) { w->Write(v); }), {arg("n")})
      .method("Write", member(+[](W* w, int64_t v) { w->Write(v); }), {arg("n")})
      .method("Write", member(+[](W* w, uint64_t v) { w->Write(v); }), {arg("n")})
      .method("Write", member(+[](W* w, const Buffer& v) { w->Write(v ? BytesOf(*v) : std::span<const uint8_t>()); }),
              {arg("bytes")})
      .method("Write", member(+[](W* w, const std::string& v) { w->Write(v); }), {arg("s")})
      .method("Write", member(+[](W* w, const std::shared_ptr<Record>& v) { w->Write(v.get()); }), {arg("o")})
      .method("Write", member(+[](W* w, const std::shared_ptr<Jaspel::TextList>& v) {
                // The cast gives both arms of the conditional the same vector type. The result is
                // a temporary copy that lives until the Write call ends.
                w->Write(v ? static_cast<const std::vector<std::string>&>(*v) : std::vector<std::string>());
              }),
              {arg("list")})
      .method("Write", member(+[](W* w, const std::shared_ptr<Jaspel::TextStringMap>& v) {
                w->Write(v ? *v : Jaspel::TextStringMap());
              }),
              {arg("map")})
      .method("Write", member(+[](W* w, Jaspel::HostObject v) { WriteValue(*w, v); }), {arg("o")})
      .method("Reserve", member(+[](W* w, int32_t n) { w->Reserve(n); }), {arg("n")})
      .method("Reset", member(+[](W* w) { w->Reset(); }))
      .method("GetBufferData", member(+[](W* w) { return BufferOf(w->GetBufferData()); }))
      .method("GetBufferData", member(+[](W* w, Buffer& buffer) {
                if (!buffer) throw Jaspel::ArgumentNullException("buffer");
                // The writer works on a copy of the visible bytes. Both BytesOf calls view the
                // same storage, so their begin and end form one valid range.
                RVG::Bytes out(BytesOf(*buffer).begin(), BytesOf(*buffer).end());
                const int32_t n = w->GetBufferData(out);
                // A negative result leaves the script's holder as it was. Otherwise the holder
                // gets a new buffer object, so other references to the old buffer still see the
                // old bytes.
                if (n >= 0) buffer = BufferOf(std::move(out));
                return n;
              }),
              {arg("buffer")});
}

// The typed numeric and text reads pass the script's holder straight to the codec and return what
// it returns. Buffers, records, lists and maps need the extra handling below because they arrive
// as shared objects that may be null.
JASPEL_REFLECT(RVG::RvgScriptBufferReader) {
  using R = Reader;
  return Class<R>()
      .ctor<>()
      .ctor<Buffer>({arg("bs")})
      .method("Reset", member(+[](R* r) { r->Drop(); }))
      .method("Read", member(+[](R* r, bool& v) { return r->Read(v); }), {arg("b")})
      .method("Read", member(+[](R* r, int32_t& v) { return r->Read(v); }), {arg("n")})
      .method("Read", member(+[](R* r, uint8_t& v) { return r->Read(v); }), {arg("b")})
      .method("Read", member(+[](R* r, int16_t& v) { return r->Read(v); }), {arg("n")})
      .method("Read", member(+[](R* r, uint16_t& v) { return r->Read(v); }), {arg("n")})
      .method("Read", member(+[](R* r, uint32_t& v) { return r->Read(v); }), {arg("n")})
      .method("Read", member(+[](R* r, int64_t& v) { return r->Read(v); }), {arg("n")})
      .method("Read", member(+[](R* r, uint64_t& v) { return r->Read(v); }), {arg("n")})
      .method("Read", member(+[](R* r, Buffer& v) {
                // The target's current bytes seed the local vector, so the codec starts from the
                // existing value, or from an empty one for a null target.
                RVG::Bytes bytes = v ? RVG::Bytes(BytesOf(*v).begin(), BytesOf(*v).end()) : RVG::Bytes();
                const bool read = !r->Read(bytes).empty();
                // The holder changes only when bytes came back. It then shares one new buffer with
                // the return value; otherwise it keeps its old buffer and the caller gets a fresh
                // empty one, never null.
                if (read) v = BufferOf(bytes);
                return read ? v : BufferOf({});
              }),
              {arg("bs")})
      .method("Read", member(+[](R* r, std::string& v) { return r->Read(v); }), {arg("s")})
      .method("Read", member(+[](R* r, const std::shared_ptr<Record>& v) {
                // With a null record there is no object to fill, so the reader is not called and
                // null is returned.
                if (v) r->Read(*v);
                return v;
              }),
              {arg("o")})
      .method("Read", member(+[](R* r, const std::shared_ptr<Jaspel::TextList>& v) {
                // The list is filled in place and the parameter is not a reference to the handle,
                // so a list made here could not reach the caller. The generic read below takes the
                // handle by reference and can create one.
                if (!v) throw Jaspel::ArgumentNullException("list");
                return r->ReadList(static_cast<std::vector<std::string>&>(*v));
              }),
              {filled("list")})
      .method("Read", member(+[](R* r, const std::shared_ptr<Jaspel::TextStringMap>& v) {
                if (!v) throw Jaspel::ArgumentNullException("map");
                return r->ReadMap(*v);
              }),
              {arg("map")})
      // The generic read: an absent target first becomes a default instance of the type argument.
      .genericMethod<bool>("Read", member(+[](R* r, bool& v) { return ReadGeneric(*r, v); }), {arg("o")})
      .genericMethod<uint8_t>("Read", member(+[](R* r, uint8_t& v) { return ReadGeneric(*r, v); }), {arg("o")})
      .genericMethod<int16_t>("Read", member(+[](R* r, int16_t& v) { return ReadGeneric(*r, v); }), {arg("o")})
      .genericMethod<uint16_t>("Read", member(+[](R* r, uint16_t& v) { return ReadGeneric(*r, v); }), {arg("o")})
      .genericMethod<int32_t>("Read", member(+[](R* r, int32_t& v) { return ReadGeneric(*r, v); }), {arg("o")})
      .genericMethod<uint32_t>("Read", member(+[](R* r, uint32_t& v) { return ReadGeneric(*r, v); }), {arg("o")})
      .genericMethod<int64_t>("Read", member(+[](R* r, int64_t& v) { return ReadGeneric(*r, v); }), {arg("o")})
      .genericMethod<uint64_t>("Read", member(+[](R* r, uint64_t& v) { return ReadGeneric(*r, v); }), {arg("o")})
      .genericMethod<std::string>("Read", member(+[](R* r, std::string& v) { return ReadGeneric(*r, v); }), {arg("o")})
      .genericMethod<Record>("Read", member(+[](R* r, std::shared_ptr<Record>& v) {
                               // An existing record is kept and read into, so other script
                               // references to it see the new fields.
                               if (!v)
                                 v = RVG::BasicClassTypeUtil::CreateObject(Jaspel::TypeOf<Record>()).Cast<Record>();
                               r->Read(*v);
                               return v;
                             }),
                             {arg("o")})
      .genericMethod<Jaspel::TextList>("Read", member(+[](R* r, std::shared_ptr<Jaspel::TextList>& v) {
                                         if (!v) v = std::make_shared<Jaspel::TextList>();
                                         r->ReadList(static_cast<std::vector<std::string>&>(*v));
                                         // The list itself is returned and the result of ReadList
                                         // is dropped, unlike the typed overload, which passes
                                         // that result on.
                                         return v;
                                       }),
                                       {arg("o")})
      .genericMethod<Jaspel::TextStringMap>("Read", member(+[](R* r, std::shared_ptr<Jaspel::TextStringMap>& v) {
                                              if (!v) v = std::make_shared<Jaspel::TextStringMap>();
                                              r->ReadMap(*v);
                                              return v;
                                            }),
                                            {arg("o")});
}

// These are free functions, so they are bound without the member wrapper. The width matters for
// ReverseEndian because the overload decides how many bytes take part: 5 is 00 05 as an int16 but
// 00 00 00 05 as an int32.
JASPEL_REFLECT(RVG::ByteConverter) {
  using C = RVG::ByteConverter;
  return Class<C>()
      .noConstructor()
      // A script number is an int32; a typed number (new Jaspel.Int16Value(5)) picks its own width.
      .method("ReverseEndian", +[](int32_t v) { return C::ReverseEndian(v); }, {arg("value")})
      .method("ReverseEndian", +[](int16_t v) { return C::ReverseEndian(v); }, {arg("value")})
      .method("ReverseEndian", +[](uint16_t v) { return C::ReverseEndian(v); }, {arg("value")})
      .method("ReverseEndian", +[](uint32_t v) { return C::ReverseEndian(v); }, {arg("value")})
      .method("ReverseEndian", +[](int64_t v) { return C::ReverseEndian(v); }, {arg("value")})
      .method("ReverseEndian", +[](uint64_t v) { return C::ReverseEndian(v); }, {arg("value")})
      // A script's array buffer crosses as a copy: the reversed bytes are the result.
      .method("ReverseBytes",
              +[](const Buffer& bytes) -> Buffer {
                if (!bytes) return nullptr;
                RVG::Bytes b(BytesOf(*bytes).begin(), BytesOf(*bytes).end());
                // The vector is local to this call, so its storage can be moved into the result
                // without touching the script's buffer.
                return BufferOf(std::move(C::ReverseBytes(b)));
              },
              {arg("bytes")})
      .method("String2Bytes",
              +[](const std::optional<std::string>& text) -> Buffer {
                // Null text gives a null buffer, while empty text still goes through the
                // conversion. The way back does not keep that difference: Bytes2String turns a
                // null buffer into an empty string.
                if (!text) return nullptr;
                return BufferOf(C::String2Bytes(*text));
              },
              {arg("text")})
      .method("Bytes2String",
              +[](const Buffer& bytes) { return bytes ? C::Bytes2String(BytesOf(*bytes)) : std::string(); },
              {arg("bytes")})
      .method("IsCharValidate", +[](char16_t ch) { return C::IsCharValidate(ch); }, {arg("ch")});
}

// Scripts pass a type object, and its Info() is what the codec's factory works from. Both methods
// check the handle before that dereference and name the missing parameter in the exception.
JASPEL_REFLECT(RVG::BasicClassTypeUtil) {
  using U = RVG::BasicClassTypeUtil;
  return Class<U>()
      .noConstructor()
      .method("CreateObject",
              +[](const TypePtr& type) {
                if (!type) throw Jaspel::ArgumentNullException("type");
                return U::CreateObject(type->Info());
              },
              {arg("type")})
      .method("CreateListItem",
              +[](const TypePtr& listType) {
                if (!listType) throw Jaspel::ArgumentNullException("listType");
                return U::CreateListItem(listType->Info());
              },
              {arg("listType")});
}
