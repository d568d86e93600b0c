#pragma once
// HTTP requests for scripts: GET and POST with a text or binary answer, and a file upload as a one-part multipart
// form. Nothing blocks a frame: transfers run on the shared network thread (the upload reads its file on a
// worker first), and each answer reaches the script's callback on the main thread, tagged with the script's own
// sequence number, while the environment that asked is alive. Failures never raise: the callback gets code 0 and
// an empty body.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/binding/Values.h"
#include "platform/web/WebRequest.h"

namespace VozIrarozari {

struct HttpResponse {
    std::string Content;
    std::vector<std::uint8_t> Bytes;
    std::int32_t Code = 0;
};

enum class HttpMethod { eGetMethod = 1, ePostMethod = 2 };

using HttpTextCallback = Jaspel::Action<std::int32_t, std::int32_t, std::string>;
using HttpBinaryCallback = Jaspel::Action<std::int32_t, std::int32_t, std::shared_ptr<Jaspel::ArrayBuffer>>;

class HttpRequest {
public:
    using Text = std::optional<std::string>;  // null and empty differ: a null item is an error

    // An empty cookie, refer, content or contentType leaves that item out; a GET ignores content and
    // contentType.
    static void SendGetHttpRequest(std::int32_t seq, const Text& url, const Text& cookie, const Text& content,
                                   const Text& refer, const Text& contentType, const HttpTextCallback& onRsp);
    static void SendGetHttpRequestBinary(std::int32_t seq, const Text& url, const Text& cookie, const Text& content,
                                         const Text& refer, const Text& contentType, const HttpBinaryCallback& onRsp);
    static void SendPostHttpRequest(std::int32_t seq, const Text& url, const Text& cookie, const Text& content,
                                    const Text& refer, const Text& contentType, const HttpTextCallback& onRsp);
    static void SendPostHttpRequestBinary(std::int32_t seq, const Text& url, const Text& cookie, const Text& content,
                                          const Text& refer, const Text& contentType, const HttpBinaryCallback& onRsp);
    // Posts the file (beneath the app's persistent or temporary folder) as the form field "file"; any status is
    // passed on with its body.
    static void UploadFile(std::int32_t seq, const Text& url, const Text& cookie, const Text& refer,
                           const Text& filePath, const HttpTextCallback& onRsp);

    // Redirect limit, time-outs, body cap and trusted CA file: the web requests' Options unless set here.
    static void SetOptions(const std::optional<cp::web::Options>& options);
    static cp::web::Options GetOptions();
};

// Body bytes as text: a byte-order mark decides first, then the declared charset (UTF-8, UTF-16, Latin-1 or
// ASCII), else UTF-8. Invalid sequences become U+FFFD.
std::string DecodeHttpText(const std::string& body, const std::string& contentType);

// A one-part multipart form: field "file", the file's name and bytes, no content type of its own, under a random
// boundary that the bytes do not contain. Returns the body and sets `boundary`.
std::string BuildFileForm(const std::string& fileName, const std::string& bytes, std::string& boundary);

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::HttpRequest, "VozIrarozari.HttpRequest");
