#pragma once
// Test controls of the game-cloud SDK stand-in: the journal of calls, settable results, and queued callbacks
// that are delivered only inside the next nubrex_target_enginex_update(), on the thread that calls it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/Journal.h"

namespace cp::sdk::nubrex {

using Bytes = std::vector<uint8_t>;
using OptText = std::optional<std::string>;
using OptBytes = std::optional<Bytes>;  // absent: a null pointer and length 0

// Every call into either library, in order.
Journal& Calls();
// Back to a fresh library: no callbacks, nothing queued, default results, empty journal.
void Reset();

// Results the libraries hand back.
void SetCoreInitResult(int32_t code);                // nubrexcore_init
void SetInitResult(int32_t code);                    // nubrex_init
void SetNetworkState(int32_t state);                 // nubrex_network_GetNetworkState
void SetDetailNetworkInfo(OptBytes encoded);         // absent: the query reports false
void SetInstanceId(OptText id);                      // absent: the query reports false
void SetSwitchPluginResult(bool ok);
void SetRemoteConfigUrlResult(bool ok);              // nubrexcore_configure_seturl and _clear
void SetRemoteConfig(const std::string& key, const std::string& value);  // the typed getters parse it
void SetTraceId(OptText id);                         // absent: the query reports false
void SetContext(OptText context);                    // nubrexcore_unispan_CreateContext
void SetResourceId(const std::string& name, const std::string& type, int32_t id);
void SetPlugin(uint64_t handle, bool registerResult);

// What the host has set up.
std::map<uint64_t, std::string> PlatformObjects();
int RegisteredCallbackCount();  // of the ten bridge callbacks
bool NetworkCallbackSet();
bool LoggerSet();
bool RemoteConfigCallbackSet();
int32_t GameLogLevel();         // last nubrex_log_set_loglevel

// Queued deliveries (texts and buffers are heap copies freed right after the call).
void QueueSendMessage(uint64_t id, OptText function, OptText text);
void QueueSendStruct(uint64_t id, OptText function, OptBytes data);
void QueueSendResult(uint64_t id, OptText function, int32_t value);
void QueueSendResultStruct(uint64_t id, OptText function, OptBytes result);
void QueueSendBuffer(uint64_t id, OptText function, OptBytes data);
void QueueSendResultBuffer(uint64_t id, OptText function, int32_t value, OptBytes data);
void QueueSendResultStructBuffer(uint64_t id, OptText function, OptBytes result, OptBytes data);
void QueueSendVoidMethod(uint64_t id, int32_t methodId);
void QueueSendVoidMethodParam(uint64_t id, int32_t methodId, OptText text);
void QueueSendVoidMethodBuffer(uint64_t id, int32_t methodId, OptBytes data);
void QueueNetworkChanged(int32_t state);
void QueueLog(int32_t priority, const std::string& text);
void QueueRemoteConfigRefreshed(const std::string& keyList);

std::size_t PendingDeliveries();
std::size_t PumpCount();
std::optional<std::thread::id> LastPumpThread();

}  // namespace cp::sdk::nubrex
