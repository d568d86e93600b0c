#pragma once
// Shared by the two halves of the update-component stand-in (version managers, archive data managers).
#include <string>
#include <vector>

#include "platform/sdk/Journal.h"

namespace cp::sdk::yandle {

void Record(std::string entry, std::vector<std::string> args = {}) noexcept;
void RecordCall(SdkCall call) noexcept;
void ResetVersionManagers();
std::size_t LiveVersionCallbacks();

}  // namespace cp::sdk::yandle
