// The WebSocket client's connections over TLS: made here, with the resolve, connect, the TLS handshake and the
// idle watch.
#include "platform/web/WebSocketConnection.h"

namespace cp::web {

template void connection::Connection<true>::Start();
template void connection::Connection<true>::ConnectFrom(tcp::resolver::results_type, std::size_t,
                                                        beast::error_code);
template void connection::Connection<true>::Connected();
template void connection::Connection<true>::Abort();
template void connection::Connection<true>::Watch();

std::unique_ptr<WebSocketClient::Session::Io> MakeTlsConnection(WebSocketClient::Session* s, Target t) {
  return std::make_unique<connection::Connection<true>>(s, std::move(t));
}

}  // namespace cp::web
