/*
 * Gives each gateway connection a lifecycle keyed by the host object's id: create, initialize,
 * connect, exchange data, disconnect. Two parallel families follow this pattern, the general
 * connector and the fenrow one, which moves a metadata record beside each payload. The create
 * entries return no connector pointer, so the same id has to accompany each later call for that
 * connection.
 */
#pragma once
/* The gateway connectors of the native game-cloud library "nubrex": the C entries the host calls. Every
   connector entry names the connector by the host object's id first; conventions as in nubrex.h. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t nubrex_connector_create(uint64_t id, int32_t type, int32_t manualUpdate, int32_t autoReconnect,
                                int32_t modeMask);
int32_t nubrex_connector_initialize(uint64_t id, int32_t type, const uint8_t* data, int32_t length);
int32_t nubrex_connector_connect(uint64_t id, int32_t channel, const char* url, int32_t clearBuffer);
int32_t nubrex_connector_connectIPs(uint64_t id, int32_t channel, const uint8_t* data, int32_t length,
                                    int32_t clearBuffer);
int32_t nubrex_connector_relayconnect(uint64_t id);
int32_t nubrex_connector_disconnect(uint64_t id);
int32_t nubrex_connector_writeData(uint64_t id, const uint8_t* data, int32_t size, int32_t rawUdp, uint32_t flags);
/* Two pointer-and-length pairs with routeType between them: data and size are the payload, route
   and routeLength describe where it goes. */
int32_t nubrex_connector_writeRoute(uint64_t id, const uint8_t* data, int32_t size, int32_t routeType,
                                    const uint8_t* route, int32_t routeLength);
/* There is no capacity argument: size is the one place for the buffer's room on the way in and the
   byte count on the way out, so set it again before each read. After a 100-byte message, a size
   left as it was would offer only 100 bytes of a 4096-byte buffer. */
int32_t nubrex_connector_readData(uint64_t id, uint8_t* buffer, int32_t* size, int32_t rawUdp);
int32_t nubrex_connector_sendPing(uint64_t id);
void nubrex_connector_set_protocol_version(uint64_t id, int32_t headVersion, int32_t bodyVersion);
void nubrex_connector_set_authInfo(uint64_t id, int32_t type, const char* appid, int32_t channel,
                                   const char* openid, const char* token, const char* extInfo);
void nubrex_connector_set_clientType(uint64_t id, int32_t type);
void nubrex_connector_set_sockLinger(uint64_t id, int32_t linger);
int32_t nubrex_connector_setRouteInfo(uint64_t id, int32_t routeType, const uint8_t* data, int32_t length);
void nubrex_connector_set_syncInfo(uint64_t id, uint32_t reserve, const uint8_t* data, int32_t length);
int32_t nubrex_connector_get_connectedInfo(uint64_t id, uint8_t* buffer, int32_t capacity);
int32_t nubrex_connector_clear_observer(uint64_t id);
void* tarnic_connector_get_factory_instance(void);

int32_t nubrex_fenrowconnector_create(uint64_t id, int32_t manualUpdate);
int32_t nubrex_fenrowconnector_initialize(uint64_t id, const uint8_t* data, int32_t length);
int32_t nubrex_fenrowconnector_connect(uint64_t id, const char* url, int32_t clearBuffer);
int32_t nubrex_fenrowconnector_relayconnect(uint64_t id, int32_t force, int32_t clearBuffer);
int32_t nubrex_fenrowconnector_disconnect(uint64_t id);
int32_t nubrex_fenrowconnector_canRelayconnect(uint64_t id);
/* The payload's length is the Len field of the metadata record. */
int32_t nubrex_fenrowconnector_writeData(uint64_t id, const uint8_t* payload, const uint8_t* meta, int32_t metaLength);
/* Payload and metadata have a size pointer each; set both again before each call, since the two
   lengths vary independently. */
int32_t nubrex_fenrowconnector_readData(uint64_t id, uint8_t* payload, int32_t* payloadSize, uint8_t* meta,
                                        int32_t* metaSize);

#ifdef __cplusplus
}
#endif
