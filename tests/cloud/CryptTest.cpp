/*
 * Checks a bundle format of an eight-byte head followed by a payload scrambled with a key that
 * ccHash derives from a name. The first tests work on byte arrays and on the stream that reads
 * them descrambled. The later ones load whole bundles through Fetchables, which passes each
 * location to the registered CryptAssetBundleProvider and keeps the loaded bundles for lookups.
 * That registry is static, so tests that use it reset it first. Local loads are finished when
 * LoadBundle returns, while remote ones move on only as engine frames run.
 */
#include <atomic>
// Scrambled bundles: recognition, the byte rule, the key hash, and loading through the descrambling provider.
#include <gtest/gtest.h>

#include <atomic>

#include <filesystem>
#include <stdexcept>

#include "cloud/crypt/CryptAssetBundleProvider.h"
#include "cloud/crypt/CryptUtility.h"
#include "platform/assets/BundleCache.h"
#include "platform/assets/Catalogue.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/FileFetch.h"
#include "platform/web/WebRequest.h"
#include "platform/web/support/LoopbackServer.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_crypt_test {

namespace fs = std::filesystem;
using namespace ZyQuillet::Crypt;
using namespace ResourceManagement::ResourceProviders;
using cp::assets::AssetBundle;
using cp::assets::BundleEntry;
using cp::assets::Fetchables;
using cp::engine::Application;
using cp::engine::LogCapture;
using cp::engine::LogType;

