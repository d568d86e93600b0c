#pragma once
// Test controls of the login queue and server directory of the game-cloud stand-in. Their entries answer
// with settable results; a scripted answer is queued, when its entry is called, to the object registered
// under the service's type name, and arrives inside the next game-cloud pump.

#include <cstdint>
#include <string>

#include "platform/sdk/NubrexControl.h"

namespace cp::sdk::nubrex {

// What an entry returns (booleans as 0 or 1); entries without a setting return 1.
void SetServiceResult(const std::string& entry, int32_t result);
// When `entry` is next called, `function(code, data)` goes to the object of type `typeName`.
void AnswerOn(const std::string& entry, const std::string& typeName, const std::string& function, int32_t code,
              Bytes data);
void ResetServices();

}  // namespace cp::sdk::nubrex
