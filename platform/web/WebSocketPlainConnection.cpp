// The WebSocket client's connections over plain TCP.
#include "platform/web/WebSocketConnection.h"

namespace cp::web {

std::unique_ptr<WebSocketClient::Session::Io> MakePlainConnection(WebSocketClient::Session* s, Target t) {
  return std::make_unique<connection::Connection<false>>(s, std::move(t));
}

}  // namespace cp::web
