#pragma once
// Test controls of the on-demand download plug-in stand-in (kesmir.h): the journal of calls, the raw callbacks
// of a manager for injected notifications, and what is alive. Callbacks are only ever delivered inside
// KesmirManagerUpdate or the game-cloud pump, on the calling thread.
#include <cstdint>
#include <functional>

#include "platform/sdk/Journal.h"
#include "platform/sdk/kesmir.h"

namespace cp::sdk::kesmir {

// Every call into the plug-in, in order (the per-frame KesmirManagerUpdate included).
Journal& Calls();
// Back to a fresh plug-in: no managers or callback objects, empty journal, handles handed out again.
void Reset();

// The parts of an error code (see kesmir.h); the first module is always 0.
constexpr uint32_t ErrorCode(uint32_t inside, uint32_t second, uint32_t detail) {
  return (detail & 0xFFFFFu) | ((inside & 7u) << 20) | (second << 26);
}
constexpr uint32_t DownloadErrorCode(uint32_t kind, uint32_t code) {
  return ErrorCode(1, 4, ((kind & 15u) << 16) | (code & 0xFFFFu));
}
inline constexpr uint32_t kInitNoServer = ErrorCode(3, 1, 2);
inline constexpr uint32_t kBadFileList = ErrorCode(3, 1, 3);
inline constexpr uint32_t kHashMismatch = ErrorCode(3, 4, 3);
inline constexpr uint32_t kSizeMismatch = ErrorCode(3, 4, 4);
inline constexpr uint32_t kInstallFailed = ErrorCode(2, 4, 5);

// The callback object a manager was initialised with, as the native side holds it.
struct Callbacks {
  KesmirOnInitReturnFn onInitReturn;
  KesmirOnInitProgressFn onInitProgress;
  KesmirOnDownloadReturnFn onDownloadReturn;
  KesmirOnDownloadProgressFn onDownloadProgress;
  KesmirOnRestoreReturnFn onRestoreReturn;
  KesmirOnRestoreProgressFn onRestoreProgress;
  KesmirOnDownloadBatchReturnFn onDownloadBatchReturn;
  KesmirOnDownloadBatchProgressFn onDownloadBatchProgress;
  KesmirOnDownloadIOSBackgroundDoneFn onIOSBackgroundDone;
  KesmirOnFileListItemFn onFileListItem;
  KesmirOnExtractProgressFn onExtractProgress;
  uintptr_t token;
};
// Runs `call` with the callbacks of `mgr` inside its next update (nothing when it has none by then). Used for
// notices the plug-in never raises by itself here, such as the iOS background completion.
void Inject(uintptr_t mgr, std::function<void(const Callbacks&)> call);
// What the next CreateKesmirManager returns instead of a new handle, once (0: a zero handle).
void SetNextCreateResult(uintptr_t handle);

// What the game-cloud pump runs after its own deliveries: a step of every manager, its callbacks included.
void PumpAll();

std::size_t LiveManagers();
std::size_t LiveCallbackObjects();
// The configuration JSON the manager was last initialised with, "user_id" replaced by "***".
std::string LastConfig(uintptr_t mgr);

}  // namespace cp::sdk::kesmir
