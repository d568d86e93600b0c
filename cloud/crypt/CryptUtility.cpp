/*
 * Scrambles and descrambles byte arrays with a one-byte key hashed from a string, and provides
 * readable streams over files, memory and descrambled data. Scrambled data is a header, holding
 * four marker bytes and the payload length, followed by the payload. ProcessStream is the usual
 * way in: it reads a stream to its end, and Decrypt strips the header and restores the payload, or
 * returns the data as it is when no valid header is found.
 */
#include "cloud/crypt/CryptUtility.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "core/host/Profiler.h"
#include "platform/assets/SafePath.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/jaspel/Utf8.h"
#include "platform/text/Utf8.h"

namespace ZyQuillet::Crypt {

using cp::engine::EngineLog;

namespace {
// The hashes work on UTF-16 units, not UTF-8 bytes, so a character beyond U+FFFF counts as two
// units.
std::u16string Units(const std::string& text) {
  std::u16string out;
  cp::jaspel::Utf8ToUtf16(text.data(), text.size(), out);
  return out;
}

void CheckRange(const Bytes& bytes, std::int64_t start, std::int64_t len) {
  if (start < 0 || len < 0 || start + len > static_cast<std::int64_t>(bytes.size()))
    throw std::out_of_range("Index was outside the bounds of the array.");
}

// Descrambles n bytes from src to dst (dst may be src - k for k >= 8: each word is read before it is written).
void Descramble(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::uint8_t key) {
  constexpr std::uint64_t kLow = 0x0F0F0F0F0F0F0F0Full;
  // Copies the key into each of the eight bytes: 0x5C becomes 0x5C5C5C5C5C5C5C5C.
  const std::uint64_t k = 0x0101010101010101ull * key;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, src + i, 8);
    // Swaps the two halves of each byte, then applies the key: 0x3A becomes 0xA3, and with key
    // 0x0F the result is 0xAC. Bytes do not affect each other, so the machine's byte order does
    // not matter.
    w = (((w & kLow) << 4) | ((w >> 4) & kLow)) ^ k;
    std::memcpy(dst + i, &w, 8);
  }
  // The up to seven bytes left over: for n = 13, one word and then five single bytes.
  for (; i < n; ++i) dst[i] = CryptUtility::ccBitrand(src[i]) ^ key;
}

std::string Format2(std::string_view a, std::string_view b, const std::string& x, const std::string& y) {
  std::string s(a);
  s += x;
  s += b;
  s += y;
  return s;
}
}  // namespace

// Both the marker and the length must match, so plain data that merely begins with the marker is
// not descrambled, and a truncated scrambled file counts as plain. The length is stored low byte
// first and summed in 64 bits, so adding the header size cannot wrap.
bool CryptUtility::isEncrypt(const Bytes& data) {
  if (data.size() < static_cast<std::size_t>(headSize)) return false;
  if (data[0] != head0 || data[1] != head1 || data[2] != head2 || data[3] != head3) return false;
  const std::uint64_t len = std::uint64_t(data[4]) | std::uint64_t(data[5]) << 8 | std::uint64_t(data[6]) << 16 |
                            std::uint64_t(data[7]) << 24;
  return len + headSize == data.size();
}

// Takes the array by value so that a caller can move it in and have its storage reused. The key
// itself is not checked: a wrong one still gives a result of the right length.
Bytes CryptUtility::Decrypt(Bytes data, const std::string& key) {
  if (!isEncrypt(data)) return data;
  Framework::Profile::Profiler section("Decrypt");
  EngineLog::Info(Format2("Decrypt bundle ", " data length=", key, std::to_string(data.size())));
  const std::uint8_t k = ccHash(key);
  const std::size_t len = data.size() - headSize;
  // The payload moves to the front of the same storage, then the storage is cut to it: one pass, no copy.
  Descramble(data.data(), data.data() + headSize, len, k);
  data.resize(len);
  return data;
}

Bytes CryptUtility::Encrypt(const Bytes& data, const std::string& key) {
  Framework::Profile::Profiler section("Encrypt");
  // Data that already looks scrambled is reported but still scrambled again; one Decrypt then
  // removes just the outer layer.
  if (isEncrypt(data))
    EngineLog::Error(Format2(" bundle ", " match magic number and lenth ", key, std::to_string(data.size())));
  // The header has 32 bits for the length.
  if (data.size() > 0xFFFFFFFFull - headSize) throw std::length_error("bundle too large to scramble");
  Bytes out(data.size() + headSize);
  WriteHead(out, static_cast<std::uint32_t>(data.size()));
  const std::uint8_t k = ccHash(key);
  // Key first, then ccBitrand: the reverse of the order in Descramble, which has to undo it.
  for (std::size_t i = 0; i < data.size(); ++i) out[headSize + i] = ccBitrand(data[i] ^ k);
  return out;
}

