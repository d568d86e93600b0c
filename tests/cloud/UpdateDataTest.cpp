// The archive data bridge and the archive access over the stand-in's folder archives.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cloud/update/MarlovoIFSData.h"
#include "cloud/update/YandleMobileData.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/sdk/YandleControl.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_update_data_test {

namespace ctl = cp::sdk::yandle;
namespace fs = std::filesystem;
using namespace YandleMobile;

namespace {

// Builds a small folder archive that the expected numbers depend on: cards/ace.txt with 13 bytes
// and rules.txt with 5. Adding or renaming an entry shifts the file ids, which follow the sorted
// order, and changes the total size of 18.
class UpdateData : public ::testing::Test {
protected:
  void SetUp() override {
    ctl::Reset();
    fs::create_directories(archive / "cards");
    std::ofstream(archive / "cards/ace.txt", std::ios::binary) << "ACE-OF-SPADES";
    std::ofstream(archive / "rules.txt", std::ios::binary) << "rules";
    // Save paths for downloads are checked against this folder, so it has to be set before a test
    // asks for a local download.
    cp::engine::Application::SetPersistentDataPath((root / "persistent").string());
    fs::create_directories(root / "persistent");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  Nubrex::Marlovo::DataIFSInitInfo Info() const {
    Nubrex::Marlovo::DataIFSInitInfo i;
    i.ifspath = archive.string();
    i.ifsname = "first_source.ifs";
    i.isHasPwd = true;
    // The quotes inside the password are deliberate: they show whether the configuration builder
    // escapes the value, and the word between them is what the log and journal are searched for.
    i.password = "pw-\"secret\"";
    return i;
  }

  fs::path root = fs::temp_directory_path() / ("cp-data-" + std::to_string(::getpid()));
  // Initialised from root, so it must stay declared after it; members are initialised in the order
  // of declaration.
  fs::path archive = root / "archive";
};

// Keeps the notifications as text in order of arrival. A progress line reads task, bytes still
// needed, bytes downloaded, file size.
class Downloads : public YandleMobileDownloadCallbackInterface {
public:
  std::vector<std::string> seen;
  void OnDownloadError(uint32_t t, uint32_t e) override { seen.push_back("error " + std::to_string(t) + " " + std::to_string(e)); }
  void OnDownloadSuccess(uint32_t t) override { seen.push_back("success " + std::to_string(t)); }
  void OnDownloadProgress(uint32_t t, DownloadInfo i) override {
    seen.push_back("progress " + std::to_string(t) + " " + std::to_string(i.needDownloadSize) + " " +
                   std::to_string(i.downloadSize) + " " + std::to_string(i.fileSize));
  }
};

}  // namespace

TEST_F(UpdateData, TheArchiveAccessReadsARealArchive) {
  cp::engine::LogCapture log;
  Nubrex::Marlovo::MarlovoIFSDataFactory factory;
  auto access = factory.CreateMarlovoDataMgr();
  EXPECT_NE(factory.CreateMarlovoDataMgr(), access);
  // The factory makes a new object at each call, and the test goes on with the one the factory
  // itself holds.
  access = factory.mMarlovoDataIfsMgr;
  ASSERT_TRUE(access->Init(Info()));

  const uint32_t ace = access->GetFileId("cards/ace.txt");
  EXPECT_EQ(access->GetFileName(ace), "cards/ace.txt");
  EXPECT_EQ(access->GetFileSize(ace), 13u);
  EXPECT_TRUE(access->IsDirectory(access->GetFileId("cards")));
  // The failure value is the largest 32-bit number, since 0 is a valid file id. A name lookup that
  // fails gives an empty optional instead.
  EXPECT_EQ(access->GetFileId("missing"), 4294967295u);
  EXPECT_EQ(access->GetFileName(999), std::nullopt);
  EXPECT_TRUE(access->IsFileNewestInIFS("anything"));
  EXPECT_EQ(access->GetLastError(), 0u);

  std::vector<uint8_t> buff(4);
  uint32_t length = 100;  // more than the buffer holds: clamped
  // The length is both input and output: it asks for 100 bytes and comes back as the 4 that fit.
  // Offset 4 in ACE-OF-SPADES is the O, which gives OF-S.
  ASSERT_TRUE(access->Read(ace, 4, &buff, length));
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::string(buff.begin(), buff.end()), "OF-S");
  length = 4;
  // The end of the file limits the read as well: from offset 11 of 13 just 2 bytes remain, and a
  // short read still counts as success.
  ASSERT_TRUE(access->Read(ace, 11, &buff, length));
  EXPECT_EQ(length, 2u);
  length = 0;
  // A null buffer is accepted when no bytes are asked for.
  EXPECT_TRUE(access->Read(ace, 0, nullptr, length));

