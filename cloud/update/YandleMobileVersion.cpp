/*
 * Connects the version manager's host classes to the native library in both directions. VersionApi
 * forwards host calls to the global native functions, and VersionTrampolines takes the native
 * calls, finds the binding for the token and passes converted arguments to the host's callback
 * object. YandleMobileVersion ties the two together for one job and tears them down manager first,
 * since the manager calls through the callback bridge. The error code methods stand apart: they
 * split a 32-bit code into its bit fields.
 */
#include "cloud/update/YandleMobileVersion.h"

#include <cstring>

#include "platform/sdk/yandle.h"

namespace YandleMobile {

// The leading :: is essential in all these forwarders. Without it the name would resolve to the
// member itself and the call would recurse without end.
uintptr_t VersionApi::CreateVersionManager() { return ::CreateVersionManager(); }
uint8_t VersionApi::InitVersionMgr(uintptr_t mgr, uintptr_t callback, uint32_t size, const uint8_t* config) {
  return ::InitVersionMgr(mgr, callback, size, config);
}
uint8_t VersionApi::CheckAppUpdate(uintptr_t mgr) { return ::CheckAppUpdate(mgr); }
void VersionApi::PoolVersionManager(uintptr_t mgr) { ::PoolVersionManager(mgr); }
uint8_t VersionApi::SetNextStage(uintptr_t mgr, uint8_t goon) { return ::SetNextStage(mgr, goon); }
void VersionApi::CancelUpdate(uintptr_t mgr) { ::CancelUpdate(mgr); }
uint8_t VersionApi::GetProgressDetail(uintptr_t mgr, uint32_t* stage, uint32_t* info, uint64_t* total, uint64_t* now) {
  return ::GetProgressDetail(mgr, stage, info, total, now);
}
uint8_t VersionApi::GetSubpatchNewVesion(uintptr_t mgr, uint32_t subid, const char* version, uint64_t* filesize) {
  return ::GetSubpatchNewVesion(mgr, subid, version, filesize);
}
void VersionApi::VersionManagerSetIOSBGDownloadAttribute(uintptr_t mgr, uint8_t cellular, uint8_t resume,
                                                         uint32_t timeout, uint32_t retry) {
  ::VersionManagerSetIOSBGDownloadAttribute(mgr, cellular, resume, timeout, retry);
}
int16_t VersionApi::GetCurDataVersion(uintptr_t mgr) { return ::GetCurDataVersion(mgr); }
uint32_t VersionApi::GetVersionMgrLastError(uintptr_t mgr) { return ::GetVersionMgrLastError(mgr); }
uint64_t VersionApi::GetMemorySize(uintptr_t mgr) { return ::GetMemorySize(mgr); }
uint32_t VersionApi::GetActionDownloadSpeed(uintptr_t mgr) { return ::GetActionDownloadSpeed(mgr); }
uint8_t VersionApi::UnitVersionMgr(uintptr_t mgr) { return ::UnitVersionMgr(mgr); }
void VersionApi::ReleaseVersionManager(uintptr_t mgr) { ::ReleaseVersionManager(mgr); }
// The functions are passed by position. OnNoticeInstallApk and OnActionMsg have the same
// signature, so swapping them would compile and send messages to the install handler. The order
// also differs from the callback interface, where OnNoticeNextAction precedes OnActionMsg.
uintptr_t VersionApi::CreateCallbackObject(uintptr_t token) {
  using T = VersionTrampolines;
  return ::CreateVersionInfoCallBack(&T::OnGetNewVersionInfo, &T::OnProgress, &T::OnProgressDetail, &T::OnError,
                                     &T::OnSuccess, &T::OnNoticeInstallApk, &T::OnActionMsg, &T::OnNoticeSourceExtract,
                                     &T::OnNoticeNextAction, token);
}
uintptr_t VersionApi::GetCallBackGCHandle(uintptr_t callback) { return ::GetCallBackGCHandle(callback); }
void VersionApi::DestroyVersionInfoCallBack(uintptr_t callback) { ::DestroyVersionInfoCallBack(callback); }

namespace {
using Bridge = YandleMobileVersionCallBack;
using Binding = Bridge::Binding;
}  // namespace

uint8_t VersionTrampolines::OnGetNewVersionInfo(uintptr_t token, const void* versionInfo, const char* fileInfo) {
  return Bridge::Dispatch<uint8_t>(__func__, token, 0, [&](Binding& b) -> uint8_t {
    // Starts zeroed, so a null record still reaches the callback, with every flag false and both
    // sizes 0.
    VERSIONINFO info{};
    // Copying bytes makes no demand on the alignment of the native pointer and leaves the callback
    // with a record of its own.
    if (versionInfo) std::memcpy(&info, versionInfo, sizeof info);  // exactly the 48 native bytes
    return b.impl->OnGetNewVersionInfo(info, bridge::TextIn(fileInfo));
  });
}
void VersionTrampolines::OnProgress(uintptr_t token, int32_t stage, uint64_t totalSize, uint64_t nowSize) {
  // Dispatch is instantiated with int because this callback has no result; the 0 returned below
  // only satisfies the template and is dropped.
  Bridge::Dispatch<int>(__func__, token, 0, [&](Binding& b) {
    // The enum has a fixed int32_t base, so a number without an enumerator, such as 40, passes
    // through intact. A switch over the stage needs a default branch.
    b.impl->OnProgress(static_cast<VERSIONSTAGE>(stage), totalSize, nowSize);
    return 0;
  });
}
void VersionTrampolines::OnProgressDetail(uintptr_t token, int32_t stage, int32_t fileInfo, uint64_t totalSize,
                                          uint64_t nowSize) {
  Bridge::Dispatch<int>(__func__, token, 0, [&](Binding& b) {
    b.impl->OnProgressDetail(static_cast<VERSIONSTAGE>(stage), fileInfo, totalSize, nowSize);
    return 0;
  });
}
void VersionTrampolines::OnError(uintptr_t token, int32_t stage, uint32_t errorCode) {
  Bridge::Dispatch<int>(__func__, token, 0, [&](Binding& b) {
    b.impl->OnError(static_cast<VERSIONSTAGE>(stage), errorCode);
    return 0;
  });
}
void VersionTrampolines::OnSuccess(uintptr_t token) {
  Bridge::Dispatch<int>(__func__, token, 0, [&](Binding& b) {
    b.impl->OnSuccess();
    return 0;
  });
}
uint8_t VersionTrampolines::OnNoticeInstallApk(uintptr_t token, const char* path) {
  return Bridge::Dispatch<uint8_t>(__func__, token, 0, [&](Binding& b) {
    // Converted once, so the gate and the callback get the very same path.
    const OptString p = bridge::TextIn(path);
    // The gate must learn the path before the callback runs, because the callback may call
    // InstallApk at once and only an announced package is accepted. A binding may have no gate.
    if (b.gate) b.gate->Announce(p);
    return b.impl->OnNoticeInstallApk(p);
  });
}
uint8_t VersionTrampolines::OnActionMsg(uintptr_t token, const char* msg) {
  return Bridge::Dispatch<uint8_t>(__func__, token, 0,
                                   [&](Binding& b) { return b.impl->OnActionMsg(bridge::TextIn(msg)); });
}
uint8_t VersionTrampolines::OnNoticeSourceExtract(uintptr_t token) {
  return Bridge::Dispatch<uint8_t>(__func__, token, 0, [&](Binding& b) { return b.impl->OnNoticeSourceExtract(); });
}
// Here the token is the second argument, unlike in the other eight trampolines.
uint8_t VersionTrampolines::OnNoticeNextAction(int32_t actionType, uintptr_t token) {
  return Bridge::Dispatch<uint8_t>(__func__, token, 0, [&](Binding& b) {
    return b.impl->OnNoticeNextAction(static_cast<NOTICEACTIONTYPE>(actionType));
  });
}

void VersionMgr::MgrDynamicAdjustMarlovoSystemParameter(int32_t key, uint32_t bufferSize, const uint8_t* configBuffer) {
  // With no native manager the call does nothing, and the void result does not tell the caller so.
  if (mVersionMgr) ::DynamicAdjustMarlovoSystemParameter(mVersionMgr, key, bufferSize, configBuffer);
}

// Fine after an explicit DeleteVersionMgr too: vMgr is null by then and its block is skipped.
YandleMobileVersion::~YandleMobileVersion() { DeleteVersionMgr(); }

std::shared_ptr<YandleMobileVersionMgrInterface> YandleMobileVersion::CreateVersionMgr(
    std::shared_ptr<YandleMobileVersionCallBackInterface> CallbackImp, const std::string& config) {
  // To change the callback object or the configuration, call DeleteVersionMgr first.
  if (vMgr) return vMgr;
  return bridge::CreateAndInit<VersionApi>(vMgr, mCallback, std::move(CallbackImp), config, mLastErr,
                                           [](VersionMgr&) {});
}

void YandleMobileVersion::DeleteVersionMgr() {
  if (vMgr) {
    // Uninitialise, then delete the native manager, then drop this reference. A caller may still
    // hold the shared wrapper, so the native side is released explicitly rather than left to the
    // last reference.
    vMgr->MgrUnitVersionManager();
    vMgr->DeleteCppVersionManager();
    vMgr.reset();
  }
  // Outside the block above, so a bridge is released even when no manager is held, and after it,
  // so no manager is left to call through it.
  bridge::DeleteCallback(mCallback);
}

ErrorCodeInfo YandleMobileErrorCodeCheck::CheckYandleErrorCode(int32_t nErrorCode) {
  // Kept for the getters below, which decode this stored value.
  m_nLastCheckErrorCode = nErrorCode;
  const auto d = bridge::DecodeErrorCode(static_cast<uint32_t>(nErrorCode), false);
  // True says that a code was decoded, not that the code means success; it is set for every input.
  ErrorCodeInfo info(true);
  info.m_nErrorType = d.type;
  info.m_nFirstModule = d.first;
  info.m_nSecondModule = d.second;
  info.m_nInsideErrorType = d.inside;
  info.m_nErrorCodeDetail = d.detail;
  info.m_nErrorCode = d.code;
  info.m_nLastCheckError = nErrorCode;
  return info;
}

namespace {
// Shifting must happen on the unsigned value. For 0x80000000 a shift by 26 gives 32, while the
// signed number would give -32.
uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
}  // namespace

// From the top, a code holds the second module in 6 bits, the first module in 3, the inside type
// in 3 and the detail in 20. For 0x09100005 that gives second module 2, first module 2, type 1 and
// detail 5.
int32_t YandleMobileErrorCodeCheck::GetFirstModuleType() const { return static_cast<int32_t>((U(m_nLastCheckErrorCode) >> 23) & 7u); }
int32_t YandleMobileErrorCodeCheck::GetSecondModuleType() const { return static_cast<int32_t>(U(m_nLastCheckErrorCode) >> 26); }
int32_t YandleMobileErrorCodeCheck::GetErrorCodeType() const { return static_cast<int32_t>((U(m_nLastCheckErrorCode) >> 20) & 7u); }
int32_t YandleMobileErrorCodeCheck::GetRealErrorCode() const { return static_cast<int32_t>(U(m_nLastCheckErrorCode) & 0xFFFFFu); }
// Splits the 20-bit detail further: 4 bits of type above 16 bits of code. 0x30194 gives type 3 and
// code 404. Higher bits are masked off, so a full code and its detail part give the same answer.
int32_t YandleMobileErrorCodeCheck::GetDownloadErrorType(int32_t e) { return static_cast<int32_t>((U(e) >> 16) & 15u); }
int32_t YandleMobileErrorCodeCheck::GetReadDownloadErrorCode(int32_t e) { return static_cast<int32_t>(U(e) & 0xFFFFu); }
int32_t YandleMobileErrorCodeCheck::GetSecondModuleNoticeErrorType_Kesmir(int32_t s, int32_t e) {
  return bridge::NoticeTypeKesmir(s, e);
}
int32_t YandleMobileErrorCodeCheck::GetSecondModuleNoticeErrorType_Marlovo(int32_t s, int32_t e) {
  return bridge::NoticeTypeMarlovo(s, e);
}

}  // namespace YandleMobile
