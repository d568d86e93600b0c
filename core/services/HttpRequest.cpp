/*
 * Turns a script's request into an exchange for the web client and carries the answer back to its
 * callback. The GET and POST forms go through SendText or SendBinary, which pair the callback with
 * its environment, and then through SendRequest, which checks the arguments, builds the headers
 * and posts the result to the main thread. UploadFile runs its own route: a worker resolves and
 * reads the file, wraps it with BuildFileForm and sends it. Both routes copy the shared options
 * under a mutex at the time of the call, so a later SetOptions leaves requests already started
 * unchanged.
 */
#include "core/services/HttpRequest.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>

#include "core/binding/StackTrace.h"
#include "core/services/EnvGeneration.h"
#include "core/services/FileSystemManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/WorkerPool.h"
#include "platform/jaspel/Utf8.h"
#include "platform/web/HttpClient.h"

namespace VozIrarozari {

using cp::engine::Engine;
using cp::engine::EngineLog;

namespace {

// Guards g_options, which is empty until SetOptions gives it a value.
std::mutex g_optionsMutex;
std::optional<cp::web::Options> g_options;

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F give where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Lowercases first, so label and value match in any case, then cuts the value at a semicolon,
// space or tab and drops quotes: `text/html; Charset="UTF-8"; x` gives utf-8. Without a charset
// the result is empty.
std::string Charset(const std::string& contentType) {
    const std::string t = Lower(contentType);
    auto at = t.find("charset=");
    if (at == std::string::npos) return {};
    std::string v = t.substr(at + 8);
    v = v.substr(0, v.find_first_of("; \t"));
    v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
    return v;
}

// The failure's text, a line break and the call stack, as an error line.
void LogFailure(const std::string& message, const std::string& stack = Jaspel::FormatStack(Jaspel::CaptureStack(1), "  at ")) {
    EngineLog::Error(message + "\n" + stack);
}

// The script's side of one request: its callback and the environment it came from. Passed from thread to thread
// by moving it, so only the main thread ever holds it last.
template <class Callback>
struct Pending {
    std::int32_t seq;
    Callback onRsp;
    // Filled in when the Pending is built, so that must happen in the script's call and not later
    // on a worker or network thread.
    EnvGeneration env = EnvGeneration::Current();
};

// The shared GET/POST routine; `then` runs on the main thread with the result.
void SendRequest(HttpMethod method, const HttpRequest::Text& url, const HttpRequest::Text& cookie,
                 const HttpRequest::Text& content, const HttpRequest::Text& refer, const HttpRequest::Text& contentType,
                 bool binary, std::function<void(HttpResponse)> then) {
    const bool post = method == HttpMethod::ePostMethod;
    const char* name = post ? "HttpRequest POST: " : "HttpRequest GET: ";
    // Calls `then` at once on the calling thread, so for a refused request the script's callback
    // runs before the Send method returns.
    auto fail = [&](const std::string& why) {
        LogFailure(name + why);
        then(HttpResponse{});
    };
    // These checks come before any dereference below. A null content or content type matters for a
    // POST alone, since a GET never reads them.
    if (!url) return fail("the url is null");
    if (!refer) return fail("the referer is null");
    if (!cookie) return fail("the cookie is null");
    if (post && !contentType) return fail("the content type is null");
    if (post && !content) return fail("the content is null");
    cp::web::HttpExchange x;
    x.method = post ? "POST" : "GET";
    x.url = *url;
    x.options = HttpRequest::GetOptions();
    if (!refer->empty()) x.headers.emplace_back("Referer", *refer);
    if (!cookie->empty()) x.headers.emplace_back("cookie", *cookie);
    if (post && !contentType->empty()) x.headers.emplace_back("Content-Type", *contentType);
    // A line break inside a value would end that header and begin another, so the whole request is
    // dropped. The error line names the header but leaves out its value.
    for (const auto& [header, value] : x.headers)
        if (!cp::web::IsHeaderValueSafe(value)) return fail("refused the " + header + " header: it holds a line break or NUL");
    if (post && !content->empty()) x.body = *content;
    // `name` points to a string literal, so capturing the bare pointer is fine although this runs
    // after SendRequest has returned.
    cp::web::SendHttp(std::move(x), [then = std::move(then), binary, name](cp::web::HttpReply reply) mutable {
        Engine::Get().Post([then = std::move(then), reply = std::move(reply), binary, name]() mutable {
            HttpResponse r;
            // A transport error keeps its own text; otherwise a status from 400 up becomes the
            // error. A 404 is logged as "HTTP status 404" and the script gets code 0 with no body,
            // unlike an upload, which passes the 404 on.
            if (reply.error.empty() && reply.status >= 400) reply.error = "HTTP status " + std::to_string(reply.status);
            if (!reply.error.empty()) {
                LogFailure(name + reply.error);
                return then(std::move(r));
            }
            // Just one of Bytes and Content is filled. Text is decoded without the reply's content
            // type, so a byte-order mark decides, else UTF-8.
            if (binary) r.Bytes.assign(reply.body.begin(), reply.body.end());
            else r.Content = DecodeHttpText(reply.body, "");
            r.Code = static_cast<std::int32_t>(reply.status);
            then(std::move(r));
        });
    });
}

void SendText(HttpMethod method, std::int32_t seq, const HttpRequest::Text& url, const HttpRequest::Text& cookie,
          const HttpRequest::Text& content, const HttpRequest::Text& refer, const HttpRequest::Text& contentType,
          const HttpTextCallback& onRsp) {
    // std::function needs a copyable closure; the shared pointer lets copies of it share one
    // Pending instead of copying the callback.
    auto p = std::make_shared<Pending<HttpTextCallback>>(Pending<HttpTextCallback>{seq, onRsp});
    SendRequest(method, url, cookie, content, refer, contentType, false, [p = std::move(p)](HttpResponse r) mutable {
        // Taking the Pending out of the closure releases it at the end of this call, on the main
        // thread, however long the closure itself lives.
        auto mine = std::move(p);
        if (!mine->onRsp || !mine->env.Alive()) return;
        try {
            mine->onRsp(mine->seq, r.Code, r.Content);
        } catch (...) {
            // dropped without a line, as the text forms do
        }
    });
}

void SendBinary(HttpMethod method, std::int32_t seq, const HttpRequest::Text& url, const HttpRequest::Text& cookie,
            const HttpRequest::Text& content, const HttpRequest::Text& refer, const HttpRequest::Text& contentType,
            const HttpBinaryCallback& onRsp, bool logCallbackError) {
    // Same hand-over as SendText, with logCallbackError deciding whether an exception from the
    // callback is logged or dropped; either way it stops here.
    auto p = std::make_shared<Pending<HttpBinaryCallback>>(Pending<HttpBinaryCallback>{seq, onRsp});
    SendRequest(method, url, cookie, content, refer, contentType, true,
                [p = std::move(p), logCallbackError](HttpResponse r) mutable {
                    auto mine = std::move(p);
                    if (!mine->onRsp || !mine->env.Alive()) return;
                    try {
                        // A failed request still hands over a buffer, an empty one, so the
                        // callback never sees null here.
                        mine->onRsp(mine->seq, r.Code, std::make_shared<Jaspel::ArrayBuffer>(std::move(r.Bytes)));
                    } catch (const std::exception& e) {
                        if (logCallbackError) LogFailure(e.what(), Jaspel::ExceptionStack(e));
                    } catch (...) {
                        if (logCallbackError) LogFailure("unknown error");
                    }
                });
}

}  // namespace

// Passing nullopt brings back the web client's defaults.
void HttpRequest::SetOptions(const std::optional<cp::web::Options>& options) {
    std::lock_guard lock(g_optionsMutex);
    g_options = options;
}

cp::web::Options HttpRequest::GetOptions() {
    {
        // The inner block ends the lock before DefaultOptions is called; the options are returned
        // as a copy, so callers need no lock.
        std::lock_guard lock(g_optionsMutex);
        if (g_options) return *g_options;
    }
    return cp::web::DefaultOptions();
}

std::string DecodeHttpText(const std::string& b, const std::string& contentType) {
    // A body shorter than the mark simply compares unequal, so empty input is fine.
    auto starts = [&](std::string_view bom) { return b.compare(0, bom.size(), bom) == 0; };
    using namespace std::string_view_literals;
    // The sv suffix keeps the length of the last mark, which begins with NUL bytes; as a plain C
    // string it would be empty and match every body. FF FE also covers little-endian UTF-32, whose
    // mark starts with the same two bytes.
    const bool marked = starts("\xEF\xBB\xBF"sv) || starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv) || starts("\0\0\xFE\xFF"sv);
    const std::string cs = Charset(contentType);
    // A byte-order mark decides first; a declared UTF-16 without one gets the mark it implies.
    if (!marked && (cs == "utf-16" || cs == "utf-16le" || cs == "unicode")) return FileSystemManager::DecodeText("\xFF\xFE" + b);
    if (!marked && cs == "utf-16be") return FileSystemManager::DecodeText("\xFE\xFF" + b);
    // Latin-1 has to be converted here, as DecodeText would read it as UTF-8: a lone byte E9 would
    // become U+FFFD instead of é. Labels not listed fall through to DecodeText.
    if (!marked && (cs == "iso-8859-1" || cs == "latin1" || cs == "us-ascii" || cs == "ascii")) {
        std::string out;
        cp::jaspel::AppendLatin1AsUtf8(reinterpret_cast<const unsigned char*>(b.data()), b.size(), out);
        return out;
    }
    return FileSystemManager::DecodeText(b);
}

