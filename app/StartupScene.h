#pragma once
// The player's start-up scene and its settings: the update-configuration address, the trusted CA file,
// network time-outs and the headless dialog policy. Settings come from a JSON settings file (given with
// --settings, else <data folder>/settings.json when present); command-line options win over the file.
#include <optional>
#include <string>

#include "platform/engine/Engine.h"

namespace cp::app {

bool IsStartupOption(const std::string& name);
// Records one start-up option; an error text for a bad value.
std::optional<std::string> SetStartupOption(const std::string& name, const std::string& value);
// Reads the settings file and applies every setting; an error text when the file or a value is bad.
std::optional<std::string> ApplyStartupSettings();
std::string StartupUsageText();
// The script debugger's port (--debug-port, debugPort), once the settings are applied; none: no debugger.
std::optional<int> DebugPortSetting();

void RegisterStartupScene(engine::Engine& engine, const char* sceneName);

}  // namespace cp::app