  // The password went to the native side only.
  const auto init = ctl::Calls().Calls("InitDataManager").at(0);
  EXPECT_EQ(init.args.at(2).find("secret"), std::string::npos);
  for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find("secret"), std::string::npos) << e.text;
  auto config = dynamic_cast<Nubrex::Marlovo::MarlovoIFSDataImp&>(*access).getIFSConfig();
  ASSERT_TRUE(config);
  EXPECT_NE(config->find(R"("password":{"haspassword":true,"value":"pw-\"secret\""})"), std::string::npos) << *config;
  // A position of 0 means that the text begins this way, which fixes the order of the keys and not
  // just their presence.
  EXPECT_EQ(config->find("{\"ifs\":{\"filelist\":[{\"filemetaurl\":\"\",\"filename\":\"first_source.ifs\",\"filepath\""), 0u);

  // After Uninit every forwarding operation answers its fixed value, without a native call.
  EXPECT_TRUE(access->Uninit());
  ctl::Calls().Clear();
  length = 4;
  EXPECT_FALSE(access->Read(ace, 0, &buff, length));
  EXPECT_EQ(access->GetFileName(ace), std::nullopt);
  EXPECT_EQ(access->GetFileId("rules.txt"), 4294967295u);
  EXPECT_EQ(access->GetFileSize(ace), 4294967295u);
  EXPECT_FALSE(access->IsDirectory(0));
  EXPECT_EQ(access->GetLastError(), 4294967295u);
  // A second Uninit reports false but does no harm, so callers may repeat it.
  EXPECT_FALSE(access->Uninit());
  EXPECT_TRUE(ctl::Calls().All().empty());
}

TEST_F(UpdateData, ARefusedArchiveGivesNoManager) {
  YandleMobileData data;
  EXPECT_FALSE(data.CreateDataMgr("not json"));
  EXPECT_FALSE(data.CreateDataMgr(R"({"ifs":{"filelist":[{"filepath":"/no/such/folder"}]}})"));
  // The archive passed next is valid, so this injected error is the sole reason for the refusal.
  // The final count covers all three failed attempts.
  ctl::SetDataInitError(ctl::kDataBadConfig);
  Nubrex::Marlovo::MarlovoIFSDataImp access;
  EXPECT_FALSE(access.Init(Info()));
  EXPECT_EQ(ctl::LiveDataManagers(), 0u) << "a refused manager is released with its host object";
}

