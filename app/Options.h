#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cp::app {

struct Options {
  std::optional<long> frames;     // stop after this many frames
  std::optional<double> seconds;  // stop after this much clock time
  std::optional<std::string> until;
  std::string content;  // content folder
  std::string data;     // data folder
  bool virtualTime = false;
  int fps = 30;
  bool help = false;
  std::vector<std::string> launchArgs;  // desktop launch arguments, untouched
  std::string gameSrc;           // development source folder of the game's scripts (none by default)
  std::optional<long> heapMb;    // script heap limit in MiB (the engine's default when unset)
  std::string startScene = "Startup";  // the first scene: the start-up, or the developer host "HostEmulator"
  std::optional<long> screenshotFrame;  // save the screen as a PNG after this frame (or at the end, if sooner)
  std::string screenshotFile;
  std::string input;  // a file of taps and drags to replay (none by default)
  bool waitDebugger = false;      // the game's first module waits until a script debugger says to run
};

// Parses argv (without the program name). Returns an error text for bad options.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, Options& out);
std::string UsageText();
// The default data folder: $XDG_DATA_HOME/cardplexa, else ~/.local/share/cardplexa; empty when neither is known.
std::string DefaultDataFolder();

}  // namespace cp::app
