// The UI helpers: remote images over a loopback https server with the disk and memory caches, the cache limit,
// broken cache files and refused addresses; text, colour and layout shortcuts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/web/WebRequest.h"
#include "platform/web/support/LoopbackServer.h"
#include "ui/PanzoExtend.h"

using namespace VozIrarozari;
using cp::engine::Engine;
using cp::engine::LogCapture;
using cp::engine::LogType;
using cp::engine::Scenode;

namespace {

// A w x h BMP, 24-bit, of one colour.
std::string Bmp(int w, int h) {
  const int row = (w * 3 + 3) / 4 * 4;
  auto le = [](std::string& s, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string b = "BM";
  le(b, static_cast<std::uint32_t>(54 + row * h), 4);
  le(b, 0, 4);
  le(b, 54, 4);
  le(b, 40, 4);
  le(b, static_cast<std::uint32_t>(w), 4);
  le(b, static_cast<std::uint32_t>(h), 4);
  le(b, 1, 2);
  le(b, 24, 2);
  le(b, 0, 4);
  le(b, static_cast<std::uint32_t>(row * h), 4);
  le(b, 2835, 4);
  le(b, 2835, 4);
  le(b, 0, 8);
  for (int y = 0; y < h; ++y) {
    std::string line;
    for (int x = 0; x < w; ++x) line += std::string("\x10\x20\x30", 3);
    line.resize(static_cast<std::size_t>(row), '\0');
    b += line;
  }
  return b;
}

class RemoteImages : public ::testing::Test {
 protected:
  void SetUp() override {
    pki = cp::testing::TestPki::Make(dir);
    server = std::make_unique<cp::testing::LoopbackServer>(pki);
    auto route = [this](const char* path, std::string body) {
      server->http().Get(path, [this, body](const httplib::Request&, httplib::Response& r) {
        ++hits;
        r.set_content(body, "application/octet-stream");
      });
    };
    route("/a.bmp", Bmp(3, 2));
    route("/b.bmp", Bmp(4, 4));
    route("/anim.gif", "GIF89a-not-really-an-animation");
    route("/fake.png", std::string("\x89PNG\r\n\x1a\n", 8) + "broken");
    route("/huge.bmp", Bmp(PanzoExtend::kMaxImageSide + 1, 1));
    server->http().Get("/missing.bmp", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    server->Start();
    auto options = cp::web::DefaultOptions();
    options.caFile = pki.caFile;
    cp::web::SetDefaultOptions(options);
    std::filesystem::create_directories(dir.path() / "cache");
    cp::engine::Application::SetTemporaryCachePath(dir.str("cache"));
    // The caches live for the process; each test starts from empty ones.
    PanzoExtend::ClearCacheTexture(false);
    PanzoExtend::MaxCacheTextureCount = 20;
    node = Scenode::Create("image");
    image = node->AddComponent<cp::ui::Image>();
  }

  struct Outcome {
    bool called = false, ok = false;
    std::string message;
  };
  // Fetches into the image and runs frames until the callback came.
  Outcome Fetch(const std::string& url, cp::ui::Image* target = nullptr) {
    Outcome out;
    Task task = PanzoExtend::HttpGet(target ? target : image, url, [&](bool ok, std::optional<std::string> m) {
      out.called = true;
      out.ok = ok;
      out.message = m.value_or("");
    });
    for (int i = 0; i < 1000 && !task.IsCompleted(); ++i) {
      Engine::Get().RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(task.IsCompleted());
    return out;
  }
  std::string CacheFile(const std::string& url, const char* ext) {
    return dir.str("cache/" + PanzoExtend::GetMd5Hash(url) + ext);
  }

  cp::testing::TempDir dir;
  cp::testing::TestPki pki;
  std::unique_ptr<cp::testing::LoopbackServer> server;
  std::atomic<int> hits{0};
  Scenode* node = nullptr;
  cp::ui::Image* image = nullptr;
};

TEST(PanzoExtend, CacheNameIsTheUpperCaseMd5OfTheAddress) {
  EXPECT_EQ(PanzoExtend::GetMd5Hash("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(PanzoExtend::GetMd5Hash(""), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST_F(RemoteImages, DownloadIsKeptOnDiskAndInMemory) {
  const std::string url = server->url("/a.bmp");
  Outcome first = Fetch(url);
  EXPECT_TRUE(first.ok) << first.message;
  EXPECT_EQ(first.message, "PanzoExtend HttpGet Succeed");
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(cp::testing::ReadFile(CacheFile(url, ".bmp")), Bmp(3, 2));
  ASSERT_TRUE(image->sprite());
  auto texture = std::static_pointer_cast<const cp::engine::Texture2D>(image->sprite()->textureObject);
  EXPECT_EQ(texture->width(), 3);
  EXPECT_EQ(texture->height(), 2);
  EXPECT_EQ(image->sprite()->width, 3);
  EXPECT_EQ(PanzoExtend::GetTempImageFullName(url), PanzoExtend::GetMd5Hash(url) + ".bmp");

  // From memory: the same texture, and the image keeps the sprite it shows.
  const auto sprite = image->sprite();
  EXPECT_TRUE(Fetch(url).ok);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(image->sprite(), sprite);

  // From disk once the memory cache is empty: a new texture, no download.
  PanzoExtend::ClearCacheTexture(false);
  EXPECT_TRUE(Fetch(url).ok);
  EXPECT_EQ(hits, 1);
  EXPECT_NE(image->sprite(), sprite);
  EXPECT_EQ(PanzoExtend::CachedTextureCount(), 1u);
}

TEST_F(RemoteImages, BrokenCacheFileIsFetchedAgain) {
  const std::string url = server->url("/a.bmp");
  cp::testing::WriteFile(CacheFile(url, ".bmp"), "BM but not an image");
  LogCapture log;
  Outcome out = Fetch(url);
  EXPECT_TRUE(out.ok) << out.message;
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(cp::testing::ReadFile(CacheFile(url, ".bmp")), Bmp(3, 2));
  EXPECT_TRUE(log.Contains(LogType::Warning, "fetched again"));
}

TEST_F(RemoteImages, FailuresReachOnlyTheCallbackAndLeaveNoFile) {
  struct Case {
    std::string url;
    std::string message;
  } cases[] = {
      {server->url("/anim.gif"), "http request fail url error url=" + server->url("/anim.gif") +
                                     ",type = Gif, web.downloadHandler.data.Length =30"},
      {server->url("/fake.png"), "http request fail url error url=" + server->url("/fake.png") +
                                     ",type = Png, web.downloadHandler.data.Length =14"},
      {server->url("/huge.bmp"), "http request fail url error url=" + server->url("/huge.bmp") + ",type = Bmp"},
      {server->url("/missing.bmp"), "http request fail url error url=" + server->url("/missing.bmp") + ", web.error ="},
      {"file://" + dir.str("cache"), "http request fail url error url=file://" + dir.str("cache") + ", web.error ="},
      {"http://127.0.0.1:" + std::to_string(server->port()) + "/a.bmp",
       "http request fail url error url=http://127.0.0.1:" + std::to_string(server->port()) + "/a.bmp, web.error ="},  // plain http to a TLS port
  };
  for (const auto& c : cases) {
    Outcome out = Fetch(c.url);
    EXPECT_TRUE(out.called) << c.url;
    EXPECT_FALSE(out.ok) << c.url;
    EXPECT_EQ(out.message.rfind(c.message, 0), 0u) << out.message;
    for (const char* ext : {".png", ".jpg", ".bmp"}) EXPECT_FALSE(std::filesystem::exists(CacheFile(c.url, ext))) << c.url;
  }
  EXPECT_FALSE(image->sprite());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "cache"), {}), 0);
}

TEST_F(RemoteImages, AddressFormNeverCallsBack) {
  bool called = false;
  Task task = PanzoExtend::HttpGet(server->url("/a.bmp"), [&](bool, std::optional<std::string>, std::optional<std::string>) {
    called = true;
  });
  EXPECT_TRUE(task.IsCompleted());
  for (int i = 0; i < 5; ++i) Engine::Get().RunFrame();
  EXPECT_FALSE(called);
  EXPECT_EQ(hits, 0);
}

TEST_F(RemoteImages, ReachingTheLimitEmptiesTheWholeMemoryCache) {
  PanzoExtend::MaxCacheTextureCount = 3;
  auto t = [] { return std::make_shared<cp::engine::Texture2D>(1, 1); };
  for (const char* name : {"a", "b", "c"}) PanzoExtend::CacheTexture(t(), name);
  EXPECT_EQ(PanzoExtend::CachedTextureCount(), 3u);
  PanzoExtend::CacheTexture(t(), "d");
  EXPECT_EQ(PanzoExtend::CachedTextureCount(), 1u);
  EXPECT_TRUE(PanzoExtend::ExistCacheTexture("d"));

  LogCapture log;
  auto first = PanzoExtend::GetTextureFromCache("d");
  PanzoExtend::CacheTexture(t(), "d");
  EXPECT_EQ(PanzoExtend::GetTextureFromCache("d"), first);
  EXPECT_TRUE(log.Contains(LogType::Error, "CacheTexture same name, name = d"));
  PanzoExtend::CacheTexture(nullptr, "e");
  EXPECT_FALSE(PanzoExtend::ExistCacheTexture("e"));
}

TEST_F(RemoteImages, PngWinsOverJpgOnDisk) {
  const std::string url = "https://example.invalid/x";
  cp::testing::WriteFile(CacheFile(url, ".jpg"), "j");
  EXPECT_EQ(PanzoExtend::GetTempImageFullName(url), PanzoExtend::GetMd5Hash(url) + ".jpg");
  cp::testing::WriteFile(CacheFile(url, ".png"), "p");
  LogCapture log;
  EXPECT_EQ(PanzoExtend::GetTempImageFullName(url), PanzoExtend::GetMd5Hash(url) + ".png");
  EXPECT_TRUE(log.Contains(LogType::Info, "OBX1B429 The Checked MD5 File OK[png]"));
  EXPECT_EQ(PanzoExtend::GetTempImageFullName("https://example.invalid/none"), "");
}

}  // namespace
