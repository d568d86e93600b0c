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
#include "platform/ui/Layout.h"
#include "ui/PanzoExtend.h"

using namespace VozIrarozari;
using cp::engine::Engine;
using cp::engine::LogCapture;
using cp::engine::LogType;
using cp::engine::Scenode;

namespace {

// A w x h BMP, 24-bit, of one colour.
std::string Bmp(int w, int h) {
  // Rows in a BMP are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12,
  // a width of 4 needs exactly 12.
  const int row = (w * 3 + 3) / 4 * 4;
  // Appends the lowest n bytes of v, low byte first: 54 in four bytes becomes 36 00 00 00 in hex.
  auto le = [](std::string& s, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string b = "BM";
  // The file size covers 14 bytes of file header, 40 of info header and the padded rows, so the 3
  // x 2 image comes to 54 + 24 = 78.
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
  le(b, 0, 4);
  le(b, 0, 4);
  for (int y = 0; y < h; ++y) {
    std::string line;
    for (int x = 0; x < w; ++x) line += std::string("\x10\x20\x30", 3);
    line.resize(static_cast<std::size_t>(row), '\0');
    b += line;
  }
  return b;
}

// Gives each test its own certificates, https server, cache folder and image node. The texture
// cache, the web options and the cache limit outlive a single test, so SetUp puts them into a
// known state and does not rely on what an earlier test left.
class RemoteImages : public ::testing::Test {
 protected:
  void SetUp() override {
    pki = cp::testing::TestPki::Make(dir);
    server = std::make_unique<cp::testing::LoopbackServer>(pki);
    // The handler runs after SetUp has returned, so it holds the body by value. Only routes made
    // here raise hits; /missing.bmp has a handler of its own and is not counted. The neutral
    // content type gives no hint of the image format.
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
    // A well-formed BMP just one pixel wider than the limit, so its size is the only ground for
    // refusing it.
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

  // called tells a callback that reported failure from one that never came; both leave ok false.
  struct Outcome {
    bool called = false, ok = false;
    std::string message;
  };
  // Fetches into the image and runs frames until the callback came.
  Outcome Fetch(const std::string& url, cp::ui::Image* target = nullptr) {
    Outcome out;
    Task task = PanzoExtend::HttpGet(target ? target : image, url, [&](bool ok, std::string m) {
      out.called = true;
      out.ok = ok;
      out.message = m;
    });
    // The sleep gives the server's threads time to answer between frames. The bound of 1000
    // frames, at least a second of sleeping, turns a request that hangs into a failed check
    // instead of a test run that never ends.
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
  // Raised on the server's threads and read on the test's, hence atomic.
  std::atomic<int> hits{0};
  Scenode* node = nullptr;
  cp::ui::Image* image = nullptr;
};

TEST(PanzoExtend, CacheNameIsTheUpperCaseMd5OfTheAddress) {
  EXPECT_EQ(PanzoExtend::GetMd5Hash("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(PanzoExtend::GetMd5Hash(""), "D41D8CD98F00B204E9800998ECF8427E");
}

// Fetches one address three times and tells the source of each answer by two signs: hits shows
// whether the server was asked, and the identity of the sprite shows whether a new one was made.
TEST_F(RemoteImages, DownloadIsKeptOnDiskAndInMemory) {
  const std::string url = server->url("/a.bmp");
  Outcome first = Fetch(url);
  EXPECT_TRUE(first.ok) << first.message;
  EXPECT_EQ(first.message, "PanzoExtend HttpGet Succeed");
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(cp::testing::ReadFile(CacheFile(url, ".bmp")), Bmp(3, 2));
  ASSERT_TRUE(image->sprite());
  auto texture = std::static_pointer_cast<const cp::engine::Texture2D>(image->sprite()->texture);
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
  // The local sprite still holds the old object, so the new one cannot land at the same address by
  // chance and the comparison stays meaningful.
  EXPECT_NE(image->sprite(), sprite);
  EXPECT_EQ(PanzoExtend::CachedTextureCount(), 1u);
}

TEST_F(RemoteImages, BrokenCacheFileIsFetchedAgain) {
  const std::string url = server->url("/a.bmp");
  // The text starts with BM, a bitmap's signature, so it takes more than a look at the first bytes
  // to find that the file is broken.
  cp::testing::WriteFile(CacheFile(url, ".bmp"), "BM but not an image");
  LogCapture log;
  Outcome out = Fetch(url);
  EXPECT_TRUE(out.ok) << out.message;
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(cp::testing::ReadFile(CacheFile(url, ".bmp")), Bmp(3, 2));
  EXPECT_TRUE(log.Contains(LogType::Warning, "fetched again"));
}

TEST_F(RemoteImages, FailuresReachOnlyTheCallbackAndLeaveNoFile) {
  // message is only the beginning of the expected text; the error that follows web.error = is left
  // open. The lengths are those of the bodies: the fake PNG is 8 signature bytes plus 6 of text,
  // 14 in all.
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
  // A default-built iterator marks the end, so the distance is the number of entries. Counting the
  // whole folder also catches a file under an unexpected name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "cache"), {}), 0);
}

// Without an image to fill, HttpGet returns a finished task, sends nothing and leaves the callback
// uncalled.
TEST_F(RemoteImages, AddressFormNeverCallsBack) {
  bool called = false;
  Task task = PanzoExtend::HttpGet(server->url("/a.bmp"), [&](bool, std::string, std::string) {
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
  // With three entries at a limit of 3, adding d drops a, b and c together and then stores d, so
  // the count goes from 3 to 1.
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
  // With both files present the order of the check decides, not which file was written first.
  cp::testing::WriteFile(CacheFile(url, ".png"), "p");
  LogCapture log;
  EXPECT_EQ(PanzoExtend::GetTempImageFullName(url), PanzoExtend::GetMd5Hash(url) + ".png");
  EXPECT_TRUE(log.Contains(LogType::Info, "OBX1B429 The Checked MD5 File OK[png]"));
  EXPECT_EQ(PanzoExtend::GetTempImageFullName("https://example.invalid/none"), "");
}

// Size 20: Chinese characters are 20 wide and lines about 26 high.
TEST(PanzoExtendText, EllipsisCutsToTheVisibleCharacters) {
  auto* node = Scenode::Create("text");
  // At 20 per character a width of 100 holds exactly five Chinese characters, and a height of 30
  // leaves room for one line of about 26.
  node->AddComponent<cp::engine::RectTransform>()->SetSizeDelta({100, 30});
  auto* text = node->AddComponent<cp::ui::Text>();
  text->SetFontSize(20);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"一二三四五", "一二三四五"},
      {"一二三四五六七八九十壹贰叁肆伍", "一二三四五..."},
      {"abcdefghi", "abcdefghi"},
      {"ab cdefgh ijk", "ab cdefgh ..."},
      {"", ""},
  };
  // Five characters fill the line exactly and stay whole; fifteen are cut to the five visible
  // ones, and the dots are added on top of the text that fitted. In the Latin case the line breaks
  // before ijk, so the space ahead of it survives in front of the dots.
  for (const auto& c : cases) {
    PanzoExtend::SetTextWithEllipisi(text, std::string(c.in));
    EXPECT_EQ(text->GetText(), c.out) << c.in;
  }
  node->GetComponent<cp::engine::RectTransform>()->SetSizeDelta({100, 5});  // not even one line fits
  PanzoExtend::SetTextWithEllipisi(text, std::string("一二"));
  EXPECT_EQ(text->GetText(), "...");
}

TEST(PanzoExtendText, HtmlColours) {
  using C = cp::engine::Color;
  struct Case {
    const char* in;
    C out;
  } cases[] = {
      {"#ff0000", {1, 0, 0, 1}}, {"#00FF0080", {0, 1, 0, 128 / 255.0f}}, {"#fff", {1, 1, 1, 1}},
      {"#0000", {0, 0, 0, 0}},   {"Blue", {0, 0, 1, 1}},  {"ff0000", {0, 0, 0, 0}},  {"#ff00", {1, 1, 0, 0}},
      {"#12345", {0, 0, 0, 0}},  {"#gg0000", {0, 0, 0, 0}}, {"", {0, 0, 0, 0}},
  };
  // Three and four digits are shorthand with each digit doubled, so #ff00 reads as ff, ff, 00, 00:
  // yellow with zero alpha. Hex digits without the #, a wrong digit count or a non-hex digit give
  // transparent black, the same value that #0000 gives.
  for (const auto& c : cases) EXPECT_EQ(PanzoExtend::GetColor(std::string(c.in)), c.out) << c.in;
  EXPECT_EQ(PanzoExtend::GetColor(std::nullopt), (C{0, 0, 0, 0}));

  auto* text = Scenode::Create("t")->AddComponent<cp::ui::Text>();
  PanzoExtend::SetTextColor(text, std::string("#102030"));
  const C set = text->color();
  // Text that is no colour leaves the current one in place here, whereas GetColor answers such
  // text with transparent black.
  PanzoExtend::SetTextColor(text, std::string("not a colour"));
  EXPECT_EQ(text->color(), set);
  EXPECT_EQ(set, (C{16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1}));
}

TEST(PanzoExtendLayout, GridConstraintsLayoutWidthAndStyledText) {
  auto* root = Scenode::Create("root");
  root->AddComponent<cp::engine::RectTransform>();
  auto* grid = root->AddComponent<cp::ui::GridLayoutGroup>();
  PanzoExtend::GridLayoutGroupSetRowCount(root, 3);
  EXPECT_EQ(grid->constraint, cp::ui::GridLayoutGroup::Constraint::FixedRowCount);
  EXPECT_EQ(grid->constraintCount, 3);
  PanzoExtend::GridLayoutGroupSetColumnCount(root, 4);
  EXPECT_EQ(grid->constraint, cp::ui::GridLayoutGroup::Constraint::FixedColumnCount);
  EXPECT_EQ(grid->constraintCount, 4);
  PanzoExtend::GridLayoutGroupSetRowCount(Scenode::Create("no grid"), 2);  // nothing to set

  // The inactive child comes first and carries the same components, so a search that took the
  // first match without regard to activity would stop at it and never reach shown.
  auto* hidden = Scenode::Create("hidden", root);
  hidden->AddComponent<cp::ui::LayoutElement>();
  hidden->AddComponent<cp::ui::StyledText>()->text = "hidden";
  hidden->SetActive(false);
  auto* shown = Scenode::Create("shown", root);
  auto* element = shown->AddComponent<cp::ui::LayoutElement>();
  auto* styled = shown->AddComponent<cp::ui::StyledText>();
  PanzoExtend::SetHorLayoutWidth(root, 120);
  EXPECT_EQ(element->preferredWidth, 120);

  PanzoExtend::SetTextContent4StyledText(root, std::string("你好"));
  EXPECT_EQ(styled->text, "你好");
  EXPECT_EQ(PanzoExtend::GetTextContent4StyledText(root), "你好");
  EXPECT_EQ(PanzoExtend::GetTextContent4StyledText(nullptr), "");
  EXPECT_EQ(PanzoExtend::GetTextContent4StyledText(Scenode::Create("none")), "");
  PanzoExtend::SetTextContentAndSetInfo4StyledText(root, std::string("大"), nullptr, 0);
  EXPECT_EQ(styled->text, "大");
  EXPECT_EQ(styled->fontSize, 36);
  PanzoExtend::SetTextContentAndSetInfo4StyledText(root, std::string("小"), nullptr, 18);
  EXPECT_EQ(styled->fontSize, 18);
}

TEST(PanzoExtendLayout, RebuildFitsChildrenWithFittersThenTheNode) {
  auto* root = Scenode::Create("root");
  root->AddComponent<cp::engine::RectTransform>()->SetSizeDelta({300, 300});
  auto* grid = root->AddComponent<cp::ui::GridLayoutGroup>();
  grid->constraint = cp::ui::GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 2;
  grid->cellSize = {50, 40};
  auto* fitted = Scenode::Create("fitted", root);
  auto* fittedRect = fitted->AddComponent<cp::engine::RectTransform>();
  auto* fitter = fitted->AddComponent<cp::ui::ContentSizeFitter>();
  fitter->horizontalFit = cp::ui::ContentSizeFitter::FitMode::PreferredSize;
  auto* text = fitted->AddComponent<cp::ui::Text>();
  text->SetFontSize(20);
  text->SetText("一二三");
  for (const char* name : {"b", "c"}) Scenode::Create(name, root)->AddComponent<cp::engine::RectTransform>();
  cp::ui::LayoutRebuilder::Journal().clear();
  PanzoExtend::ForceRebuildLayoutImmediate(root);
  // Only fitted has a fitter, so b and c get no entry of their own, and the root comes last.
  EXPECT_EQ(cp::ui::LayoutRebuilder::Journal(), (std::vector<std::string>{"fitted", "root"}));
  // The grid placed the three children in two columns; the fitted child then keeps the cell size.
  EXPECT_EQ(fittedRect->SizeDelta(), (cp::engine::Vector2{50, 40}));
  auto* c = root->Find("c")->GetComponent<cp::engine::RectTransform>();
  // c is the third child: column 0, row 1. From the centre of the 300 x 300 root that gives x =
  // -150 + 25 = -125 and y = 150 - 40 - 20 = 90.
  EXPECT_EQ(c->AnchoredPosition(), (cp::engine::Vector2{-125, 90}));
  grid->SetEnabled(false);
  PanzoExtend::ForceRebuildLayoutImmediate(root);
  // With the grid off the fitter's width stands: three characters of 20 each.
  EXPECT_EQ(fittedRect->SizeDelta().x, 60);  // the text's preferred width
  cp::ui::LayoutRebuilder::Journal().clear();
  PanzoExtend::ForceRebuildLayoutImmediate(Scenode::Create("not a rect"));
  EXPECT_TRUE(cp::ui::LayoutRebuilder::Journal().empty());
}

}  // namespace
