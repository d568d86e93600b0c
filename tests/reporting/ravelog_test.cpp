/*
 * Checks the byte format of Ravelog records, the client calls that send them and the path of an
 * upload's result back to its observer. Records are encoded into bytes, and the tests read those
 * from the fake library's upload queue. An upload registers its observer with
 * RavelogOberverManager, whose poll thread fetches results and tells the matching observer. A
 * start that fails tells the observer on the calling thread instead. The manager is one shared
 * object, and the poll interval is set before the registration that starts its thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cloud/codec/QuadrinBuffer.h"
#include "platform/engine/Log.h"
#include "platform/sdk/RavelogControl.h"
#include "reporting/Ravelog.h"

using namespace RVG;
namespace ravelog = cp::sdk::ravelog;
using namespace std::chrono_literals;

namespace {

// A record whose fields the test writes through the generic write of either codec family.
template <class Rules>
struct Probe : Nubrex::BufferBase<Rules> {
  // Must be set before Encode, because WriteTo calls it without a check and an empty std::function
  // throws.
  std::function<void(Nubrex::BufferWriter<Rules>&)> write;
  void WriteTo(Nubrex::BufferWriter<Rules>& w) const override { write(w); }
  void ReadFrom(Nubrex::BufferReader<Rules>&) override {}
};

// Wraps the write in a record and encodes it. A failed encoding comes back as nullopt, so the
// tables can expect a refusal in the same way as bytes.
template <class Rules>
std::optional<Bytes> Generic(std::function<void(Nubrex::BufferWriter<Rules>&)> write) {
  Probe<Rules> p;
  p.write = std::move(write);
  Bytes out;
  if (!p.Encode(out)) return std::nullopt;
  return out;
}

// Records results that may arrive on the poll thread. The mutex guards the list and the thread id,
// which is that of the latest notification.
struct Observer : IRavelogObserver {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::tuple<int32_t, std::string, std::string, int32_t>> told;
  std::thread::id thread;
  void OnFileNotify(int32_t srcID, const std::string& e, const std::string& f, int32_t result) override {
    std::lock_guard lock(mu);
    told.emplace_back(srcID, e, f, result);
    thread = std::this_thread::get_id();
    cv.notify_all();
  }
  // Waits up to five seconds for at least n results and answers false on a timeout. The condition
  // looks at the list's size, so a result that came before the wait is not missed.
  bool WaitFor(std::size_t n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 5s, [&] { return told.size() >= n; });
  }
};

}  // namespace

TEST(RvgCodec, GoldenBytes) {
  // Numbers take four bytes, highest byte first. A text is its length and then its characters, and
  // a map is its entry count and then its keys and values, so {k: v} is 1, 1, 0x6B, 1, 0x76.
  struct Case {
    const char* what;
    std::function<void(RvgBufferWriter&)> write;
    Bytes bytes;
  } cases[] = {
      {"CustomInfo {k: v}", [](RvgBufferWriter& w) { CustomInfo(std::map<std::string, std::string>{{"k", "v"}}).WriteTo(w); },
       {0, 0, 0, 1, 0, 0, 0, 1, 0x6B, 0, 0, 0, 1, 0x76}},
      {"empty CustomInfo", [](RvgBufferWriter& w) { CustomInfo().WriteTo(w); }, {0, 0, 0, 0}},
      {"UserInfo", [](RvgBufferWriter& w) {
         // The eight zero bytes after the user id belong to fields left at their defaults. The
         // numbers 2, 2, 30 and 7 follow in four bytes each.
         UserInfo u;
         u.UserID = "u";
         u.AccountType = 2;
         u.Gender = UserGender::Female;
         u.Age = 30;
         u.Level = 7;
         u.WriteTo(w);
       },
       {0, 0, 0, 1, 'u', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 30, 0, 0, 0, 7}},
  };
  for (auto& c : cases) EXPECT_EQ(Generic<RvgRules>(c.write), c.bytes) << c.what;
}

TEST(RvgCodec, GenericWriteDiffersFromTheGameCloudCodec) {
  using Nubrex::QuadrinRules;
  // The same values go through both codecs. RVG widens a uint16 list element to four bytes and a
  // uint32 map value to eight, where Quadrin keeps two and four. A list or map inside a container
  // is refused by RVG alone, and a float element by both.
  struct Case {
    const char* what;
    std::function<void(RvgBufferWriter&)> rvg;
    std::function<void(Nubrex::QuadrinBufferWriter&)> quadrin;
    // nullopt means that encoding must fail, which is different from an empty byte list.
    std::optional<Bytes> rvgBytes, quadrinBytes;
  } cases[] = {
      {"uint16 element", [](auto& w) { w.Write(std::vector<uint16_t>{1}); },
       [](auto& w) { w.Write(std::vector<uint16_t>{1}); }, Bytes{0, 0, 0, 1, 0, 0, 0, 1}, Bytes{0, 0, 0, 1, 0, 1}},
      {"uint32 map value", [](auto& w) { w.Write(std::map<int32_t, uint32_t>{{1, 2}}); },
       [](auto& w) { w.Write(std::map<int32_t, uint32_t>{{1, 2}}); },
       Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}, Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2}},
      {"uint64 element", [](auto& w) { w.Write(std::vector<uint64_t>{3}); },
       [](auto& w) { w.Write(std::vector<uint64_t>{3}); }, Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3},
       Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3}},
      {"list element", [](auto& w) { w.Write(std::vector<std::vector<int32_t>>{{}}); },
       [](auto& w) { w.Write(std::vector<std::vector<int32_t>>{{}}); }, std::nullopt, Bytes{0, 0, 0, 1, 0, 0, 0, 0}},
      {"map value", [](auto& w) { w.Write(std::map<std::string, std::map<int32_t, int32_t>>{{"a", {}}}); },
       [](auto& w) { w.Write(std::map<std::string, std::map<int32_t, int32_t>>{{"a", {}}}); }, std::nullopt,
       Bytes{0, 0, 0, 1, 0, 0, 0, 1, 'a', 0, 0, 0, 0}},
      {"float element", [](auto& w) { w.Write(std::vector<float>{1}); }, [](auto& w) { w.Write(std::vector<float>{1}); },
       std::nullopt, std::nullopt},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Generic<RvgRules>(c.rvg), c.rvgBytes) << c.what;
    EXPECT_EQ(Generic<QuadrinRules>(c.quadrin), c.quadrinBytes) << c.what;
  }
}

TEST(RvgCodec, DecodingIsBoundedByTheBytesLeft) {
  CustomInfo info;
  // The count claims 2147483647 entries with two bytes left; decoding must fail instead of
  // trusting the count.
  EXPECT_FALSE(info.Decode(Bytes{0x7F, 0xFF, 0xFF, 0xFF, 0, 0}));
  // The key claims nine characters but one byte follows, so the length of a text is checked as
  // well.
  EXPECT_FALSE(info.Decode(Bytes{0, 0, 0, 1, 0, 0, 0, 9, 'k'}));
  EXPECT_TRUE(info.Decode(Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0x6B, 0, 0, 0, 1, 0x76}));
  EXPECT_EQ(info.KVInfo, (std::map<std::string, std::string>{{"k", "v"}}));
}

TEST(RavelogClient, EventsReachTheUploadQueueEncoded) {
  auto& client = IRavelog::Instance();
  std::map<std::string, std::string> kv{{"k", "v"}};
  CustomInfo info(kv);
  kv["later"] = "change";  // the record keeps its own copy
  client.ReportEvent(7, "open", &info);
  EXPECT_EQ(client.RealTimeReportEvent(8, "now", &info, false), 0);
  // A missing record is refused with -1 and queues nothing, which is why four reports leave three
  // uploads below.
  EXPECT_EQ(client.RealTimeReportEvent(8, "none", nullptr, false), -1);
  EXPECT_EQ(client.ReportEventV2(9, "v2", &info, 3, IRavelog::RVG_REPORT_DEVICE_INFO_ALL), 0);
  const Bytes golden{0, 0, 0, 1, 0, 0, 0, 1, 0x6B, 0, 0, 0, 1, 0x76};
  const auto uploads = ravelog::TakeUploads();
  ASSERT_EQ(uploads.size(), 3u);
  for (const auto& u : uploads) EXPECT_EQ(u.data, golden) << u.entry;
  EXPECT_EQ(uploads[0].entry, "rvg_report_event");
  EXPECT_EQ(ravelog::Calls().Calls("rvg_real_time_report_kv_event").at(0).args.at(3), "1") << "goOffline false sends 1";
  // The flag for all device info has all 32 bits set, so it must be sent as an unsigned number and
  // not as -1.
  EXPECT_EQ(ravelog::Calls().Calls("rvg_report_event_v2").at(0).args.at(4), "4294967295");
}

TEST(RavelogClient, SecretValuesAreMaskedInUploads) {
  // Two ways to be masked: "pay_token" loses its whole value because of its key, while "note"
  // loses just the part after "token=" inside its text. "scene" must stay as it is.
  CustomInfo info(std::map<std::string, std::string>{
      {"pay_token", "zzz-secret"}, {"scene", "lobby"}, {"note", "retry with token=yyy-secret"}});
  IRavelog::Instance().ReportEvent(1, "pay", &info);
  const auto uploads = ravelog::TakeUploads();
  ASSERT_EQ(uploads.size(), 1u);
  CustomInfo back;
  // Decodes the uploaded bytes again, which shows that the masking took place before the record
  // was encoded.
  ASSERT_TRUE(back.Decode(uploads[0].data));
  EXPECT_EQ(back.KVInfo, (std::map<std::string, std::string>{
                             {"note", "retry with token=***"}, {"pay_token", "***"}, {"scene", "lobby"}}));
}

TEST(RavelogClient, StartSequenceAndDeviceId) {
  auto& client = IRavelog::Instance();
  ravelog::SetDeviceInfo("DeviceID", "dev-42");
  client.SetRouterAddress(false, "https://route.example.invalid:8013/rvg/v2/route");
  EXPECT_TRUE(client.Initialize("0123456789", "channel", false));
  client.EnableDeviceInfo(true);
  EXPECT_EQ(client.GetStringDeviceInfo("DeviceID"), "dev-42");
  // Compares the complete list, so an extra call by the client or a change of order fails the test
  // as well.
  EXPECT_EQ(ravelog::Calls().Entries(),
            (std::vector<std::string>{"rvg_set_router_address", "rvg_initialize", "rvg_enable_device_info",
                                      "rvg_get_string_device_info"}));
}

TEST(RavelogUpload, RefusedUploadsRegisterNothing) {
  auto& client = IRavelog::Instance();
  auto observer = std::make_shared<Observer>();
  // The file is an ordinary one on Linux; the source id 0 is what gets refused here. The next two
  // calls have a good id but a missing file and a length of 0.
  EXPECT_EQ(client.UploadFileByBLB(0, "e", "f", "/etc/hostname", observer), -1);
  EXPECT_EQ(client.UploadFileByBLB(3, "e", "f", "/no/such/file", observer), -1);
  const Bytes data{1, 2};
  EXPECT_EQ(client.UploadBinaryByBLB(3, "e", "f", &data, 0, observer), -1);
  // A refused upload must leave no registration behind, since no result would ever come to remove
  // it.
  EXPECT_EQ(RavelogOberverManager::GetInstance().Pending(), 0u);
  EXPECT_EQ(ravelog::Calls().Count("rvg_upload_file_by_blb"), 0u);
}

TEST(RavelogUpload, AFailedStartTellsTheObserverAtOnce) {
  // Makes the library refuse the start with 5. The caller gets -1, and the observer is told the
  // library's own number.
  ravelog::SetUploadStartResult(5);
  auto observer = std::make_shared<Observer>();
  const Bytes data{1, 2, 3};
  EXPECT_EQ(IRavelog::Instance().UploadBinaryByBLB(3, "e", "f", &data, 3, observer), -1);
  // No wait is needed, because the observer was told before the upload call returned, on this same
  // thread.
  ASSERT_EQ(observer->told.size(), 1u);
  EXPECT_EQ(observer->told[0], std::make_tuple(3, std::string("e"), std::string("f"), 5));
  EXPECT_EQ(observer->thread, std::this_thread::get_id());
  EXPECT_EQ(RavelogOberverManager::GetInstance().Pending(), 0u);
}

TEST(RavelogUpload, AStartedUploadIsReportedOnThePollThread) {
  RavelogOberverManager::GetInstance().SetPollInterval(5ms);
  // The process id in the name keeps test processes that run side by side from sharing the file.
  const auto file = std::filesystem::temp_directory_path() / ("cp_blb_" + std::to_string(::getpid()));
  // The stream is a temporary that closes at the end of this statement, so the text is in the file
  // before the upload reads it.
  std::ofstream(file, std::ios::binary) << "log bytes";
  auto observer = std::make_shared<Observer>();
  EXPECT_EQ(IRavelog::Instance().UploadFileByBLB(3, "e", "f", file.string(), observer), 0);
  ASSERT_TRUE(observer->WaitFor(1));
  EXPECT_EQ(observer->told[0], std::make_tuple(3, std::string("e"), std::string("f"), 0));
  EXPECT_NE(observer->thread, std::this_thread::get_id());
  const auto uploads = ravelog::TakeUploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(std::string(uploads[0].data.begin(), uploads[0].data.end()), "log bytes");
  std::filesystem::remove(file);
}

TEST(RavelogUpload, ResultsWithoutSourceIdAreIgnoredAndThePollerEndsWhenIdle) {
  auto& manager = RavelogOberverManager::GetInstance();
  manager.SetPollInterval(1ms);
  auto observer = std::make_shared<Observer>();
  manager.Add(3, "e", "f", observer);
  EXPECT_TRUE(manager.IsRunning());
  // Names the registered event and file but has no source id. If it were matched without one, the
  // observer would hear 0 first and not 4.
  ravelog::QueueUploadResult(R"({"rvg_result": 0, "rvg_eventName": "e", "rvg_fileName": "f"})");
  ravelog::QueueUploadResult("not json");
  ravelog::QueueUploadResult(R"({"rvg_result": 4, "rvg_srcID": 3, "rvg_eventName": "e", "rvg_fileName": "f"})");
  ASSERT_TRUE(observer->WaitFor(1));
  EXPECT_EQ(std::get<3>(observer->told[0]), 4) << "the result without a source id was skipped";
  // Allows about one second. Sixty empty polls at 1 ms take far less, and the loop stops as soon
  // as the poller has ended.
  for (int i = 0; i < 500 && manager.IsRunning(); ++i) std::this_thread::sleep_for(2ms);
  EXPECT_FALSE(manager.IsRunning()) << "60 empty polls with nothing registered end the poller";
  EXPECT_GE(ravelog::ResultPolls(), 60u);
  manager.Add(4, "e", "f", observer);
  EXPECT_TRUE(manager.IsRunning()) << "the next registration starts a new poller";
}

TEST(RavelogUpload, AtMost1001RegistrationsWait) {
  auto& manager = RavelogOberverManager::GetInstance();
  // The source ids differ, so no registration can stand in for another. A null observer is
  // accepted and takes a place in the count.
  for (int i = 0; i < 1005; ++i) manager.Add(1 + i, "e", "f", nullptr);
  EXPECT_EQ(manager.Pending(), 1001u);
}

TEST(RavelogUpload, ResultBlockIsCopiedAndReleased) {
  // An empty queue gives nullopt, so a caller can tell it from a result with empty text.
  EXPECT_EQ(Ravelog::GetUploadFileResult(), std::nullopt);
  ravelog::QueueUploadResult("{\"rvg_result\":1}");
  EXPECT_EQ(Ravelog::GetUploadFileResult(), "{\"rvg_result\":1}");
}

// An observer that fails with something that is not a std::exception is not lost without a line.
TEST(RavelogUpload, AnObserverFailingWithAnUnknownErrorIsLogged) {
  struct Throwing : IRavelogObserver {
    // Throws an int, which a handler for std::exception does not catch.
    void OnFileNotify(int32_t, const std::string&, const std::string&, int32_t) override { throw 7; }
  };
  auto& manager = RavelogOberverManager::GetInstance();
  manager.Add(9, "e", "f", std::make_shared<Throwing>());
  cp::engine::LogCapture log;
  // Hands the result over directly instead of queueing it for the poll thread, so the log can be
  // checked right after the call.
  manager.PostNotifyUploadResult(R"({"rvg_result": 0, "rvg_srcID": 9, "rvg_eventName": "e", "rvg_fileName": "f"})");
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Error, "RVG upload result not delivered")) << "no line said so";
}
