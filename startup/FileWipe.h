#pragma once
// File deletion for the start-up clean-ups. Links are never followed, and nothing outside the root
// folder (the persistent folder) is ever touched. Safe to run on a worker thread.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace VozIrarozari {

struct WipeLog {
  std::function<void(const std::string&)> info;
  std::function<void(const std::string&)> error;
};

// Lines to the engine log, which takes them from any thread.
WipeLog EngineWipeLog();

// True when `path` is `root` or lies below it, after resolving links and "..".
bool IsInsideFolder(const std::filesystem::path& root, const std::filesystem::path& path);

// "*" and "?" wildcards over a whole file name, case-sensitive.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// Deletes every file below `folder` (files first, then each subfolder); folders stay. A link to a
// folder is left alone, a link to a file is removed as the link itself. A missing folder does nothing.
// Refused (false, logged) when `folder` is outside `root`.
bool DeleteFilesInDirectory(const std::filesystem::path& root, const std::filesystem::path& folder, const WipeLog& log);

// Deletes the files directly in `folder` whose names match `pattern`, logging "Deleting file " for each.
bool DeletePatternFilesInDirectory(const std::filesystem::path& root, const std::filesystem::path& folder,
                                   std::string_view pattern, const WipeLog& log);

// Deletes the partial downloads that another run left directly in `folder` (a run killed mid-download).
void DeleteStalePartialDownloads(const std::filesystem::path& folder, const WipeLog& log);

// Deletes one file (or link) when it exists, logging "Deleting file " first.
void DeleteFile(const std::filesystem::path& file, const WipeLog& log);

}  // namespace VozIrarozari