namespace {

Bytes B(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(CryptUtility, RecognitionNeedsMagicAndExactLength) {
  // The head is four magic bytes and a four-byte payload length, low byte first; data counts as
  // scrambled only if its size is exactly 8 plus that length. Ten bytes with length 2 match,
  // eleven bytes do not. The huge lengths guard the addition: 0xFFFFFFF8 + 8 is 0 in 32-bit
  // arithmetic, and neither they nor a head cut to 7 bytes may be recognised.
  struct Case {
    const char* what;
    Bytes data;
    bool recognised;
  } cases[] = {
      {"exact length", B({0x50, 0x56, 0x58, 0, 2, 0, 0, 0, 0xAA, 0xBB}), true},
      {"one byte more", B({0x50, 0x56, 0x58, 0, 2, 0, 0, 0, 0xAA, 0xBB, 0xCC}), false},
      {"length field 3", B({0x50, 0x56, 0x58, 0, 3, 0, 0, 0, 0xAA, 0xBB}), false},
      {"length 0xFFFFFFFF", B({0x50, 0x56, 0x58, 0, 0xFF, 0xFF, 0xFF, 0xFF}), false},
      {"length 0xFFFFFFF8 wraps in 32 bits", B({0x50, 0x56, 0x58, 0, 0xF8, 0xFF, 0xFF, 0xFF}), false},
      {"empty payload", B({0x50, 0x56, 0x58, 0, 0, 0, 0, 0}), true},
      {"7 bytes", B({0x50, 0x56, 0x58, 0, 0, 0, 0}), false},
      {"wrong magic", B({0x50, 0x56, 0x59, 0, 2, 0, 0, 0, 0xAA, 0xBB}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CryptUtility::isEncrypt(c.data), c.recognised) << c.what;
    if (!c.recognised) {
      // Data that is not recognised comes back as it went in, which is how a plain bundle can take
      // the same path as a scrambled one.
      EXPECT_EQ(CryptUtility::Decrypt(c.data, "x.bundle"), c.data) << c.what << " passes unchanged";
    }
  }
}

TEST(CryptUtility, ByteRuleKnownAnswers) {
  // With key 0 the two halves of the byte change places, 0x12 to 0x21. Key 0xFF also flips every
  // bit: 0x21 becomes 0x12 and then 0xED.
  Bytes a = B({0x12});
  CryptUtility::ccDecrypt(&a, 1, 0x00);
  EXPECT_EQ(a[0], 0x21);
  Bytes b = B({0x21});
  CryptUtility::ccDecrypt(&b, 1, 0xFF);
  EXPECT_EQ(b[0], 0xED);
  Bytes c = B({0xED});
  // The inverse of the step above: 0xED with the same key gives back 0x21. The argument order
  // differs between the two: ccEncrypt takes start, length, key, while ccDecrypt takes length, key
  // and an optional start. The result is 1 here and 0 when there is no array.
  EXPECT_EQ(CryptUtility::ccEncrypt(&c, 0, 1, 0xFF), 1);
  EXPECT_EQ(c[0], 0x21);
  EXPECT_EQ(CryptUtility::ccEncrypt(nullptr, 0, 1, 0xFF), 0);
  CryptUtility::ccDecrypt(nullptr, 1, 0);  // no array: nothing
}

// Golden values from tests/cloud/data/crypt_key_hash.py, an independent computation (every name but "" and
// "a" overflows the 32-bit sum).
TEST(CryptUtility, KeyHashMatchesIndependentValues) {
  // Each expected key fits in one byte. The names with characters of three and four UTF-8 bytes
  // pin the hash down for text whose byte count and character count differ.
  struct Case {
    const char* text;
    int key;
  } cases[] = {{"", 0x00},         {"a", 0xe2},          {"ui_main.bundle", 0x2f},  {"game.bundle", 0x2d},
               {"资源包.bundle", 0x60}, {"🎴cards.bundle", 0x17}, {"JSModule.bundle", 0x24}};
  for (const auto& c : cases) EXPECT_EQ(CryptUtility::ccHash(c.text), c.key) << c.text;
}

TEST(CryptUtility, EncryptRoundTripsAndWritesLengthLittleEndian) {
  for (const char* key : {"ui_main.bundle", "资源包.bundle", "🎴cards.bundle", ""}) {
    // The sizes lie around the eight-byte head, where an offset mistake would show, and include an
    // empty payload. 300 is the one that needs a second length byte.
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 300u}) {
      Bytes data(n);
      // Gives varied bytes that wrap at 256: 11, 48, 85 and so on, with index 7 giving 270 - 256 =
      // 14. A byte put in the wrong place therefore changes the comparison.
      for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
      const Bytes packed = CryptUtility::Encrypt(data, key);
      ASSERT_EQ(packed.size(), n + 8);
      // Rebuilds the length from the low byte up. For 300 the head holds 0x2C and 0x01, and 44 + 1
      // * 256 is 300 again.
      EXPECT_EQ(packed[4] | packed[5] << 8 | packed[6] << 16 | packed[7] << 24, static_cast<int>(n));
      ASSERT_TRUE(CryptUtility::isEncrypt(packed));
      EXPECT_EQ(CryptUtility::Decrypt(packed, key), data) << key << " " << n;
    }
  }
}

TEST(CryptUtility, EncryptingScrambledBytesLogsAndScramblesAgain) {
  LogCapture log;
  const Bytes once = CryptUtility::Encrypt(B({1, 2, 3}), "k.bundle");
  // Encrypt notices that its input already has a valid head, reports it, and scrambles it once
  // more regardless. The 11 in the message is the size of that input, 8 bytes of head and 3 of
  // payload. One Decrypt takes off one layer only, so it yields the first result and not the
  // original bytes.
  const Bytes twice = CryptUtility::Encrypt(once, "k.bundle");
  EXPECT_TRUE(log.Contains(LogType::Error, " bundle k.bundle match magic number and lenth 11"));
  EXPECT_EQ(CryptUtility::Decrypt(twice, "k.bundle"), once);
}

TEST(CryptUtility, IndexesOutsideTheArrayThrow) {
  Bytes b(10);
  // The range is start plus length against the array size. Here start 6 and length 5 end at 11 in
  // an array of 10.
  EXPECT_THROW(CryptUtility::ccDecrypt(&b, 5, 0, 6), std::out_of_range);
  EXPECT_THROW(CryptUtility::ccDecrypt(&b, 11, 0), std::out_of_range);
  // Start 8 and length 3 also end at 11, past the 10 bytes; the next call fails on its negative
  // start.
  EXPECT_THROW(CryptUtility::ccEncrypt(&b, 8, 3, 0), std::out_of_range);
  EXPECT_THROW(CryptUtility::ccEncrypt(&b, -1, 2, 0), std::out_of_range);
  Bytes shortHead(7);
  // The head needs 8 bytes, so an array of 7 is refused.
  EXPECT_THROW(CryptUtility::WriteHead(shortHead, 0), std::out_of_range);
  CryptUtility::ccDecrypt(&b, 0, 0, 100);  // len < 1: nothing to check
}

TEST(CryptUtility, Helpers) {
  EXPECT_EQ(CryptUtility::ByteArrayToHexString(B({0x00, 0x0a, 0xff})), "000aff");
  const Bytes three = B({1, 2, 3});
  EXPECT_EQ(CryptUtility::GetFirstNElements(&three, 2), B({1, 2}));
  // Asking for more than there is gives the whole array and is no error; only a null array or a
  // negative count throws.
  EXPECT_EQ(CryptUtility::GetFirstNElements(&three, 9), three);
  try {
    CryptUtility::GetFirstNElements(nullptr, 1);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Input array cannot be null.");
  }
  try {
    CryptUtility::GetFirstNElements(&three, -1);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "n cannot be negative.");
  }
  // Each step multiplies the running value by 131 and adds the next character: 97 * 131 + 98 =
  // 12805.
  EXPECT_EQ(CryptUtility::ccHash2("ab"), ('a' * 131 + 'b'));
}

