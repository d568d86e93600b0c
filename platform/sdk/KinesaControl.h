#pragma once
// Test controls of the device adaptation stand-in: the journal (float lists as their texts), whether the
// service works on this device, and the answers to queries.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sdk/Journal.h"

namespace cp::sdk::kinesa {

Journal& Calls();
void Reset();
void SetCanWork(bool on);           // default true
void SetAnswer(const std::string& key, std::optional<std::string> answer);  // absent: a null result
void SetHapticSupport(int32_t code);
void SetHapticAmplitudeSupport(int32_t code);
// Kinesa_InitEnginex throws this text as a runtime error, as an Android-side exception reaches its caller
// (absent, the default: it does not throw).
void SetInitError(std::optional<std::string> what);
// Last value sent under a text key (Kinesa_UpdateGameInfoSS).
std::optional<std::string> TextValue(const std::string& key);

}  // namespace cp::sdk::kinesa
