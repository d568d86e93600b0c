// The WebSocket handshake of a connection over TLS.
#include "platform/web/WebSocketConnection.h"

namespace cp::web::connection {

template void Connection<true>::Upgrade();
template void Connection<true>::Watch();

}  // namespace cp::web::connection
