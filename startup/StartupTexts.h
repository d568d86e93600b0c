#pragma once
// Texts the start-up shows while it updates the app.
#include <cstdint>
#include <string>
#include <string_view>

namespace VozIrarozari {

// Every ordinary space becomes a no-break space (U+00A0), so the text layout never breaks lines there.
std::string ReplaceSpacesWithNoBreak(std::string_view text);

struct ApkProgressTexts {
  std::string lowerLeft;   // percentage
  std::string lowerRight;  // sizes, speed and remaining minutes
};

// Progress lines of the package download. `fileSize` is the entry's size text in megabytes, or none
// when there is no entry.
ApkProgressTexts MakeApkProgressTexts(float progress, float downloadedBytes, float bytesPerSecond,
                                      const std::string* fileSize);

// Remaining minutes: at least 1, and 1 whenever the size is not a whole number or the speed is unknown.
long long RemainingMinutes(float downloadedBytes, float bytesPerSecond, const std::string* fileSize);

}  // namespace VozIrarozari
