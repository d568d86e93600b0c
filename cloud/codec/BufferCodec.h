#pragma once
// The record buffer codec shared by the game-cloud bridge and the data-reporting client: big-endian integers,
// length-prefixed texts and byte arrays, counted lists and maps, nested records inline, no tags and no lengths.
// A codec family is an instance of these templates over a Rules type; the families differ only in how the
// generic write (list elements, map keys and values) treats some value types.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Jaspel {
struct TypeInfo;
class HostObject;
}  // namespace Jaspel

namespace Nubrex {

using Bytes = std::vector<uint8_t>;

// A failed write or read inside a record. Encode and Decode contain it; it never reaches their callers.
class BufferError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Converts invalid UTF-8 into U+FFFD (one per maximal invalid subpart) and keeps valid text as it is.
std::string ToValidUtf8(std::string_view bytes);
// Length of the longest valid UTF-8 prefix.
std::size_t ValidUtf8Prefix(std::string_view bytes) noexcept;
inline bool IsAscii(std::string_view bytes) noexcept {
  unsigned char any = 0;
  for (char c : bytes) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

struct ByteConverter {
  // Host order <-> big-endian.
  template <class T>
  static constexpr T ReverseEndian(T value) noexcept {
    static_assert(std::is_integral_v<T> && (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    if constexpr (std::endian::native == std::endian::big) {
      return value;
    } else {
      using U = std::make_unsigned_t<T>;
      U u = static_cast<U>(value);
      if constexpr (sizeof(T) == 2) u = __builtin_bswap16(u);
      else if constexpr (sizeof(T) == 4) u = __builtin_bswap32(u);
      else u = __builtin_bswap64(u);
      return static_cast<T>(u);
    }
  }
  static Bytes String2Bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
  static Bytes& ReverseBytes(Bytes& bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
  }
  // Decodes a NUL-terminated byte string; each 0x14 byte and the byte after it stay two raw characters.
  static std::string Bytes2String(std::span<const uint8_t> bytes);
  // False exactly for U+0080 to U+00FF.
  static constexpr bool IsCharValidate(char32_t ch) noexcept { return ch < 0x80 || ch > 0xFF; }
};

template <class Rules>
class BufferBase;

namespace codec_detail {

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsPointer : std::is_pointer<T> {};
template <class T> struct IsPointer<std::shared_ptr<T>> : std::true_type {};
template <class T, class D> struct IsPointer<std::unique_ptr<T, D>> : std::true_type {};
template <class T> struct IsStdArray : std::false_type {};
template <class T, std::size_t N> struct IsStdArray<std::array<T, N>> : std::true_type {};

template <class T>
concept MapLike = requires(T& map, typename T::key_type key, typename T::mapped_type value) {
  { map.emplace(std::move(key), std::move(value)).second } -> std::convertible_to<bool>;
  map.begin()->first;
  map.size();
};

template <class T>
inline constexpr bool kIsCharType =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, wchar_t> ||
    std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

// 8-, 16-, 32- and 64-bit integers of the wire; the 8-bit one only unsigned (the byte).
template <class T>
inline constexpr bool kIsWireInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !kIsCharType<T> &&
    (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8 || (sizeof(T) == 1 && std::is_unsigned_v<T>));

// The fixed-width type a wire integer is written as (long long and long are both 64-bit, say).
template <class T>
using WireInteger = std::conditional_t<
    std::is_signed_v<T>,
    std::conditional_t<sizeof(T) == 2, int16_t, std::conditional_t<sizeof(T) == 4, int32_t, int64_t>>,
    std::conditional_t<sizeof(T) == 1, uint8_t,
                       std::conditional_t<sizeof(T) == 2, uint16_t,
                                          std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>>;

template <class T, bool = std::is_enum_v<T>>
inline constexpr bool kIsInt32Enum = false;
template <class T>
inline constexpr bool kIsInt32Enum<T, true> = std::is_same_v<std::underlying_type_t<T>, int32_t>;

template <class T, class Rules>
inline constexpr bool kIsRecord = std::is_base_of_v<BufferBase<Rules>, T>;

template <class T>
std::string ValueText(const T& value) {
  if constexpr (std::is_arithmetic_v<T>) return std::to_string(value);
  else if constexpr (std::is_enum_v<T>) return std::to_string(static_cast<long long>(value));
  else return typeid(T).name();
}

}  // namespace codec_detail

// Default instances for the generic read.
struct BasicClassTypeUtil {
  // The same for a type named at run time: an empty text for the text type, else a new default instance (a
  // number's zero, a record from its parameterless constructor); a type that has none is a host exception.
  static Jaspel::HostObject CreateObject(const Jaspel::TypeInfo* type);
  // CreateObject of the list type's first type argument; none when it has none.
  static Jaspel::HostObject CreateListItem(const Jaspel::TypeInfo* listType);

  template <class T>
  static T CreateObject() {
    if constexpr (codec_detail::IsPointer<T>::value && !std::is_pointer_v<T>) {
      using U = typename T::element_type;
      if constexpr (std::is_same_v<T, std::shared_ptr<U>>) return std::make_shared<U>();
      else return std::make_unique<U>();
    } else {
      return T{};
    }
  }
};

// The output stream of one encoding. Capacity grows as the record format defines it, so a writer that is
// reused keeps its buffer.
template <class Rules>
class BufferWriter {
public:
  static constexpr int32_t kDefaultCapacity = 128;

  BufferWriter() : BufferWriter(kDefaultCapacity) {}
  explicit BufferWriter(int32_t capacity) : buffer_(static_cast<std::size_t>(std::max<int32_t>(capacity, 0))) {}

  void Write(bool value) { Write(static_cast<uint8_t>(value ? 1 : 0)); }
  void Write(uint8_t value) {
    Reserve(1);
    buffer_[length_++] = value;
  }
  void Write(int16_t value) { PutInteger(value); }
  void Write(uint16_t value) { PutInteger(value); }
  void Write(int32_t value) { PutInteger(value); }
  void Write(uint32_t value) { PutInteger(value); }
  void Write(int64_t value) { PutInteger(value); }
  void Write(uint64_t value) { PutInteger(value); }
  template <class E>
    requires std::is_enum_v<E>
  void Write(E value) {
    static_assert(sizeof(std::underlying_type_t<E>) == 4, "only 32-bit enumerations travel as records");
    Write(static_cast<int32_t>(value));
  }

  // A text: byte count, then its UTF-8 bytes without a terminator; an absent text is count 0.
  void Write(std::string_view text) {
    const int32_t n = CheckedCount(text.size());
    Reserve(static_cast<int64_t>(n) + 4);
    PutRaw(ByteConverter::ReverseEndian(n));
    if (n > 0) Append(text.data(), text.size());
  }
  void Write(const std::string& text) { Write(std::string_view(text)); }
  void Write(const char* text) { Write(text ? std::string_view(text) : std::string_view()); }

  // A byte array: count, then the bytes. `length` -1 means the whole array, otherwise its first `length` bytes.
  void Write(const Bytes& bytes) { WriteBytes(bytes.data(), bytes.size()); }
  void Write(const Bytes& bytes, int32_t length) {
    if (length == -1 || bytes.empty()) return Write(bytes);  // an absent array is count 0 whatever the length
    if (length < 0 || static_cast<std::size_t>(length) > bytes.size())
      throw BufferError("byte array shorter than the length to write");
    WriteBytes(bytes.data(), static_cast<std::size_t>(length));
  }
  void Write(std::span<const uint8_t> bytes) { WriteBytes(bytes.data(), bytes.size()); }

  // A nested record, inline. A failure inside it is contained there; an absent record writes nothing.
  void Write(const BufferBase<Rules>& record) { (void)record.Encode(*this); }
  void Write(const BufferBase<Rules>* record) {
    if (record) (void)record->Encode(*this);
  }
  template <class R>
    requires codec_detail::kIsRecord<R, Rules>
  void Write(const std::shared_ptr<R>& record) { Write(record.get()); }

  // A list: count, then each element through the generic write.
  template <class T, class A>
  void Write(const std::vector<T, A>& list) {
    Write(CheckedCount(list.size()));
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) WriteTexts(list);
    else
      for (const auto& element : list) WriteObject(element);
  }
  // A map: count, then key and value of each entry in the map's enumeration order.
  template <class M>
    requires codec_detail::MapLike<M>
  void Write(const M& map) {
    Write(CheckedCount(map.size()));
    for (const auto& [key, value] : map) {
      WriteObject(key);
      WriteObject(value);
    }
  }

  // The generic write: the layout is chosen by the value's type.
  template <class T>
  void WriteObject(const T& value);

  // Grows the capacity before a value of n bytes when fewer than n bytes are free.
  void Reserve(int64_t n) {
    const int64_t free = static_cast<int64_t>(buffer_.size()) - static_cast<int64_t>(length_);
    if (free < n) GrowTo((static_cast<int64_t>(buffer_.size()) + n) * 2);
  }

  Bytes GetBufferData() const { return Bytes(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length_)); }
  // Hands the written bytes out without a copy; the writer is empty afterwards.
  Bytes TakeBufferData() {
    buffer_.resize(length_);
    Bytes out = std::move(buffer_);
    buffer_ = Bytes();
    length_ = 0;
    return out;
  }
  // Copies the written bytes to the start of `buffer`: their count, or -1 when it is too short.
  int32_t GetBufferData(Bytes& buffer) const {
    if (buffer.size() < length_) return -1;
    if (length_ > 0) std::memcpy(buffer.data(), buffer_.data(), length_);
    return static_cast<int32_t>(length_);
  }
  // Forgets what was written and keeps the capacity, for a writer that is reused.
  void Reset() noexcept { length_ = 0; }
  std::span<const uint8_t> Data() const noexcept { return {buffer_.data(), length_}; }
  int32_t Length() const noexcept { return static_cast<int32_t>(length_); }
  int32_t Capacity() const noexcept { return static_cast<int32_t>(buffer_.size()); }

private:
  static int32_t CheckedCount(std::size_t n) {
    if (n > static_cast<std::size_t>(INT32_MAX)) throw BufferError("value too large for a record");
    return static_cast<int32_t>(n);
  }
  void GrowTo(int64_t capacity) {
    if (capacity > INT32_MAX) throw BufferError("record too large");
    buffer_.resize(static_cast<std::size_t>(capacity));
  }
  // Capacity is reserved before every value, so these never reallocate.
  void Append(const void* data, std::size_t n) {
    std::memcpy(buffer_.data() + length_, data, n);
    length_ += n;
  }
  template <class T>
  void PutRaw(T value) {
    Append(&value, sizeof(T));
  }
  template <class T>
  void PutInteger(T value) {
    Reserve(sizeof(T));
    PutRaw(ByteConverter::ReverseEndian(value));
  }
  // The texts of a list, written as text by text would write them, in one pass when they fit the free capacity
  // (the usual case for a reused writer); a text that fails still fails after the texts before it are written.
  template <class List>
  void WriteTexts(const List& list) {
    std::size_t total = 0;
    for (const auto& text : list) total += text.size() + 4;
    std::size_t fit = list.size();
    const char* failure = nullptr;
    // The capacity never exceeds 31 bits, so a text too long to count always takes the careful way.
    if (total > buffer_.size() - length_) fit = GrowForTexts(list, failure);
    uint8_t* out = buffer_.data() + length_;
    for (auto it = list.begin(), end = it + static_cast<std::ptrdiff_t>(fit); it != end; ++it) {
      const std::string_view text(*it);
      const auto count = ByteConverter::ReverseEndian(static_cast<int32_t>(text.size()));
      std::memcpy(out, &count, 4);
      if (!text.empty()) std::memcpy(out + 4, text.data(), text.size());
      out += 4 + text.size();
    }
    length_ = static_cast<std::size_t>(out - buffer_.data());
    if (failure) throw BufferError(failure);
  }
  // Grows the capacity as writing the texts one by one would; returns how many of them fit before one fails.
  template <class List>
  std::size_t GrowForTexts(const List& list, const char*& failure) {
    auto capacity = static_cast<int64_t>(buffer_.size());
    auto length = static_cast<int64_t>(length_);
    std::size_t fit = 0;
    for (const auto& text : list) {
      if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        failure = "value too large for a record";
        break;
      }
      const int64_t n = static_cast<int64_t>(text.size()) + 4;
      if (capacity - length < n) {
        if ((capacity + n) * 2 > INT32_MAX) {
          failure = "record too large";
          break;
        }
        capacity = (capacity + n) * 2;
      }
      length += n;
      ++fit;
    }
    if (capacity > static_cast<int64_t>(buffer_.size())) buffer_.resize(static_cast<std::size_t>(capacity));
    return fit;
  }
  void WriteBytes(const uint8_t* data, std::size_t n) {
    const int32_t count = CheckedCount(n);
    Write(count);
    // The bytes themselves grow the stream like a plain memory stream: to at least double.
    const int64_t needed = static_cast<int64_t>(length_) + count;
    const auto capacity = static_cast<int64_t>(buffer_.size());
    if (needed > capacity) GrowTo(std::max<int64_t>({needed, 256, capacity * 2}));
    if (count > 0) Append(data, static_cast<std::size_t>(count));
  }

  Bytes buffer_;  // sized to the capacity; the first length_ bytes are written
  std::size_t length_ = 0;
};

// Reads values back in field order. Reading at the end does nothing (the target keeps its value); a value
// cut short by the end of the array, or a count larger than the bytes left, fails the decode.
template <class Rules>
class BufferReader {
public:
  BufferReader() = default;
  explicit BufferReader(std::span<const uint8_t> bytes) { ResetBuffer(bytes, ClampLength(bytes.size())); }