std::uint8_t CryptUtility::ccHash(const std::string& text) {
  std::uint32_t sum = 0;  // the signed sum, wrapping: unsigned arithmetic has the same bits without overflow UB
  for (char16_t u : Units(text)) sum += static_cast<std::uint32_t>(u) * static_cast<std::uint32_t>(kHashMultiplier);
  const auto signedSum = static_cast<std::int32_t>(sum);
  // The remainder must be taken on the signed value, as a negative sum gives a negative remainder:
  // -3 becomes 0xFD. An unsigned remainder could give another key, and existing bundles would no
  // longer descramble.
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(signedSum % kHashModulus) & 0xFF);
}

// Scrambles a range in place without writing a header and returns the number of bytes handled,
// which is 0 for a null array.
std::int32_t CryptUtility::ccEncrypt(Bytes* bytes, std::int32_t start, std::int32_t len, std::uint8_t key) {
  if (!bytes) return 0;
  CheckRange(*bytes, start, len);
  for (std::int32_t i = start; i < start + len; ++i) (*bytes)[i] = ccBitrand((*bytes)[i] ^ key);
  return len;
}

// Reads from offset but writes from the front of the array, whose size stays the same; cutting off
// the leftover tail is up to the caller.
void CryptUtility::ccDecrypt(Bytes* bytes, std::int32_t len, std::uint8_t key, std::int32_t offset) {
  if (!bytes || len < 1) return;
  CheckRange(*bytes, offset, len);
  std::uint8_t* p = bytes->data();
  // Offsets 1 to 7 fall outside the overlap Descramble allows, so they go byte by byte from the
  // front, where each source byte is read before the writes reach it.
  if (offset == 0 || offset >= 8) {
    Descramble(p, p + offset, static_cast<std::size_t>(len), key);
  } else {
    for (std::int32_t i = 0; i < len; ++i) p[i] = ccBitrand(p[offset + i]) ^ key;
  }
}

void CryptUtility::WriteHead(Bytes& bytes, std::uint32_t len) {
  CheckRange(bytes, 0, headSize);
  bytes[0] = head0;
  bytes[1] = head1;
  bytes[2] = head2;
  bytes[3] = head3;
  // Low byte first, as isEncrypt reads it: 300 is written as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>((len >> (8 * i)) & 0xFF);
}

// Unlike ccHash, this depends on the order of the characters: "ab" gives 97 * 131 + 98 = 12805.
// The sum wraps at 32 bits, and the mask clears the top bit so the result is not negative.
std::int32_t CryptUtility::ccHash2(const std::string& text) {
  std::uint32_t hash = 0;
  for (char16_t u : Units(text)) hash = hash * 131u + u;
  return static_cast<std::int32_t>(hash & 0x7FFFFFFF);
}

Bytes CryptUtility::GetFirstNElements(const Bytes* data, std::int32_t n) {
  if (!data) throw std::invalid_argument("Input array cannot be null.");
  if (n < 0) throw std::invalid_argument("n cannot be negative.");
  // Asking for more than there is gives the whole array: n = 10 on four bytes returns four.
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(n), data->size());
  return Bytes(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(count));
}

std::string CryptUtility::ByteArrayToHexString(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    s += kDigits[b >> 4];
    s += kDigits[b & 0xF];
  }
  return s;
}

void CryptUtility::WriteBytesToFile(const Bytes& data, const std::string& fileName) {
  // Resolves the name against the data folder and refuses one that would lead outside it.
  auto path = cp::assets::ResolveBeneath(cp::engine::Application::PersistentDataPath(), fileName);
  if (!path) {
    EngineLog::Error("Failed to write file: the name '" + cp::text::ForLog(fileName) +
                     "' leads out of the data folder");
    return;
  }
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  // Tested after the close, which flushes, so a failed open, write or flush all show up here.
  if (!out) {
    EngineLog::Error("Failed to write file: cannot write " + cp::text::ForLog(path->string()));
    return;
  }
  EngineLog::Info("File written to: " + cp::text::ForLog(path->string()));
}

// Streams -------------------------------------------------------------------------------------------------------

