#pragma once
// The engine's stack-trace facility: the calling point's frames as text, one frame a line.
#include <string>

namespace cp::engine {

// The frame by which a stack trace shows that its line came through the engine's exception-logging call.
inline constexpr const char* kExceptionLogFrame = "EngineLog:Exception";

// Frames of the caller, innermost first, `skip` frames above the caller left out.
std::string CurrentStackTrace(int skip = 0);

}  // namespace cp::engine