  bool IsEof() const noexcept { return position_ >= bufferLength_; }
  int32_t BufferLength() const noexcept { return bufferLength_; }
  int32_t Position() const noexcept { return position_; }
  void ResetBuffer(std::span<const uint8_t> bytes, int32_t length) noexcept {
    buffer_ = bytes;
    bufferLength_ = std::max<int32_t>(length, 0);
    position_ = 0;
  }
  void ResetPosition() noexcept { position_ = 0; }
  void Reset() noexcept {
    buffer_ = {};
    bufferLength_ = 0;
    position_ = 0;
  }

  bool Read(bool& target) {
    uint8_t raw;
    if (!TakeInteger(raw)) return false;
    target = raw != 0;
    return target;
  }
  uint8_t Read(uint8_t& target) { return ReadInteger(target); }
  int16_t Read(int16_t& target) { return ReadInteger(target); }
  uint16_t Read(uint16_t& target) { return ReadInteger(target); }
  int32_t Read(int32_t& target) { return ReadInteger(target); }
  uint32_t Read(uint32_t& target) { return ReadInteger(target); }
  int64_t Read(int64_t& target) { return ReadInteger(target); }
  uint64_t Read(uint64_t& target) { return ReadInteger(target); }
  template <class E>
    requires std::is_enum_v<E>
  E Read(E& target) {
    int32_t raw;
    if (!TakeInteger(raw)) return E{};
    target = static_cast<E>(raw);
    return target;
  }

