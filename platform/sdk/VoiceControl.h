#pragma once
// Test controls of the voice stand-in: the journal, the code each entry answers (by entry name, default 0),
// the permissions granted, and the outcomes it sends for joins, quits and reports (from its own thread).
#include <cstdint>
#include <string>

#include "platform/sdk/Journal.h"

namespace cp::sdk::voice {

Journal& Calls();
void Reset();
void SetResult(const std::string& entry, int32_t code);
void SetPermission(const std::string& permission, bool granted);  // default: none granted
// Completion codes of the later notices; a report notice carries `reportInfo`.
void SetJoinCode(int32_t code);    // default 8193
void SetQuitCode(int32_t code);    // default 8198
void SetReportNotice(int32_t code, std::string reportInfo);
// The game-cloud core link version the library speaks (default 1; 0 for none).
void SetCoreLinkVersion(int32_t version);
// Waits until every notice sent so far is ready for Poll.
void Flush();

}  // namespace cp::sdk::voice
