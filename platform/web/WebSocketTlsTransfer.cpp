// The reads of a connection over TLS.
#include "platform/web/WebSocketConnection.h"

namespace cp::web::connection {

template void Connection<true>::Read();

}  // namespace cp::web::connection
