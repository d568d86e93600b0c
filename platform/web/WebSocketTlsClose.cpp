// The closing handshake of a connection over TLS.
#include "platform/web/WebSocketConnection.h"

namespace cp::web::connection {

template void Connection<true>::Close(websocket::close_reason, std::function<void(beast::error_code)>);

}  // namespace cp::web::connection
