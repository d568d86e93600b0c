#pragma once
// What work started for a script (a request, a socket, a file read) needs when its result comes back: the
// environment it was started in, and the folders a script may read files from.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/host/JsEnv.h"

namespace VozIrarozari {

// The environment current when work started. Its results reach scripts only while that same environment is
// alive: after a disposal or a reset they are dropped, never handed to the next environment. Main thread.
class EnvTicket {
public:
    static EnvTicket Current();
    bool IsCurrent() const;

private:
    std::weak_ptr<Jaspel::JsEnv> env_;
};

// A file a script names, resolved beneath the app's persistent or temporary folder (absolute paths must lie
// inside one of them, relative ones are taken inside the persistent folder); nothing when it leads elsewhere.
std::optional<std::filesystem::path> ResolveScriptFile(const std::string& path);

}  // namespace VozIrarozari
