/*
 * Sets up temporary folders, a virtual clock, web options and a loopback server, then lets a test
 * drive the start-up scene frame by frame. A test adds its routes with the Serve methods, calls
 * StartServer, then Launch, and pumps frames with RunUntil or RunFrames. Route handlers run on the
 * server's threads, so the counters and the gate they share with the test are atomics; the scene
 * callbacks write plain members. The paths and options go through static setters, so two harnesses
 * alive at once would overwrite each other's.
 */
#pragma once
// Runs the real start-up scene under a virtual clock against a real loopback HTTPS server with a
// throw-away CA. Frames run as fast as the network allows; every wait is bounded in real time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/android/AndroidBridge.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Prefs.h"
#include "platform/web/WebRequest.h"
#include "platform/web/support/LoopbackServer.h"
#include "startup/DialogPolicy.h"
#include "startup/StartupScene.h"
#include "startup/UpdateConfigManager.h"

namespace cp::testing {

inline const char* kConfigPath = "/Plexa_ResourceVerUpdate.pb.json";

class StartupHarness {
 public:
  explicit StartupHarness(const std::string& appVersion = "1.2.0") {
    namespace fs = std::filesystem;
    persistent = dir.path() / "persistent";
    host = dir.path() / "host";
    streaming = dir.path() / "streaming";
    fs::create_directories(persistent);
    fs::create_directories(host);
    fs::create_directories(streaming);
    for (const char* f : {"first_source.ifs.res.png", "filelistcheck.res.png", "filelist.json.png"})
      WriteFile(streaming / f, std::string("packaged ") + f);
    engine::Application::SetPersistentDataPath(persistent.string());
    engine::Application::SetHostDataPath(host.string());
    engine::Prefs::Close();  // a fresh device: the store opens anew in this host folder
    engine::Application::SetStreamingAssetsPath(streaming.string());
    engine::Application::SetVersion(appVersion);
    engine::Engine::Get().SetClock(std::make_unique<engine::VirtualClock>(30));
    // The certificates come before the server and the web options, since the server is built from
    // them and the client needs their CA file to accept its HTTPS.
    pki = TestPki::Make(dir);
    server = std::make_unique<LoopbackServer>(pki);
    web::Options o;
    o.caFile = pki.caFile;
    o.connectTimeoutMs = 2000;
    o.lowSpeedTimeS = 1;
    web::SetDefaultOptions(o);
    // These limits are static, so a value set by an earlier test would carry over; each harness
    // puts the defaults back.
    VozIrarozari::UpdateConfigManager::SetConfigLimits(VozIrarozari::UpdateConfigManager::kDefaultMaxConfigBytes,
                                                       VozIrarozari::UpdateConfigManager::kDefaultConfigTimeoutMs);
  }

  // The gate opens before Stop so that a slow reply still in progress ends at its next piece,
  // instead of sending all the rest while the server shuts down.
  ~StartupHarness() {
    engine::Application::SetHostDataPath("");
    gateOpen = true;
    if (server) server->Stop();
  }

  // Serves `body` for the configuration, counting requests; `fail(n)` may turn request n (from 1) into a fault.
  void ServeConfig(std::string body, std::function<bool(int n, httplib::Response&)> fail = nullptr) {
    server->http().Get(kConfigPath, [this, body, fail](const httplib::Request&, httplib::Response& res) {
      // Counts every request, including those `fail` turns into a fault. When `fail` returns true,
      // the response stays as it left it and `body` is not set.
      const int n = ++configRequests;
      if (fail && fail(n, res)) return;
      res.set_content(body, "application/json");
    });
  }

