// Account SDK results come from the native side as JSON texts: the record mapping, its writer and the log
// redaction must take any bytes without crashing; a filling error is the only way to refuse them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/PravikModules.h"
#include "account/PravikRedact.h"
#include "account/PravikTools.h"
#include "platform/secrets/Secrets.h"

namespace {
template <class R>
void Fill(const std::string& text) {
  try {
    R record{Nubrex::Pravik::Text(text)};
    (void)record.ToString();
    (void)record.ToJsonString();
  } catch (const Nubrex::Pravik::JsonMappingError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  using namespace Nubrex::Pravik;
  Fill<PravikLoginRet>(text);
  Fill<PravikNoticeRet>(text);
  Fill<PravikGroupRet>(text);
  Fill<PravikToolsFreeFlowRet>(text);
  Fill<PravikLBSRelationRet>(text);
  (void)Shown(text);
  (void)cp::secrets::Mask(text);
  return 0;
}
