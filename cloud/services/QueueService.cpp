/*
 * Passes queue requests to the native queue functions, turning their integer results into bools,
 * and turns native answers into events. Initialize sends its settings as one encoded buffer; the
 * two Proc handlers decode the bytes they receive and raise the matching event.
 */
#include "cloud/services/QueueService.h"

#include <algorithm>

#include "platform/sdk/nubrex_services.h"

namespace Nubrex {

IQueueService& QueueService::Instance() {
  static std::shared_ptr<QueueService> instance = QuadrinObject::New<QueueService>();
  return *instance;
}

bool QueueService::Initialize(const QueueInitInfo* initInfo) {
  // Null settings or a failed encoding return false before the native library is called.
  if (!initInfo) return false;
  Bytes bytes;
  if (!initInfo->Encode(bytes)) return false;
  // Kept in a variable so that the buffer can be wiped after the native call has read it and
  // before returning.
  const bool ok = nubrex_queue_initialize(bytes.data(), static_cast<int32_t>(bytes.size())) != 0;
  std::fill(bytes.begin(), bytes.end(), 0);  // the token does not linger in freed memory
  return ok;
}

bool QueueService::JoinQueue(const std::string& zoneId, const std::string& queflag) {
  return nubrex_queue_join(zoneId.c_str(), queflag.c_str()) != 0;
}
bool QueueService::ExitQueue() { return nubrex_queue_exit() != 0; }
void QueueService::Update() { nubrex_queue_update(); }
bool QueueService::IsServiceEnabled() { return nubrex_queue_is_service_enabled() != 0; }

void QueueService::OnQueueStatusProc(int32_t error, const Bytes& data) {
  auto result = std::make_shared<Result>(static_cast<ErrorCode>(error));
  auto info = std::make_shared<QueueStatusInfo>();
  (void)info->Decode(data);  // a failure keeps what was read
  // Raised even when decoding failed: fields not reached keep their defaults, and result carries
  // the error passed in, not the decoding outcome.
  if (QueueStatusEvent.HasSubscribers()) QueueStatusEvent.RaiseUnguarded(result, info);
}

void QueueService::OnQueueFinishedProc(int32_t error, const Bytes& data) {
  auto result = std::make_shared<Result>(static_cast<ErrorCode>(error));
  auto info = std::make_shared<QueueFinishedInfo>();
  (void)info->Decode(data);
  if (QueueFinishedEvent.HasSubscribers()) QueueFinishedEvent.RaiseUnguarded(result, info);
}

const QuadrinHandlerTable& QueueService::Handlers() const {
  // Built once, on top of the base class's table.
  static const QuadrinHandlerTable table = QuadrinHandlerTable(&QuadrinObject::Handlers())
                                               .On("OnQueueStatusProc", &QueueService::OnQueueStatusProc)
                                               .On("OnQueueFinishedProc", &QueueService::OnQueueFinishedProc);
  return table;
}

}  // namespace Nubrex
