// The WebSocket client's connections over TLS.
#include "platform/web/WebSocketConnection.h"

namespace cp::web {

std::unique_ptr<WebSocketClient::Session::Io> MakeTlsConnection(WebSocketClient::Session* s, Target t) {
  return std::make_unique<connection::Connection<true>>(s, std::move(t));
}

}  // namespace cp::web