std::string BuildFileForm(const std::string& fileName, const std::string& bytes, std::string& boundary) {
    // One generator per thread, so uploads built on several workers at once need no lock.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    do {
        // Two 64-bit numbers at 16 hex digits each, plus the closing NUL, make 33. With the five
        // dashes the boundary is 37 characters long.
        char hex[33];
        std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                      static_cast<unsigned long long>(rng()));
        boundary = std::string("-----") + hex;
    } while (bytes.find(boundary) != std::string::npos);
    // Quotes and line breaks in the name are escaped as a browser's form does.
    std::string name;
    // Keeps the name inside its quoted header field: `a"b.txt` becomes `a%22b.txt`. Other bytes
    // pass unchanged.
    for (char c : fileName) {
        if (c == '"') name += "%22";
        else if (c == '\r') name += "%0D";
        else if (c == '\n') name += "%0A";
        else name += c;
    }
    std::string body;
    // The fixed text takes 72 bytes, so 96 covers it and the body is built without reallocating.
    body.reserve(bytes.size() + 2 * boundary.size() + name.size() + 96);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + name + "\"\r\n\r\n";
    body += bytes;
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

void HttpRequest::SendGetHttpRequest(std::int32_t seq, const Text& url, const Text& cookie, const Text& content,
                                     const Text& refer, const Text& contentType, const HttpTextCallback& onRsp) {
    SendText(HttpMethod::eGetMethod, seq, url, cookie, content, refer, contentType, onRsp);
}