TEST_F(UpdateData, ViewsFallBackOnceTheirManagerIsUninitialised) {
  YandleMobileData data;
  auto mgr = data.CreateDataMgr(R"({"ifs":{"filelist":[{"filepath":")" + archive.string() + R"("}]}})");
  ASSERT_TRUE(mgr);
  auto reader = mgr->GetDataReader();
  auto query = mgr->GetDataQuery();
  auto downloader = mgr->GetDataDownloader(true);
  ASSERT_TRUE(reader && query && downloader);
  EXPECT_EQ(query->GetFileId("rules.txt"), 2u);  // sorted: cards, cards/ace.txt, rules.txt
  // The three views were obtained before this call and are still held by the test, so they must
  // notice that their manager is gone each time they are used.
  EXPECT_TRUE(mgr->Uninit());

  ctl::Calls().Clear();
  std::vector<uint8_t> buff(8);
  uint32_t length = 8, task = 0;
  YANDLE_FIND_FILE_INFO find;
  YANDLE_PACKAGE_INFO package;
  DownloadInfo info;
  EXPECT_FALSE(reader->Read(2, 0, &buff, length));
  EXPECT_EQ(reader->GetLastReaderError(), 0u);
  EXPECT_EQ(query->GetFileName(2), std::nullopt);
  // These views fall back to 0, not to the largest 32-bit number that the archive access gives. As
  // 0 is also the id of the cards folder, the id alone does not show a failure.
  EXPECT_EQ(query->GetFileId("rules.txt"), 0u);
  EXPECT_EQ(query->GetFileSize(2), 0u);
  EXPECT_FALSE(query->IsFileReady(2));
  EXPECT_FALSE(query->IsDirectory(0));
  EXPECT_EQ(query->YandleFindFirstFile(0xFFFFFFFF, find), 0u);
  EXPECT_FALSE(query->YandleFindNextFile(1, find));
  EXPECT_FALSE(query->YandleFindClose(1));
  EXPECT_EQ(query->GetIfsPackagesInfo(package, 1), 0u);
  EXPECT_EQ(query->GetLastDataQueryError(), 0u);
  EXPECT_FALSE(downloader->Init(std::make_shared<Downloads>()));
  EXPECT_FALSE(downloader->StartDownload());
  EXPECT_FALSE(downloader->PauseDownload());
  EXPECT_FALSE(downloader->ResumeDownload());
  EXPECT_FALSE(downloader->CancelDownload(1));
  EXPECT_EQ(downloader->GetDownloadSpeed(), 0u);
  EXPECT_FALSE(downloader->SetDownloadSpeed(1));
  EXPECT_FALSE(downloader->DownloadIfsData(0, 1, task));
  EXPECT_FALSE(downloader->DownloadLocalData("https://127.0.0.1/x", "x", 1, task, false));
  EXPECT_FALSE(downloader->GetDownloadTaskInfo(1, info));
  EXPECT_EQ(downloader->GetLastError(), 0u);
  EXPECT_TRUE(ctl::Calls().All().empty()) << ctl::Calls().All().front().entry;

  // A manager with a zero handle answers its own fallbacks.
  ctl::Calls().Clear();
  DataReader zeroReader(0, nullptr);
  EXPECT_FALSE(zeroReader.Read(0, 0, &buff, length));
  EXPECT_TRUE(ctl::Calls().All().empty());
}

TEST_F(UpdateData, QueriesFindFilesAndPackageInfoWithinTheRecordsGiven) {
  YandleMobileData data;
  auto mgr = data.CreateDataMgr(R"({"ifs":{"filelist":[{"filepath":")" + archive.string() + R"(","filename":"pkg"}]}})");
  ASSERT_TRUE(mgr);
  auto query = mgr->GetDataQuery();
  YANDLE_FIND_FILE_INFO info;
  // The value 0xFFFFFFFF asks for the root of the archive, which has no id of its own. The first
  // match is already in info when this returns, so the list of ids starts with it.
  const uint32_t find = query->YandleFindFirstFile(0xFFFFFFFF, info);
  ASSERT_NE(find, 0u);
  std::vector<uint32_t> ids{info.fileId};
  while (query->YandleFindNextFile(find, info)) ids.push_back(info.fileId);
  // The search stays on one level: id 1, cards/ace.txt, is missing here and turns up when the
  // search below starts in folder 0.
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 2}));  // the root holds "cards" and "rules.txt"
  EXPECT_TRUE(query->YandleFindClose(find));
  ASSERT_NE(query->YandleFindFirstFile(0, info), 0u);
  EXPECT_EQ(info.fileId, 1u);
  EXPECT_EQ(info.fileSize, 13u);
  EXPECT_EQ(info.isDirectory, 0);

  // Asked for five records, the native side is given room for the one the bridge built.
  YANDLE_PACKAGE_INFO package;
  EXPECT_EQ(query->GetIfsPackagesInfo(package, 5), 1u);
  EXPECT_EQ(ctl::Calls().Calls("GetIfsPackagesInfo").back().args.at(1), "1");
  ASSERT_TRUE(package.szPackageName && package.szPackageFilePath);
  // The name comes back as the full 260-byte field and not cut to its text, so it is read as a C
  // string up to its terminating zero. The total of 18 is 13 + 5.
  EXPECT_EQ(package.szPackageName->size(), 260u);
  EXPECT_STREQ(reinterpret_cast<const char*>(package.szPackageName->data()), "pkg");
  EXPECT_EQ(package.totalSize, 18u);

  package.szPackageName = std::vector<uint8_t>(10);
  // The field now has 10 bytes where the layout declares 260, and the call must throw before such
  // a record is used. The inner catch checks the exact message and throws again, because
  // EXPECT_THROW has to see the exception itself.
  EXPECT_THROW(
      {
        try {
          query->GetIfsPackagesInfo(package, 1);
        } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(),
                       "Type could not be marshaled because the length of an embedded array instance does not match "
                       "the declared length in the layout.");
          throw;
        }
      },
      std::invalid_argument);
}

