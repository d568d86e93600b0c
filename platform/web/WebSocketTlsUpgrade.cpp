// The WebSocket handshake of a connection over TLS.
#include "platform/web/WebSocketConnection.h"

namespace cp::web::connection {

template void Connection<true>::Upgrade();

}  // namespace cp::web::connection
