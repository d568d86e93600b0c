// The WebSocket client's connections over plain TCP: made here, with the resolve, connect, the WebSocket
// handshake and the idle watch.
#include "platform/web/WebSocketConnection.h"

namespace cp::web {

template void connection::Connection<false>::Start();
template void connection::Connection<false>::ConnectFrom(tcp::resolver::results_type, std::size_t, beast::error_code);
template void connection::Connection<false>::Connected();
template void connection::Connection<false>::Abort();
template void connection::Connection<false>::Upgrade();
template void connection::Connection<false>::Watch();

std::unique_ptr<WebSocketClient::Session::Io> MakePlainConnection(WebSocketClient::Session* s, Target t) {
  return std::make_unique<connection::Connection<false>>(s, std::move(t));
}

}  // namespace cp::web
