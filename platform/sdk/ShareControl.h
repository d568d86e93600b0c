#pragma once
// Test controls of the gallery stand-in: the journal (a saved image's bytes are journalled), and the gallery's
// permission state and answer to a request.
#include <cstdint>
#include <string>

#include "platform/sdk/Journal.h"

namespace cp::sdk::share {

Journal& Calls();
void Reset();
void SetPermission(int32_t state);         // default Gallery_Granted
void SetRequestAnswer(int32_t state);      // what a permission request answers; default Gallery_Granted
void SetSaveFails(bool fails);             // default false
// Waits until every answer sent so far has been given.
void Flush();

}  // namespace cp::sdk::share