TEST(DecryptedStream, ReadsSeeksAndRefusesWrites) {
  // The base stream holds 13 bytes, but the wrapper hides the head: its length and positions count
  // the 5 payload bytes only.
  MemoryStream base(CryptUtility::Encrypt(B({1, 2, 3, 4, 5}), "s.bundle"));
  DecryptedStream s(base, "s.bundle");
  EXPECT_EQ(s.Length(), 5);
  std::uint8_t buf[8] = {};
  // The second argument is an offset into the buffer, not the stream, so the bytes land in buf[1]
  // to buf[3] and the position moves to 3.
  EXPECT_EQ(s.Read(buf, 1, 3), 3);
  EXPECT_EQ(buf[1], 1);
  EXPECT_EQ(buf[3], 3);
  // Eight bytes are asked for and two are left, so a short read is normal; the read after it
  // returns 0 for the end.
  EXPECT_EQ(s.Read(buf, 0, 8), 2);
  EXPECT_EQ(s.Read(buf, 0, 8), 0);
  // Two back from the end of 5 is 3. Targets outside the payload are clamped and do not throw: 3 +
  // 100 stops at 5, and -100 from the beginning stops at 0.
  EXPECT_EQ(s.Seek(-2, Stream::SeekOrigin::End), 3);
  EXPECT_EQ(s.Seek(100, Stream::SeekOrigin::Current), 5);
  EXPECT_EQ(s.Seek(-100, Stream::SeekOrigin::Begin), 0);
  s.SetPosition(4);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_FALSE(s.CanWrite());
  EXPECT_THROW(s.Write(buf, 0, 1), std::logic_error);
  EXPECT_THROW(s.SetLength(1), std::logic_error);
}

// Provider -----------------------------------------------------------------------------------------------------------

std::string SampleBundle() {
  // The tests below find this content again by its key "main.js.txt", its label "JSModule" and its
  // scene key, which maps to "AppMain".
  return AssetBundle::Pack({{BundleEntry::Kind::Asset, "main.js.txt", {"JSModule"}, "export const x = 1;"},
                            {BundleEntry::Kind::Scene, "scene-key", {}, "AppMain"}});
}

// A test PKI whose CA the web layer's default options trust while it lives; the options come back after.
struct TrustedPki {
  explicit TrustedPki(const cp::testing::TempDir& dir) : pki(cp::testing::TestPki::Make(dir)) {
    auto options = saved;
    options.caFile = pki.caFile;
    cp::web::SetDefaultOptions(options);
  }
  ~TrustedPki() { cp::web::SetDefaultOptions(saved); }
  // A copy would put the old options back when it died, while the first object still counted on
  // its CA being trusted.
  TrustedPki(const TrustedPki&) = delete;
  TrustedPki& operator=(const TrustedPki&) = delete;

  // Initialised before the constructor body runs, so it holds the options as they were before
  // caFile was changed. The destructor relies on that.
  const cp::web::Options saved = cp::web::DefaultOptions();
  const cp::testing::TestPki pki;
};