  // A text: a count below 1 leaves the target as it was (and returns an empty text).
  const std::string& Read(std::string& target) {
    static const std::string kNone;
    std::string_view raw;
    if (!TakeText(raw)) return kNone;
    if (IsValidText(raw)) target.assign(raw);
    else target = ToValidUtf8(raw);
    return target;
  }
  // A byte array: a count below 1 leaves the target as it was (and returns an empty array).
  const Bytes& Read(Bytes& target) {
    static const Bytes kNone;
    const uint8_t* data = nullptr;
    const int32_t n = TakeCounted(data);
    if (n < 1) return kNone;
    target.assign(data, data + n);
    return target;
  }

  // A nested record, decoded in place with its failure contained; an absent target consumes nothing.
  BufferBase<Rules>& Read(BufferBase<Rules>& record) {
    (void)record.Decode(*this);
    return record;
  }
  template <class R>
    requires codec_detail::kIsRecord<R, Rules>
  std::shared_ptr<R> Read(std::shared_ptr<R>& record) {
    if (record) Read(static_cast<BufferBase<Rules>&>(*record));
    return record;
  }

  // The generic read: an absent target is first given a default instance, then read by its type.
  template <class T>
  void ReadObject(T& target);

  // Empties the list, then reads count elements, each into a new default element.
  template <class T, class A>
  int32_t ReadList(std::vector<T, A>& list) {
    int32_t count = 0;
    Read(count);
    list.clear();
    if (count < 1) return 0;
    CheckCount(count);
    list.reserve(static_cast<std::size_t>(count));
    if constexpr (std::is_same_v<T, std::string>) {
      // Each text is made from its bytes in place.
      for (int32_t i = 0; i < count; ++i) {
        std::string_view raw;
        if (!TakeText(raw)) list.emplace_back();
        else if (IsValidText(raw)) list.emplace_back(raw);
        else list.push_back(ToValidUtf8(raw));
      }
    } else {
      for (int32_t i = 0; i < count; ++i) ReadObject(list.emplace_back(BasicClassTypeUtil::CreateObject<T>()));
    }
    return count;
  }
  // Decodes into the list's existing elements, at most as many as it holds.
  template <class T, class A>
  int32_t ReadListInPlace(std::vector<T, A>& list) {
    int32_t count = 0;
    Read(count);
    return ReadListInPlace(list, count);
  }
  template <class T, class A>
  int32_t ReadListInPlace(std::vector<T, A>& list, int32_t count) {
    const int32_t n = std::clamp<int64_t>(count, 0, static_cast<int64_t>(list.size()));
    for (int32_t i = 0; i < n; ++i) ReadObject(list[i]);
    return n;
  }

