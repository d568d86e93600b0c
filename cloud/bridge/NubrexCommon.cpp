/*
 * Holds the process-wide message counter and the shared start-up record. One mutex guards reading,
 * checking and replacing the record, while the counter is atomic and needs no lock.
 */
#include "cloud/bridge/NubrexCommon.h"

#include <mutex>
#include <stdexcept>

namespace Nubrex {
namespace {
std::mutex g_infoMutex;
std::shared_ptr<const ::Nubrex::InitializeInfo> g_info;
}  // namespace

std::atomic<uint32_t> NubrexCommon::msgSeq_{1};

// fetch_add gives the value before the addition, so 2 is added again: the first call moves 1 to 3
// and returns 3.
uint32_t NubrexCommon::MsgSeq() { return msgSeq_.fetch_add(2) + 2; }

std::shared_ptr<const ::Nubrex::InitializeInfo> NubrexCommon::InitializeInfo() {
  std::lock_guard lock(g_infoMutex);
  return g_info;
}

void NubrexCommon::InitializeInfo(std::shared_ptr<const ::Nubrex::InitializeInfo> info) {
  std::lock_guard lock(g_infoMutex);
  g_info = std::move(info);
}

std::shared_ptr<const ::Nubrex::InitializeInfo> NubrexCommon::RequireInitializeInfo() {
  std::lock_guard lock(g_infoMutex);
  if (!g_info) throw std::logic_error("INubrex.Instance.Initialize must be called before using Nubrex!");
  return g_info;
}

}  // namespace Nubrex
