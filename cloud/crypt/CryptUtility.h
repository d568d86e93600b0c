#pragma once
// Scrambled asset bundles: an 8-byte header ("PVX\0", payload length u32 little-endian) and the payload, each
// byte XORed with a key byte and its 4-bit halves swapped. The key byte comes from the bundle's file name, so the
// packing side and the game must share the hash's two constants below.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ZyQuillet::Crypt {

using Bytes = std::vector<std::uint8_t>;

class CryptUtility {
 public:
  static constexpr std::int32_t headSize = 8;
  static constexpr std::uint8_t head0 = 0x50, head1 = 0x56, head2 = 0x58, head3 = 0x00;
  // The key hash's constants, shared with the packing tool.
  static constexpr std::int32_t kHashMultiplier = 16777619;
  static constexpr std::int32_t kHashModulus = 1000003;

  // At least 8 bytes, the magic, and 8 + L equal to the total length (computed in 64 bits).
  static bool isEncrypt(const Bytes& data);
  // Descrambles in place and returns the L plain bytes (the same storage, truncated: one pass, no copy); data
  // that is not recognised comes back unchanged.
  static Bytes Decrypt(Bytes data, const std::string& key);
  // The header and the scrambled input; the packing side of the format.
  static Bytes Encrypt(const Bytes& data, const std::string& key);
  // The key byte of a text (UTF-8 here, hashed over its UTF-16 code units).
  static std::uint8_t ccHash(const std::string& text);
  // Scrambles [start, start + len) in place; returns len (0 without an array). Out of range: std::out_of_range.
  static std::int32_t ccEncrypt(Bytes* bytes, std::int32_t start, std::int32_t len, std::uint8_t key);
  // Byte i becomes the descrambled byte at offset + i, for i < len. Out of range: std::out_of_range.
  static void ccDecrypt(Bytes* bytes, std::int32_t len, std::uint8_t key, std::int32_t offset);
  static void ccDecrypt(Bytes* bytes, std::int32_t len, std::uint8_t key) { ccDecrypt(bytes, len, key, 0); }
  static std::uint8_t ccBitrand(std::uint8_t b) { return static_cast<std::uint8_t>((b << 4) | (b >> 4)); }
  // Writes the magic and len into the first 8 bytes (std::out_of_range when shorter).
  static void WriteHead(Bytes& bytes, std::uint32_t len);

  static std::int32_t ccHash2(const std::string& text);
  // Absent data: std::invalid_argument "Input array cannot be null."; negative n: "n cannot be negative.".
  static Bytes GetFirstNElements(const Bytes* data, std::int32_t n);
  static std::string ByteArrayToHexString(const Bytes& bytes);
  // Writes beneath the persistent folder; a name that leads out of it is refused like an I/O failure.
  static void WriteBytesToFile(const Bytes& data, const std::string& fileName);
};

// A read-only stream: what the bundle loader reads from.
class Stream {
 public:
  enum class SeekOrigin { Begin, Current, End };
  virtual ~Stream() = default;
  virtual std::int64_t Length() = 0;
  virtual std::int64_t Position() = 0;
  virtual void SetPosition(std::int64_t p) { Seek(p, SeekOrigin::Begin); }
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  // Copies up to count bytes to buffer[offset...]; the number copied, 0 at the end.
  virtual std::int32_t Read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count) = 0;
  virtual bool CanRead() { return true; }
  virtual bool CanSeek() { return true; }
  virtual bool CanWrite() { return false; }
};

// A stream over bytes held in memory; TakeBuffer hands the bytes over without a copy.
class MemoryStream : public Stream {
 public:
  explicit MemoryStream(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Length() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t Position() override { return pos_; }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int32_t Read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count) override;
  Bytes TakeBuffer() { return std::move(bytes_); }

 private:
  Bytes bytes_;
  std::int64_t pos_ = 0;
};

// A file opened for reading; std::runtime_error when it cannot be opened.
class FileStream : public Stream {
 public:
  explicit FileStream(const std::string& path);
  ~FileStream() override;
  std::int64_t Length() override { return length_; }
  std::int64_t Position() override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int32_t Read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count) override;

 private:
  std::FILE* f_ = nullptr;
  std::int64_t length_ = 0;
};

class StreamProcessor {
 public:
  // Reads the whole stream, descrambles it with the key text and returns a memory stream over the result.
  static std::unique_ptr<MemoryStream> ProcessStream(Stream& stream, const std::string& key);
  // The whole stream's bytes.
  static Bytes ReadAll(Stream& stream);
};

class DecryptedStream : public Stream {
 public:
  DecryptedStream(Stream& baseStream, const std::string& key);
  std::int64_t Length() override { return _bufferedBytes; }
  std::int64_t Position() override { return _bufferPosition; }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int32_t Read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count) override;
  // Not supported: std::logic_error.
  void Write(const std::uint8_t* buffer, std::int32_t offset, std::int32_t count);
  void SetLength(std::int64_t value);
  void Flush() {}

 private:
  Stream* _baseStream;
  std::string _key;
  Bytes _buffer;
  std::int32_t _bufferPosition = 0;
  std::int32_t _bufferedBytes = 0;
};

}  // namespace ZyQuillet::Crypt