  // A count below 1 leaves the target as it was; otherwise a new map replaces it. A repeated key fails.
  template <class M>
    requires codec_detail::MapLike<M>
  int32_t ReadMap(M& map) {
    int32_t count = 0;
    Read(count);
    if (count < 1) return 0;
    CheckCount(count);
    M fresh;
    for (int32_t i = 0; i < count; ++i) {
      typename M::key_type key{};
      typename M::mapped_type value{};
      ReadObject(key);
      ReadObject(value);
      if (!fresh.emplace(std::move(key), std::move(value)).second) throw BufferError("repeated map key");
    }
    map = std::move(fresh);
    return count;
  }

  // Reads a count N and copies N bytes into the start of `buffer` when 1 <= N < its size and N < bytes left.
  int32_t ReadArray(Bytes& buffer) {
    int32_t n = 0;
    Read(n);
    if (n < 1 || static_cast<std::size_t>(n) >= buffer.size() || n >= ArrayLeft()) return 0;
    std::memcpy(buffer.data(), buffer_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }

private:
  static int32_t ClampLength(std::size_t n) noexcept {
    return n > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n);
  }
  int64_t ArrayLeft() const noexcept { return static_cast<int64_t>(buffer_.size()) - position_; }
  // Bytes that can still hold data: an element needs at least one, so a larger count is a lie.
  void CheckCount(int32_t count) const {
    const int64_t left = std::min<int64_t>(bufferLength_, static_cast<int64_t>(buffer_.size())) - position_;
    if (count > left) throw BufferError("count larger than the bytes left");
  }
  // False at the end (nothing read); fails when the value is cut short.
  template <class T>
  bool TakeInteger(T& out) {
    if (IsEof()) return false;
    if (ArrayLeft() < static_cast<int64_t>(sizeof(T))) throw BufferError("value cut short");
    T raw;
    std::memcpy(&raw, buffer_.data() + position_, sizeof(T));
    position_ += static_cast<int32_t>(sizeof(T));
    if constexpr (sizeof(T) == 1) out = raw;
    else out = ByteConverter::ReverseEndian(raw);
    return true;
  }
  template <class T>
  T ReadInteger(T& target) {
    T value{};
    if (!TakeInteger(value)) return T{};
    target = value;
    return value;
  }
  static bool IsValidText(std::string_view raw) noexcept { return IsAscii(raw) || ValidUtf8Prefix(raw) == raw.size(); }
  // A text's bytes; false for an absent text (at the end, or a count below 1).
  bool TakeText(std::string_view& raw) {
    const uint8_t* data = nullptr;
    const int32_t n = TakeCounted(data);
    if (n < 1) return false;
    raw = std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
    return true;
  }
  // Reads a count and points at that many bytes; a count below 1 takes nothing more.
  int32_t TakeCounted(const uint8_t*& data) {
    int32_t n = 0;
    if (!TakeInteger(n) || n < 1) return 0;
    if (n > ArrayLeft()) throw BufferError("value cut short");
    data = buffer_.data() + position_;
    position_ += n;
    return n;
  }

