/*
 * Turns download figures into the texts beside the progress bar. Byte counts arrive as plain
 * numbers, while the total size is a string in megabytes that may be null.
 */
#include "startup/StartupTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace VozIrarozari {

namespace {
constexpr double kMegabyte = 1048576.0;

// The whole text must be a number: "200" passes, while "200MB", an empty text and an overflowing
// value fail.
bool ParseWholeNumber(const std::string& text, long long& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}
}  // namespace

std::string ReplaceSpacesWithNoBreak(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The no-break space takes two bytes in UTF-8, so the result can outgrow the reserved size.
    if (c == ' ')
      out += "\xC2\xA0";
    else
      out += c;
  }
  return out;
}

long long RemainingMinutes(float downloadedBytes, float bytesPerSecond, const std::string* fileSize) {
  long long size = 0;
  if (!fileSize || bytesPerSecond <= 0 || !ParseWholeNumber(*fileSize, size)) return 1;
  // With "200", 100 MB loaded and 1 MB/s, 100 / 60 rounds up to 2 minutes.
  const double minutes = std::ceil((static_cast<double>(size) * kMegabyte - downloadedBytes) / (bytesPerSecond * 60.0));
  return std::max(1LL, static_cast<long long>(minutes));
}

ApkProgressTexts MakeApkProgressTexts(float progress, float downloadedBytes, float bytesPerSecond,
                                      const std::string* fileSize) {
  ApkProgressTexts t;
  // Rounds up, so 0.001 already shows 1%; the megabyte figures below round down.
  const auto percent = static_cast<long long>(std::ceil(progress * 100.0f));
  t.lowerLeft = "正在为您下载全新版本(<color=#fdcb4e>" + std::to_string(percent) + "%</color>)";
  const auto mb = static_cast<long long>(std::floor(downloadedBytes / kMegabyte));
  const auto mbps = static_cast<long long>(std::floor(bytesPerSecond / kMegabyte));
  t.lowerRight = std::to_string(mb) + "MB/" + (fileSize ? *fileSize : std::string("200")) + "MB, " +
                 std::to_string(mbps) + "MB/s, 预计剩余(<color=#fdcb4e>" +
                 std::to_string(RemainingMinutes(downloadedBytes, bytesPerSecond, fileSize)) + "分钟</color>)";
  return t;
}

}  // namespace VozIrarozari
