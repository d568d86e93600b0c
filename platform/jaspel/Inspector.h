// The inspector's parts inside the library (the entries are in jaspel.h).
#pragma once

#include <string_view>

namespace cp::jaspel {

// The protocol agent's script, run in the debugger global (InspectorAgent.cpp).
std::string_view InspectorAgentSource();

}  // namespace cp::jaspel
