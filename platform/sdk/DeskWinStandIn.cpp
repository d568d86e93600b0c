// The desktop window stand-in: a list of windows that only the title entry changes.
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/text/Utf8.h"
#include "platform/sdk/DeskWinControl.h"
#include "platform/sdk/StandInCalls.h"
#include "platform/sdk/deskwin.h"

namespace cp::sdk::deskwin {
namespace {

struct Window {
  intptr_t hwnd;
  uint32_t pid;
  std::string title;
};

struct State {
  std::mutex mu;
  Journal journal;
  std::vector<Window> windows;
  // Numbering starts one above the window of this process (0x1000), so added windows cannot share
  // a handle with the two default ones: the first AddWindow after a Reset returns 0x1001, the
  // second 0x1002.
  intptr_t next = 0x1001;
  State() { Defaults(); }
  void Defaults() {
    windows = {{0x0f00, 1, "other"}, {0x1000, static_cast<uint32_t>(getpid()), ""}};
    next = 0x1001;
  }
};

State& S() {
  // Allocated once and not deleted, so the state is still usable by code that runs during static
  // destruction.
  static State* s = new State;
  return *s;
}

std::string Utf8(const char16_t* t) {
  std::string out;
  if (!t) return out;
  cp::text::Utf16ToUtf8(t, std::char_traits<char16_t>::length(t), out);
  return out;
}

}  // namespace

Journal& Calls() { return S().journal; }
void Reset() {
  std::lock_guard lock(S().mu);
  S().journal.Clear();
  S().Defaults();
}
intptr_t AddWindow(uint32_t processId, std::string title) {
  std::lock_guard lock(S().mu);
  S().windows.push_back({S().next, processId, std::move(title)});
  return S().next++;
}
void RemoveAll() {
  std::lock_guard lock(S().mu);
  // The handle counter is left alone, so handles of removed windows are not given out again before
  // a Reset.
  S().windows.clear();
}
std::optional<std::string> Title(intptr_t hwnd) {
  std::lock_guard lock(S().mu);
  for (const auto& w : S().windows)
    if (w.hwnd == hwnd) return w.title;
  return std::nullopt;
}
intptr_t OwnWindow() { return 0x1000; }

extern "C" {

int32_t DeskWin_EnumWindows(DeskWinEnumProc callback, intptr_t lParam) {
  RecordCall(S().journal, "EnumWindows", {std::to_string(lParam)});
  // The handles are copied under the lock and the callback runs without it. A callback may
  // therefore call the other entries, which lock the same non-recursive mutex and would otherwise
  // deadlock.
  std::vector<intptr_t> handles;
  {
    std::lock_guard lock(S().mu);
    for (const auto& w : S().windows) handles.push_back(w.hwnd);
  }
  if (!callback) return 0;
  for (intptr_t h : handles)
    if (!callback(h, lParam)) break;
  // An enumeration the callback stopped early still returns 1; only a null callback gives 0.
  return 1;
}

uint32_t DeskWin_GetWindowThreadProcessId(intptr_t hwnd, uint32_t* processId) {
  std::lock_guard lock(S().mu);
  for (const auto& w : S().windows)
    if (w.hwnd == hwnd) {
      if (processId) *processId = w.pid;
      return 1;
    }
  // An unknown handle sets the process id to 0, so the caller does not keep a stale value.
  if (processId) *processId = 0;
  return 0;
}

int32_t DeskWin_SetWindowTextW(intptr_t hwnd, const char16_t* title) {
  // Converted once for both uses: the journal gets a copy, then the text is moved into the window.
  // A null title becomes an empty one, and a call for an unknown handle is journaled as well.
  std::string text = Utf8(title);
  RecordCall(S().journal, "SetWindowTextW", {std::to_string(hwnd), text});
  std::lock_guard lock(S().mu);
  for (auto& w : S().windows)
    if (w.hwnd == hwnd) {
      w.title = std::move(text);
      return 1;
    }
  return 0;
}

}  // extern "C"

}  // namespace cp::sdk::deskwin
