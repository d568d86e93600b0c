// The script resource service: image sniffing, texture helpers, tweens, script-text and games.json loads from
// bundles and folders, and the image download over a real loopback server.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/binding/Errors.h"
#include "core/host/ResourceManager.h"
#include "platform/assets/Bundle.h"
#include "platform/assets/Catalogue.h"
#include "platform/assets/Fetchables.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/web/support/LoopbackServer.h"
#include "ui/BaseImage.h"

using namespace VozIrarozari;
using cp::assets::AssetBundle;
using cp::assets::BundleEntry;
using cp::assets::Fetchables;
using cp::engine::Engine;
using cp::engine::LogCapture;
using cp::engine::LogType;
using Type = ResourceManager::ImageType;

namespace {

// Checks done before each frame, so a condition that already holds runs none, and one that stays
// false runs exactly limit frames. The last check decides the result, so a condition met by the
// final frame still counts. With the default limit the sleeps alone allow at least a second.
template <class F>
bool RunFramesUntil(F done, int limit = 500) {
  for (int i = 0; i < limit && !done(); ++i) {
    Engine::Get().RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// Takes ints so that letters and values above 127 can stand in one list without a cast at each.
std::vector<std::uint8_t> V(std::initializer_list<int> v) {
  std::vector<std::uint8_t> b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

TEST(ResourceManager, ImageTypeBySignature) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    Type type;
  } cases[] = {
      {"png", V({137, 80, 78, 71, 13, 10, 26, 10}), Type::Png},
      {"seven png bytes", V({137, 80, 78, 71, 13, 10, 26}), Type::Null},
      {"GIF89a", V({'G', 'I', 'F', '8', '9', 'a', 0, 0}), Type::Gif},
      {"GIF87a", V({'G', 'I', 'F', '8', '7', 'a', 0, 0}), Type::Gif},
      {"GIF88a", V({'G', 'I', 'F', '8', '8', 'a', 0, 0}), Type::Null},
      {"bmp", V({'B', 'M', 0, 0, 0, 0, 0, 0}), Type::Bmp},
      {"jpg", V({255, 216, 0, 0, 0, 0, 0, 0}), Type::Jpg},
      {"short jpg", V({255, 216, 0, 0, 0, 0, 0}), Type::Null},
      {"nothing known", V({1, 2, 3, 4, 5, 6, 7, 8}), Type::Null},
  };
  // Eight bytes are the least that is accepted, even for a JPEG, which two bytes identify here:
  // 255, 216 and five more give Null.
  for (const auto& c : cases) EXPECT_EQ(ResourceManager::GetImgType(&c.bytes), c.type) << c.what;
  EXPECT_EQ(ResourceManager::GetImgType(nullptr), Type::Null);
}

TEST(ResourceManager, FlipTwiceRestoresPixelsAndNullRaises) {
  auto t2d = std::make_shared<cp::engine::Texture2D>(3, 2);
  std::vector<cp::engine::Color32> pixels;
  // The red channel numbers the pixels 0 to 5 so that their order can be read back.
  for (std::uint8_t i = 0; i < 6; ++i) pixels.push_back({i, 0, 0, 255});
  t2d->SetPixels32(pixels);
  std::shared_ptr<cp::engine::Texture> texture = t2d;
  ResourceManager::FlipTexture(texture);
  // Both axes are reversed: in this 3 x 2 texture a purely vertical flip would bring pixel 3 to
  // the front and a purely horizontal one pixel 2, but it is 5.
  EXPECT_EQ(t2d->GetPixels32().front().r, 5);
  ResourceManager::FlipTexture(texture);
  EXPECT_EQ(t2d->GetPixels32(), pixels);
  // The pixels change inside the same texture object; the pointer is not swapped for a copy.
  EXPECT_EQ(texture, t2d);
  std::shared_ptr<cp::engine::Texture> none;
  EXPECT_THROW(ResourceManager::FlipTexture(none), Jaspel::NullReferenceException);
  // A texture that is no Texture2D raises the same exception as a null one.
  std::shared_ptr<cp::engine::Texture> base = std::make_shared<cp::engine::Texture>();
  EXPECT_THROW(ResourceManager::FlipTexture(base), Jaspel::NullReferenceException);
}

TEST(ResourceManager, RawImageTextureIdAndColour) {
  auto* node = cp::engine::Scenode::Create("raw");
  auto* raw = node->AddComponent<cp::ui::RawImage>();
  EXPECT_THROW(ResourceManager::GetRawImageTextureID(raw), Jaspel::NullReferenceException);  // no texture
  EXPECT_THROW(ResourceManager::GetRawImageTextureID(nullptr), Jaspel::NullReferenceException);
  auto texture = std::make_shared<cp::engine::Texture2D>(1, 1);
  cp::engine::Texture2D::Register("t", texture);
  raw->SetTexture("t");
  EXPECT_EQ(ResourceManager::GetRawImageTextureID(raw), static_cast<std::int32_t>(texture->GetNativeTexturePtr()));
  auto* image = node->AddComponent<cp::ui::Image>();
  ResourceManager::ChangeImgColor(image, {1, 0, 0, 0.5f});
  EXPECT_EQ(image->color(), (cp::engine::Color{1, 0, 0, 0.5f}));
  EXPECT_THROW(ResourceManager::ChangeImgColor(nullptr, {}), Jaspel::NullReferenceException);
}

TEST(ResourceManager, LocalMoveTweenDelaysMovesAndKills) {
  auto* node = cp::engine::Scenode::Create("moving");
  auto tween = ResourceManager::TransformAnimLocalMove(node, {10, 0, 0}, 0.2f);
  ResourceManager::AnimSetDelay(tween, 0.1f);
  Engine::Get().RunFrame();
  EXPECT_EQ(node->LocalPosition().x, 0) << "still in its delay";
  // Delay and move take 0.3 s together; 200 frames with 2 ms sleeps give at least 0.4 s.
  ASSERT_TRUE(RunFramesUntil([&] { return tween->IsComplete(); }, 200));
  EXPECT_FLOAT_EQ(node->LocalPosition().x, 10);
  auto second = ResourceManager::TransformAnimLocalMove(node, {20, 0, 0}, 100);
  ResourceManager::AnimSetKill(second);
  // The predicate never holds, so this simply runs five frames.
  RunFramesUntil([] { return false; }, 5);
  EXPECT_FLOAT_EQ(node->LocalPosition().x, 10) << "a killed tween does not move";
  EXPECT_THROW(ResourceManager::AnimSetKill(nullptr), Jaspel::NullReferenceException);
  EXPECT_THROW(ResourceManager::TransformAnimLocalMove(nullptr, {}, 1), Jaspel::NullReferenceException);
}

// Keeps each notification in order, so a test can tell a load that went from not ready to ready,
// {false, true}, from one that stayed at {false}.
class RecordingSniffer : public IJSScriptSniffer {
 public:
  std::vector<bool> states;
  void NotifyJSCodeState(bool bReady) override { states.push_back(bReady); }
};

// Fetchables and the catalogue are shared by the whole process, so they are reset before and after
// each test. The temporary folder is added as the catalogue's location, which lets a test write a
// file and load it by its bare name; TearDown takes the location out again before the folder is
// destroyed with the fixture.
class ResourceLoads : public ::testing::Test {
 protected:
  void SetUp() override {
    Fetchables::Reset();
    cp::assets::Catalogue::Instance().ClearLocations();
    cp::assets::Catalogue::Instance().AddLocation(dir.path());
  }
  void TearDown() override {
    Fetchables::Reset();
    cp::assets::Catalogue::Instance().ClearLocations();
  }
  // Loads a plain bundle (the provider itself is tested with the scrambled ones) through a pass-through provider.
  void Bundle(const std::string& file, const std::vector<BundleEntry>& entries) {
    // One type plays two roles: the registered instance is the provider, and each Provide call
    // makes another to carry the parsed bundle, so two bundles do not overwrite each other's
    // result.
    struct Plain : cp::assets::IResourceProvider, cp::assets::IAssetBundleResource {
      std::shared_ptr<AssetBundle> bundle;
      std::string ProviderId() const override { return "plain"; }
      std::shared_ptr<AssetBundle> GetAssetBundle() override { return bundle; }
      void Provide(cp::assets::ProvideHandle h) override {
        std::string error;
        auto me = std::make_shared<Plain>();
        me->bundle = AssetBundle::Parse(file_, cp::testing::ReadFile(h.Location().InternalId), 0, error);
        h.Complete(me, me->bundle != nullptr, error);
      }
      std::string GetDefaultType(const cp::assets::ResourceLocation&) override { return "IAssetBundleResource"; }
      void Release(const cp::assets::ResourceLocation*, cp::assets::IAssetBundleResource*) override {}
      std::string file_;
    };
    cp::testing::WriteFile(dir.path() / file, AssetBundle::Pack(entries));
    // A test may call Bundle more than once; the provider is added only when none is registered
    // yet, and loc names it by the id plain.
    if (Fetchables::ResourceProviders().empty()) Fetchables::AddResourceProvider(std::make_shared<Plain>());
    cp::assets::ResourceLocation loc;
    loc.InternalId = dir.str(file);
    loc.ProviderId = "plain";
    ASSERT_TRUE(Fetchables::LoadBundle(loc).Succeeded());
  }
  cp::testing::TempDir dir;
};

TEST_F(ResourceLoads, ScriptTextsByLabelWithTheSnifferAroundTheLoad) {
  Bundle("a.bundle", {{BundleEntry::Kind::Asset, "main.mjs.js.txt", {"JSModule"}, "main"},
                      {BundleEntry::Kind::Asset, "util.js.txt", {"JSModule"}, "util"}});
  // The folder and the final .txt are dropped from a name, so lib/util.js.txt becomes util.js and
  // collides with the script from a.bundle, whose text stays.
  Bundle("b.bundle", {{BundleEntry::Kind::Asset, "lib/util.js.txt", {"JSModule"}, "second util"}});
  ResourceManager rm;
  auto sniffer = std::make_shared<RecordingSniffer>();
  rm.SetJsScriptSniffer(sniffer);
  (*rm.JSTextAssetsDic)["stale"] = "x";
  // Stays empty until the callback comes, so a missing call is not mistaken for a false one.
  std::optional<bool> result;
  LogCapture log;
  rm.LoadJSScript("JSModule", [&](bool ok) { result = ok; });
  // No frame has been run here yet, so the clearing and the first not-ready notice happen within
  // the LoadJSScript call.
  EXPECT_TRUE(rm.JSTextAssetsDic->empty()) << "cleared first";
  EXPECT_EQ(sniffer->states, std::vector<bool>{false});
  ASSERT_TRUE(RunFramesUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
  EXPECT_EQ(sniffer->states, (std::vector<bool>{false, true}));
  EXPECT_EQ(*rm.JSTextAssetsDic, (std::map<std::string, std::string>{{"main.mjs.js", "main"}, {"util.js", "util"}}));
  EXPECT_TRUE(log.Contains(LogType::Error, "a second script asset named 'util.js' is ignored"));
  EXPECT_TRUE(log.Contains(LogType::Info, "OBX1B429, Load LoadJSScript Function Called"));
  EXPECT_TRUE(log.Contains(LogType::Info, "OBX1B431 JSHandle Succeeded, the JSTextAssetsDic Len = 2"));
  EXPECT_EQ(rm.JSHandle().Status(), cp::assets::AsyncOperationStatus::Succeeded);
}

TEST_F(ResourceLoads, AFailedScriptLoadReportsFalseAndStaysNotReady) {
  ResourceManager rm;
  auto sniffer = std::make_shared<RecordingSniffer>();
  rm.SetJsScriptSniffer(sniffer);
  std::optional<bool> result;
  rm.LoadJSScript("NoSuchLabel", [&](bool ok) { result = ok; });
  ASSERT_TRUE(RunFramesUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  EXPECT_EQ(sniffer->states, std::vector<bool>{false});
  EXPECT_EQ(rm.JSHandle().Status(), cp::assets::AsyncOperationStatus::Failed);
}

TEST_F(ResourceLoads, GamesJsonParsesOrCallsBackFalse) {
  cp::testing::WriteFile(dir.path() / "games.json", R"({"datas":[{"name":"牌局","gameid":"7"},{"name":"b","gameid":"8"}]})");
  // bad.json is valid JSON with a number where a string belongs, broken.json ends too early, and
  // missing.json is never written: three ways to fail that must look alike to the caller.
  cp::testing::WriteFile(dir.path() / "bad.json", R"({"datas":[{"name":1}]})");
  cp::testing::WriteFile(dir.path() / "broken.json", R"({"datas":[)");
  ResourceManager rm;
  // Runs frames until the callback has written to the local result. A callback that never comes
  // fails the check here and is not passed off as a plain false.
  auto load = [&](const std::string& key) {
    std::optional<bool> result;
    rm.LoadGamesJson(key, [&](bool ok) { result = ok; });
    EXPECT_TRUE(RunFramesUntil([&] { return result.has_value(); })) << key;
    return result.value_or(false);
  };
  LogCapture log;
  EXPECT_TRUE(load("games.json"));
  ASSERT_EQ(rm.games->size(), 2u);
  EXPECT_EQ((*rm.games)[0]->name, "牌局");
  EXPECT_EQ((*rm.games)[1]->gameid, "8");
  EXPECT_TRUE(log.Contains(LogType::Info, "OBX1B429, Success to Parse Games Json, Count = 2"));
  // These loads have to follow the good one: the two entries it left are what shows that a failed
  // load does not touch the list.
  for (const char* key : {"bad.json", "broken.json", "missing.json"}) {
    EXPECT_FALSE(load(key)) << key;
    EXPECT_EQ(rm.games->size(), 2u) << key << ": the list stays as it was";
  }
  EXPECT_TRUE(log.Contains(LogType::Info, "OBX1B429, Failed to Load Games Json"));
}

TEST_F(ResourceLoads, ReleaseKeepsTheAssetAndSceneKeysNameScenes) {
  Bundle("s.bundle", {{BundleEntry::Kind::Scene, "lobby", {}, "LobbyScene"}});
  cp::testing::WriteFile(dir.path() / "a.txt", "A");
  auto h = ResourceManager::LoadAssetAsync("a.txt");
  ASSERT_TRUE(h.WaitForCompletion());
  ResourceManager::Release(h);
  EXPECT_TRUE(h.Result());
  bool built = false;
  // Two names are in play: lobby is the key in the bundle, and its text LobbyScene is the name
  // under which the scene is registered before the load.
  Engine::Get().RegisterScene("LobbyScene", [&](cp::engine::Scene&) { built = true; });
  ResourceManager::LoadScene("lobby");
  Engine::Get().RunFrame();
  EXPECT_TRUE(built);
}

// A PNG of w x h red pixels (the header may claim a size the data does not have).
std::string Png(int w, int h) {
  // PNG stores its numbers with the high byte first.
  auto be32 = [](std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // A chunk's length counts the data alone, while its checksum covers the type and the data, so
  // those two are joined in body first.
  auto chunk = [&](std::string& out, const char* type, const std::string& data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    be32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string png("\x89PNG\r\n\x1a\n", 8), ihdr;
  be32(ihdr, static_cast<std::uint32_t>(w));
  be32(ihdr, static_cast<std::uint32_t>(h));
  // Eight bits per channel, red, green, blue and alpha, no interlacing. The length is given
  // because the text contains zero bytes, at which a plain literal would end.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  chunk(png, "IHDR", ihdr);
  std::string raw;
  // At most 4 x 4 pixels are written whatever the header says, so the 5000 x 5000 picture stays
  // tiny; 2 x 1 is written in full.
  const int rows = std::min(h, 4);
  for (int y = 0; y < rows; ++y) {
    // Each row starts with its filter byte; 0 means unfiltered.
    raw.push_back(0);
    for (int x = 0; x < std::min(w, 4); ++x) raw += std::string("\xff\x00\x00\xff", 4);
  }
  // size goes in as the worst-case room and comes back as the bytes used, so z is cut to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  z.resize(size);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

TEST(ResourceManagerImage, DownloadShowsPngsOnlyFromTheWebWithinCaps) {
  cp::testing::LoopbackServer server;
  server.http().Get("/ok.png", [](const httplib::Request&, httplib::Response& r) { r.set_content(Png(2, 1), "image/png"); });
  server.http().Get("/huge.png", [](const httplib::Request&, httplib::Response& r) { r.set_content(Png(5000, 5000), "image/png"); });
  server.http().Get("/a.gif", [](const httplib::Request&, httplib::Response& r) { r.set_content("GIF89a\x01\x00\x01\x00", "image/gif"); });
  server.http().Get("/missing.png", [](const httplib::Request&, httplib::Response& r) {
    r.status = 404;
    r.set_content(Png(2, 1), "image/png");  // a server's own error picture
  });
  server.Start();
  cp::testing::TempDir dir;
  cp::testing::WriteFile(dir.path() / "local.png", Png(2, 1));
  struct Case {
    std::string url;
    bool shown;
    const char* log;
  } cases[] = {
      {server.url("/ok.png"), true, nullptr},
      {server.url("/a.gif"), false, nullptr},
      {server.url("/huge.png"), false, "OBX1B429 image is too large: 5000x5000"},
      {server.url("/missing.png"), true, nullptr},  // an answer, not a network error: its body is shown
      {dir.str("local.png"), false, "OBX1B429 request is network error"},
      {"file://" + dir.str("local.png"), false, "OBX1B429 request is network error"},
  };
  // Taken before any image is loaded, so that the end of the test can show that the names have
  // been given back.
  const std::size_t names = cp::engine::Texture2D::RegisteredNames();
  for (const auto& c : cases) {
    auto* node = cp::engine::Scenode::Create("img");
    auto* image = node->AddComponent<BaseImage>();
    LogCapture log;
    image->StartRoutine(ResourceManager::EnginexWebRequestGetData(image, c.url));
    // Stops at the picture or the awaited message. The GIF brings neither, so it gets a fixed 60
    // frames in which an unwanted picture could still appear.
    RunFramesUntil([&] { return image->sprite() != nullptr || (c.log && log.Contains(LogType::Info, c.log)) ||
                                (c.log && log.Contains(LogType::Warning, c.log)); }, c.shown || c.log ? 500 : 60);
    EXPECT_EQ(image->sprite() != nullptr, c.shown) << c.url;
    if (c.log) {
      EXPECT_TRUE(log.Contains(LogType::Info, c.log) || log.Contains(LogType::Warning, c.log)) << c.url;
    } else {
      EXPECT_FALSE(log.Contains(LogType::Info, "OBX1B429 request is network error")) << c.url;
    }
    if (c.shown) {
      EXPECT_EQ(image->sprite()->width, 2);
      EXPECT_EQ(image->sprite()->height, 1);
      auto texture = image->sprite()->texture;
      ASSERT_TRUE(texture);
      EXPECT_EQ(texture->GetPixels32()[0], (cp::engine::Color32{255, 0, 0, 255}));
    }
    Engine::Get().Destroy(node);
  }
  // A destroyed image's texture goes within a frame or two (a rebuild the canvas queued may hold it until then);
  // how many frames the cases above ran after the last shown image depends on the machine's speed.
  RunFramesUntil([&] { return cp::engine::Texture2D::RegisteredNames() == names; }, 10);
  EXPECT_EQ(cp::engine::Texture2D::RegisteredNames(), names) << "a shown texture's name goes with it";
}

}  // namespace