// Gives each test its own directory with a persistent and a streaming root, and a registry that
// holds just the scrambled-bundle provider.
class CryptProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before AddResourceProvider, because a reset also removes the registered providers.
    Fetchables::Reset();
    Application::SetPersistentDataPath(dir.str("persistent"));
    Application::SetStreamingAssetsPath(dir.str("streaming"));
    fs::create_directories(dir.path() / "persistent" / "aa");
    fs::create_directories(dir.path() / "streaming" / "aa");
    Fetchables::AddResourceProvider(std::make_shared<CryptAssetBundleProvider>());
  }
  void TearDown() override {
    Fetchables::Reset();
    // One test switches to Android. Doing this here restores the platform even when that test
    // stops at a failed assertion.
    Application::SetPlatform(cp::engine::RuntimePlatform::LinuxPlayer);
  }
  // Builds a location aimed at the provider under test. An empty hash means that the bundle has
  // none, and callers adjust the other options through loc.Data.
  cp::assets::ResourceLocation At(std::string path, std::string hash = "") {
    cp::assets::ResourceLocation loc;
    loc.InternalId = std::move(path);
    loc.ProviderId = CryptAssetBundleProvider::kProviderId;
    loc.PrimaryKey = "game";
    cp::assets::AssetBundleRequestOptions o;
    o.Hash = std::move(hash);
    loc.Data = o;
    return loc;
  }
  // The key name is separate from the file name, so a test can write a file whose name does not
  // lead to its key.
  void WriteScrambled(const fs::path& p, const std::string& keyName) {
    cp::testing::WriteFile(p, ToString(CryptUtility::Encrypt(ToBytes(SampleBundle()), keyName)));
  }
  cp::testing::TempDir dir;
};

TEST_F(CryptProvider, LoadsFromTheRightPlaceOrFails) {
  const std::string hash = "0123456789abcdef0123456789abcdef";
  cp::testing::WriteFile(dir.path() / "plain.bundle", SampleBundle());
  WriteScrambled(dir.path() / "ui_main.bundle", "ui_main.bundle");
  // Scrambled under the hash because that is its file name in the fallback folder: the key comes
  // from the name of the file actually read, not from the path first asked for.
  WriteScrambled(dir.path() / "persistent" / "aa" / hash, hash);
  // The provider derives the key from "renamed.bundle", which is not the name this was scrambled
  // with, so the result is no readable bundle.
  WriteScrambled(dir.path() / "renamed.bundle", "original.bundle");
  // A loadable file placed exactly where aa/../escape leads. The case with that hash therefore
  // fails because the hash is refused, not because nothing is there.
  WriteScrambled(dir.path() / "persistent" / "escape", "escape");
  struct Case {
    const char* what;
    cp::assets::ResourceLocation loc;
    bool loads;
  } cases[] = {
      {"plain file", At(dir.str("plain.bundle")), true},
      {"scrambled file", At(dir.str("ui_main.bundle")), true},
      {"aa fallback by hash", At(dir.str("gone.bundle"), hash), true},
      {"missing everywhere", At(dir.str("gone.bundle"), "ffff"), false},
      {"missing without hash", At(dir.str("gone.bundle")), false},
      {"traversal hash refused", At(dir.str("gone.bundle"), "../escape"), false},
      {"renamed scrambled file", At(dir.str("renamed.bundle")), false},
  };
  for (auto& c : cases) {
    auto h = Fetchables::LoadBundle(c.loc);
    // No frame has been run: a local load, good or bad, is complete on return.
    ASSERT_TRUE(h.IsDone()) << c.what;
    EXPECT_EQ(h.Succeeded(), c.loads) << c.what << ": " << h.Exception();
    if (c.loads) {
      auto bundle = h.Result()->GetAssetBundle();
      auto text = std::dynamic_pointer_cast<const cp::assets::TextAsset>(bundle->LoadAsset("main.js.txt"));
      ASSERT_TRUE(text) << c.what;
      EXPECT_EQ(text->text(), "export const x = 1;");
    }
  }
  auto noOptions = At(dir.str("plain.bundle"));
  // Without request options the path stays empty, so the load fails although InternalId names a
  // readable file.
  noOptions.Data.reset();
  auto h = Fetchables::LoadBundle(noOptions);
  EXPECT_FALSE(h.Succeeded());
  EXPECT_EQ(h.Exception(), "Invalid path in AssetBundleProvider: ''.");
  // Bytes that are no bundle (descrambled with another name's key) are not a wrong path.
  EXPECT_EQ(Fetchables::LoadBundle(At(dir.str("renamed.bundle"))).Exception(),
            "Unable to load asset bundle from : " + dir.str("renamed.bundle") + " (not an asset bundle)");
}