  std::span<const uint8_t> buffer_;
  int32_t bufferLength_ = 0;
  int32_t position_ = 0;
};

// Base of every record: writes its fields in a fixed order and reads them back in the same order.
template <class Rules>
class BufferBase {
public:
  using Writer = BufferWriter<Rules>;
  using Reader = BufferReader<Rules>;

  virtual ~BufferBase() = default;

  virtual void WriteTo(Writer& writer) const = 0;
  virtual void ReadFrom(Reader& reader) = 0;
  virtual void BeforeEncode(Writer& /*writer*/) const {}
  virtual void BeforeDecode(Reader& /*reader*/) {}

  // False, with no bytes, when anything fails.
  bool Encode(Bytes& bytes) const noexcept {
    // One writer per thread, reused, so that its buffer grows once rather than several times a record (writers
    // made here start empty: every allocation happens inside the try); a record encoded from inside another's
    // encoding gets a writer of its own.
    thread_local Writer shared(0);
    thread_local bool busy = false;
    if (busy) {
      Writer own(0);
      return EncodeInto(own, bytes);
    }
    busy = true;
    shared.Reset();
    const bool ok = EncodeInto(shared, bytes);
    if (shared.Capacity() > kKeptCapacity) shared = Writer(0);
    busy = false;
    return ok;
  }
  // Appends to the writer; bytes written before a failure stay there.
  bool Encode(Writer& writer) const noexcept {
    try {
      BeforeEncode(writer);
      WriteTo(writer);
      return true;
    } catch (...) {
      return false;
    }
  }
  // False when anything fails; the fields read before the failure keep their new values.
  bool Decode(std::span<const uint8_t> bytes) noexcept {
    Reader reader(bytes);
    return Decode(reader);
  }
  bool Decode(Reader& reader) noexcept {
    try {
      BeforeDecode(reader);
      ReadFrom(reader);
      return true;
    } catch (...) {
      return false;
    }
  }

protected:
  BufferBase() = default;
  BufferBase(const BufferBase&) = default;
  BufferBase& operator=(const BufferBase&) = default;
  BufferBase(BufferBase&&) = default;
  BufferBase& operator=(BufferBase&&) = default;

private:
  // A per-thread writer that grew beyond this gives its memory back after the record.
  static constexpr int32_t kKeptCapacity = 64 * 1024;
  bool EncodeInto(Writer& writer, Bytes& bytes) const noexcept {
    try {
      BeforeEncode(writer);
      WriteTo(writer);
      const auto data = writer.Data();
      bytes.assign(data.begin(), data.end());
      return true;
    } catch (...) {
      bytes = Bytes();
      return false;
    }
  }
};

template <class Rules>
template <class T>
void BufferWriter<Rules>::WriteObject(const T& value) {
  using namespace codec_detail;
  auto unsupported = [](const std::string& text) {
    return BufferError("write object error: unsupport type. " + text + "\n");
  };
  if constexpr (IsPointer<T>::value || IsOptional<T>::value) {
    if (!value) throw unsupported("");
    WriteObject(*value);
  } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, bool>) {
    Write(value);
  } else if constexpr (kIsWireInteger<T>) {
    if constexpr (Rules::kWidenUnsignedInGenericWrite && std::is_unsigned_v<T>) {
      // uint16 as int32, uint32 and uint64 as int64
      if constexpr (sizeof(T) == 2) Write(static_cast<int32_t>(value));
      else Write(static_cast<int64_t>(value));
    } else {
      Write(static_cast<WireInteger<T>>(value));
    }
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    Write(std::string_view(value));
  } else if constexpr (kIsRecord<T, Rules>) {
    Write(static_cast<const BufferBase<Rules>&>(value));
  } else if constexpr (std::is_same_v<T, Bytes>) {
    Write(value);
  } else if constexpr (std::is_floating_point_v<T> || std::is_array_v<T> || IsStdArray<T>::value) {
    throw unsupported(ValueText(value));
  } else if constexpr (IsVector<T>::value && Rules::kContainersAsValues) {
    Write(value);
  } else if constexpr (MapLike<T> && Rules::kContainersAsValues) {
    Write(value);
  } else if constexpr (kIsInt32Enum<T>) {
    Write(static_cast<int32_t>(value));
  } else {
    throw unsupported(ValueText(value));
  }
}

template <class Rules>
template <class T>
void BufferReader<Rules>::ReadObject(T& target) {
  using namespace codec_detail;
  if constexpr (IsPointer<T>::value && !std::is_pointer_v<T>) {
    if (!target) target = BasicClassTypeUtil::CreateObject<T>();
    ReadObject(*target);
  } else if constexpr (IsOptional<T>::value) {
    if (!target) target.emplace();
    ReadObject(*target);
  } else if constexpr (std::is_same_v<T, bool> || kIsWireInteger<T> || std::is_enum_v<T> ||
                       std::is_same_v<T, std::string>) {
    Read(target);
  } else if constexpr (kIsRecord<T, Rules>) {
    Read(static_cast<BufferBase<Rules>&>(target));
  } else if constexpr (std::is_same_v<T, Bytes>) {
    // An array is left as it is: nothing is consumed.
  } else if constexpr (IsVector<T>::value) {
    ReadList(target);
  } else if constexpr (MapLike<T>) {
    ReadMap(target);
  } else {
    throw BufferError(std::string("read object error: unsupport type:") + typeid(T).name() +
                      " value:" + ValueText(target));
  }
}

}  // namespace Nubrex
