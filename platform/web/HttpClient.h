#pragma once
// An HTTP exchange (GET or POST with caller-chosen headers and body) on the shared network thread: http and
// https only (redirects too), certificates always verified, the time-outs, redirect limit and body cap of
// Options. Nothing is added to the request but what the caller asks for.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/web/WebRequest.h"

namespace cp::web {

struct HttpExchange {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // values must pass IsHeaderValueSafe
  std::optional<std::string> body;                           // POST only; none sends no body
  Options options;
  bool binary = false;  // the reply's body goes to `bytes` rather than `body`
};

struct HttpReply {
  std::string error;   // empty when a final response was read whole
  long status = 0;     // of the final response; 0 when none was read
  std::string body;
  std::vector<std::uint8_t> bytes;  // the body instead, for a binary exchange
  std::string contentType;  // as the final response declared it
};

// A header value without CR, LF or NUL, which would end the header or the request early.
bool IsHeaderValueSafe(std::string_view value);

// Sends on the network thread; `done` runs there once, with the reply.
void SendHttp(HttpExchange exchange, std::function<void(HttpReply)> done);

}  // namespace cp::web