TEST(UpdateDataRecords, NativeLayoutsMatchTheirOffsets) {
  // Distinct bytes at every offset of the 536-byte package record and the 24-byte download record.
  uint8_t raw[536];
  // Multiplying by 7 makes the pattern repeat after 256 bytes and no sooner, so neighbouring
  // fields differ: offset 0 holds 1 and offset 260 holds 1821 mod 256 = 29.
  for (std::size_t i = 0; i < sizeof raw; ++i) raw[i] = static_cast<uint8_t>(i * 7 + 1);
  YandlePackageInfo p;
  // The copy below is valid only if the sizes agree: two texts of 260 bytes put the sizes at 520
  // and 528, and 528 + 8 = 536. A changed layout stops the build here.
  static_assert(sizeof p == 536);
  std::memcpy(&p, raw, sizeof p);
  EXPECT_EQ(static_cast<uint8_t>(p.szPackageName[0]), raw[0]);
  EXPECT_EQ(static_cast<uint8_t>(p.szPackageFilePath[0]), raw[260]);
  uint64_t current, total;
  std::memcpy(&current, raw + 520, 8);
  std::memcpy(&total, raw + 528, 8);
  EXPECT_EQ(p.currentSize, current);
  EXPECT_EQ(p.totalSize, total);
  YandleFindFileInfo f;
  static_assert(sizeof f == 12);
  std::memcpy(&f, raw, sizeof f);
  EXPECT_EQ(f.isDirectory, raw[8]);
}

TEST_F(UpdateData, DownloadsReportThroughTheirCallbacksInsideThePoll) {
  YandleMobileData data;
  auto mgr = data.CreateDataMgr(R"({"ifs":{"filelist":[{"filepath":")" + archive.string() + R"("}]}})");
  ASSERT_TRUE(mgr);
  auto downloader = mgr->GetDataDownloader(true);
  auto sink = std::make_shared<Downloads>();
  ASSERT_TRUE(downloader->Init(sink));
  uint32_t task = 0;
  // File id 1 is cards/ace.txt, hence the 13 bytes in the report. The id 77 on the next line does
  // not exist and is refused at once, without a callback.
  ASSERT_TRUE(downloader->DownloadIfsData(1, 5, task));
  EXPECT_FALSE(downloader->DownloadIfsData(77, 5, task));
  // Starting a download does not call back by itself. The reports wait for PollCallBack, so the
  // sink runs inside the caller's own poll.
  EXPECT_TRUE(sink->seen.empty());
  EXPECT_TRUE(mgr->PollCallBack());
  EXPECT_EQ(sink->seen, (std::vector<std::string>{"progress 1 0 13 13", "success 1"}));
  EXPECT_EQ(DownloadCallBack::mCBImp(), sink);

  // A save path outside the persistent folder is refused before the native side sees it.
  ctl::Calls().Clear();
  // One path is absolute and the other climbs out with two dots. Both must be stopped by the
  // bridge, which the zero count of native calls confirms.
  EXPECT_FALSE(downloader->DownloadLocalData("https://127.0.0.1:1/f", "/etc/cp-evil", 1, task, false));
  EXPECT_FALSE(downloader->DownloadLocalData("https://127.0.0.1:1/f", "../evil", 1, task, false));
  EXPECT_EQ(ctl::Calls().Count("DownloadLocalData"), 0u);

  // Released with its downloader: the token first, then the native object.
  const std::size_t live = ctl::LiveCallbackObjects();
  downloader.reset();
  // One object fewer, and the sink's count is back to the test's own pointer, so the downloader
  // owned its callback object and let go of the sink with it.
  EXPECT_EQ(ctl::LiveCallbackObjects(), live - 1);
  EXPECT_EQ(sink.use_count(), 1);
}

}  // namespace cloud_update_data_test