TEST_F(CryptProvider, AReleasedBundleLeavesNothingBehind) {
  cp::testing::WriteFile(dir.path() / "plain.bundle", SampleBundle());
  cp::testing::WriteFile(dir.path() / "catalog.json",
                         R"({"bundles": [{"internalId": "plain.bundle", "providerId": ")" +
                             std::string(CryptAssetBundleProvider::kProviderId) +
                             R"(", "primaryKey": "game"}, {"internalId": "gone.bundle", "providerId": ")" +
                             std::string(CryptAssetBundleProvider::kProviderId) + R"(", "primaryKey": "gone"}]})");
  // The index lists two bundles, but only plain.bundle exists on disk, and the call returns 1.
  EXPECT_EQ(Fetchables::LoadContentIndex(dir.str("catalog.json")), 1);
  // Weak pointers watch the two resources without keeping them alive, so they show who else does.
  std::weak_ptr<cp::assets::IAssetBundleResource> loaded, failed;
  {
    // Both handles live only inside this block. Once it closes, whatever is still alive is held by
    // the registry.
    auto ok = Fetchables::LoadBundle(At(dir.str("plain.bundle")));
    auto bad = Fetchables::LoadBundle(At(dir.str("gone.bundle")));
    ASSERT_TRUE(ok.Succeeded());
    ASSERT_FALSE(bad.Succeeded());
    loaded = ok.Result();
    failed = bad.Result();
    // The failed resource exists as long as its handle does, so its expiry after the block shows
    // that the handle was its last owner.
    ASSERT_FALSE(failed.expired());
  }
  EXPECT_TRUE(failed.expired()) << "a failed load is held by nothing";
  EXPECT_FALSE(loaded.expired()) << "a loaded bundle is kept for lookups";
  Fetchables::UnloadAllAssetBundles(false);
  EXPECT_TRUE(loaded.expired()) << "unloaded, the bundle's resource goes";
}

TEST_F(CryptProvider, WritesItsLogLinesAndFeedsTheCatalogue) {
  WriteScrambled(dir.path() / "ui_main.bundle", "ui_main.bundle");
  LogCapture log;
  auto loc = At(dir.str("ui_main.bundle"));
  ASSERT_TRUE(Fetchables::LoadBundle(loc).Succeeded());
  const std::string p = dir.str("ui_main.bundle");
  EXPECT_TRUE(log.Contains(LogType::Info, "GetLoadInfo InternalId=" + p + "  ProviderId=" + loc.ProviderId +
                                              " PrimaryKey=game ResourceType=IAssetBundleResource"));
  EXPECT_TRUE(log.Contains(LogType::Info, "BeginOperation: GetLoadInfo: loadType=Local InternalId=" + p));
  EXPECT_TRUE(log.Contains(LogType::Warning, "Crypt$LoadLocalAssetBundle: path=" + p + " crc=0 useWebRequest=False"));
  // The text stops at the equals sign, which leaves the number open.
  EXPECT_TRUE(log.Contains(LogType::Info, "Decrypt bundle ui_main.bundle data length="));
  EXPECT_TRUE(log.Contains(LogType::Info, "CompleteBundleLoad ui_main.bundle result=True"));

  // The catalogue is asked by asset key alone. It finds the text because loading the bundle
  // entered its contents in the registry, along with the label and the scene checked below.
  auto op = cp::assets::Catalogue::Instance().LoadAssetAsync<cp::assets::TextAsset>("main.js.txt");
  ASSERT_TRUE(op.WaitForCompletion());
  EXPECT_EQ(op.WaitForCompletion()->text(), "export const x = 1;");
  EXPECT_EQ(Fetchables::FindAssetsWithLabel("JSModule").size(), 1u);
  EXPECT_EQ(Fetchables::FindScene("scene-key"), "AppMain");

  Fetchables::UnloadAllAssetBundles(false);
  // Unloading takes the entries out as well, so the key no longer leads anywhere.
  EXPECT_FALSE(Fetchables::FindAsset("main.js.txt"));
}

