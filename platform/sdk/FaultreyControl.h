#pragma once
// Test controls of the crash SDK stand-in. A report is written as one JSON file in the report folder (under a
// temporary name, then renamed into place) after the host's callback was asked for the texts to attach: on the
// reporting thread for a reported exception, on the library's own crash thread for a native crash.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/Journal.h"

namespace cp::sdk::faultrey {

Journal& Calls();
// Back to a fresh library (the report folder and listener stay).
void Reset();

// Where report files go; empty (the default) keeps reports in memory only.
void SetReportFolder(std::filesystem::path folder);
std::filesystem::path ReportFolder();
// Told the path of every report file written (on the crash thread).
void SetReportListener(std::function<void(const std::filesystem::path&)> listener);

// The library's bounds on reported exceptions (a native crash is always written):
//  - a report identical to one written less than kRepeatWindow ago (same type, name, message and stack) is
//    counted, not written: the next one written after the window carries the count as "repeats";
//  - at most kReportsPerWindow reports are written per kRepeatWindow; the rest are dropped and counted in the
//    next one written ("droppedBefore");
//  - each text of a report is cut to kMaxTextBytes;
//  - the report folder keeps at most kMaxFolderBytes in kMaxFolderFiles files, the oldest removed first.
inline constexpr std::chrono::seconds kRepeatWindow{60};
inline constexpr int kReportsPerWindow = 30;
inline constexpr std::size_t kMaxTextBytes = 64 * 1024;
inline constexpr std::uintmax_t kMaxFolderBytes = 16u << 20;
inline constexpr std::size_t kMaxFolderFiles = 200;
// How many of the latest reports (and their files) the library remembers for Reports() and ReportFiles().
inline constexpr std::size_t kKeptReports = 100;
// The clock of the bounds; null restores the steady clock.
void SetClock(std::function<std::chrono::steady_clock::time_point()> clock);

// The latest reports made (at most kKeptReports), as the JSON text of their files, oldest first.
std::vector<std::string> Reports();
std::vector<std::filesystem::path> ReportFiles();
// Reported exceptions counted and not written since the last Reset: repeats within the window, and over the rate.
std::uint64_t RepeatsCounted();
std::uint64_t DroppedOverRate();

// A native crash of that type: asked on the crash thread like a report; returns the report's JSON text.
std::string RaiseNativeCrash(int32_t crashType);
// Asks the installed callback one question on the crash thread and returns its answer (none: no callback).
std::optional<std::string> AskCallback(int32_t methodId, int32_t crashType, int32_t logUploadResult);
std::thread::id CrashThreadId();

bool Initialized();             // zq_initWithAppIdAdapter was called
bool CrashCallbackEnabled();    // zq_enginexCrashCallback and not unregistered
bool CallbackInstalled();       // zq_setEnginexCallback with a function
std::vector<std::pair<int32_t, std::string>> LogRecords();  // zq_logRecordAdapter

}  // namespace cp::sdk::faultrey
