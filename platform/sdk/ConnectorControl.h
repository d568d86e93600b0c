#pragma once
// Test controls of the gateway connectors of the game-cloud stand-in.
//
// The connectors speak real TCP on one I/O thread. A frame is a 32-bit big-endian body length, then the body:
// one kind byte and the payload. Kinds: 'D' a message, 'U' a datagram (carried on the same stream), 'P' a
// ping (32-bit sequence, 64-bit send time in microseconds) that the peer echoes back as 'Q', 'R' a route change
// (64-bit server id). A body longer than the connector's receive limit, or of length 0, ends the connection.
// Notifications are queued to the game-cloud pump (NubrexControl.h) and arrive inside its next update.

#include <cstdint>
#include <optional>
#include <string>

namespace cp::sdk::nubrex {

// Closes every connector and forgets them; the next create answers 0 again.
void ResetConnectors();
void SetConnectorCreateResult(int32_t code);  // nubrex_connector_create
bool ConnectorExists(uint64_t id);
bool ConnectorObserved(uint64_t id);           // false after nubrex_connector_clear_observer
// The auth identity last set (app id and open id only: the token is never kept in a readable form).
std::optional<std::string> ConnectorAuthOpenId(uint64_t id);

}  // namespace cp::sdk::nubrex