TEST_F(CryptProvider, PackagedJarPathIsReadWithABoundedRequestOnAndroid) {
  Application::SetPlatform(cp::engine::RuntimePlatform::Android);
  WriteScrambled(dir.path() / "streaming" / "aa" / "ui_main.bundle", "ui_main.bundle");
  // No such package exists here. The part after "!/assets/" is looked up under the streaming
  // assets folder, so this reads streaming/aa/ui_main.bundle and takes the key from its last name.
  auto h = Fetchables::LoadBundle(At("jar:file:///data/app/base.apk!/assets/aa/ui_main.bundle"));
  EXPECT_TRUE(h.Succeeded()) << h.Exception();
  // The same mapping must not climb out of the assets folder, so a path with parent steps fails to
  // load.
  auto outside = Fetchables::LoadBundle(At("jar:file:///data/app/base.apk!/assets/../../etc/passwd"));
  EXPECT_FALSE(outside.Succeeded());
}

TEST_F(CryptProvider, ReleaseChecksItsArguments) {
  CryptAssetBundleProvider provider;
  // A missing location throws, whereas a missing bundle, as in the call further down, is an
  // ordinary outcome of a failed load and only leaves a warning.
  EXPECT_THROW(provider.Release(nullptr, nullptr), std::invalid_argument);
  LogCapture log;
  auto loc = At("x.bundle");
  provider.Release(&loc, nullptr);
  EXPECT_TRUE(log.Contains(LogType::Warning, "Releasing null asset bundle from location x.bundle.  This is an "
                                             "indication that the bundle failed to load."));
  EXPECT_EQ(provider.GetDefaultType(loc), "IAssetBundleResource");
  EXPECT_TRUE(log.Contains(LogType::Info,
                           "CryptAssetBundleProvider: GetDefaultType  location=x.bundle type=IAssetBundleResource"));
}

TEST(CryptInitializer, RegistersTheProviderWhenItWakes) {
  // This test has no fixture, so it clears the registry itself, both here and at its end;
  // otherwise its provider would stay for later tests.
  Fetchables::Reset();
  LogCapture log;
  auto* node = cp::engine::Scenode::Create("crypt");
  // Awake runs while the component is being added: the provider is expected at once, with no frame
  // in between.
  node->AddComponent<CryptFetchableInitializer>();
  ASSERT_EQ(Fetchables::ResourceProviders().size(), 1u);
  EXPECT_EQ(Fetchables::ResourceProviders()[0]->ProviderId(), CryptAssetBundleProvider::kProviderId);
  EXPECT_TRUE(log.Contains(LogType::Warning, "CryptFetchableInitializer Awake"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "Crypt$Add Provider begin..."));
  EXPECT_TRUE(log.Contains(LogType::Warning, "Crypt$Add Provider end..."));
  Fetchables::Reset();
}

TEST(CryptRemote, StalledRequestAbortsAfterMoreThanFiveFrames) {
  CryptAssetBundleResource r;
  cp::assets::ResourceLocation loc;
  loc.Data = cp::assets::AssetBundleRequestOptions{};
  loc.Data->Timeout = 1;
  std::string path;
  // Hands the location's options, with the Timeout of 1, to the resource, so it has to come before
  // the first StepTimeout.
  r.GetLoadInfo(loc, path);
  // Each step passes 1.0 and the same progress figure. Five such steps in a row are tolerated and
  // the sixth asks for the abort.
  for (int frame = 1; frame <= 5; ++frame) EXPECT_FALSE(r.StepTimeout(1.0, 0)) << "frame " << frame;
  EXPECT_TRUE(r.StepTimeout(1.0, 0)) << "frame 6";
  // progress resets the count
  CryptAssetBundleResource s;
  s.GetLoadInfo(loc, path);
  for (int frame = 1; frame <= 5; ++frame) EXPECT_FALSE(s.StepTimeout(1.0, 0));
  // Progress moves from 0 to 10, which sets the count back to zero. Five more steps at 10 are then
  // allowed again, and only the one after them returns true.
  EXPECT_FALSE(s.StepTimeout(1.0, 10));
  for (int frame = 1; frame <= 5; ++frame) EXPECT_FALSE(s.StepTimeout(1.0, 10));
  EXPECT_TRUE(s.StepTimeout(1.0, 10));
}

