#pragma once
// Test controls of the desktop window stand-in: a list of top-level windows, by default one of this process.
// Every entry is journaled; SetWindowTextW changes the title of a listed window (as UTF-8).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sdk/Journal.h"

namespace cp::sdk::deskwin {

Journal& Calls();
// One window of this process (handle 0x1000, empty title) after a foreign one (0x0f00, process 1).
void Reset();
// Adds a window of `processId`; returns its handle.
intptr_t AddWindow(uint32_t processId, std::string title);
void RemoveAll();
// The title of a window, none when there is no such window.
std::optional<std::string> Title(intptr_t hwnd);
intptr_t OwnWindow();

}  // namespace cp::sdk::deskwin
