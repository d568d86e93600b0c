// cardplexa: the desktop player.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <regex.h>

#include "app/InputReplay.h"
#include "app/MainScene.h"
#include "app/Options.h"
#include "app/Scenes.h"
#include "app/ScriptWatchdog.h"
#include "app/StartupScene.h"
#include "core/host/JsLoader.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/HostFiles.h"
#include "platform/engine/Log.h"
#include "platform/engine/Prefs.h"
#include "platform/jaspel/jaspel.h"
#include "platform/sdk/FaultreyControl.h"
#include "platform/ui/Rasteriser.h"

namespace fs = std::filesystem;
using namespace cp::engine;

namespace {

// Atomic stores only: safe in a handler.
void OnSignal(int) {
  // Quit ends the loop in main once the current frame returns; StopAll is needed as well, for a
  // script that keeps that frame from returning.
  Engine::Get().Quit();
  cp::app::ScriptWatchdog::StopAll();
}

// Draws the screen in software and saves it; the path goes to the log.
void SaveScreenshot(const std::string& file) {
  cp::ui::FrameBuffer frame;
  cp::ui::Rasteriser::Render(frame);
  if (frame.SavePng(file))
    EngineLog::Info("[screenshot] " + file + " (" + std::to_string(frame.width()) + "x" +
                    std::to_string(frame.height()) + ")");
  else
    EngineLog::Error("[screenshot] could not write " + file);
}

// The seconds of the run that count against --seconds: the clock's, less the real time the engine stood still
// for the script debugger (a virtual clock does not move meanwhile).
double RunSeconds(const cp::app::Options& o, const Clock& clock, const cp::app::ScriptWatchdog& watchdog) {
  // With a real clock at 12 seconds and 4 of them spent paused, 8 count.
  return clock.RealtimeSinceStartup() - (o.virtualTime ? 0.0 : watchdog.PausedSeconds());
}

// Real seconds the scripts of this frame may run before the run's limit stops them; negative: no limit.
double FrameBudget(const cp::app::Options& o, long frame, double runSeconds) {
  // For --frames 100 at 30 fps, frame 40 has 60 / 30 = 2 seconds; if --seconds leaves 0.5, the
  // smaller value wins. At frame 95 the 5 / 30 is raised to 1 second, so that a slow last frame is
  // not cut off at once. The seconds are held at 0 or above because a negative budget means no
  // limit.
  double budget = -1;
  if (o.seconds) budget = std::max(0.0, *o.seconds - runSeconds);
  if (o.frames) {
    double frames = std::max(1.0, static_cast<double>(*o.frames - frame) / o.fps);
    budget = budget < 0 ? frames : std::min(budget, frames);
  }
  return budget;
}

// Makes the data folders; returns an error text when it cannot.
std::string PrepareFolders(const cp::app::Options& o) {
  std::string data = o.data.empty() ? cp::app::DefaultDataFolder() : o.data;
  if (data.empty()) return "no data folder: set --data, XDG_DATA_HOME or HOME";
  // Made absolute so that the paths handed out below do not depend on the current folder later on.
  fs::path root = fs::absolute(data);
  for (const char* sub : {"persistent", "host", "temporary", "streaming"}) {
    std::error_code ec;
    fs::create_directories(root / sub, ec);
    if (ec) return "cannot create " + (root / sub).string() + ": " + ec.message();
  }
  // These paths have to be set before ApplyStartupSettings, which derives the place of
  // settings.json from the persistent one.
  Application::SetPersistentDataPath((root / "persistent").string());
  // The host's own files out of the scripts' reach; a data folder of an earlier layout has them in persistent/.
  Application::SetHostDataPath((root / "host").string());
  cp::engine::MoveHostFiles((root / "persistent").string(), (root / "host").string());
  Application::SetTemporaryCachePath((root / "temporary").string());
  // A starting value: ApplyStartupSettings replaces it when a folder is given or the content
  // brings its own packaged files.
  Application::SetStreamingAssetsPath((root / "streaming").string());
  // The crash monitor writes one JSON file per report beneath the data folder; say where each one went.
  cp::sdk::faultrey::SetReportFolder(root / "crash");
  cp::sdk::faultrey::SetReportListener([](const fs::path& path) {
    std::cout << "[crash] report written to " << path.string() << std::endl;
  });
  std::string content = o.content.empty() ? CP_DEFAULT_CONTENT : o.content;
  if (!o.content.empty() && !fs::is_directory(content)) return "content folder " + content + " does not exist";
  Application::SetContentPath(fs::absolute(content).string());
  if (!o.gameSrc.empty()) {
    if (!fs::is_directory(o.gameSrc)) return "development source folder " + o.gameSrc + " does not exist";
    VozIrarozari::JsLoader::SetDevelopmentSourceFolder(fs::absolute(o.gameSrc).lexically_normal().string());
  }
  // The shift turns MiB into bytes: 16 becomes 16777216. Widening to 64 bits comes first, since
  // 4095 MiB does not fit a signed 32-bit number.
  if (o.heapMb) SetHeapLimit(static_cast<uint64_t>(*o.heapMb) << 20);
  return "";
}

}  // namespace

