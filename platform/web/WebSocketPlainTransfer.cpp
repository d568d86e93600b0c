// The reads, writes and closing handshake of a connection over plain TCP.
#include "platform/web/WebSocketConnection.h"

namespace cp::web::connection {

template void Connection<false>::Read();
template void Connection<false>::Write(bool, std::shared_ptr<std::vector<std::uint8_t>>,
                                       std::function<void(beast::error_code)>);
template void Connection<false>::Close(websocket::close_reason, std::function<void(beast::error_code)>);

}  // namespace cp::web::connection
