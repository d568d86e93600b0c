/*
 * Checks two ways of resolving a host name: a local lookup, whose answer comes back as an event,
 * and an HTTP lookup, which returns its text to the caller. The local tests subscribe a handler
 * for their own scope, then start a real lookup or queue encoded answers, and run the pump so that
 * the event is raised. The HTTP tests run against a TLS loopback server and look both at the
 * returned addresses and at the request that arrived. The services keep their state between tests,
 * so the fixture resets the service first and the uninitialised state is tested in a process of
 * its own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "helpers/FreshProcess.h"
#include "cloud/core/Nubrex.h"
#include "cloud/dns/NubrexDNS.h"
#include "platform/android/AndroidBridge.h"
#include "platform/engine/Log.h"
#include "platform/sdk/FileFetch.h"
#include "platform/sdk/HttpDnsService.h"
#include "platform/sdk/NubrexControl.h"
#include "platform/sdk/nubrex.h"
#include "platform/web/WebRequest.h"
#include "platform/web/support/LoopbackServer.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_dns_test {

using namespace Nubrex;
namespace ctl = cp::sdk::nubrex;
namespace svc = cp::sdk::httpdns;

namespace {

// A null list means that the event carried none, which differs from a list holding one empty text.
struct Answer {
  int32_t seq = 0, ret = 0;
  std::string domain;
  std::shared_ptr<std::vector<std::string>> list;
};

// Initialises the facade and returns an empty list for the test's handler to fill. Nothing is
// subscribed here, so the test still has to create a Subscribed.
std::vector<Answer> Listen() {
  INubrex::Instance().Initialize(std::make_shared<InitializeInfo>(42, "k"));
  return {};
}

Bytes DnsAnswer(int32_t seq, int32_t ret, int32_t num, const std::string& domain, const std::string& list) {
  NubrexDNSResult r;
  r.Sequence = seq;
  r.Retcode = ret;
  r.IPNum = num;
  r.Domain = domain;
  r.IPList = list;
  Bytes b;
  EXPECT_TRUE(r.Encode(b));
  return b;
}

// The DNS service lives for the whole process: a test's handler is subscribed for the test only.
struct Subscribed {
  using Handler = decltype(NubrexDNS::Instance().OnLocalDNSEvent)::Handler;
  // The handler is kept as a member so that the destructor can pass Remove what Add was given. The
  // tests' handlers capture local variables by reference and must not stay subscribed after the
  // test.
  explicit Subscribed(Handler handler) : h(std::move(handler)) { NubrexDNS::Instance().OnLocalDNSEvent.Add(h); }
  ~Subscribed() { NubrexDNS::Instance().OnLocalDNSEvent.Remove(h); }
  Handler h;
};

}  // namespace

TEST(LocalDns, ResolvesLocalhostThroughTheDeviceResolver) {
  auto answers = Listen();
  auto& dns = NubrexDNS::Instance();
  // Declared after the answers, so it is destroyed first and the handler is gone before the list
  // it writes to.
  Subscribed subscribed([&](int32_t seq, int32_t ret, std::string domain, std::shared_ptr<std::vector<std::string>> list) {
    answers.push_back({seq, ret, std::move(domain), std::move(list)});
  });
  const int32_t seq = dns.LocalDNS(NubrexDNSProto::TCP, NubrexDNSIPVersion::V4, "localhost");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The answer arrives while the pump runs, so the wait has to drive it. After five seconds the
  // loop gives up and the size check below fails.
  while (answers.empty() && std::chrono::steady_clock::now() < end) {
    nubrex_target_enginex_update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(answers.size(), 1u);
  // The number returned by LocalDNS comes back in the event, which lets a caller match an answer
  // to its request.
  EXPECT_EQ(answers[0].seq, seq);
  EXPECT_EQ(answers[0].ret, 0);
  EXPECT_EQ(answers[0].domain, "localhost");
  ASSERT_TRUE(answers[0].list);
  EXPECT_EQ(*answers[0].list, std::vector<std::string>{"127.0.0.1"});
}

TEST(LocalDns, AnswersBecomeEventsByTheirCodeAndCount) {
  auto answers = Listen();
  auto& dns = NubrexDNS::Instance();
  Subscribed subscribed([&](int32_t seq, int32_t ret, std::string domain, std::shared_ptr<std::vector<std::string>> list) {
    answers.push_back({seq, ret, std::move(domain), std::move(list)});
  });
  // With no expected list the event must carry a null pointer; an empty vector would not do.
  struct Case {
    Bytes bytes;
    bool raised;
    std::optional<std::vector<std::string>> list;
  };
  const Case cases[] = {
      {DnsAnswer(1, 0, 2, "a", "1.1.1.1;2.2.2.2;"), true, std::vector<std::string>{"1.1.1.1", "2.2.2.2", ""}},
      {DnsAnswer(2, 0, 0, "a", "1.1.1.1"), true, std::nullopt},  // no count: no list, whatever the text
      {DnsAnswer(3, -2, 1, "a", "1.1.1.1"), true, std::nullopt},  // a failed lookup
      {DnsAnswer(4, 0, 1, "a", ""), true, std::vector<std::string>{""}},
      {Bytes{}, false, std::nullopt},
      {Bytes{0, 0, 0, 1, 0}, false, std::nullopt},  // does not decode
  };
  for (const auto& k : cases) {
    answers.clear();
    // Queued for the service's own object id, the bytes take the path of a native answer, and a
    // single update delivers them.
    ctl::QueueSendBuffer(dns.ObjectId, std::string("OnLocalDNSNotify"), k.bytes);
    nubrex_target_enginex_update();
    ASSERT_EQ(answers.size(), k.raised ? 1u : 0u);
    if (!k.raised) continue;
    // Presence is compared before content, so a missing list is reported as a failure and not
    // dereferenced.
    EXPECT_EQ(answers[0].list != nullptr, k.list.has_value());
    if (k.list && answers[0].list) {
      EXPECT_EQ(*answers[0].list, *k.list);
    }
  }
}

class HttpDnsTest : public ::testing::Test {
protected:
  void SetUp() override {
    svc::Reset();
    (void)HttpDns::MainThread();
    pki = cp::testing::TestPki::Make(dir);
    server = std::make_unique<cp::testing::LoopbackServer>(pki);
    cp::web::Options o;
    // The client needs the test's own authority file to verify the certificate of the loopback
    // server.
    o.caFile = pki.caFile;
    o.connectTimeoutMs = 30000;
    cp::web::SetDefaultOptions(o);
    server->http().Get("/d", [this](const httplib::Request& req, httplib::Response& res) {
      query = req.target;
      // The signature is the SHA-256 hex of the key, a colon and the name, here
      // "app-KEY:game.example". A wrong one gets an empty body, so the address comparison in the
      // test fails.
      const bool signedOk = req.get_param_value("sig") == cp::sdk::Sha256Hex("app-KEY:" + req.get_param_value("dn"));
      res.set_content(signedOk ? "10.0.0.1;10.0.0.2" : "", "text/plain");
    });
    server->Start();
    svc::SetEndpoint(server->url("/d"));
  }
  // Declared first and so destroyed last: the certificate files made in it outlive the server.
  cp::testing::TempDir dir;
  cp::testing::TestPki pki;
  std::unique_ptr<cp::testing::LoopbackServer> server;
  // Holds the latest request only; the next lookup overwrites it.
  std::string query;
};

TEST_F(HttpDnsTest, LooksUpThroughTheHttpsEndpointWithoutSendingTheKey) {
  // Capturing starts before Init, so the check for the key at the end covers what Init logs too.
  cp::engine::LogCapture log;
  HttpDns::Init("app-KEY", false, 2);
  EXPECT_TRUE(HttpDns::SetOpenId("player"));
  EXPECT_EQ(HttpDns::GetAddrByName("game.example"), "10.0.0.1;10.0.0.2");
  EXPECT_EQ(query.find("app-KEY"), std::string::npos);
  EXPECT_EQ(svc::AttachCount(), 0);  // the main thread needs no attach
  EXPECT_EQ(HttpDns::GetAddrByNameInChannel("game.example", "wifi"), "10.0.0.1;10.0.0.2");
  EXPECT_NE(query.find("channel=wifi"), std::string::npos);

  std::optional<std::string> fromWorker;
  // Joined at once, so the result and the counters are read after the worker has finished.
  std::thread([&] { fromWorker = HttpDns::GetAddrByName("game.example"); }).join();
  EXPECT_EQ(fromWorker, "10.0.0.1;10.0.0.2");
  EXPECT_EQ(svc::AttachCount(), 1);
  EXPECT_EQ(svc::DetachCount(), 1);
  // When the thread cannot be attached, the lookup gives no value instead of an empty text, and no
  // detach follows: the count stays at 1.
  svc::SetAttachResult(false);
  std::thread([&] { fromWorker = HttpDns::GetAddrByName("game.example"); }).join();
  EXPECT_EQ(fromWorker, std::nullopt);
  EXPECT_EQ(svc::DetachCount(), 1);
  EXPECT_FALSE(log.Contains(cp::engine::LogType::Info, "app-KEY"));
}

TEST_F(HttpDnsTest, EveryCallGoesThroughTheAndroidBridge) {
  // Removes what was recorded earlier, because the whole journal is compared below.
  cp::android::Bridge::ClearJournal();
  HttpDns::Init("app-KEY", true, 3);
  (void)HttpDns::SetOpenId("player");
  (void)HttpDns::GetAddrByName("game.example");
  (void)HttpDns::GetAddrByNameInChannel("game.example", "wifi");
  std::vector<std::string> calls;
  for (const auto& c : cp::android::Bridge::Journal()) {
    std::string line = c.target + "." + c.method;
    for (const auto& a : c.args) line += " " + cp::android::ToText(a);
    calls.push_back(line);
  }
  // The order counts: the activity is fetched and the service object made before init receives
  // both the activity and the key. The two lookups share one Java method name and differ in their
  // number of arguments.
  const std::vector<std::string> want = {
      "com.enginex.player.EnginexPlayer.currentActivity",
      "com.orvane.nubrex.httpdns.HttpDnsService.<init>",
      "com.orvane.nubrex.httpdns.HttpDnsService.init \"currentActivity\" \"app-KEY\" true 3",
      "com.orvane.nubrex.httpdns.HttpDnsService.setOpenId \"player\"",
      "com.orvane.nubrex.httpdns.HttpDnsService.getAddrByName \"game.example\"",
      "com.orvane.nubrex.httpdns.HttpDnsService.getAddrByName \"game.example\" \"wifi\""};
  EXPECT_EQ(calls, want);
}

// HttpDns stays initialised for the rest of the process: the body runs in a process that never initialised it.
TEST_F(HttpDnsTest, InitFailuresAreLoggedAndLookupsBeforeItFail) {
  // The body captures nothing from the fixture, as it runs in another process.
  cp::testing::InFreshProcess([] {
    cp::engine::LogCapture log;
    EXPECT_THROW(HttpDns::GetAddrByName("game.example"), std::logic_error);
    svc::SetCurrentActivity(false);
    // Without an activity Init logs the reason and returns normally, but stays uninitialised, so
    // the next call still throws.
    HttpDns::Init("app-KEY", false, 2);
    EXPECT_TRUE(log.Contains(cp::engine::LogType::Info, "currentActivityObj == null"));
    EXPECT_THROW(HttpDns::SetOpenId("p"), std::logic_error);
    svc::SetCurrentActivity(true);
    svc::SetServiceCreatable(false);
    HttpDns::Init("app-KEY", false, 2);
    EXPECT_TRUE(log.Contains(cp::engine::LogType::Info, "mHttpDnsObj == null"));
    EXPECT_THROW(HttpDns::GetAddrByNameInChannel("game.example", "x"), std::logic_error);
  });
}

}  // namespace cloud_dns_test