// The order of the set-up matters: parsing records the start-up options, PrepareFolders sets the
// paths, and ApplyStartupSettings needs both. Bad options end with status 2 and folders that
// cannot be used with status 1, before the engine is touched.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  cp::app::Options options;
  if (auto error = cp::app::ParseOptions(args, options)) {
    std::cerr << "cardplexa: " << *error << "\n(try cardplexa --help)\n";
    return 2;
  }
  if (options.help) {
    std::cout << cp::app::UsageText();
    return 0;
  }
  if (auto error = PrepareFolders(options); !error.empty()) {
    std::cerr << "cardplexa: " << error << "\n";
    return 1;
  }
  if (auto error = cp::app::ApplyStartupSettings()) {
    std::cerr << "cardplexa: " << *error << "\n";
    return 2;
  }
  // Cannot be checked while parsing, because the port may come from the settings file.
  if (options.waitDebugger && !cp::app::DebugPortSetting()) {
    std::cerr << "cardplexa: --wait-debugger needs --debug-port\n";
    return 2;
  }
  cp::app::SetScriptDebugging(cp::app::DebugPortSetting(), options.waitDebugger);
  Application::SetCommandLineArgs(std::vector<std::string>(argv, argv + argc));
  cp::app::InputReplay replay;
  if (!options.input.empty())
    if (auto error = cp::app::InputReplay::Load(options.input, replay)) {
      std::cerr << "cardplexa: " << *error << "\n";
      return 2;
    }

  Engine& engine = Engine::Get();
  std::unique_ptr<Clock> clock;
  if (options.virtualTime)
    clock = std::make_unique<VirtualClock>(options.fps);
  else
    clock = std::make_unique<RealClock>();
  clock->SetTargetFrameRate(options.fps);
  engine.SetClock(std::move(clock));
  EngineLog::SetEcho(true);

  // Atomic because the log callback may run on any thread while the main loop reads it.
  std::atomic<bool> matched{false};
  // Holds a compiled pattern just when --until was given, so each use is behind that test.
  regex_t until;  // checked by ParseOptions
  std::uint64_t untilSub = 0;
  // Subscribed before the scenes are registered and loaded, so that lines logged during loading
  // can match too.
  if (options.until) {
    regcomp(&until, options.until->c_str(), REG_EXTENDED | REG_NOSUB);
    untilSub = EngineLog::Subscribe(LogThread::AnyThread, [&](const LogEntry& e) {
      if (!matched.load() && regexec(&until, e.text.c_str(), 0, nullptr, 0) == 0) matched.store(true);
    });
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  cp::app::RegisterScenes(engine);
  if (!engine.HasScene(cp::app::kStartupScene)) {
    std::cerr << "cardplexa: no start-up scene registered\n";
    return 1;
  }
  engine.LoadScene(options.startScene);
  bool screenshotTaken = false;
  {
    // The inner scope ends the watchdog, joining its thread and clearing the engine's callbacks,
    // before the engine shuts down.
    cp::app::ScriptWatchdog watchdog;
    for (long frame = 0; !engine.QuitRequested() && !matched.load(); ++frame) {
      // Frames count from 0 here, so --frames 3 runs frames 0, 1 and 2, and --frames 0 runs none.
      if (options.frames && frame >= *options.frames) break;
      const double runSeconds = RunSeconds(options, engine.GetClock(), watchdog);
      if (options.seconds && runSeconds >= *options.seconds) break;
      watchdog.FrameStarting(FrameBudget(options, frame, runSeconds));
      replay.BeforeFrame(frame);
      engine.RunFrame();
      watchdog.FrameEnded();
      // The option counts from 1: --screenshot 1:a.png is taken right after frame 0.
      if (options.screenshotFrame && !screenshotTaken && frame + 1 == *options.screenshotFrame) {
        SaveScreenshot(options.screenshotFile);
        screenshotTaken = true;
      }
      // Comes after the screenshot, so a picture due on the frame that was stopped is still saved.
      if (watchdog.Stopped()) {
        EngineLog::Warning("a script was stopped: the run has reached its end");
        break;
      }
    }
  }
  // Covers a run that ended before the wanted frame. It has to come before Shutdown, while there
  // is still a screen to draw.
  if (options.screenshotFrame && !screenshotTaken) SaveScreenshot(options.screenshotFile);
  engine.Shutdown();
  Prefs::Save();
  if (options.until) {
    // The subscription goes first because its callback uses the pattern freed on the next line.
    // Lines logged during Shutdown can therefore still match.
    EngineLog::Unsubscribe(untilSub);
    regfree(&until);
  }
  std::fflush(stdout);
  if (options.until && !matched.load()) {
    std::cerr << "cardplexa: no log line matched --until " << *options.until << "\n";
    return 1;
  }
  return 0;
}
