/*
 * Holds what the bridge copies share apart from their native entries: logging, the check before an
 * installation and error decoding. PackageGate records the path, size and write time of an
 * announced package, and InstallVerifiedApk goes ahead only if all three still match.
 * DecodeErrorCode splits a code into bit fields and picks an error type, with former selecting the
 * older copy's rules.
 */
#include "cloud/update/VersionBridge.h"

#include "cloud/core/ADebug.h"
#include "cloud/update/MarlovoFunction.h"

namespace YandleMobile::bridge {

void LogError(const std::string& text) noexcept {
  // Building the text may itself throw, and an exception leaving a noexcept function would end the
  // process.
  try {
    ::Nubrex::ADebug::LogError("[YandleMobile] " + text);
  } catch (...) {
  }
}

void PackageGate::Announce(const OptString& path) {
  std::lock_guard lock(mutex_);
  // Forgets the previous package first, so an absent path or a failed file query leaves nothing
  // allowed.
  path_.reset();
  if (!path) return;
  std::error_code ec;
  const auto size = std::filesystem::file_size(*path, ec);
  if (ec) return;
  const auto time = std::filesystem::last_write_time(*path, ec);
  if (ec) return;
  path_ = *path;
  size_ = size;
  time_ = time;
}

bool PackageGate::Allows(const std::string& path) const {
  std::lock_guard lock(mutex_);
  if (!path_ || *path_ != path) return false;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size != size_) return false;
  const auto time = std::filesystem::last_write_time(path, ec);
  return !ec && time == time_;
}

bool InstallVerifiedApk(const PackageGate* gate, const std::string& path) {
  try {
    if (!gate || !gate->Allows(path)) {
      LogError("InstallApk refused: " + path + " is not the package this update verified");
      return false;
    }
    return ::Nubrex::Marlovo::CallInstallApk(path);
  } catch (const std::exception& e) {
    LogError(std::string("InstallApk failed: ") + e.what());
  } catch (...) {
    LogError("InstallApk failed");
  }
  return false;
}

int32_t NoticeTypeKesmir(int32_t secondModule, int32_t e) {
  switch (secondModule) {
    case 1: return e >= 12 && e <= 14 ? 4 : e == 47 ? 2 : 5;
    case 3: return e == 4 ? 4 : 5;
    case 5: return e == 2 || e == 7 || e == 8 ? 4 : 5;
    default: return 5;
  }
}

int32_t NoticeTypeMarlovo(int32_t secondModule, int32_t e) {
  switch (secondModule) {
    case 2: return (e >= 15 && e <= 17) || e == 22 ? 6 : 1;
    case 5: return e == 4 ? 4 : e == 4006 ? 8 : 5;
    case 6: return 7;
    case 10: return e == 7 || e == 14 || e == 15 ? 8 : 5;
    default: return 5;
  }
}

DecodedError DecodeErrorCode(uint32_t c, bool former) {
  auto noSpace = [](int32_t e) { return e == 28 || e == 39 || e == 112; };
  DecodedError d;
  d.inside = static_cast<int32_t>((c >> 20) & 7u);
  d.first = static_cast<int32_t>((c >> 23) & 7u);
  // The former rules read four bits and drop the top two; the current ones use all six.
  d.second = static_cast<int32_t>(former ? (c >> 26) & 15u : c >> 26);
  d.detail = static_cast<int32_t>(c & 0xFFFFFu);
  d.code = d.detail;
  d.type = 5;
  switch (d.inside) {
    case 1:
    case 6: {
      const uint32_t kind = (c >> 16) & 15u;
      if (kind == 1) {
        d.type = 2;
        break;
      }
      // Only the low 16 bits are the code here. Under the former rules bit 19, the top bit of
      // kind, makes kinds 8 to 15 type 2.
      d.code = static_cast<int32_t>(c & 0xFFFFu);
      if (kind == 2)
        d.type = 1;
      else if (kind == 5)
        d.type = former && d.code == 202 ? 1 : noSpace(d.code) ? 3 : 4;
      else
        d.type = former && (c & (1u << 19)) ? 2 : 5;
      break;
    }
    case 2: d.type = noSpace(d.detail) || (former && d.detail == 201) ? 3 : 4; break;
    case 4: d.type = noSpace(d.detail) ? 3 : 4; break;
    case 3:
      // Other first modules keep the preset type 5, as does first module 0 under the former rules.
      if (d.first == 2)
        d.type = NoticeTypeMarlovo(d.second, d.detail);
      else if (d.first == 0 && !former)
        d.type = NoticeTypeKesmir(d.second, d.detail);
      break;
    default: break;
  }
  return d;
}

}  // namespace YandleMobile::bridge