TEST_F(CryptProvider, RemoteBundleIsDownloadedAndNotDescrambled) {
  const TrustedPki trusted(dir);
  // Declared after the trusted CA, so the server is gone before the default options are restored.
  cp::testing::LoopbackServer server(trusted.pki);
  int hits = 0;
  server.http().Get("/b/game.bundle", [&](const httplib::Request&, httplib::Response& res) {
    // The first request is answered with 503 and the second with the bundle. With RetryCount at 1
    // that makes two hits and one retry line.
    if (++hits == 1) {
      res.status = 503;  // worth one retry
      return;
    }
    res.set_content(SampleBundle(), "application/octet-stream");
  });
  server.Start();
  auto loc = At(server.url("/b/game.bundle"));
  loc.Data->RetryCount = 1;
  LogCapture log;
  auto h = Fetchables::LoadBundle(loc);
  // Remote loads advance with engine frames. The loop is bounded, so a load that never ends fails
  // the assertion below and does not hang the run.
  for (int i = 0; i < 500 && !h.IsDone(); ++i) {
    cp::engine::Engine::Get().RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(h.IsDone());
  EXPECT_TRUE(h.Succeeded()) << h.Exception();
  EXPECT_EQ(hits, 2);
  EXPECT_TRUE(log.Contains(LogType::Warning, "Web request failed, retrying (1/1)...\n"));
  EXPECT_TRUE(Fetchables::FindAsset("main.js.txt"));
}

// A remote bundle with a hash is cached once downloaded; a cached copy that cannot be loaded is cleared and the
// bundle downloaded again; other cached versions go when the options ask for it.
TEST_F(CryptProvider, ACachedBundleThatFailsToLoadIsClearedAndDownloadedAgain) {
  const TrustedPki trusted(dir);
  cp::testing::LoopbackServer server(trusted.pki);
  // The handler runs on a server thread while the test reads the count.
  std::atomic<int> hits{0};
  server.http().Get("/b/game.bundle", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content(SampleBundle(), "application/octet-stream");
  });
  server.Start();
  // One complete load from request to unload, checked for success and repeated with different
  // hashes.
  auto load = [&](const std::string& hash, bool clearOthers) {
    auto loc = At(server.url("/b/game.bundle"), hash);
    loc.Data->BundleName = "game";
    loc.Data->ClearOtherCachedVersionsWhenLoaded = clearOthers;
    auto h = Fetchables::LoadBundle(loc);
    for (int i = 0; i < 500 && !h.IsDone(); ++i) {
      cp::engine::Engine::Get().RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(h.IsDone() && h.Succeeded()) << h.Exception();
    // Drops the bundle from memory, so the next load has to go to the cache or the server and the
    // hit count tells which.
    Fetchables::UnloadAllAssetBundles(true);
  };
  LogCapture log;
  load("aa01", false);
  EXPECT_EQ(hits, 1);
  load("aa01", false);
  EXPECT_EQ(hits, 1) << "the second load comes from the cache";
  // Makes the cached copy unloadable. The next load must notice, clear it and fetch the bundle
  // again, which takes the count from 1 to 2.
  cp::assets::BundleCache::Spoil("game", "aa01");
  load("aa01", false);
  EXPECT_EQ(hits, 2);
  EXPECT_TRUE(log.Contains(LogType::Warning,
                           "Web request failed to load from cache. The cached AssetBundle will be cleared from the "
                           "cache and re-downloaded. Retrying...\n"));
  load("aa01", false);
  EXPECT_EQ(hits, 2) << "the fresh copy is cached again";
  // A new hash is a new version beside the old one, as the list below shows. Only the load of
  // "cc03", which asks for it, removes the others.
  load("bb02", false);
  EXPECT_EQ(cp::assets::BundleCache::Versions("game"), (std::vector<std::string>{"aa01", "bb02"}));
  load("cc03", true);
  EXPECT_EQ(cp::assets::BundleCache::Versions("game"), std::vector<std::string>{"cc03"});
}

// Over plain http only the index's SHA-256 of the bytes vouches for a bundle: without one it is refused unfetched,
// and bytes that do not match it are never loaded.
TEST_F(CryptProvider, APlainHttpBundleNeedsTheDigestOfItsBytes) {
  cp::testing::LoopbackServer server;
  std::atomic<int> hits{0};
  server.http().Get("/b/game.bundle", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content(SampleBundle(), "application/octet-stream");
  });
  server.Start();
  const std::string url = server.url("/b/game.bundle");
  const std::string good = cp::sdk::Sha256Hex(SampleBundle());
  // The same digest in capitals must be accepted, so the comparison may not depend on the case of
  // the hex digits.
  std::string upper = good;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string bad = good;
  // Changes the first digit and nothing else. The value keeps the form of a digest, so the bundle
  // is fetched and then fails on its contents.
  bad[0] = bad[0] == '0' ? '1' : '0';
  // The fetches column separates the two kinds of failure: 0 means refused before any request, 1
  // means downloaded and then rejected. The 32-digit cache hash belongs to the first kind, as a
  // SHA-256 has 64 hex digits.
  struct Case {
    const char* name;
    std::string hash;
    bool loads;
    int fetches;
    std::string exception;
  };
  const std::vector<Case> cases = {
      {"no hash", "", false, 0, "Refused plain http for asset bundle without a SHA-256 digest: " + url},
      {"a cache hash", "0123456789abcdef0123456789abcdef", false, 0,
       "Refused plain http for asset bundle without a SHA-256 digest: " + url},
      {"the digest", good, true, 1, ""},
      {"the digest in capitals", upper, true, 1, ""},
      {"another digest", bad, false, 1, "Asset bundle digest mismatch: " + url},
  };
  for (const Case& c : cases) {
    // Starts each row with an empty registry. Otherwise the asset from an earlier successful row
    // would still be found in a row that must not load. The reset also removes the provider, hence
    // the line after it.
    Fetchables::Reset();
    Fetchables::AddResourceProvider(std::make_shared<CryptAssetBundleProvider>());
    hits = 0;
    auto h = Fetchables::LoadBundle(At(url, c.hash));
    for (int i = 0; i < 5000 && !h.IsDone(); ++i) {
      cp::engine::Engine::Get().RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(h.IsDone()) << c.name;
    EXPECT_EQ(h.Succeeded(), c.loads) << c.name << ": " << h.Exception();
    if (!c.loads) {
      EXPECT_EQ(h.Exception(), c.exception) << c.name;
    }
    EXPECT_EQ(hits, c.fetches) << c.name;
    // Beyond the reported result, the contents must be reachable only when the load succeeded.
    EXPECT_EQ(static_cast<bool>(Fetchables::FindAsset("main.js.txt")), c.loads) << c.name;
  }
}

// A name in the content index is outside text: each line about it stays one line.
TEST_F(CryptProvider, ABundleNameNeverStartsALogLineOfItsOwn) {
  cp::engine::LogCapture log;
  // The file does not exist, so the load fails and its messages quote a name with a real line
  // break in it.
  auto h = Fetchables::LoadBundle(At(dir.str("x\nFORGED.bundle")));
  for (int i = 0; i < 500 && !h.IsDone(); ++i) cp::engine::Engine::Get().RunFrame();
  ASSERT_TRUE(h.IsDone());
  // Guards against an empty pass: the loop would also be content if no line mentioned the name. At
  // least one must show it with the break written as a backslash and an n.
  bool escaped = false;
  for (const auto& e : log.Entries()) {
    EXPECT_EQ(e.text.find("\nFORGED"), std::string::npos) << e.text;
    escaped = escaped || e.text.find("x\\nFORGED") != std::string::npos;
  }
  EXPECT_TRUE(escaped);
}

}  // namespace

}  // namespace cloud_crypt_test