namespace {
// Works out a seek target and keeps it within 0 and length: with length 100 and position 40,
// moving by -60 from the current position gives 0. A sum too large for 64 bits goes to the end
// that the offset points to.
std::int64_t SeekIn(std::int64_t length, std::int64_t pos, std::int64_t offset, Stream::SeekOrigin origin) {
  std::int64_t base = origin == Stream::SeekOrigin::Begin ? 0 : origin == Stream::SeekOrigin::Current ? pos : length;
  std::int64_t p = base;
  if (__builtin_add_overflow(base, offset, &p)) p = offset < 0 ? 0 : length;
  return std::clamp<std::int64_t>(p, 0, length);
}

std::int32_t ReadFrom(const Bytes& bytes, std::int64_t& pos, std::uint8_t* buffer, std::int32_t offset,
                      std::int32_t count) {
  if (!buffer || offset < 0 || count < 0) throw std::out_of_range("Index was outside the bounds of the array.");
  const std::int64_t left = static_cast<std::int64_t>(bytes.size()) - pos;
  // Near the end fewer bytes than asked for are read, and at the end the result is 0.
  const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, count));
  if (n > 0) std::memcpy(buffer + offset, bytes.data() + pos, static_cast<std::size_t>(n));
  pos += n;
  return n;
}
}  // namespace

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  return pos_ = SeekIn(Length(), pos_, offset, origin);
}

std::int32_t MemoryStream::Read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count) {
  return ReadFrom(bytes_, pos_, buffer, offset, count);
}

FileStream::FileStream(const std::string& path) {
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_) throw std::runtime_error("Could not find file '" + path + "'.");
  // The length is taken once, at opening. If it cannot be told, ftell gives -1, which becomes 0
  // below, and ReadAll then returns nothing.
  if (std::fseek(f_, 0, SEEK_END) == 0) length_ = std::ftell(f_);
  std::fseek(f_, 0, SEEK_SET);
  if (length_ < 0) length_ = 0;
}

FileStream::~FileStream() {
  if (f_) std::fclose(f_);
}

std::int64_t FileStream::Position() { return std::ftell(f_); }

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const auto p = SeekIn(length_, Position(), offset, origin);
  std::fseek(f_, static_cast<long>(p), SEEK_SET);
  return p;
}

std::int32_t FileStream::Read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count) {
  if (!buffer || offset < 0 || count < 0) throw std::out_of_range("Index was outside the bounds of the array.");
  return static_cast<std::int32_t>(std::fread(buffer + offset, 1, static_cast<std::size_t>(count), f_));
}

// Reads from the stream's current position, so the stream should be at its start. The loop allows
// for short reads, asks for at most 1 GiB at a time because Read takes a 32-bit count, and the
// array is cut to what really arrived.
Bytes StreamProcessor::ReadAll(Stream& stream) {
  const std::int64_t length = stream.Length();
  Bytes bytes(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const auto want = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - got, 1u << 30));
    const std::int32_t n = stream.Read(bytes.data() + got, 0, want);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::unique_ptr<MemoryStream> StreamProcessor::ProcessStream(Stream& stream, const std::string& key) {
  return std::make_unique<MemoryStream>(CryptUtility::Decrypt(ReadAll(stream), key));
}

DecryptedStream::DecryptedStream(Stream& baseStream, const std::string& key) : _baseStream(&baseStream), _key(key) {
  // The whole stream is read and descrambled here, so reads and seeks work on the buffer and leave
  // the base stream alone.
  _buffer = CryptUtility::Decrypt(StreamProcessor::ReadAll(baseStream), key);
  // The position and size are kept as 32-bit numbers, so a longer buffer could not be addressed.
  if (_buffer.size() > 0x7FFFFFFFu) throw std::length_error("stream too long");
  _bufferedBytes = static_cast<std::int32_t>(_buffer.size());
}

std::int64_t DecryptedStream::Seek(std::int64_t offset, SeekOrigin origin) {
  return _bufferPosition = static_cast<std::int32_t>(SeekIn(_bufferedBytes, _bufferPosition, offset, origin));
}

std::int32_t DecryptedStream::Read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count) {
  // ReadFrom advances a 64-bit position, so a copy is passed in and then stored back; it cannot
  // exceed the buffer size checked in the constructor.
  std::int64_t pos = _bufferPosition;
  const auto n = ReadFrom(_buffer, pos, buffer, offset, count);
  _bufferPosition = static_cast<std::int32_t>(pos);
  return n;
}

// The stream is read-only: writing and changing the length both throw.
void DecryptedStream::Write(const std::uint8_t*, std::int32_t, std::int32_t) {
  throw std::logic_error("Specified method is not supported.");
}

void DecryptedStream::SetLength(std::int64_t) { throw std::logic_error("Specified method is not supported."); }

}  // namespace ZyQuillet::Crypt
