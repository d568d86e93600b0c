#pragma once
#include <string>

namespace VozIrarozari {

class VozIrarozariUtils {
public:
    // Hands `content` to the script's "DirIvuZIV" "writeLog" (creating the environment if needed); a script
    // without that export drops the line. Returns whether the script got it.
    static bool WriteLog(const std::string& content);
};

// The script's log, or the engine log when the script has no "writeLog": for host lines that must not be lost.
void WriteScriptLog(const std::string& content);

}  // namespace VozIrarozari
