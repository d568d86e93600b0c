// The writes of a connection over TLS.
#include "platform/web/WebSocketConnection.h"

namespace cp::web::connection {

template void Connection<true>::Write(bool, std::shared_ptr<std::vector<std::uint8_t>>,
                                      std::function<void(beast::error_code)>);

}  // namespace cp::web::connection
