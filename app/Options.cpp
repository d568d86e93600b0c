/*
 * Turns the program's arguments into an Options value, and supplies the help text and the default
 * data folder. ParseOptions walks the arguments once from left to right: launch arguments are set
 * aside, flags without a value are recorded, and the rest go through one path that finds the value
 * and then checks it. Names that belong to the start-up scene go to SetStartupOption, which keeps
 * them outside Options, so a successful parse leaves its results in two places. The first bad
 * argument ends the parse with an error text, and whatever earlier arguments set stays set.
 */
#include "app/Options.h"

#include "app/StartupScene.h"

#include <charconv>
#include <cstdlib>
#include <regex.h>

namespace cp::app {

namespace {

bool IsLaunchArg(const std::string& a) {
  for (const char* key : {"LAUNCHPARA=", "CHANNELID=", "TITLE=", "AccountType="})
    if (a.find(key) != std::string::npos) return true;
  return false;
}

// The whole text has to be the number: "12x" fails because parsing stops before the end, and empty
// text or a value too large for T fails through the error code. std::from_chars also takes no
// leading space or plus sign and ignores the locale.
template <class T>
bool Number(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc{} && r.ptr == end;
}

}  // namespace

std::optional<std::string> ParseOptions(const std::vector<std::string>& args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Tested before everything else, so a launch argument is kept whole and does not end up as an
    // unknown option.
    if (IsLaunchArg(a)) {
      o.launchArgs.push_back(a);
      continue;
    }
    if (a == "-h" || a == "--help") {
      o.help = true;
      continue;
    }
    if (a == "--wait-debugger") {
      o.waitDebugger = true;
      continue;
    }
    // Splits at the first '=', so --until=a=b gives the name --until and the value a=b. Without
    // the leading dashes nothing is split: frames=3 stays whole and is refused as unknown.
    std::string name = a, value;
    bool inlineValue = false;
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    // A name listed here also needs a branch in the chain below; without one its value would be
    // accepted and then dropped.
    static const char* valued[] = {"--frames", "--seconds", "--until", "--content", "--data", "--time", "--fps",
                                   "--game-src", "--script-heap-mb", "--start-scene", "--screenshot", "--input"};
    bool known = IsStartupOption(name);
    for (const char* v : valued) known = known || name == v;
    if (!known) return "unknown option '" + a + "'";
    // The next argument is taken as the value whatever it looks like, and ++i keeps the loop from
    // reading it again. An inline value may be empty (--content=), which is left to the checks of
    // the option itself.
    if (!inlineValue) {
      if (i + 1 >= args.size()) return "option " + name + " needs a value";
      value = args[++i];
    }
    if (IsStartupOption(name)) {
      // For these names a successful return means no more than that the text was recorded;
      // ApplyStartupSettings checks it later, when the folders are known.
      if (auto error = SetStartupOption(name, value)) return error;
    } else if (name == "--frames") {
      long n = 0;
      if (!Number(value, n) || n < 0) return "--frames wants a whole number of frames, not '" + value + "'";
      o.frames = n;
    } else if (name == "--seconds") {
      double s = 0;
      // Written as !(s > 0) so that "nan", which from_chars accepts, is refused too; s <= 0 would
      // let it through.
      if (!Number(value, s) || !(s > 0)) return "--seconds wants a positive number, not '" + value + "'";
      o.seconds = s;
    } else if (name == "--until") {
      regex_t check;
      // Compiled here just to report a bad pattern before anything starts. The result is freed at
      // once, and main compiles the same text with the same flags for use.
      if (int rc = regcomp(&check, value.c_str(), REG_EXTENDED | REG_NOSUB); rc != 0) {
        char why[256];
        regerror(rc, &check, why, sizeof why);
        return "--until: bad regular expression '" + value + "': " + why;
      }
      regfree(&check);
      o.until = value;
    } else if (name == "--content") {
      if (value.empty()) return "--content wants a folder";
      o.content = value;
    } else if (name == "--data") {
      if (value.empty()) return "--data wants a folder";
      o.data = value;
    } else if (name == "--time") {
      if (value != "real" && value != "virtual") return "--time is real or virtual, not '" + value + "'";
      o.virtualTime = value == "virtual";
    } else if (name == "--start-scene") {
      if (value != "Startup" && value != "HostEmulator") return "--start-scene wants Startup or HostEmulator";
      o.startScene = value;
    } else if (name == "--game-src") {
      if (value.empty()) return "--game-src wants a folder";
      o.gameSrc = value;
    } else if (name == "--script-heap-mb") {
      long n = 0;
      if (!Number(value, n) || n < 16 || n > 4095) return "--script-heap-mb wants 16 to 4095, not '" + value + "'";
      o.heapMb = n;
    } else if (name == "--input") {
      if (value.empty()) return "--input wants a file";
      o.input = value;
    } else if (name == "--fps") {
      int n = 0;
      if (!Number(value, n) || n < 1 || n > 1000) return "--fps wants 1 to 1000, not '" + value + "'";
      o.fps = n;
    } else if (name == "--screenshot") {
      // The first colon divides the value, so 5:out:1.png means frame 5 and the file out:1.png.
      // The test for a missing colon has to come first, as the later parts of the condition rely
      // on its position.
      const auto colon = value.find(':');
      long n = 0;
      if (colon == std::string::npos || !Number(value.substr(0, colon), n) || n < 1 || colon + 1 == value.size())
        return "--screenshot wants FRAME:FILE (a frame from 1 and a PNG file), not '" + value + "'";
      o.screenshotFrame = n;
      o.screenshotFile = value.substr(colon + 1);
    }
  }
  return std::nullopt;
}

