/*
 * Connects the update classes to the native VKRAN entries. Calls go down through VersionApi, which
 * wraps the native functions for the shared bridge templates; events come back through
 * VersionTrampolines, where the token leads to the binding whose implementation and package gate
 * are used. YandleMobileVersion joins the two: it turns its package list into plain records,
 * resets or builds the manager with them, and tears the manager down before the callback. The
 * error helpers split a code by bit position, and the file helpers bring text to UTF-8.
 */
#include "cloud/update/QuadrinYandleMobile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/text/Utf8.h"
#include "platform/sdk/yandle.h"

namespace Quadrin::YandleMobile {

namespace bridge = ::YandleMobile::bridge;

uintptr_t VersionApi::CreateVersionManager() { return ::VKRANCreateVersionManager(); }
uint8_t VersionApi::InitVersionMgr(uintptr_t mgr, uintptr_t callback, uint32_t size, const uint8_t* config) {
  return ::VKRANInitVersionMgr(mgr, callback, size, config);
}
uint8_t VersionApi::CheckAppUpdate(uintptr_t mgr) { return ::VKRANCheckAppUpdate(mgr); }
void VersionApi::PoolVersionManager(uintptr_t mgr) { ::VKRANPoolVersionManager(mgr); }
uint8_t VersionApi::SetNextStage(uintptr_t mgr, uint8_t goon) { return ::VKRANSetNextStage(mgr, goon); }
void VersionApi::CancelUpdate(uintptr_t mgr) { ::VKRANCancelUpdate(mgr); }
uint8_t VersionApi::GetProgressDetail(uintptr_t mgr, uint32_t* stage, uint32_t* info, uint64_t* total, uint64_t* now) {
  return ::VKRANGetProgressDetail(mgr, stage, info, total, now);
}
uint8_t VersionApi::GetSubpatchNewVesion(uintptr_t mgr, uint32_t subid, const char* version, uint64_t* filesize) {
  return ::VKRANGetSubpatchNewVesion(mgr, subid, version, filesize);
}
void VersionApi::VersionManagerSetIOSBGDownloadAttribute(uintptr_t mgr, uint8_t cellular, uint8_t resume,
                                                         uint32_t timeout, uint32_t retry) {
  ::VKRANVersionManagerSetIOSBGDownloadAttribute(mgr, cellular, resume, timeout, retry);
}
int16_t VersionApi::GetCurDataVersion(uintptr_t mgr) { return ::VKRANGetCurDataVersion(mgr); }
uint32_t VersionApi::GetVersionMgrLastError(uintptr_t mgr) { return ::VKRANGetVersionMgrLastError(mgr); }
uint64_t VersionApi::GetMemorySize(uintptr_t mgr) { return ::VKRANGetMemorySize(mgr); }
uint32_t VersionApi::GetActionDownloadSpeed(uintptr_t mgr) { return ::VKRANGetActionDownloadSpeed(mgr); }
uint8_t VersionApi::UnitVersionMgr(uintptr_t mgr) { return ::VKRANUnitVersionMgr(mgr); }
void VersionApi::ReleaseVersionManager(uintptr_t mgr) { ::VKRANReleaseVersionManager(mgr); }
uintptr_t VersionApi::CreateCallbackObject(uintptr_t token) {
  using T = VersionTrampolines;
  // The pointers are positional. OnNoticeInstallApk and OnActionMsg have the same signature, so
  // swapping those two would still compile and would send each event to the wrong method.
  return ::VKRANCreateVersionInfoCallBack(&T::OnGetNewVersionInfo, &T::OnProgress, &T::OnProgressDetail, &T::OnError,
                                          &T::OnSuccess, &T::OnNoticeInstallApk, &T::OnActionMsg,
                                          &T::OnNoticeNextAction, token);
}
uintptr_t VersionApi::GetCallBackGCHandle(uintptr_t callback) { return ::VKRANGetCallBackGCHandle(callback); }
void VersionApi::DestroyVersionInfoCallBack(uintptr_t callback) { ::VKRANDestroyVersionInfoCallBack(callback); }

namespace {
using Bridge = YandleMobileVersionCallBack;
using Binding = Bridge::Binding;
}  // namespace

uint8_t VersionTrampolines::OnGetNewVersionInfo(uintptr_t token, const void* versionInfo, const char* fileInfo) {
  return Bridge::Dispatch<uint8_t>(__func__, token, 0, [&](Binding& b) -> uint8_t {
    // Zeroed first, so a null record reaches the implementation as all zeros. Copying the bytes,
    // rather than casting the pointer, makes no demand on the alignment of the native memory.
    VERSIONINFO info{};
    if (versionInfo) std::memcpy(&info, versionInfo, sizeof info);  // this copy's record is 56 bytes
    return b.impl->OnGetNewVersionInfo(info, bridge::TextIn(fileInfo));
  });
}
void VersionTrampolines::OnProgress(uintptr_t token, int32_t stage, uint64_t totalSize, uint64_t nowSize) {
  // The native callback returns nothing; the int and the 0 only give Dispatch a result type to
  // work with.
  Bridge::Dispatch<int>(__func__, token, 0, [&](Binding& b) {
    // The enumeration has a fixed 32-bit base, so a stage number without a name passes through the
    // cast unchanged and implementations can receive it.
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
void VersionTrampolines::OnError(uintptr_t token, int32_t stage, uint32_t errorCode, const char* errorId) {
  Bridge::Dispatch<int>(__func__, token, 0, [&](Binding& b) {
    b.impl->OnError(static_cast<VERSIONSTAGE>(stage), errorCode, bridge::TextIn(errorId));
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
    const OptString p = bridge::TextIn(path);
    // The gate must learn of the package before the implementation does, because the
    // implementation may ask for the installation from inside this very call, and
    // InstallVerifiedApk refuses a path the gate has not recorded.
    if (b.gate) b.gate->Announce(p);
    return b.impl->OnNoticeInstallApk(p);
  });
}
uint8_t VersionTrampolines::OnActionMsg(uintptr_t token, const char* msg) {
  return Bridge::Dispatch<uint8_t>(__func__, token, 0,
                                   [&](Binding& b) { return b.impl->OnActionMsg(bridge::TextIn(msg)); });
}
uint8_t VersionTrampolines::OnNoticeNextAction(int32_t actionType, uintptr_t token) {
  return Bridge::Dispatch<uint8_t>(__func__, token, 0, [&](Binding& b) {
    return b.impl->OnNoticeNextAction(static_cast<NOTICEACTIONTYPE>(actionType));
  });
}

// Takes a snapshot by value, so later edits to the script's records do not reach the result. The
// index in the error counts from zero: with three slots and the middle one empty, it reports index
// 1.
std::vector<PackageInfo> PackageRecords(const PackageList& list) {
  std::vector<PackageInfo> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) throw std::invalid_argument("packageInfoList holds no record at index " + std::to_string(i));
    out.push_back(*list[i]);
  }
  return out;
}

// Clears, refills and then reinitialises, in that order, so that the native manager restarts with
// the new list alone. A null pointer leaves the list empty but still reinitialises; without a
// native manager nothing happens.
void VersionMgr::Reset(const std::vector<PackageInfo>* packages) {
  if (!mVersionMgr) return;
  ::VKRANClearPackageInfo(mVersionMgr);
  if (packages)
    for (const auto& p : *packages) ::VKRANAddPackageInfo(mVersionMgr, p.enable, p.id, p.version.c_str());
  ::VKRANReInit(mVersionMgr);
}

void VersionMgr::MgrSetEnableP2p(bool enablePcdnP2p) {
  if (mVersionMgr) ::VKRANSetEnablePcdnP2p(mVersionMgr, enablePcdnP2p ? 1 : 0);
}

// False means either that there is no native manager or that the native side returned 0; the null
// test comes first, so no call is made on a zero handle.
bool VersionMgr::MgrAddPackageInfo(uint8_t enable, uint64_t id, const std::string& version) {
  return mVersionMgr && ::VKRANAddPackageInfo(mVersionMgr, enable, id, version.c_str()) != 0;
}

void VersionMgr::MgrDynamicAdjustMarlovoSystemParameter(SystemParameterKey key, const std::string& value) {
  if (mVersionMgr)
    ::VKRANDynamicAdjustMarlovoSystemParameter(mVersionMgr, key, static_cast<uint32_t>(value.size()),
                                               reinterpret_cast<const uint8_t*>(value.data()));
}

YandleMobileVersion::~YandleMobileVersion() { DeleteVersionMgr(); }

void YandleMobileVersion::AddPackageInfo(uint8_t enable, uint64_t id, const std::string& version) {
  packageInfoList.push_back(std::make_shared<PackageInfo>(PackageInfo{enable, id, version}));
}

std::shared_ptr<YandleMobileVersionMgrInterface> YandleMobileVersion::CreateVersionMgr(
    std::shared_ptr<YandleMobileVersionCallBackInterface> CallbackImp, const std::string& config) {
  // Converted before anything else: a slot without a record throws here, while a held manager is
  // still untouched and no new one has been started.
  const std::vector<PackageInfo> packages = PackageRecords(packageInfoList);
  // On this path CallbackImp and config go unused: the held manager keeps the callback and
  // configuration it was created with. Call DeleteVersionMgr first to change either.
  if (vMgr) {
    vMgr->Reset(&packages);
    return vMgr;
  }
  return bridge::CreateAndInit<VersionApi>(vMgr, mCallback, std::move(CallbackImp), config, mLastErr,
                                           [&packages](VersionMgr& m) {
                                             for (const auto& p : packages)
                                               m.MgrAddPackageInfo(p.enable, p.id, p.version);
                                           });
}

void YandleMobileVersion::DeleteVersionMgr() {
  if (vMgr) {
    // Callers may still share this manager, so the native part is released explicitly instead of
    // waiting for the last reference to go. It goes before the callback, which the native manager
    // was given at initialisation.
    vMgr->DeleteCppVersionManager();
    vMgr.reset();
  }
  bridge::DeleteCallback(mCallback);
}

// Decodes by the former rules and remembers the code for the getters. Example: 0x09300016 gives
// second module 2, first module 2, inside type 3 and code 22, which NoticeTypeMarlovo turns into
// error type 6.
ErrorCodeInfo YandleMobileErrorCodeCheck::CheckYandleErrorCode(int32_t nErrorCode) {
  m_nLastCheckErrorCode = nErrorCode;
  const auto d = bridge::DecodeErrorCode(static_cast<uint32_t>(nErrorCode), true);
  // True says only that a code was decoded, not that there was no error; it is set for any input,
  // 0 included.
  ErrorCodeInfo info(true);
  info.m_nErrorType = d.type;
  info.m_nFirstModule = d.first;
  info.m_nSecondModule = d.second;
  info.m_nInsideErrorType = d.inside;
  info.m_nErrorCode = d.code;
  info.m_nLastCheckError = nErrorCode;
  return info;
}

namespace {
uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
}  // namespace

// These getters read the last checked code, or 0 before the first check. From the low end the
// fields are 20 bits of code, 3 of inside type, 3 of first module and 4 of second module.
int32_t YandleMobileErrorCodeCheck::GetFirstModuleType() const { return static_cast<int32_t>((U(m_nLastCheckErrorCode) >> 23) & 7u); }
int32_t YandleMobileErrorCodeCheck::GetSecondModuleType() const { return static_cast<int32_t>((U(m_nLastCheckErrorCode) >> 26) & 15u); }
int32_t YandleMobileErrorCodeCheck::GetErrorCodeType() const { return static_cast<int32_t>((U(m_nLastCheckErrorCode) >> 20) & 7u); }
// Keeps all 20 bits, so it can differ from m_nErrorCode, which for most download errors holds the
// low 16. For 0x0015001C this gives 327708, while CheckYandleErrorCode reports 28.
int32_t YandleMobileErrorCodeCheck::GetRealErrorCode() const { return static_cast<int32_t>(U(m_nLastCheckErrorCode) & 0xFFFFFu); }
// Works on its argument, not on the remembered code: 0x5001C has type 5 here and code 28 in the
// next function.
int32_t YandleMobileErrorCodeCheck::GetDownloadErrorType(int32_t e) { return static_cast<int32_t>((U(e) >> 16) & 15u); }
int32_t YandleMobileErrorCodeCheck::GetReadDownloadErrorCode(int32_t e) { return static_cast<int32_t>(U(e) & 0xFFFFu); }
int32_t YandleMobileErrorCodeCheck::GetSecondModuleNoticeErrorType(int32_t s, int32_t e) {
  return bridge::NoticeTypeMarlovo(s, e);
}

std::string YandleFileManager::CombinePath(const std::string& path, const std::string& fileName) {
  // The path operator adds a separator where one is needed. An absolute fileName replaces path
  // altogether, so "/c" joined to "/a" gives "/c".
  return (std::filesystem::path(path) / fileName).string();
}

bool YandleFileManager::IsFileExist(const std::string& filePath) {
  std::error_code ec;
  // With the error code argument a failed lookup gives false instead of throwing. Directories give
  // false too.
  return std::filesystem::is_regular_file(filePath, ec);
}

namespace {
// UTF-16 bytes of either order to UTF-8 (a trailing odd byte is ignored).
std::string FromUtf16(const std::string& bytes, std::size_t start, bool bigEndian) {
  std::u16string units;
  // start must not exceed the size, or this unsigned subtraction would wrap. The callers pass 2
  // only after matching a two-byte mark.
  units.reserve((bytes.size() - start) / 2);
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
    // The cast to unsigned stops bytes of 0x80 and above from being sign-extended into the other
    // half. The little-endian pair 41 00 becomes 0x0041, as does the big-endian pair 00 41.
    const auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
  }
  std::string out;
  cp::text::Utf16ToUtf8(units.data(), units.size(), out);
  return out;
}
}  // namespace

std::string YandleFileManager::ReadAllText(const std::string& filePath) {
  if (!IsFileExist(filePath)) return "";
  // Binary mode keeps the bytes as stored, with no line-end translation, which would break UTF-16
  // pairs.
  std::ifstream in(filePath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + filePath);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + filePath);
  // rfind with position 0 can match only at the start, so it serves as a prefix test. Text without
  // a known mark is returned as it stands, with no check that it is UTF-8.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
  if (bytes.rfind("\xFF\xFE", 0) == 0) return FromUtf16(bytes, 2, false);
  if (bytes.rfind("\xFE\xFF", 0) == 0) return FromUtf16(bytes, 2, true);
  return bytes;
}

}  // namespace Quadrin::YandleMobile