  // Serves `bytes` as `chunks` equal pieces, a pause after each (`chunks` 0: one piece with its length).
  void ServeSlowly(const std::string& path, std::string bytes, int chunks, std::chrono::milliseconds pause,
                   std::atomic<int>& counter) {
    // `counter` is held by reference and must outlive the server; `bytes` is copied into the
    // handler.
    server->http().Get(path, [this, bytes, chunks, pause, &counter](const httplib::Request&, httplib::Response& res) {
      ++counter;
      if (chunks == 0) return res.set_content(bytes, "application/octet-stream");
      res.set_chunked_content_provider("application/octet-stream", [this, bytes, chunks, pause](size_t offset,
                                                                                             httplib::DataSink& sink) {
        // Rounds up so that no bytes are left over: 10 bytes in 3 chunks give (10 + 2) / 3 = 4,
        // sent as 4, 4 and 2.
        const size_t piece = (bytes.size() + chunks - 1) / chunks;
        // An open gate ends the body early but properly, so the client then sees a finished reply
        // with fewer bytes.
        if (offset >= bytes.size() || gateOpen) {
          sink.done();
          return true;
        }
        const size_t n = std::min(piece, bytes.size() - offset);
        if (!sink.write(bytes.data() + offset, n)) return false;
        std::this_thread::sleep_for(pause);
        return true;
      });
    });
  }

  void ServePackage(const std::string& path, std::string bytes) {
    server->http().Get(path, [this, bytes](const httplib::Request&, httplib::Response& res) {
      ++packageRequests;
      res.set_content(bytes, "application/vnd.android.package-archive");
    });
  }

  // Starts the server (after the routes) and points the configuration manager at it.
  void StartServer() {
    server->Start();
    VozIrarozari::UpdateConfigManager::SetConfigUrl(server->url(kConfigPath));
  }

  // `policy` must be a text that ParseDialogPolicy accepts, because its result is dereferenced at
  // once. The dialogs come from the controller, so the scene is built before the policy watches
  // them.
  void Launch(const std::string& policy, double clipSeconds = 0.3, float maxDuration = 10) {
    auto& e = engine::Engine::Get();
    e.RegisterScene("Startup", [this, policy, clipSeconds, maxDuration](engine::Scene&) {
      VozIrarozari::StartupSceneLayout layout;
      layout.splashClipSeconds = clipSeconds;
      layout.splashMaxDuration = maxDuration;
      controller = VozIrarozari::BuildStartupScene(layout);
      auto* node = engine::Scenode::Create("DialogPolicy");
      auto* p = node->AddComponent<VozIrarozari::DialogPolicy>();
      p->SetAnswers(*VozIrarozari::ParseDialogPolicy(policy));
      p->Watch(controller->versionUpdateConfirm.Get());
      p->Watch(controller->confirmDialog.Get());
      this->policy = p;
    });
    // Stands in for the real main scene: loading it only sets a flag, which tells a test that
    // start-up has finished.
    e.RegisterScene("AppMain", [this](engine::Scene&) { appMainLoaded = true; });
    e.LoadScene("Startup");
  }

  // Runs frames until `done` or the real-time limit; returns whether `done` became true.
  bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    // The limit uses the steady clock because the engine's own clock is virtual. `done` is checked
    // after each frame, so even a condition that already holds costs one frame.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      engine::Engine::Get().RunFrame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) {
      engine::Engine::Get().RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::vector<std::string> AndroidMethods() const {
    std::vector<std::string> out;
    for (const auto& c : android::Bridge::Journal()) out.push_back(c.method);
    return out;
  }

  // Returns -1 for a missing dialog, to tell it from one that exists but was shown 0 times.
  int DialogShows(const engine::Ref<VozIrarozari::UpdateConfirm>& d) const { return d ? d->ShowCount() : -1; }

  // Declared first and so destroyed last, after the server and the log capture.
  TempDir dir;
  std::filesystem::path persistent, host, streaming;
  TestPki pki;
  std::unique_ptr<LoopbackServer> server;
  std::atomic<int> configRequests{0}, packageRequests{0};
  std::atomic<bool> gateOpen{false};
  engine::LogCapture log;
  // Both pointers are null until the Startup scene callback has run, and the harness does not
  // delete them.
  VozIrarozari::StartupSceneBehaviour* controller = nullptr;
  VozIrarozari::DialogPolicy* policy = nullptr;
  bool appMainLoaded = false;
};

}  // namespace cp::testing
