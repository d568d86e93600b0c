#include "core/services/HttpRequest.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>

#include "core/binding/StackTrace.h"
#include "core/host/WebSocketEvents.h"
#include "core/services/ScriptWork.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/WorkerPool.h"
#include "platform/jaspel/Utf8.h"
#include "platform/web/HttpClient.h"

namespace VozIrarozari {

using cp::engine::Engine;
using cp::engine::EngineLog;

namespace {

std::mutex g_optionsMutex;
std::optional<cp::web::Options> g_options;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void AppendCodePoint(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string FromUtf16(const std::string& b, size_t from, bool bigEndian) {
    std::u16string wide;
    for (size_t i = from; i + 1 < b.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(b[i + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(b[i + (bigEndian ? 1 : 0)]);
        wide += static_cast<char16_t>(hi << 8 | lo);
    }
    std::string out;
    cp::jaspel::AppendUtf16AsUtf8(wide.data(), wide.size(), out);
    if ((b.size() - from) % 2) AppendCodePoint(out, 0xFFFD);
    return out;
}

std::string FromUtf32(const std::string& b, size_t from, bool bigEndian) {
    std::string out;
    for (size_t i = from; i + 3 < b.size(); i += 4) {
        char32_t c = 0;
        for (int k = 0; k < 4; ++k)
            c |= static_cast<char32_t>(static_cast<unsigned char>(b[i + (bigEndian ? k : 3 - k)])) << (8 * (3 - k));
        AppendCodePoint(out, c);
    }
    if ((b.size() - from) % 4) AppendCodePoint(out, 0xFFFD);
    return out;
}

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
    EnvTicket ticket = EnvTicket::Current();
};

// The shared GET/POST routine; `then` runs on the main thread with the result.
void SendRequest(HttpMethod method, const HttpRequest::Text& url, const HttpRequest::Text& cookie,
                 const HttpRequest::Text& content, const HttpRequest::Text& refer, const HttpRequest::Text& contentType,
                 bool binary, std::function<void(HttpResponse)> then) {
    const bool post = method == HttpMethod::ePostMethod;
    const char* name = post ? "HttpRequest POST: " : "HttpRequest GET: ";
    auto fail = [&](const std::string& why) {
        LogFailure(name + why);
        then(HttpResponse{});
    };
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
    for (const auto& [header, value] : x.headers)
        if (!cp::web::IsHeaderValueSafe(value)) return fail("refused the " + header + " header: it holds a line break or NUL");
    if (post && !content->empty()) x.body = *content;
    cp::web::SendHttp(std::move(x), [then = std::move(then), binary, name](cp::web::HttpReply reply) mutable {
        Engine::Get().Post([then = std::move(then), reply = std::move(reply), binary, name]() mutable {
            HttpResponse r;
            if (reply.error.empty() && reply.status >= 400) reply.error = "HTTP status " + std::to_string(reply.status);
            if (!reply.error.empty()) {
                LogFailure(name + reply.error);
                return then(std::move(r));
            }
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
    auto p = std::make_shared<Pending<HttpTextCallback>>(Pending<HttpTextCallback>{seq, onRsp});
    SendRequest(method, url, cookie, content, refer, contentType, false, [p = std::move(p)](HttpResponse r) mutable {
        auto mine = std::move(p);
        if (!mine->onRsp || !mine->ticket.IsCurrent()) return;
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
    auto p = std::make_shared<Pending<HttpBinaryCallback>>(Pending<HttpBinaryCallback>{seq, onRsp});
    SendRequest(method, url, cookie, content, refer, contentType, true,
                [p = std::move(p), logCallbackError](HttpResponse r) mutable {
                    auto mine = std::move(p);
                    if (!mine->onRsp || !mine->ticket.IsCurrent()) return;
                    try {
                        mine->onRsp(mine->seq, r.Code, std::make_shared<Jaspel::ArrayBuffer>(std::move(r.Bytes)));
                    } catch (const std::exception& e) {
                        if (logCallbackError) LogFailure(e.what(), Jaspel::ExceptionStack(e));
                    } catch (...) {
                        if (logCallbackError) LogFailure("unknown error");
                    }
                });
}

}  // namespace

void HttpRequest::SetOptions(const std::optional<cp::web::Options>& options) {
    std::lock_guard lock(g_optionsMutex);
    g_options = options;
}

cp::web::Options HttpRequest::GetOptions() {
    {
        std::lock_guard lock(g_optionsMutex);
        if (g_options) return *g_options;
    }
    return cp::web::DefaultOptions();
}

std::string DecodeHttpText(const std::string& b, const std::string& contentType) {
    auto starts = [&](std::string_view bom) { return b.compare(0, bom.size(), bom) == 0; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv)) return DecodeUtf8(reinterpret_cast<const std::uint8_t*>(b.data()) + 3, b.size() - 3);
    if (starts("\xFF\xFE\0\0"sv)) return FromUtf32(b, 4, false);
    if (starts("\0\0\xFE\xFF"sv)) return FromUtf32(b, 4, true);
    if (starts("\xFF\xFE"sv)) return FromUtf16(b, 2, false);
    if (starts("\xFE\xFF"sv)) return FromUtf16(b, 2, true);
    const std::string cs = Charset(contentType);
    if (cs == "utf-16" || cs == "utf-16le" || cs == "unicode") return FromUtf16(b, 0, false);
    if (cs == "utf-16be") return FromUtf16(b, 0, true);
    if (cs == "iso-8859-1" || cs == "latin1" || cs == "us-ascii" || cs == "ascii") {
        std::string out;
        cp::jaspel::AppendLatin1AsUtf8(reinterpret_cast<const unsigned char*>(b.data()), b.size(), out);
        return out;
    }
    return DecodeUtf8(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
}

std::string BuildFileForm(const std::string& fileName, const std::string& bytes, std::string& boundary) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    do {
        char hex[33];
        std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                      static_cast<unsigned long long>(rng()));
        boundary = std::string("-----") + hex;
    } while (bytes.find(boundary) != std::string::npos);
    // Quotes and line breaks in the name are escaped as a browser's form does.
    std::string name;
    for (char c : fileName) {
        if (c == '"') name += "%22";
        else if (c == '\r') name += "%0D";
        else if (c == '\n') name += "%0A";
        else name += c;
    }
    std::string body;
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
    auto p = std::make_shared<Pending<HttpTextCallback>>(Pending<HttpTextCallback>{seq, onRsp});
    // Back on the main thread; an error of the callback is the frame's to report.
    auto deliver = [](std::shared_ptr<Pending<HttpTextCallback>> pending, HttpResponse r) {
        Engine::Get().Post([pending = std::move(pending), r = std::move(r)]() mutable {
            auto mine = std::move(pending);
            if (mine->onRsp && mine->ticket.IsCurrent()) mine->onRsp(mine->seq, r.Code, r.Content);
        });
    };
    cp::web::Options options = GetOptions();
    Engine::Get().Workers().Submit([p = std::move(p), deliver, url, cookie, refer, filePath, options]() mutable {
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
        const auto path = ResolveScriptFile(*filePath);
        if (!path) return fail("refused a file outside the app's data folders");
        std::error_code ec;
        const auto size = std::filesystem::file_size(*path, ec);
        if (ec || !std::filesystem::is_regular_file(*path, ec)) return fail("");
        if (size > options.maxMemoryBody) return fail("the file is larger than " + std::to_string(options.maxMemoryBody) + " bytes");
        std::ifstream in(*path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) return fail("");
        std::string boundary;
        x.body = BuildFileForm(path->filename().string(), bytes, boundary);
        x.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
        cp::web::SendHttp(std::move(x), [p = std::move(p), deliver](cp::web::HttpReply reply) mutable {
            HttpResponse r;
            if (reply.error.empty()) {
                r.Code = static_cast<std::int32_t>(reply.status);
                r.Content = DecodeHttpText(reply.body, reply.contentType);
            }
            deliver(std::move(p), std::move(r));
        });
    });
}

}  // namespace VozIrarozari