void HttpRequest::SendGetHttpRequestBinary(std::int32_t seq, const Text& url, const Text& cookie, const Text& content,
                                           const Text& refer, const Text& contentType, const HttpBinaryCallback& onRsp) {
    SendBinary(HttpMethod::eGetMethod, seq, url, cookie, content, refer, contentType, onRsp, true);
}

void HttpRequest::SendPostHttpRequest(std::int32_t seq, const Text& url, const Text& cookie, const Text& content,
                                      const Text& refer, const Text& contentType, const HttpTextCallback& onRsp) {
    SendText(HttpMethod::ePostMethod, seq, url, cookie, content, refer, contentType, onRsp);
}

void HttpRequest::SendPostHttpRequestBinary(std::int32_t seq, const Text& url, const Text& cookie, const Text& content,
                                            const Text& refer, const Text& contentType, const HttpBinaryCallback& onRsp) {
    SendBinary(HttpMethod::ePostMethod, seq, url, cookie, content, refer, contentType, onRsp, false);
}

void HttpRequest::UploadFile(std::int32_t seq, const Text& url, const Text& cookie, const Text& refer,
                             const Text& filePath, const HttpTextCallback& onRsp) {
    // Built before the job is queued, so it records the environment of the calling script.
    auto p = std::make_shared<Pending<HttpTextCallback>>(Pending<HttpTextCallback>{seq, onRsp});
    // Back on the main thread; an error of the callback is the frame's to report.
    auto deliver = [](std::shared_ptr<Pending<HttpTextCallback>> pending, HttpResponse r) {
        Engine::Get().Post([pending = std::move(pending), r = std::move(r)]() mutable {
            auto mine = std::move(pending);
            if (mine->onRsp && mine->env.Alive()) mine->onRsp(mine->seq, r.Code, r.Content);
        });
    };
    cp::web::Options options = GetOptions();
    // The strings are captured by copy because the caller's references may be gone when the worker
    // runs.
    Engine::Get().Workers().Submit([p = std::move(p), deliver, url, cookie, refer, filePath, options]() mutable {
        // An empty reason delivers the failure without an error line. It moves `p` away, so each
        // use must return at once.
        auto fail = [&](const std::string& why) {
            if (!why.empty()) LogFailure("HttpRequest UploadFile: " + why);
            deliver(std::move(p), HttpResponse{});
        };
        if (!url || !cookie || !refer || !filePath) return fail("");
        cp::web::HttpExchange x;
        x.method = "POST";
        x.url = *url;
        x.options = options;
        if (!cookie->empty()) x.headers.emplace_back("Cookie", *cookie);
        if (!refer->empty()) x.headers.emplace_back("Referer", *refer);
        for (const auto& [header, value] : x.headers)
            if (!cp::web::IsHeaderValueSafe(value)) return fail("refused the " + header + " header: it holds a line break or NUL");
        std::optional<std::filesystem::path> path;
        try {
          // A refusal arrives as an exception and must be caught here to become a code 0 answer.
          path = FileSystemManager::ResolveLocalFile(*filePath);
        } catch (const std::invalid_argument&) {
            return fail("");
        }
        std::error_code ec;
        const auto size = std::filesystem::file_size(*path, ec);
        if (ec || !std::filesystem::is_regular_file(*path, ec)) return fail("");
        // Checked before reading, because the file is held in memory whole, once as bytes and
        // again inside the form. A file of exactly the limit passes.
        if (size > options.maxMemoryBody) return fail("the file is larger than " + std::to_string(options.maxMemoryBody) + " bytes");
        std::ifstream in(*path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be opened has the fail bit without end-of-file and stops here; an
        // empty file goes on.
        if (!in.good() && !in.eof()) return fail("");
        std::string boundary;
        x.body = BuildFileForm(path->filename().string(), bytes, boundary);
        // Added last, since the boundary is known only once the form is built.
        x.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
        cp::web::SendHttp(std::move(x), [p = std::move(p), deliver](cp::web::HttpReply reply) mutable {
            HttpResponse r;
            // Only a transport error leaves code 0. Here the reply's content type is passed on, so
            // a declared charset counts.
            if (reply.error.empty()) {
                r.Code = static_cast<std::int32_t>(reply.status);
                r.Content = DecodeHttpText(reply.body, reply.contentType);
            }
            deliver(std::move(p), std::move(r));
        });
    });
}

}  // namespace VozIrarozari
