#pragma once
// Rules for the downloaded application package: its file name and its digest.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace VozIrarozari {

// The file name is the last path segment of the address, without query or fragment. None when that
// segment is empty, "." or "..", or holds a backslash or a control character, so a download can never
// land outside the persistent folder.
std::optional<std::string> PackageFileNameFromUrl(std::string_view url);

// Packages download into this subfolder of the host folder, so no package name can replace one of the
// start-up's own files (the preference store, the configuration).
inline constexpr const char* kPackageFolder = "packages";

// The most bytes a package announced as `fileSizeMb` megabytes may have: twice that plus 1 MB, since the
// announced size is rounded. 0 (no bound) when the text is not a positive number.
std::uint64_t PackageByteLimit(std::string_view fileSizeMb);

// How long a package download may take in all: a base time plus the byte limit (or, without one, 64 MiB) at a
// least speed, so a server that drips the body ends in the failure dialog rather than a stage that never ends.
long PackageDeadlineMs(std::uint64_t byteLimit);
// The base time and the least speed of that deadline (defaults 60 s and 32 KiB/s).
void SetPackageDeadline(long baseMs, std::uint64_t minBytesPerSecond);

// Lower-case hex SHA-256 of a file's bytes, or none when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::string& path);

// 64 hex digits, either case.
bool IsSha256Hex(std::string_view text);
// Case-insensitive comparison of two hex digests.
bool DigestEquals(std::string_view a, std::string_view b);

}  // namespace VozIrarozari
