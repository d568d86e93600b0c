/*
 * Passes directory queries to the native service and turns its answers into events. A request
 * record is encoded to bytes for the native call, whose return value goes back to the caller; the
 * answer arrives later at one of the On... handlers found through the Handlers table. Each handler
 * passes its event, error code and bytes to Answer, which decodes the record type that belongs to
 * the query and raises the event.
 */
#include "cloud/services/Zonmap.h"

#include "platform/sdk/nubrex_services.h"

namespace Nubrex {
namespace {

// One answer: the code's result, and the record only for a success (decoded as far as it goes).
template <class R, class E>
void Answer(const E& event, int32_t error, const Bytes& data) {
  auto result = std::make_shared<Result>(static_cast<ErrorCode>(error));
  std::shared_ptr<R> record;
  if (error == 0) {
    record = std::make_shared<R>();
    (void)record->Decode(data);
  }
  // On an error the record is null, so a handler has to look at the result before it touches the
  // record.
  if (event.HasSubscribers()) event.RaiseUnguarded(result, record);
}

}  // namespace

Zonmap& Zonmap::Instance() {
  static std::shared_ptr<Zonmap> instance = QuadrinObject::New<Zonmap>();
  return *instance;
}

bool Zonmap::Initialize(const ZonmapInitInfo* initInfo) {
  if (!initInfo) return false;
  Bytes bytes;
  if (!initInfo->Encode(bytes)) return false;
  return nubrex_zonmap_initialize(bytes.data(), static_cast<int32_t>(bytes.size())) != 0;
}

int32_t Zonmap::QueryAll() { return nubrex_zonmap_queryall(); }
int32_t Zonmap::QueryTree(int32_t treeId) { return nubrex_zonmap_querytree(treeId); }
int32_t Zonmap::QueryLeaf(int32_t treeId, int32_t leafId) { return nubrex_zonmap_queryleaf(treeId, leafId); }

int32_t Zonmap::GetAccountBatch(int32_t treeId, const OpenIdList* openIds) {
  if (!openIds) return -1;
  Bytes bytes;
  // A list that encodes to no bytes is refused here with -1, the same value as for a null list,
  // and never reaches the native call.
  if (!openIds->Encode(bytes) || bytes.empty()) return -1;
  return nubrex_zonmap_get_account_batch(treeId, bytes.data(), static_cast<int32_t>(bytes.size()));
}

void Zonmap::Update() { nubrex_zonmap_update(); }
bool Zonmap::IsConnected() { return nubrex_zonmap_isconnected() != 0; }
void Zonmap::Close() { nubrex_zonmap_close(); }

void Zonmap::OnQueryAllProc(int32_t error, const Bytes& data) { Answer<TreeCollection>(QueryAllEvent, error, data); }
void Zonmap::OnQueryTreeProc(int32_t error, const Bytes& data) { Answer<TreeInfo>(QueryTreeEvent, error, data); }
void Zonmap::OnQueryLeafProc(int32_t error, const Bytes& data) { Answer<NodeWrapper>(QueryLeafEvent, error, data); }
void Zonmap::OnGetAccountBatch(int32_t error, const Bytes& data) {
  Answer<DirAccountInfoList>(GetAccountBatchEvent, error, data);
}

const QuadrinHandlerTable& Zonmap::Handlers() const {
  // Starts from the base class's table, so inherited handlers stay reachable. The static local is
  // built once, and the quoted keys do not follow a renamed method.
  static const QuadrinHandlerTable table = QuadrinHandlerTable(&QuadrinObject::Handlers())
                                               .On("OnQueryAllProc", &Zonmap::OnQueryAllProc)
                                               .On("OnQueryTreeProc", &Zonmap::OnQueryTreeProc)
                                               .On("OnQueryLeafProc", &Zonmap::OnQueryLeafProc)
                                               .On("OnGetAccountBatch", &Zonmap::OnGetAccountBatch);
  return table;
}

}  // namespace Nubrex
