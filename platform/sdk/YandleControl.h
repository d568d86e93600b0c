#pragma once
// Test controls of the update-component stand-in (yandle.h): the journal of calls, injected faults, queued
// notices, and what is alive. Callbacks are only ever delivered inside a poll, on the polling thread.
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "platform/sdk/Journal.h"

namespace cp::sdk::yandle {

// Every call into the component, in order. Configurations are journaled with client tokens and the archive
// password replaced by "***".
Journal& Calls();
// Back to a fresh component: no managers, callback objects or archives, no faults, empty journal.
void Reset();

// The parts of an error code (see yandle.h).
constexpr uint32_t ErrorCode(uint32_t inside, uint32_t first, uint32_t second, uint32_t detail) {
  return (detail & 0xFFFFFu) | ((inside & 7u) << 20) | ((first & 7u) << 23) | (second << 26);
}
constexpr uint32_t DownloadErrorCode(uint32_t second, uint32_t kind, uint32_t code) {
  return ErrorCode(1, 2, second, ((kind & 15u) << 16) | (code & 0xFFFFu));
}
// Codes the version manager reports itself (second module 8: resource job, 10: package job).
inline constexpr uint32_t kInitBadConfig = ErrorCode(3, 2, 0, 1);
inline constexpr uint32_t kInitNoServer = ErrorCode(3, 2, 0, 2);
inline constexpr uint32_t kInitInsecureServer = ErrorCode(3, 2, 0, 3);
inline constexpr uint32_t kBadVersionDescription = ErrorCode(3, 2, 2, 1);
inline uint32_t BadFileList(uint32_t second) { return ErrorCode(3, 2, second, 2); }
inline uint32_t HashMismatch(uint32_t second) { return ErrorCode(3, 2, second, 3); }
inline uint32_t SizeMismatch(uint32_t second) { return ErrorCode(3, 2, second, 4); }
inline constexpr uint32_t kDataBadConfig = ErrorCode(4, 1, 0, 1);
inline constexpr uint32_t kDataNoArchive = ErrorCode(4, 1, 0, 2);
inline constexpr uint32_t kUnknownFile = ErrorCode(4, 1, 3, 3);

// Faults.
void SetInitError(std::optional<uint32_t> code);      // InitVersionMgr fails with this last error
void SetCheckAppUpdateResult(bool ok);                // false: CheckAppUpdate refuses
void InjectError(int32_t stage, uint32_t code);       // a job entering `stage` reports `code` there (once)
void SetDataInitError(std::optional<uint32_t> code);  // InitDataManager fails with this last error
void InjectMoveFailure(std::size_t index);            // the next install's move of file `index` fails (once)
// The next resource install stops dead after change `step` on disk (0: the journal written, then each rename, the
// last the journal marked done), as a kill there would leave it: nothing undone, no callback.
void InjectInstallStop(std::size_t step);
// The job's deadlines: each text, each file and the whole download (a base plus the bytes at the least speed).
void SetDeadlines(long textMs, long fileBaseMs, long jobBaseMs, uint64_t minBytesPerSecond);

// Notices the job never raises by itself, delivered inside the next poll of any version manager.
void QueueActionMsg(std::string msg);
void QueueNoticeNextAction(int32_t actionType);
void QueueNoticeInstallApk(std::string path);

std::size_t LiveVersionManagers();
std::size_t LiveCallbackObjects();  // version and download callback objects
std::size_t LiveDataManagers();
std::optional<std::thread::id> LastPollThread();

}  // namespace cp::sdk::yandle
