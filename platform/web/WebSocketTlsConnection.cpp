// The WebSocket client's connections over TLS: made here, with the resolve, connect and TLS handshake.
#include "platform/web/WebSocketConnection.h"

namespace cp::web {

template void connection::Connection<true>::Start();
template void connection::Connection<true>::ConnectFrom(tcp::resolver::results_type, std::size_t,
                                                        beast::error_code);
template void connection::Connection<true>::Connected();
template void connection::Connection<true>::Abort();

std::unique_ptr<WebSocketClient::Session::Io> MakeTlsConnection(WebSocketClient::Session* s, Target t) {
  return std::make_unique<connection::Connection<true>>(s, std::move(t));
}

}  // namespace cp::web
