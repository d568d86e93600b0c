/*
 * Runs WebRequest against a real loopback server and checks what the caller ends up with: result,
 * status, text, byte count and the files in the download folder. The fixture makes certificates in
 * a temporary folder, registers handlers that answer, fail, break off, stall or trickle, and sets
 * default options that trust its certificate authority. Tests that need only the outcome go
 * through Fetch, which sends and waits; those that act during a transfer build the request
 * themselves. A stalled handler waits on the fixture's gate, which TearDown opens before it stops
 * the server.
 */
#include "platform/web/WebRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>

#include "platform/web/support/Descriptors.h"
#include "platform/web/support/LoopbackServer.h"

using namespace std::chrono_literals;
using cp::testing::LoopbackServer;
using cp::testing::TempDir;
using cp::testing::TestPki;
using cp::web::Result;
using cp::web::WebRequest;

namespace {

// Lets a stalled handler end as soon as the test is over, so the server stops at once.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  // Returns at once when the gate is already open, since the predicate is tested before the first
  // wait. Nothing closes the gate again, so it serves one test.
  void Wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(m);
    cv.wait_for(lock, limit, [&] { return open; });
  }
  void Open() {
    {
      std::lock_guard lock(m);
      open = true;
    }
    cv.notify_all();
  }
};

bool HasTempFile(const std::filesystem::path& dir) {
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".download") return true;
  return false;
}

class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pki = TestPki::Make(dir);
    server = std::make_unique<LoopbackServer>(pki);
    auto& s = server->http();
    s.Get("/ok.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"a":1})", "application/json");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    s.Get("/reset", [](const httplib::Request&, httplib::Response& res) {
      // Announces 1000 bytes but writes 100: the first call has offset 0 and sends them, the next
      // has offset 100 and gives up. The client has status 200 and part of a body by then, so the
      // failure must come from the bytes that never arrive.
      res.set_content_provider(1000, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;  // drop the connection mid-body
                                 sink.write(std::string(100, 'x').data(), 100);
                                 return true;
                               });
    });
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream",
                               [this](size_t, size_t, httplib::DataSink&) {
                                 gate.Wait(10s);  // headers sent, then no byte of the body
                                 return false;
                               });
    });
    // 40000 bytes in pieces of 4000 make ten calls, each after 20 ms, so the transfer lasts at
    // least 200 ms and a poller has time to see it half done.
    s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(40000, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(20ms);
                                 std::string chunk(std::min<size_t>(4000, 40000 - offset), 'y');
                                 sink.write(chunk.data(), chunk.size());
                                 return true;
                               });
    });
    server->Start();

    cp::web::Options o;
    o.caFile = pki.caFile;
    o.connectTimeoutMs = 2000;
    o.lowSpeedTimeS = 60;  // a loaded machine can hold a server thread back for seconds; only /stall needs less
    cp::web::SetDefaultOptions(o);
  }
  void TearDown() override {
    // gate is declared after server and so destroyed before it, while the /stall handler uses it
    // from a server thread. The server is therefore stopped here, once the gate has let that
    // handler go, and not left to the members' destructors.
    gate.Open();
    server->Stop();
  }

  // Sends and waits up to 10 s; a request still running then is recorded as a failure but returned
  // all the same, so the caller's checks go on. An empty file keeps the body in memory, and
  // lowSpeedTimeS 0 keeps the default limit.
  static std::unique_ptr<WebRequest> Fetch(const std::string& url, const std::string& file = "",
                                           long lowSpeedTimeS = 0) {
    auto r = WebRequest::Get(url);
    if (lowSpeedTimeS) {
      cp::web::Options o = cp::web::DefaultOptions();
      o.lowSpeedTimeS = lowSpeedTimeS;
      r->SetOptions(o);
    }
    if (!file.empty()) r->SetDownloadToFile(file);
    r->Send();
    EXPECT_TRUE(r->Wait(10s)) << url;
    return r;
  }

  TempDir dir;
  TestPki pki;
  std::unique_ptr<LoopbackServer> server;
  Gate gate;
};

TEST_F(WebRequestTest, HttpsToMemoryAndToFile) {
  auto mem = Fetch(server->url("/ok.json"));
  EXPECT_EQ(mem->GetResult(), Result::Success) << mem->GetError();
  EXPECT_EQ(mem->GetText(), R"({"a":1})");
  EXPECT_EQ(mem->GetResponseCode(), 200);
  EXPECT_EQ(mem->GetDownloadedBytes(), 7u);
  EXPECT_FLOAT_EQ(mem->GetDownloadProgress(), 1.0f);

  const std::string path = dir.str("out.json");
  auto file = Fetch(server->url("/ok.json"), path);
  EXPECT_EQ(file->GetResult(), Result::Success) << file->GetError();
  EXPECT_EQ(cp::testing::ReadFile(path), R"({"a":1})");
  EXPECT_TRUE(file->GetText().empty());
  EXPECT_FALSE(HasTempFile(dir.path()));
}

