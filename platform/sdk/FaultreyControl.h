#pragma once
// Test controls of the crash SDK stand-in. A report is written as one JSON file in the report folder (under a
// temporary name, then renamed into place) after the host's callback was asked for the texts to attach: on the
// reporting thread for a reported exception, on the library's own crash thread for a native crash.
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

// Every report made so far, as the JSON text of its file.
std::vector<std::string> Reports();
std::vector<std::filesystem::path> ReportFiles();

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
