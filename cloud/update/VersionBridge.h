#pragma once
// The version-manager bridge, written once for both copies of the native entries (the current ones and the
// older "VKRAN" ones). `Api` names a copy's native entries, its interfaces and its callback trampolines.
//
// Life cycle the factory keeps: the manager is always released before its callback object, and the callback
// token before the callback object is destroyed; views of a released manager answer their fallbacks.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud/update/CallbackTokens.h"

namespace YandleMobile {

using OptString = std::optional<std::string>;

namespace bridge {

// The one package file the native side announced after verifying it. Installing is allowed only for that
// path while the file is unchanged since the announcement.
class PackageGate {
public:
  void Announce(const OptString& path);
  bool Allows(const std::string& path) const;

private:
  mutable std::mutex mutex_;
  std::optional<std::string> path_;
  std::uintmax_t size_ = 0;
  std::filesystem::file_time_type time_{};
};

// Installs through the Android side when `gate` allows `path`; never throws.
bool InstallVerifiedApk(const PackageGate* gate, const std::string& path);

void LogError(const std::string& text) noexcept;

// An error code taken apart and mapped to its user-level type. The older copy reads the second module from
// bits 26-29 only and maps a few download and system details differently.
struct DecodedError {
  int32_t type = 5, first = 0, second = 0, inside = 0, detail = 0, code = 0;
};
DecodedError DecodeErrorCode(uint32_t code, bool former);
int32_t NoticeTypeKesmir(int32_t secondModule, int32_t e);
int32_t NoticeTypeMarlovo(int32_t secondModule, int32_t e);
inline OptString TextIn(const char* text) { return text ? OptString(text) : std::nullopt; }

template <class Interface>
struct CallbackBinding {
  std::shared_ptr<Interface> impl;
  std::shared_ptr<PackageGate> gate;
};

// Resolves a token, remembers the implementation in `last`, and runs `call` on it; a stale token, a missing
// implementation or an exception logs and answers `fallback`.
template <class Interface, class R, class F>
R Dispatch(const char* name, uintptr_t token, R fallback, std::weak_ptr<Interface>& last, std::mutex& lastMutex,
           F&& call) noexcept {
  try {
    auto binding = CallbackTokens<CallbackBinding<Interface>>::Resolve(token);
    if (!binding || !binding->impl) {
      LogError(std::string(name) + ": stale callback token " + std::to_string(token));
      return fallback;
    }
    {
      std::lock_guard lock(lastMutex);
      last = binding->impl;
    }
    return call(*binding);
  } catch (const std::exception& e) {
    LogError(std::string(name) + " failed: " + e.what());
  } catch (...) {
    LogError(std::string(name) + " failed");
  }
  return fallback;
}

// The callback bridge: a token for the implementation, and the native callback object made with it.
template <class Api>
class VersionCallBackT {
public:
  using Interface = typename Api::CallbackInterface;
  using Binding = CallbackBinding<Interface>;

  uintptr_t mCallBack = 0;
  uintptr_t pManagedObject = 0;

  VersionCallBackT(std::shared_ptr<Interface> impl, std::shared_ptr<PackageGate> gate)
      : pManagedObject(CallbackTokens<Binding>::Register(std::make_shared<Binding>(Binding{std::move(impl), std::move(gate)}))) {}
  ~VersionCallBackT() {
    DeleteCppVersionCallBack();
    CallbackTokens<Binding>::Release(pManagedObject);  // also when no native object was ever made
  }
  VersionCallBackT(const VersionCallBackT&) = delete;
  VersionCallBackT& operator=(const VersionCallBackT&) = delete;

  void CreateCppVersionInfoCallBack() { mCallBack = Api::CreateCallbackObject(pManagedObject); }
  void DeleteCppVersionCallBack() {
    if (!mCallBack) return;
    CallbackTokens<Binding>::Release(Api::GetCallBackGCHandle(mCallBack));
    CallbackTokens<Binding>::Release(pManagedObject);
    Api::DestroyVersionInfoCallBack(mCallBack);
    mCallBack = 0;
  }

  // The implementation the last trampoline resolved (shared by every bridge of this copy).
  static std::shared_ptr<Interface> mImpCB() {
    std::lock_guard lock(LastMutex());
    return Last().lock();
  }

  template <class R, class F>
  static R Dispatch(const char* name, uintptr_t token, R fallback, F&& call) noexcept {
    return bridge::Dispatch<Interface>(name, token, fallback, Last(), LastMutex(), std::forward<F>(call));
  }

private:
  static std::weak_ptr<Interface>& Last() {
    static std::weak_ptr<Interface> last;
    return last;
  }
  static std::mutex& LastMutex() {
    static std::mutex m;
    return m;
  }
};

// The operations both copies share. A zero handle never reaches a native entry.
template <class Api>
class VersionMgrT : public Api::MgrInterface {
public:
  uintptr_t mVersionMgr = 0;

