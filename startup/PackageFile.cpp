/*
 * Turns what is known about a downloaded package (its address, announced size and digest) into
 * checked values: a bare file name, a byte limit, a deadline and a hex digest. The byte limit
 * feeds the deadline, where 0 stands for an unknown size. The two deadline settings are atomics,
 * so they can be changed while another thread computes a deadline.
 */
#include "startup/PackageFile.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>

namespace VozIrarozari {

std::optional<std::string> PackageFileNameFromUrl(std::string_view url) {
  // The query is cut first because it may hold slashes of its own: "a/game.apk?from=/b" gives
  // "game.apk", not "b".
  const std::size_t cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  const std::size_t slash = url.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  for (unsigned char c : name)
    if (c == '\\' || c < 0x20 || c == 0x7f) return std::nullopt;
  return std::string(name);
}

std::uint64_t PackageByteLimit(std::string_view fileSizeMb) {
  double mb = 0;
  const auto [end, ec] = std::from_chars(fileSizeMb.data(), fileSizeMb.data() + fileSizeMb.size(), mb);
  // The whole text must parse, so "12MB" gives 0 just as "-1" does; !(mb > 0) also catches NaN.
  if (ec != std::errc() || end != fileSizeMb.data() + fileSizeMb.size() || !(mb > 0) || mb > 1e6) return 0;
  // "1.5" gives 2 * 1.5 + 1 = 4 MiB, that is 4194304 bytes.
  return static_cast<std::uint64_t>(std::ceil((2 * mb + 1) * 1048576));
}

namespace {
std::atomic<long> g_deadlineBaseMs{60000};
std::atomic<std::uint64_t> g_deadlineBytesPerSecond{32768};
}  // namespace

long PackageDeadlineMs(std::uint64_t byteLimit) {
  const std::uint64_t bytes = byteLimit ? byteLimit : std::uint64_t{64} << 20;
  const std::uint64_t rate = std::max<std::uint64_t>(1, g_deadlineBytesPerSecond.load());
  // With no limit and the default settings, 67108864 / 32768 is 2048 s, and with the 60 s base
  // that makes 2108000 ms. Dividing first drops any part of a second.
  const std::uint64_t ms = static_cast<std::uint64_t>(g_deadlineBaseMs.load()) + bytes / rate * 1000;
  return static_cast<long>(std::min<std::uint64_t>(ms, std::uint64_t{1} << 40));
}

void SetPackageDeadline(long baseMs, std::uint64_t minBytesPerSecond) {
  g_deadlineBaseMs = std::max(1L, baseMs);
  g_deadlineBytesPerSecond = std::max<std::uint64_t>(1, minBytesPerSecond);
}

std::optional<std::string> Sha256OfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  char buf[1 << 16];
  // The last, short read sets both eof and fail, but gcount still reports its bytes, so the tail
  // is hashed before the loop ends.
  while (in) {
    in.read(buf, sizeof buf);
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buf, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) return std::nullopt;
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

bool IsSha256Hex(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

bool DigestEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace VozIrarozari