TEST_F(WebRequestTest, AConnectWithoutAFreeDescriptorSaysSo) {
  // The network thread exists before the table is full. Its first request goes to a closed port: one served here
  // would leave the server's worker to close its side later, and on a loaded machine that freed a descriptor
  // after the table was full (the request then got a socket and failed on the CA file instead).
  Fetch("https://127.0.0.1:" + std::to_string(cp::testing::ClosedPort()) + "/ok.json");
  std::unique_ptr<WebRequest> r;
  {
    // Fetch waits for the end, so the whole request runs while no descriptor is free. The shortage
    // ends with this block, before the results are checked.
    cp::testing::NoFreeDescriptors full;
    ASSERT_TRUE(full.ok());
    r = Fetch(server->url("/ok.json"));
  }
  EXPECT_EQ(r->GetResult(), Result::ConnectionError);
  EXPECT_EQ(r->GetError(), "Cannot open a socket: Too many open files");
}

TEST_F(WebRequestTest, FailuresLeaveNoFileBehind) {
  const int closed = cp::testing::ClosedPort();
  TempDir otherDir;
  TestPki other = TestPki::Make(otherDir, "other");
  LoopbackServer untrusted(other);
  untrusted.http().Get("/ok.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  untrusted.Start();

  // The status tells how far a request got: 404 or 200 once the headers have arrived, even if the
  // body then fails, and 0 when there was no response, as with an untrusted certificate, a closed
  // port, another scheme or no scheme.
  struct Case {
    std::string url;
    Result result;
    long status;
    long lowSpeedTimeS = 0;  // the fixture's when 0
  } cases[] = {
      {server->url("/missing"), Result::ProtocolError, 404},
      {server->url("/reset"), Result::ConnectionError, 200},
      {server->url("/stall"), Result::ConnectionError, 200, 1},  // the low-speed limit ends it
      {untrusted.url("/ok.json"), Result::ConnectionError, 0},
      {"https://127.0.0.1:" + std::to_string(closed) + "/x", Result::ConnectionError, 0},
      {"ftp://127.0.0.1/x", Result::ConnectionError, 0},
      {"relative/path", Result::ConnectionError, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string path = dir.str("fail.bin");
    auto start = std::chrono::steady_clock::now();
    auto r = Fetch(c.url, path, c.lowSpeedTimeS);
    // The stalled handler holds on for up to 10 s, so ending within 5 s shows that the client's
    // own 1 s limit did it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(r->GetResult(), c.result);
    EXPECT_EQ(r->GetResponseCode(), c.status);
    EXPECT_FALSE(r->GetError().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(HasTempFile(dir.path()));
  }
  untrusted.Stop();
}

TEST_F(WebRequestTest, ProgressRisesDuringTransfer) {
  auto r = WebRequest::Get(server->url("/slow"));
  r->Send();
  float seen = 0;
  std::uint64_t bytesSeen = 0;
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (!r->IsDone() && std::chrono::steady_clock::now() < limit) {
    const float p = r->GetDownloadProgress();
    EXPECT_GE(p, seen);
    // Only values strictly between 0 and 1 are kept, so a seen above 0 at the end proves that
    // progress was visible before the transfer was complete.
    if (p > 0 && p < 1) seen = p;
    bytesSeen = std::max(bytesSeen, r->GetDownloadedBytes());
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(r->GetResult(), Result::Success) << r->GetError();
  EXPECT_GT(seen, 0.0f);
  EXPECT_GT(bytesSeen, 0u);
  EXPECT_EQ(r->GetDownloadedBytes(), 40000u);
}

TEST_F(WebRequestTest, HttpsOnlyRefusesPlainHttp) {
  LoopbackServer plain;
  plain.http().Get("/ok.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  plain.Start();
  // The same server must first answer without the flag; otherwise the refusal below could have
  // another cause.
  auto ok = Fetch(plain.url("/ok.json"));
  EXPECT_EQ(ok->GetResult(), Result::Success);

  auto r = WebRequest::Get(plain.url("/ok.json"));
  r->SetHttpsOnly(true);
  r->Send();
  ASSERT_TRUE(r->Wait(5s));
  EXPECT_EQ(r->GetResult(), Result::ConnectionError);
}

TEST_F(WebRequestTest, LocalPathIsReadFromDisk) {
  cp::testing::WriteFile(dir.path() / "packaged.bin", "abc");
  auto r = Fetch(dir.str("packaged.bin"), dir.str("copy.bin"));
  EXPECT_EQ(r->GetResult(), Result::Success);
  EXPECT_EQ(cp::testing::ReadFile(dir.path() / "copy.bin"), "abc");

  auto missing = Fetch(dir.str("nope.bin"));
  EXPECT_EQ(missing->GetResult(), Result::ConnectionError);
}

// A local file is held to the body cap as a download is: refused by its size, nothing left at the target.
TEST_F(WebRequestTest, LocalPathObeysTheBodyCap) {
  cp::testing::WriteFile(dir.path() / "big.bin", std::string(5000, 'z'));
  for (const std::string target : {"", "copy.bin"}) {
    auto r = WebRequest::Get(dir.str("big.bin"));
    if (!target.empty()) r->SetDownloadToFile(dir.str(target));
    r->SetMaxBodyBytes(4096);
    r->Send();
    ASSERT_TRUE(r->Wait(10s));
    EXPECT_EQ(r->GetResult(), Result::DataProcessingError) << target;
    EXPECT_EQ(r->GetError(), "Response body larger than 4096 bytes") << target;
    EXPECT_TRUE(r->GetText().empty());
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string().find("copy.bin"), std::string::npos) << e.path();
  }
}

// A local copy goes through in pieces: bytes reach the temporary file while the source is still being written
// (a pipe here), so a large packaged file is never held whole.
TEST_F(WebRequestTest, ALocalCopyStreams) {
  const std::string pipe = dir.str("source.pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto r = WebRequest::Get(pipe);
  r->SetDownloadToFile(dir.str("copy.bin"));
  r->Send();
  // Opening a pipe for writing blocks until someone opens it for reading, so Send must come first
  // and the request must read on another thread.
  std::FILE* w = std::fopen(pipe.c_str(), "wb");
  ASSERT_NE(w, nullptr);
  const std::string piece(64 * 1024, 'p');
  std::fwrite(piece.data(), 1, piece.size(), w);
  // Without the flush the tail of the piece could sit in the stdio buffer, and the count would not
  // reach 65536.
  std::fflush(w);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (r->GetDownloadedBytes() < piece.size() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(r->GetDownloadedBytes(), piece.size());
  // The reader sees no end of file while w is open, so a request finished here would have cut the
  // copy short. fclose gives it that end.
  EXPECT_FALSE(r->IsDone());
  std::fwrite(piece.data(), 1, piece.size(), w);
  std::fclose(w);
  ASSERT_TRUE(r->Wait(10s));
  EXPECT_EQ(r->GetResult(), Result::Success) << r->GetError();
  EXPECT_EQ(cp::testing::ReadFile(dir.path() / "copy.bin"), piece + piece);
  EXPECT_FALSE(HasTempFile(dir.path()));
}

// A target name near the file-name limit still gets its temporary file beside it.
TEST_F(WebRequestTest, ATargetNameNearTheLimitDownloads) {
  // File names on common file systems end at 255 bytes. Adding .download, 9 bytes, to the target's
  // name would give 249, 259 and 264, so the longer two need a temporary name that is not built on
  // the whole target name.
  for (std::size_t n : {240u, 250u, 255u}) {
    const std::string path = dir.str(std::string(n, 'f'));
    auto r = Fetch(server->url("/ok.json"), path);
    EXPECT_EQ(r->GetResult(), Result::Success) << n << " " << r->GetError();
    EXPECT_EQ(cp::testing::ReadFile(path), R"({"a":1})");
  }
  EXPECT_TRUE(cp::web::IsStalePartialDownload(".1-2.download"));
  EXPECT_FALSE(HasTempFile(dir.path()));
}

TEST_F(WebRequestTest, AbortEndsARunningTransfer) {
  auto r = WebRequest::Get(server->url("/stall"));
  cp::web::Options o = cp::web::DefaultOptions();
  // 30 s is well past the 5 s wait below, and so is the handler's 10 s hold, so only Abort can end
  // the request in time.
  o.lowSpeedTimeS = 30;
  r->SetOptions(o);
  r->SetDownloadToFile(dir.str("aborted.bin"));
  r->Send();
  std::this_thread::sleep_for(100ms);
  r->Abort();
  ASSERT_TRUE(r->Wait(5s));
  EXPECT_EQ(r->GetResult(), Result::ConnectionError);
  EXPECT_FALSE(HasTempFile(dir.path()));
}

}  // namespace