  explicit VersionMgrT(std::shared_ptr<PackageGate> gate = nullptr) : gate_(std::move(gate)) {}

  void CreateCppVersionManager() { mVersionMgr = Api::CreateVersionManager(); }
  void DeleteCppVersionManager() {
    if (!mVersionMgr) return;
    Api::ReleaseVersionManager(mVersionMgr);
    mVersionMgr = 0;
  }
  // `configBuffer` stays valid and unmoved until the native call returns; the native side copies it.
  bool MgrInitVersionManager(const VersionCallBackT<Api>& callBack, uint32_t bufferSize, const uint8_t* configBuffer) {
    return mVersionMgr && Api::InitVersionMgr(mVersionMgr, callBack.mCallBack, bufferSize, configBuffer) != 0;
  }

  bool MgrUnitVersionManager() override { return mVersionMgr && Api::UnitVersionMgr(mVersionMgr) != 0; }
  bool MgrSetNextStage(bool goonWork) override {
    return mVersionMgr && Api::SetNextStage(mVersionMgr, goonWork ? 1 : 0) != 0;
  }
  bool MgrCheckAppUpdate() override { return mVersionMgr && Api::CheckAppUpdate(mVersionMgr) != 0; }
  void MgrCancelUpdate() override {
    if (mVersionMgr) Api::CancelUpdate(mVersionMgr);
  }
  int16_t MgrGetCurDataVersion() override { return mVersionMgr ? Api::GetCurDataVersion(mVersionMgr) : 0; }
  uint32_t MgrGetVersionMgrLastError() override { return mVersionMgr ? Api::GetVersionMgrLastError(mVersionMgr) : 1; }
  uint64_t MgrGetMemorySize() override { return mVersionMgr ? Api::GetMemorySize(mVersionMgr) : 0; }
  uint32_t MgrGetActionDownloadSpeed() override { return mVersionMgr ? Api::GetActionDownloadSpeed(mVersionMgr) : 0; }
  bool MgrPoll() override {
    if (!mVersionMgr) return false;
    Api::PoolVersionManager(mVersionMgr);
    return true;
  }
  // Not every manager interface has this call, so it is a helper that an interface's override forwards to.
  void SetIOSBGDownloadAttribute(bool bEnableCellularAccess, bool bEnableResumeData, uint32_t nSessionTimeout,
                                 uint32_t nRetry) {
    if (mVersionMgr)
      Api::VersionManagerSetIOSBGDownloadAttribute(mVersionMgr, bEnableCellularAccess ? 1 : 0, bEnableResumeData ? 1 : 0,
                                                   nSessionTimeout, nRetry);
  }
  bool MgrGetSubpatchNewVesion(uint32_t subid, const std::string& version, uint64_t& filesize) override {
    return mVersionMgr && Api::GetSubpatchNewVesion(mVersionMgr, subid, version.c_str(), &filesize) != 0;
  }
  bool InstallApk(const std::string& path) override { return InstallVerifiedApk(gate_.get(), path); }
  bool MgrGetProgressDetail(uint32_t& curStage, uint32_t& file_info, uint64_t& totalSize, uint64_t& nowSize) override {
    return mVersionMgr && Api::GetProgressDetail(mVersionMgr, &curStage, &file_info, &totalSize, &nowSize) != 0;
  }

protected:
  std::shared_ptr<PackageGate> gate_;
};

// The steps of CreateVersionMgr after "no manager yet": a new manager and callback bridge, then the
// configuration (UTF-8, its byte count, no terminator) handed to the native initialisation. `beforeInit` runs
// on the new manager first. On failure the native last error goes into `lastErr` and both stay held.
template <class Api, class Mgr, class CallBack, class BeforeInit>
std::shared_ptr<typename Api::MgrInterface> CreateAndInit(std::shared_ptr<Mgr>& vMgr,
                                                          std::unique_ptr<CallBack>& callback,
                                                          std::shared_ptr<typename Api::CallbackInterface> impl,
                                                          const std::string& config, uint32_t& lastErr,
                                                          BeforeInit&& beforeInit) {
  auto gate = std::make_shared<PackageGate>();
  vMgr = std::make_shared<Mgr>(gate);
  vMgr->CreateCppVersionManager();
  callback = std::make_unique<CallBack>(std::move(impl), gate);
  callback->CreateCppVersionInfoCallBack();
  beforeInit(*vMgr);
  if (vMgr->MgrInitVersionManager(*callback, static_cast<uint32_t>(config.size()),
                                  reinterpret_cast<const uint8_t*>(config.data())))
    return vMgr;
  lastErr = vMgr->MgrGetVersionMgrLastError();
  return nullptr;
}

// Releases the callback bridge: the token first, then the native callback object.
template <class CallBack>
void DeleteCallback(std::unique_ptr<CallBack>& callback) {
  if (!callback) return;
  callback->DeleteCppVersionCallBack();
  callback.reset();
}

}  // namespace bridge
}  // namespace YandleMobile
