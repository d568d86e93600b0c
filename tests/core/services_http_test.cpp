/*
 * Runs HttpRequest against real HTTP and HTTPS servers on the loopback, and calls the form builder
 * and the text decoder directly. A request test sends with a callback that fills an Answer, waits
 * in RunUntil until the callback has counted itself, then checks the answer, the log and what the
 * server saw. The route handlers run on server threads and report through fixture members guarded
 * by mu; both fixture servers write to the same members, so a redirect from one to the other is
 * seen in one place. The /slow route waits at a gate made of release and gateCv, which lets a test
 * decide when a response may finish. Failures reach the callback as code 0, and the log tells
 * their causes apart.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <condition_variable>
#include <mutex>

#include <zlib.h>

#include "core/services/HttpRequest.h"
#include "net_fixture.h"
#include "platform/web/support/Descriptors.h"

using namespace std::chrono_literals;
using cp::engine::LogType;
using cp::testing::LoopbackServer;
using cp::testing::TestPki;
using VozIrarozari::HttpRequest;

namespace {

// Compresses in one deflate call: the output buffer is sized by deflateBound for the worst case,
// so Z_FINISH can complete without a loop, and the unused tail is cut off afterwards.
std::string Gzip(const std::string& text) {
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of the
    // zlib ones, as Content-Encoding: gzip requires.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    std::string out(deflateBound(&z, z.avail_in) + 32, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // avail_out now holds the bytes left over, so the difference is the compressed length.
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// What a callback delivered. calls is a count and not a flag, so that a second callback shows; seq
// and code start at -1 so that an answer that never came differs from a failure, which has code 0.
struct Answer {
    int calls = 0;
    int seq = -1, code = -1;
    std::string text;
    bool isNull = false;  // binary: the buffer was null
};

// What the echo route saw of a request.
struct SeenRequest {
    std::string method, body, contentType, cookie, referer, injected;
    bool hasContentType = false;
};

// Gives the tests two servers with the same routes, the callbacks that fill an Answer, and the
// record of what the handlers saw.
class HttpRequestTest : public nettest::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Routes are registered on both servers before either starts, so no handler is added while
        // a server is taking requests.
        Routes(server.http());
        Routes(other.http());
        other.Start();
        server.Start();
    }
    // Opens the gate before stopping the servers: a /slow handler still waiting there can return
    // without sitting out its ten seconds.
    void TearDown() override {
        release = true;
        gateCv.notify_all();
        server.Stop();
        other.Stop();
    }
    // Also used on a TLS server by one test; whichever server runs a handler, the results land in
    // this fixture.
    void Routes(httplib::Server& s) {
        s.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        s.Get("/bin", [](const httplib::Request&, httplib::Response& res) {
            // The length is given because the body holds NUL bytes; built from the bare literal,
            // the string would end after "a".
            res.set_content(std::string("a\0b\0\0c", 6), "application/octet-stream");
        });
        // Records the request as a whole, replacing the previous one, so Seen() tells only about
        // the latest echo.
        auto echo = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mu);
            // A missing header and an empty one both read as "", so has_header keeps the
            // difference for Content-Type.
            seen = SeenRequest{req.method, req.body, req.get_header_value("Content-Type"),
                               req.get_header_value("Cookie"), req.get_header_value("Referer"),
                               req.get_header_value("X-Injected"), req.has_header("Content-Type")};
            ++hits;
            res.set_content("echo", "text/plain");
        };
        s.Get("/echo", echo);
        s.Post("/echo", echo);
        s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo"); });
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
        // The target address is built when the request arrives, not when the route is registered,
        // since other starts only after Routes has run.
        s.Get("/to-other", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(other.url("/echo")); });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mu);
            // Counted before the wait, so a test can tell from hits that the request has arrived
            // while its response is still held back.
            ++hits;
            // Waiting gives up mu, so tests and other handlers can take it meanwhile. The ten
            // seconds bound the wait if nobody opens the gate.
            gateCv.wait_for(lock, 10s, [&] { return release.load(); });
            res.set_content("late", "text/plain");
        });
        s.Get("/gz", [](const httplib::Request& req, httplib::Response& res) {
            const bool asked = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
            res.set_header("X-Asked", asked ? "gzip" : "none");
            // A client that did not ask for gzip gets "plain", which fails the test expecting
            // "unzipped"; so that test also proves the request header.
            if (!asked) return res.set_content("plain", "text/plain");
            res.set_header("Content-Encoding", "gzip");
            // The big variant is 2 << 20 = 2,097,152 equal bytes, which shrink to a tiny fraction
            // on the wire.
            res.set_content(Gzip(req.has_param("big") ? std::string(2 << 20, 'z') : "unzipped"), "text/plain");
        });
        s.Get("/huge", [this](const httplib::Request&, httplib::Response& res) {
            // A declared 64 MiB body, written only as fast as the client takes it.
            res.set_content_provider(64u << 20, "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // At most 65,536 bytes go out per call, so the full body
                                         // would take 1,024 calls.
                                         const std::string chunk(std::min<size_t>(length, 1 << 16), 'h');
                                         // Set before the write, so sent is never lower than what
                                         // was handed to the socket.
                                         sent = offset + chunk.size();
                                         return sink.write(chunk.data(), chunk.size());
                                     });
        });
        // Answers 500 although the upload was received, so a test can see that the status and the
        // body are passed on and not turned into code 0.
        s.Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mu);
            upload = req.get_file_value("file");
            uploadType = req.get_header_value("Content-Type");
            uploadFields = req.files.size();
            seen.cookie = req.get_header_value("Cookie");
            res.status = 500;
            // The six bytes are the mark FF FE and then "o" and "k" as two-byte little-endian
            // units; the length keeps the NULs in.
            res.set_content(std::string("\xFF\xFEo\0k\0", 6), "text/plain");  // UTF-16 with its mark
        });
    }

    // Gives a Text that is present even for "", in contrast to a default-constructed Text, which
    // counts as null.
    HttpRequest::Text S(const char* s) { return std::string(s); }
    // The callback holds a reference to the Answer, so the Answer must live until no callback can
    // come any more.
    VozIrarozari::HttpTextCallback TextInto(Answer& a) {
        return [&a](int32_t seq, int32_t code, std::string text) {
            ++a.calls;
            a.seq = seq;
            a.code = code;
            a.text = std::move(text);
        };
    }
    VozIrarozari::HttpBinaryCallback BinaryInto(Answer& a) {
        return [&a](int32_t seq, int32_t code, std::shared_ptr<Jaspel::ArrayBuffer> b) {
            ++a.calls;
            a.seq = seq;
            a.code = code;
            // Kept apart from the text, because a null buffer and an empty one would both leave
            // text as "".
            a.isNull = !b;
            if (b) a.text.assign(b->Bytes.begin(), b->Bytes.end());
        };
    }
    // Sends one GET and waits for its answer. A failed ASSERT here leaves only this helper, not
    // the calling test; the caller then goes on with code still at -1, so its own check of the
    // code fails too.
    void Get(Answer& a, const std::string& url, const char* cookie = "", const char* refer = "") {
        HttpRequest::SendGetHttpRequest(1, url, S(cookie), S("ignored"), S(refer), S("text/ignored"), TextInto(a));
        ASSERT_TRUE(RunUntil([&] { return a.calls > 0; }));
    }
    // Returns a copy made under the lock, so the caller can compare fields while handlers go on
    // writing.
    SeenRequest Seen() {
        std::lock_guard lock(mu);
        return seen;
    }

    // other serves as the redirect target on a different port.
    LoopbackServer server, other;
    // Guards seen, hits and the upload fields in the handlers, and is the mutex gateCv waits with.
    std::mutex mu;
    std::condition_variable gateCv;
    std::atomic<bool> release{false};
    SeenRequest seen;
    // Counts requests to /echo and /slow on whichever server took them; the other routes leave it
    // alone.
    int hits = 0;
    // Atomic because the content provider writes it on a server thread without taking mu.
    std::atomic<size_t> sent{0};
    httplib::MultipartFormData upload;
    std::string uploadType;
    size_t uploadFields = 0;
};

// Four requests are under way at once, so each has its own sequence number and Answer and no order
// of arrival is assumed.
TEST_F(HttpRequestTest, GetAnswersTextBinaryAndFailuresWithCodeZero) {
    Answer text, missing, bin, refused;
    HttpRequest::SendGetHttpRequest(7, server.url("/text"), S(""), S(""), S(""), S(""), TextInto(text));
    HttpRequest::SendGetHttpRequest(8, server.url("/missing"), S(""), S(""), S(""), S(""), TextInto(missing));
    HttpRequest::SendGetHttpRequestBinary(9, server.url("/bin"), S(""), S(""), S(""), S(""), BinaryInto(bin));
    const std::string closed = "http://127.0.0.1:" + std::to_string(cp::testing::ClosedPort()) + "/";
    HttpRequest::SendGetHttpRequestBinary(10, closed, S(""), S(""), S(""), S(""), BinaryInto(refused));
    ASSERT_TRUE(RunUntil([&] { return text.calls && missing.calls && bin.calls && refused.calls; }));
    EXPECT_EQ(text.seq, 7);
    EXPECT_EQ(text.code, 200);
    EXPECT_EQ(text.text, "hello");
    EXPECT_EQ(missing.seq, 8);
    // The server did send "not here", yet the caller gets code 0 and no text; the status is found
    // only in the log.
    EXPECT_EQ(missing.code, 0);
    EXPECT_EQ(missing.text, "");
    EXPECT_TRUE(log.Contains(LogType::Error, "HTTP status 404"));
    EXPECT_EQ(bin.code, 200);
    EXPECT_EQ(bin.text, std::string("a\0b\0\0c", 6));
    EXPECT_EQ(refused.seq, 10);
    EXPECT_EQ(refused.code, 0);
    EXPECT_FALSE(refused.isNull);  // an empty buffer, not none
    EXPECT_EQ(refused.text, "");
    // Goes on running after all four answers, so a repeated callback would lift the sum above 4.
    RunFor(50ms);
    EXPECT_EQ(text.calls + missing.calls + bin.calls + refused.calls, 4);
}

TEST_F(HttpRequestTest, AConnectWithoutAFreeDescriptorSaysSo) {
  Answer warm, a;
  Get(warm, server.url("/text"));  // the network thread exists before the table is full
  {
    // Must follow the warm-up request and last until the answer is in; it ends with the block,
    // before the checks.
    cp::testing::NoFreeDescriptors full;
    ASSERT_TRUE(full.ok());
    HttpRequest::SendGetHttpRequest(1, server.url("/text"), S(""), S(""), S(""), S(""), TextInto(a));
    ASSERT_TRUE(RunUntil([&] { return a.calls > 0; }));
  }
  EXPECT_EQ(a.code, 0);
  EXPECT_TRUE(log.Contains(LogType::Error, "Too many open files"));
}

// Get passes "ignored" as content and "text/ignored" as type, so the empty body and the absent
// header show that a GET drops both.
TEST_F(HttpRequestTest, GetSendsNoBodyAndNoContentType) {
    Answer a;
    Get(a, server.url("/echo"));
    EXPECT_EQ(a.code, 200);
    EXPECT_EQ(Seen().method, "GET");
    EXPECT_EQ(Seen().body, "");
    EXPECT_FALSE(Seen().hasContentType);
}

// Content and type are independent: "héllo" without a type must arrive with no Content-Type header
// at all, and an empty body with "text/plain" must still carry the header.
TEST_F(HttpRequestTest, PostSendsExactlyTheGivenContentAndType) {
    struct Case {
        const char* content;
        const char* contentType;
        bool hasType;
    } cases[] = {{"", "", false}, {"héllo", "", false}, {"", "text/plain", true}, {"{\"a\":1}", "application/json", true}};
    for (const Case& c : cases) {
        Answer a;
        HttpRequest::SendPostHttpRequest(3, server.url("/echo"), S(""), S(c.content), S(""), S(c.contentType), TextInto(a));
        ASSERT_TRUE(RunUntil([&] { return a.calls > 0; }));
        const SeenRequest s = Seen();
        EXPECT_EQ(a.code, 200) << c.content;
        EXPECT_EQ(s.method, "POST");
        EXPECT_EQ(s.body, c.content);
        EXPECT_EQ(s.hasContentType, c.hasType) << c.content << " / " << c.contentType;
        EXPECT_EQ(s.contentType, c.contentType);
    }
    Answer binary;
    HttpRequest::SendPostHttpRequestBinary(4, server.url("/echo"), S(""), S("x"), S(""), S(""), BinaryInto(binary));
    ASSERT_TRUE(RunUntil([&] { return binary.calls > 0; }));
    EXPECT_EQ(binary.text, "echo");
}

// Null differs from empty: a null item is an error (code 0 and a line), an empty one is left out.
TEST_F(HttpRequestTest, NullItemsFailTheRequest) {
    const HttpRequest::Text none;
    struct Case {
        bool post;
        HttpRequest::Text url, cookie, content, refer, type;
        const char* line;
    } cases[] = {
        {false, none, S(""), S(""), S(""), S(""), "the url is null"},
        {false, server.url("/echo"), none, S(""), S(""), S(""), "the cookie is null"},
        {false, server.url("/echo"), S(""), S(""), none, S(""), "the referer is null"},
        {true, server.url("/echo"), S(""), none, S(""), S(""), "the content is null"},
        {true, server.url("/echo"), S(""), S(""), S(""), none, "the content type is null"},
    };
    // The log is not cleared between rows. That works because each row nulls a different item and
    // looks for a line no other row produces.
    for (const Case& c : cases) {
        Answer a;
        if (c.post) HttpRequest::SendPostHttpRequest(5, c.url, c.cookie, c.content, c.refer, c.type, TextInto(a));
        else HttpRequest::SendGetHttpRequest(5, c.url, c.cookie, c.content, c.refer, c.type, TextInto(a));
        ASSERT_TRUE(RunUntil([&] { return a.calls > 0; }));
        EXPECT_EQ(a.code, 0) << c.line;
        EXPECT_EQ(a.seq, 5);
        EXPECT_TRUE(log.Contains(LogType::Error, c.line)) << c.line;
    }
    Answer ok;  // a GET does not need content or a content type
    HttpRequest::SendGetHttpRequest(6, server.url("/echo"), S(""), none, S(""), none, TextInto(ok));
    ASSERT_TRUE(RunUntil([&] { return ok.calls > 0; }));
    EXPECT_EQ(ok.code, 200);
}

// The valid request comes first and is the only one that may reach /echo, which is why hits must
// end at 1.
TEST_F(HttpRequestTest, CookieAndRefererArriveAndLineBreaksAreRefused) {
    Answer a;
    Get(a, server.url("/echo"), "sid=42", "https://game.example/start");
    EXPECT_EQ(Seen().cookie, "sid=42");
    EXPECT_EQ(Seen().referer, "https://game.example/start");
    // The NUL case needs its length of 3; without it the string would be just "a" and perfectly
    // valid.
    const std::string injected[] = {"a\r\nX-Injected: 1", std::string("a\0b", 3), "a\nX-Injected: 1"};
    for (const std::string& bad : injected) {
        // Puts the bad string in the cookie, the referer and the content type in turn, making nine
        // requests that must all be refused.
        for (int where = 0; where < 3; ++where) {
            // Without clearing, the line logged in an earlier round would satisfy this round's
            // check.
            log.Clear();
            Answer r;
            HttpRequest::SendPostHttpRequest(2, server.url("/echo"), where == 0 ? bad : "", S("x"),
                                             where == 1 ? bad : "", where == 2 ? bad : "", TextInto(r));
            ASSERT_TRUE(RunUntil([&] { return r.calls > 0; }));
            EXPECT_EQ(r.code, 0);
            EXPECT_TRUE(log.Contains(LogType::Error, "line break or NUL")) << where;
        }
    }
    EXPECT_EQ(hits, 1);  // none of them was sent
}

// The order matters for the last check: the same-server redirect leaves "sid=1" in seen, and
// nothing before /to-other reaches /echo again, so an empty cookie can only come from the
// redirected request itself.
TEST_F(HttpRequestTest, RedirectsStayOnHttpAndDropTheCookieForAnotherPort) {
    Answer same, loop, file, fileDirect, toOther;
    Get(same, server.url("/redirect"), "sid=1");
    EXPECT_EQ(same.code, 200);
    EXPECT_EQ(same.text, "echo");
    EXPECT_EQ(Seen().cookie, "sid=1");
    // Redirects to itself, so only a limit on the number of redirects can end it.
    Get(loop, server.url("/loop"));
    EXPECT_EQ(loop.code, 0);
    Get(file, server.url("/to-file"));
    EXPECT_EQ(file.code, 0);
    // The file scheme is refused as a starting address too, not just as a redirect target.
    Get(fileDirect, "file:///etc/hostname");
    EXPECT_EQ(fileDirect.code, 0);
    EXPECT_EQ(fileDirect.text, "");
    Get(toOther, server.url("/to-other"), "sid=2");
    EXPECT_EQ(toOther.code, 200);
    EXPECT_EQ(Seen().cookie, "");
}

TEST_F(HttpRequestTest, LimitsAreSettings) {
    cp::web::Options o = HttpRequest::GetOptions();
    // "hello" has 5 bytes, 2 more than this cap allows.
    o.maxMemoryBody = 3;
    HttpRequest::SetOptions(o);
    Answer big;
    Get(big, server.url("/text"));
    EXPECT_EQ(big.code, 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "larger than 3 bytes"));
    // The cap has to go up again before the redirect check: "echo" has 4 bytes, so with a cap of 3
    // the request would fail for the wrong reason.
    o.maxMemoryBody = 1 << 20;
    o.maxRedirects = 0;
    HttpRequest::SetOptions(o);
    Answer redirect;
    Get(redirect, server.url("/redirect"));
    EXPECT_EQ(redirect.code, 0);
    // Passing no options undoes the changes; the redirect that just failed is followed again.
    HttpRequest::SetOptions(std::nullopt);
    Answer back;
    Get(back, server.url("/redirect"));
    EXPECT_EQ(back.code, 200);
}

TEST_F(HttpRequestTest, BodiesAreDecodedAndTheCapCountsDecodedBytes) {
    Answer zipped;
    Get(zipped, server.url("/gz"));
    EXPECT_EQ(zipped.code, 200);
    EXPECT_EQ(zipped.text, "unzipped");
    cp::web::Options o = HttpRequest::GetOptions();
    // The cap of 1,048,576 lies far above the compressed size and below the 2,097,152 decoded
    // bytes, so a refusal shows that decoded bytes are counted.
    o.maxMemoryBody = 1 << 20;
    HttpRequest::SetOptions(o);
    Answer bomb;  // a few kilobytes on the wire, 2 MiB decoded
    Get(bomb, server.url("/gz?big=1"));
    EXPECT_EQ(bomb.code, 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "larger than 1048576 bytes"));
}

TEST_F(HttpRequestTest, ADeclaredLengthPastTheCapIsRefusedBeforeTheBodyIsRead) {
    cp::web::Options o = HttpRequest::GetOptions();
    // 4 << 20 is 4,194,304 bytes, against a declared length of 67,108,864.
    o.maxMemoryBody = 4 << 20;
    HttpRequest::SetOptions(o);
    Answer a;
    Get(a, server.url("/huge"));
    EXPECT_EQ(a.code, 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "larger than 4194304 bytes"));
    // The bound is not zero because the server may fill socket buffers with some chunks before the
    // client hangs up.
    EXPECT_LT(sent.load(), size_t{4} << 20) << "the body was read before the length was checked";
}

// The behaviour under test is the deadline itself: the peer holds the body until the test releases it.
TEST_F(HttpRequestTest, AnExchangeEndsAtItsTotalDeadlineWithOneCallback) {
    cp::web::Options o = HttpRequest::GetOptions();
    // Far shorter than the ten seconds /slow can wait, so the answer has to come from the deadline
    // and not from the server.
    o.exchangeTimeoutMs = 300;
    HttpRequest::SetOptions(o);
    Answer a;
    Get(a, server.url("/slow"));
    EXPECT_EQ(a.code, 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "no whole response within 300 ms"));
    // Now the server may send its late response; the 200 ms that follow give a second callback
    // time to show up.
    release = true;
    gateCv.notify_all();
    RunFor(std::chrono::milliseconds(200));
    EXPECT_EQ(a.calls, 1);
}

// The redirect points at the plain server's /echo, which would raise hits, so the test checks both
// the refusal and that nothing arrived there.
TEST_F(HttpRequestTest, ARedirectNeverLowersHttpsToHttp) {
    TestPki pki = TestPki::Make(data);
    LoopbackServer tls(pki);
    tls.http().Get("/to-plain", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/echo"));
    });
    tls.Start();
    cp::web::Options o = cp::web::DefaultOptions();
    // Without this authority the TLS handshake would already fail, and code 0 would say nothing
    // about the redirect; the log line checked below confirms the cause.
    o.caFile = pki.caFile;
    HttpRequest::SetOptions(o);
    Answer a;
    Get(a, tls.url("/to-plain"), "session=abc", "https://app.example/p?token=abc");
    EXPECT_EQ(a.code, 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "refused a redirect from https"));
    {
        std::lock_guard lock(mu);
        EXPECT_EQ(hits, 0) << "the plain-text server was reached";
    }
    tls.Stop();
}

// The same address is fetched twice: it fails while the test's own authority is unknown and
// succeeds once caFile names it.
TEST_F(HttpRequestTest, HttpsNeedsTheTrustedAuthority) {
    TestPki pki = TestPki::Make(data);
    LoopbackServer tls(pki);
    Routes(tls.http());
    tls.Start();
    Answer untrusted, trusted;
    Get(untrusted, tls.url("/text"));
    EXPECT_EQ(untrusted.code, 0);
    cp::web::Options o = cp::web::DefaultOptions();
    o.caFile = pki.caFile;
    HttpRequest::SetOptions(o);
    Get(trusted, tls.url("/text"));
    EXPECT_EQ(trusted.code, 200);
    EXPECT_EQ(trusted.text, "hello");
    release = true;
    gateCv.notify_all();
    tls.Stop();
}

TEST_F(HttpRequestTest, UploadSendsTheFileBytesExactlyAndPassesAnyStatusOn) {
    // The content imitates form delimiters and holds NUL and 0xFF, to show that nothing in a file
    // can end its part early. The length 12 is the eleven characters written plus the literal's
    // closing NUL.
    const std::string bytes = std::string("--x\r\n--\r\n\0\xff", 12) + "\r\n-----abc\r\n";
    envtest::fs::create_directories(persistent / "shots");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the upload reads them.
    std::ofstream(persistent / "shots" / "a b.bin", std::ios::binary) << bytes;
    Answer a;
    HttpRequest::UploadFile(11, server.url("/upload"), S("sid=9"), S(""), (persistent / "shots" / "a b.bin").string(), TextInto(a));
    ASSERT_TRUE(RunUntil([&] { return a.calls > 0; }));
    EXPECT_EQ(a.seq, 11);
    EXPECT_EQ(a.code, 500);
    // The reply was UTF-16 with a mark, so this also shows that upload answers pass through the
    // text decoder.
    EXPECT_EQ(a.text, "ok");
    std::lock_guard lock(mu);
    EXPECT_EQ(upload.content, bytes);
    EXPECT_EQ(upload.filename, "a b.bin");
    EXPECT_EQ(upload.content_type, "");
    EXPECT_EQ(uploadFields, 1u);
    EXPECT_EQ(seen.cookie, "sid=9");
    // rfind with position 0 can match only at the start, which makes it a prefix test; the random
    // rest of the boundary is left open.
    EXPECT_EQ(uploadType.rfind("multipart/form-data; boundary=-----", 0), 0u) << uploadType;
}

TEST_F(HttpRequestTest, AScreenshotInTheTemporaryFolderUploads) {
  const auto shot = data.path() / "temporary" / "screenshot_1.png";
  std::ofstream(shot, std::ios::binary) << "png bytes";
  Answer a;
  HttpRequest::UploadFile(13, server.url("/upload"), S(""), S(""), shot.string(), TextInto(a));
  ASSERT_TRUE(RunUntil([&] { return a.calls > 0; }));
  // This is the status /upload gives to every request, so here it means the file got through.
  EXPECT_EQ(a.code, 500);
  std::lock_guard lock(mu);
  EXPECT_EQ(upload.content, "png bytes");
  EXPECT_EQ(upload.filename, "screenshot_1.png");
}

// A missing file inside the permitted folders gives code 0 and no Error line; a path leading
// outside them gives code 0 and exactly one.
TEST_F(HttpRequestTest, UploadRefusesFilesOutsideTheDataFoldersAndIsSilentOnMissingOnes) {
    std::ofstream(data.path() / "outside.txt") << "secret";
    // Two of the rows begin with a permitted folder and leave it through "..", so comparing the
    // start of the path as written would not be enough to refuse them.
    struct Case {
        std::string path;
        bool logged;
    } cases[] = {
        {(persistent / "missing.bin").string(), false},
        {(data.path() / "outside.txt").string(), true},
        {"../outside.txt", true},
        {(persistent / ".." / "outside.txt").string(), true},
        {(data.path() / "temporary" / ".." / "outside.txt").string(), true},
        {(data.path() / "temporary" / "missing.png").string(), false},
    };
    for (const Case& c : cases) {
        // Count has to see this row's lines alone, as it is compared with exactly 0 or 1.
        log.Clear();
        Answer a;
        HttpRequest::UploadFile(12, server.url("/upload"), S(""), S(""), c.path, TextInto(a));
        ASSERT_TRUE(RunUntil([&] { return a.calls > 0; }));
        EXPECT_EQ(a.code, 0) << c.path;
        EXPECT_EQ(a.text, "");
        EXPECT_EQ(log.Count(LogType::Error), c.logged ? 1u : 0u) << c.path;
    }
    std::lock_guard lock(mu);
    EXPECT_EQ(upload.content, "");  // nothing reached the server
}

TEST_F(HttpRequestTest, FormBoundariesAreRandomAndNeverInTheFile) {
    std::string b1, b2;
    // The body is returned and the boundary comes back through the last argument, since the caller
    // needs it for the Content-Type header.
    const std::string body = VozIrarozari::BuildFileForm("f", "payload", b1);
    VozIrarozari::BuildFileForm("f", "payload", b2);
    EXPECT_NE(b1, b2);
    // The part has a Content-Disposition line and no Content-Type; each delimiter is "--" plus the
    // boundary, and the closing one has another "--" after it.
    EXPECT_EQ(body, "--" + b1 + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n\r\npayload\r\n--" + b1 + "--\r\n");
    std::string b3;
    VozIrarozari::BuildFileForm("q\"\r\n", "x", b3);
    // A quote becomes %22, CR %0D and LF %0A, so a file name cannot close its quotes or break the
    // header line.
    EXPECT_NE(VozIrarozari::BuildFileForm("q\"\r\n", "x", b3).find("filename=\"q%22%0D%0A\""), std::string::npos);
}

TEST_F(HttpRequestTest, TextIsDecodedByItsMarkThenItsCharset) {
    using VozIrarozari::DecodeHttpText;
    // The marks are, in order, UTF-8, UTF-16 little-endian, UTF-16 big-endian and UTF-32
    // little-endian. The last begins with the same FF FE as the second, so the longer mark has to
    // be tried first. The final row has no mark: its invalid byte turns into U+FFFD, EF BF BD in
    // UTF-8. Its literal is split because "b" would otherwise be read as part of the hex escape.
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBFh\xC3\xA9", "hé"},
        {std::string("\xFF\xFEh\0\xE9\0", 6), "hé"},
        {std::string("\xFE\xFF\0h\0\xE9", 6), "hé"},
        {std::string("\xFF\xFE\0\0h\0\0\0", 8), "h"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(DecodeHttpText(in, ""), want);
    // With no mark the charset decides: E9 is "é" in ISO-8859-1 but would be invalid as UTF-8.
    EXPECT_EQ(DecodeHttpText("h\xE9", "text/plain; charset=ISO-8859-1"), "hé");
    // The quoted charset name is accepted, and UTF-16 without a mark is read as little-endian: 68
    // 00 gives "h".
    EXPECT_EQ(DecodeHttpText(std::string("h\0", 2), "text/plain; charset=\"utf-16\""), "h");
}

// Work started by an environment reports only to that environment.
TEST_F(HttpRequestTest, AnswersToADisposedOrResetEnvironmentAreDropped) {
    for (bool reset : {false, true}) {
        Answer a;
        // hits keeps growing over both rounds, so arrival is measured against its value at the
        // start of the round.
        const int before = hits;
        HttpRequest::SendGetHttpRequest(13, server.url("/slow"), S(""), S(""), S(""), S(""), TextInto(a));
        // Waits until the handler holds the request, so the environment goes away while the
        // exchange is truly in progress.
        ASSERT_TRUE(RunUntil([&] {
            std::lock_guard lock(mu);
            return hits > before;
        }));
        if (reset) mgr.ResetJSEnv(std::nullopt);
        else mgr.Dispose();
        // Lets the response complete after the environment is gone; a callback that was not
        // dropped would then arrive within the 300 ms.
        release = true;
        gateCv.notify_all();
        RunFor(300ms);
        EXPECT_EQ(a.calls, 0) << (reset ? "reset" : "disposed");
        // Closes the gate for the next round, in which /slow would otherwise answer at once.
        release = false;
        mgr.GetJSEnv();
    }
}

}  // namespace

namespace {

// A throwing callback: only the binary GET logs it; the upload's reaches the frame, which reports it.
TEST_F(HttpRequestTest, ErrorsOfTheCallbacksAreHandledPerForm) {
    int calls = 0;
    VozIrarozari::HttpTextCallback text = [&](int32_t, int32_t, std::string) {
        // Counted before the throw, so the wait below ends even though the callback never returns
        // normally.
        ++calls;
        throw std::runtime_error("text callback failed");
    };
    VozIrarozari::HttpBinaryCallback binary = [&](int32_t, int32_t, std::shared_ptr<Jaspel::ArrayBuffer>) {
        ++calls;
        throw std::runtime_error("binary callback failed");
    };
    HttpRequest::SendGetHttpRequest(1, server.url("/text"), S(""), S(""), S(""), S(""), text);
    HttpRequest::SendPostHttpRequest(2, server.url("/echo"), S(""), S(""), S(""), S(""), text);
    HttpRequest::SendPostHttpRequestBinary(3, server.url("/echo"), S(""), S(""), S(""), S(""), binary);
    ASSERT_TRUE(RunUntil([&] { return calls == 3; }));
    // Has to be checked before the binary GET is sent, because that one does write an Error line.
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    HttpRequest::SendGetHttpRequestBinary(4, server.url("/text"), S(""), S(""), S(""), S(""), binary);
    ASSERT_TRUE(RunUntil([&] { return calls == 4; }));
    EXPECT_TRUE(log.Contains(LogType::Error, "binary callback failed"));
    std::ofstream(persistent / "f.txt") << "x";
    HttpRequest::UploadFile(5, server.url("/upload"), S(""), S(""), "f.txt", text);
    ASSERT_TRUE(RunUntil([&] { return calls == 5; }));
    // The type is Exception here, unlike the Error line of the binary GET, which tells the two
    // ways of reporting apart.
    EXPECT_TRUE(log.Contains(LogType::Exception, "text callback failed"));
}

}  // namespace
