// The data-reporting record codec as scripts reach it: records encode to and decode from array buffers, or
// through a writer and a reader. The writer's typed members write their own layout; a script number is an int32
// (a host typed number, new Jaspel.Int16Value(5), picks its own member); the write of a value by its type takes
// only the codec's value kinds and refuses the rest. A reader's typed members read into a holder, { value: 0 }.
#include <cstdint>
#include <memory>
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

std::span<const uint8_t> BytesOf(const Jaspel::ArrayBuffer& b) {
  const auto n = std::max<int32_t>(0, std::min<int32_t>(b.Count, static_cast<int32_t>(b.Bytes.size())));
  return {b.Bytes.data(), static_cast<std::size_t>(n)};
}
Buffer BufferOf(RVG::Bytes bytes) { return std::make_shared<Jaspel::ArrayBuffer>(std::move(bytes)); }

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
  if (!value) throw Jaspel::InvalidCastException("RvgBufferWriter cannot write null as a value");
  const Jaspel::TypeInfo* type = value.Type();
  const void* p = value.Get();
  using K = Jaspel::TypeKind;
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
    case K::ArrayBuffer:
      return w.Write(BytesOf(*value.As<Jaspel::ArrayBuffer>()));
    case K::Enum:
      if (type->element && type->element->kind == K::Int32) return w.WriteObject(*static_cast<const int32_t*>(p));
      break;
    default:
      if (auto record = value.As<Record>()) return w.Write(*record);
      break;
  }
  throw Jaspel::InvalidCastException("RvgBufferWriter cannot write a value of type " + type->name +
                                     ": floating-point numbers, arrays other than byte arrays, lists and maps are "
                                     "not values of this codec");
}

}  // namespace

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
                bytes = ok ? BufferOf(std::move(out)) : nullptr;
                return ok;
              }),
              {arg("bytes")})
      .method("Decode", member(+[](B* self, const Buffer& bytes) { return bytes && self->Decode(BytesOf(*bytes)); }),
              {arg("bytes")})
      .method("Decode", member(+[](B* self, const std::shared_ptr<Reader>& r) { return r && self->Decode(*r); }),
              {arg("reader")});
}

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
                RVG::Bytes out(BytesOf(*buffer).begin(), BytesOf(*buffer).end());
                const int32_t n = w->GetBufferData(out);
                if (n >= 0) buffer = BufferOf(std::move(out));
                return n;
              }),
              {arg("buffer")});
}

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
                RVG::Bytes bytes = v ? RVG::Bytes(BytesOf(*v).begin(), BytesOf(*v).end()) : RVG::Bytes();
                const bool read = !r->Read(bytes).empty();
                if (read) v = BufferOf(bytes);
                return read ? v : BufferOf({});
              }),
              {arg("bs")})
      .method("Read", member(+[](R* r, std::string& v) { return r->Read(v); }), {arg("s")})
      .method("Read", member(+[](R* r, const std::shared_ptr<Record>& v) {
                if (v) r->Read(*v);
                return v;
              }),
              {arg("o")})
      .method("Read", member(+[](R* r, const std::shared_ptr<Jaspel::TextList>& v) {
                if (!v) throw Jaspel::ArgumentNullException("list");
                return r->ReadList(static_cast<std::vector<std::string>&>(*v));
              }),
              {arg("list")})
      .method("Read", member(+[](R* r, const std::shared_ptr<Jaspel::TextStringMap>& v) {
                if (!v) throw Jaspel::ArgumentNullException("map");
                return r->ReadMap(*v);
              }),
              {arg("map")});
}