// The ranges and defaults quoted here are plain text, so a change to a check in ParseOptions or to
// a default in Options has to be repeated here.
std::string UsageText() {
  return R"(Usage: cardplexa [options] [launch arguments]

Runs the CardPlexa host: registers the scenes, loads the start-up scene and runs frames until the game quits
or a limit below is reached.

Options:
  --frames N        stop after N frames
  --seconds S       stop after S seconds of clock time (virtual seconds with --time virtual)
  --until REGEX     stop with status 0 as soon as an engine log line matches REGEX (POSIX extended);
                    ending for any other reason without a match gives status 1
  --content DIR     content folder (the game's scripts); default: the source tree's content/
  --data DIR        data folder; the persistent, temporary and streaming folders go beneath it
                    (default: $XDG_DATA_HOME/cardplexa or ~/.local/share/cardplexa)
  --time MODE       real (default) or virtual: every frame takes exactly 1/fps seconds, without waiting
  --fps N           frame rate, 1 to 1000 (default 30)
  --game-src DIR    development source folder: scripts may set their source root beneath it (besides the
                    content folder), and it is the debug root of the script environment
  --script-heap-mb N  script heap limit in MiB, 16 to 4095 (default: half the machine's memory, at most 4095)
  --start-scene S   the first scene: Startup (default) or HostEmulator, the developer host that launches
                    the game as a sub-game
  --screenshot N:FILE  draw the screen after frame N (or at the end of a shorter run) and save it as a PNG
  --input FILE      replay the taps and drags of FILE, one a line: "FRAME tap X Y" or
                    "FRAME drag X1 Y1 X2 Y2 [STEPS]" (screen pixels from the bottom-left corner);
                    after a line "scene NAME" frames count from the first frame of that scene
  --wait-debugger   wait, before the game's first module runs, until a script debugger attached on
                    --debug-port says to run (Ctrl-C still ends the player)
  -h, --help        show this text

A script still running when the run has to end (SIGINT, SIGTERM, or a frame running past what is left of
--seconds, or of --frames at --fps but at least a second) is stopped, and the player ends as at its limits.
Launch arguments containing LAUNCHPARA=, CHANNELID=, TITLE= or AccountType= are passed to the game untouched.
Exit status: 0 on a normal end, 1 when the run failed, 2 on bad options.
)" + StartupUsageText();
}

// A variable that is set but empty counts as not set. An empty result makes PrepareFolders fail
// with a message.
std::string DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/cardplexa";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/cardplexa";
  return "";
}

}  // namespace cp::app
