/*
 * Turns the host's update settings into a JSON configuration, creates a native version manager
 * from it and polls that manager once per drive. Version, success, install and error callbacks
 * only leave marks in the shared UpdateVariables record, and DriveUpdateService turns those marks
 * into host calls after the poll; progress and extraction notices go to the host at once. Three
 * wait flags pause the drive until the host answers through Continue. Starting needs a live host
 * and a date manager, and a start replaces the record, which is how a drive notices that a host
 * call restarted the job.
 */
#include "cloud/update/MarlovoMgrImp.h"

#include <cstdio>
#include <exception>

#include "cloud/core/ADebug.h"
#include "platform/secrets/Json.h"

namespace Nubrex::Marlovo {

namespace {

// Forwards the native callbacks to a manager that may already be gone: the native bridge holds its callback
// object strongly, and the manager holds the bridge.
class CallbackRelay final : public YandleMobile::YandleMobileVersionCallBackInterface {
public:
  explicit CallbackRelay(std::weak_ptr<MarlovoMgrImp> target) : target_(std::move(target)) {}
  uint8_t OnGetNewVersionInfo(VERSIONINFO info, const OptString& fileInfo) override {
    // The lock keeps the manager alive for the whole call, even if the host drops its reference
    // meanwhile. With the manager gone the answer is 1, as the manager itself answers after a
    // stop.
    auto t = target_.lock();
    return t ? t->OnGetNewVersionInfo(info, fileInfo) : 1;
  }
  void OnProgress(VERSIONSTAGE stage, uint64_t total, uint64_t now) override {
    if (auto t = target_.lock()) t->OnProgress(stage, total, now);
  }
  void OnProgressDetail(VERSIONSTAGE stage, int32_t info, uint64_t total, uint64_t now) override {
    if (auto t = target_.lock()) t->OnProgressDetail(stage, info, total, now);
  }
  void OnError(VERSIONSTAGE stage, uint32_t code) override {
    if (auto t = target_.lock()) t->OnError(stage, code);
  }
  void OnSuccess() override {
    if (auto t = target_.lock()) t->OnSuccess();
  }
  uint8_t OnNoticeInstallApk(const OptString& path) override {
    auto t = target_.lock();
    return t ? t->OnNoticeInstallApk(path) : 1;
  }
  uint8_t OnNoticeSourceExtract() override {
    auto t = target_.lock();
    return t ? t->OnNoticeSourceExtract() : 0;
  }
  uint8_t OnNoticeNextAction(NOTICEACTIONTYPE type) override {
    auto t = target_.lock();
    return t ? t->OnNoticeNextAction(type) : 0;
  }
  uint8_t OnActionMsg(const OptString& msg) override {
    auto t = target_.lock();
    return t ? t->OnActionMsg(msg) : 1;
  }

private:
  std::weak_ptr<MarlovoMgrImp> target_;
};

// Shared by all managers in the process. As a function-local static the map is built on first use,
// so registration from another file's static initialiser finds it ready.
std::map<std::string, intptr_t>& ConfigFunctions() {
  static std::map<std::string, intptr_t> functions;
  return functions;
}

// "%.2f" of the exact value, a tie rounded away from zero.
std::string F2(double v) {
  char buf[128];
  // Sixty decimals hold the quotients made here exactly: at the finest they are multiples of
  // 2^-20, which need 20. The digits are then rounded by hand, so 0.125 gives 12 cents plus a
  // third decimal of 5, hence 0.13, where a printf that rounds ties to even gives 0.12.
  std::snprintf(buf, sizeof buf, "%.60f", v < 0 ? -v : v);
  const std::string s = buf;
  const auto dot = s.find('.');
  uint64_t cents = std::stoull(s.substr(0, dot)) * 100 + static_cast<uint64_t>((s[dot + 1] - '0') * 10 + (s[dot + 2] - '0'));
  // Counting in whole cents lets the carry reach the integer part: 1.999 is 199 cents, becomes 200
  // and prints as 2.00.
  if (s[dot + 3] >= '5') ++cents;
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", v < 0 ? "-" : "", static_cast<unsigned long long>(cents / 100),
                static_cast<unsigned long long>(cents % 100));
  return buf;
}

}  // namespace

void MarlovoMgrImp::RegisterConfigFunction(const std::string& name, intptr_t address) {
  // A second registration of a name replaces its address. InitUpdateMgr copies the addresses into
  // text, so names have to be registered before it runs.
  ConfigFunctions()[name] = address;
}
void MarlovoMgrImp::ClearConfigFunctions() { ConfigFunctions().clear(); }

MarlovoMgrImp::MarlovoMgrImp()
    : mUpdateInfoString(MakeInfoStrings(Chinese)), mUpdateErrorString(MakeErrorStrings(Chinese)) {}

MarlovoMgrImp::~MarlovoMgrImp() {
  if (mVersionMgr) {
    // The relay's weak reference can no longer be locked at this point, so callbacks raised by the
    // cancel get the relay's default answers and do not enter the object being destroyed.
    mShouldStop = true;
    mVersionMgr->MgrCancelUpdate();
  }
  ReleaseNative();
}

// A. Initialisation -----------------------------------------------------------------------------------------------

bool MarlovoMgrImp::InitUpdateMgr(const UpdateInitInfo& updateInfo, bool needFirstExtract, StringInitType strType) {
  mUpdateInfoString = MakeInfoStrings(strType);
  mUpdateErrorString = MakeErrorStrings(strType);
  // This one flag outlives a new initialisation: the caller's value for it is overwritten with the
  // earlier one.
  const bool keepAppend = mUpdateInitInfo.m_append_source_action;
  mUpdateInitInfo = updateInfo;
  mUpdateInitInfo.m_append_source_action = keepAppend;
  mNeedFirstExtract = needFirstExtract;
  BuildFragments();
  return true;
}

void MarlovoMgrImp::BuildFragments() {
  const auto& info = mUpdateInitInfo;
  funcInfoJson = "{}";
  downloadConfigDicJson.clear();
  jsoncontent.clear();
  if (!info.funDic.empty() && info.marlovoType == CustomizeMarlovo_QTCVFS) {
    // Built afresh each time, and only from registered names.
    Json table = Json::object();
    for (const auto& [name, value] : info.funDic) {
      auto it = ConfigFunctions().find(name);
      if (it == ConfigFunctions().end()) {
        ADebug::LogError("MarlovoMgrImp: function \"" + name + "\" is not registered; left out of the configuration");
        continue;
      }
      // With entries a=5 and b=7 and only a registered, at address 4096, the table comes out as
      // {"a":4096}.
      table[name] = static_cast<int64_t>(it->second);
    }
    jsoncontent = cp::secrets::DumpJson(table);
    funcInfoJson = jsoncontent;
  }
  if (!info.downloadConfigDic.empty()) {
    Json dic = Json::object();
    for (const auto& [key, value] : info.downloadConfigDic) dic[key] = value;
    // The replace handler swaps invalid UTF-8 for the replacement character; the default handler
    // would throw on it.
    downloadConfigDicJson = cp::secrets::DumpJson(dic, -1, ' ', false, Json::error_handler_t::replace);
  }
}

// B. Start --------------------------------------------------------------------------------------------------------

bool MarlovoMgrImp::StartUpdateService() {
  // Progress and result callbacks are dropped while this flag is set, so a start after a stop has
  // to clear it first. A failed start is only returned here; no message box follows.
  mShouldStop = false;
  if (Host() == nullptr || !mDateMgr) return false;
  return StartSelectedJob(false);
}

bool MarlovoMgrImp::StartSelectedJob(bool reportFailure) {
  bool ok = false;
  switch (mUpdateInitInfo.updateInitType) {
    case UpdateInitType_OnlyProgram:
    // A normal update begins with the program; DriveUpdateService starts the source part once the
    // program part succeeds.
    case UpdateInitType_Normal: ok = StartProgramUpdate(); break;
    case UpdateInitType_OnlySource:
      ok = mUpdateInitInfo.qtsUpdateInfo.useMarlovoQts ? StartQtsSourceUpdate() : StartSourceUpdate();
      break;
    case UpdateInitType_SourceCheckAndSync: ok = StartSourceCheckAndSync(); break;
    case UpdateInitType_SourceCheckAndSync_Optimize_Full:
    case UpdateInitType_SourceCheckAndSync_Optimize_Full_Scatter: ok = StartSourceCheckAndSync_Full(); break;
    case UpdateInitType_SourceCheckAndSync_Optimize_Part: ok = StartSourceCheckAndSync_Part(); break;
    case UpdateInitType_Only_FirstExtract_All: ok = StartFirstExtractAll(); break;
    case UpdateInitType_Only_FirstExtract_Part: ok = StartFirstExtractPart(); break;
    case UpdateInitType_Only_FirstExtract_Fix: ok = StartFirstExtractFix(); break;
    default: return false;
  }
  if (!ok && reportFailure) ReportStartFailure();
  return ok;
}

// A failed start releases what it made, so nothing is polled; a retry then redoes the selected job.
void MarlovoMgrImp::ReportStartFailure() {
  // A native code wins over the fixed one, which is (3 << 20) | (2 << 23) = 19922944. Stored in
  // uErr, the code makes the next drive skip polling and ask the host for a retry box, and
  // mStartFailed tells Continue to redo the selected job from its beginning.
  const uint32_t code = mLastStartError ? mLastStartError : kStartFailedCode;
  if (!updateVariables) updateVariables = std::make_shared<UpdateVariables>();
  updateVariables->uErr = code;
  mStartFailed = true;
}

void MarlovoMgrImp::ReleaseNative() {
  // Our reference goes first, then the factory deletes its manager, and the factory itself goes
  // last. A second call finds nothing to do, so callers need not check.
  mVersionMgr.reset();
  if (mVersionFactroy) {
    mVersionFactroy->DeleteVersionMgr();
    mVersionFactroy.reset();
  }
}

void MarlovoMgrImp::InitUpdateParam() {
  ReleaseNative();
  // A new record instead of a cleared one: a drive still working on the old record sees that the
  // pointers differ and ends.
  updateVariables = std::make_shared<UpdateVariables>();
}

// False when the configuration could not be built; else the native manager (none when it was refused).
bool MarlovoMgrImp::CreateNativeManager(const std::function<std::optional<Json>()>& build) {
  std::optional<Json> config;
  try {
    config = build();
  } catch (const std::exception& e) {
    ADebug::LogError(std::string("MarlovoMgrImp: configuration failed: ") + e.what());
  }
  if (!config) return false;
  // Made here and not in the constructor, where weak_from_this() is still empty; later jobs reuse
  // it.
  if (!mRelay) mRelay = std::make_shared<CallbackRelay>(weak_from_this());
  mVersionMgr = mVersionFactroy->CreateVersionMgr(
      mRelay, cp::secrets::DumpJson(*config, -1, ' ', false, Json::error_handler_t::replace));
  return true;
}

bool MarlovoMgrImp::RunJob(UpdateType type, const std::function<std::optional<Json>()>& build, bool needsFirstExtract) {
  InitUpdateParam();
  mLastStartError = 0;
  // First-extract jobs are refused once the extraction is done, since OnActionMsg clears
  // mNeedFirstExtract.
  if (needsFirstExtract && !mNeedFirstExtract) return false;
  mVersionFactroy = std::make_unique<YandleMobileVersion>();
  if (!CreateNativeManager(build)) {
    ReleaseNative();
    return false;
  }
  // A manager that did not start is released at once, so nothing polls it.
  if (!mVersionMgr) {
    // The code has to be read before ReleaseNative destroys the factory that holds it.
    mLastStartError = mVersionFactroy->GetLastErr();
    ADebug::LogError("MarlovoMgrImp: the version manager was not created, error " + std::to_string(mLastStartError));
    ReleaseNative();
    return false;
  }
  if (!mVersionMgr->MgrCheckAppUpdate()) {
    ADebug::LogError("MarlovoMgrImp: the version manager refused the check");
    ReleaseNative();
    return false;
  }
  mStartFailed = false;
  // Recorded last, so after a failed start it still names the earlier job; Continue therefore
  // looks at mStartFailed first.
  mCurrentUpdateType = type;
  return true;
}

std::optional<std::string> MarlovoMgrImp::BuildConfiguration() {
  if (!mDateMgr) return std::nullopt;
  std::optional<Json> j;
  // Mirrors the choices in StartSelectedJob, so a new job type belongs in both. An unlisted type
  // leaves j empty and yields no text.
  switch (mUpdateInitInfo.updateInitType) {
    case UpdateInitType_OnlyProgram:
    case UpdateInitType_Normal: j = ProgramConfig(); break;
    case UpdateInitType_OnlySource: j = mUpdateInitInfo.qtsUpdateInfo.useMarlovoQts ? QtsConfig() : SourceConfig(); break;
    case UpdateInitType_SourceCheckAndSync: j = CheckSyncConfig(); break;
    case UpdateInitType_SourceCheckAndSync_Optimize_Full:
    case UpdateInitType_SourceCheckAndSync_Optimize_Full_Scatter: j = FullConfig(); break;
    case UpdateInitType_SourceCheckAndSync_Optimize_Part: j = PartConfig(); break;
    case UpdateInitType_Only_FirstExtract_All:
      j = mNeedFirstExtract ? FirstExtractConfig(m_type_extract_all) : std::nullopt;
      break;
    case UpdateInitType_Only_FirstExtract_Part:
      j = mNeedFirstExtract ? FirstExtractConfig(m_type_extract_part_resource) : std::nullopt;
      break;
    case UpdateInitType_Only_FirstExtract_Fix:
      j = mNeedFirstExtract ? FirstExtractConfig(m_type_extract_fixToAll) : std::nullopt;
      break;
  }
  if (!j) return std::nullopt;
  return cp::secrets::DumpJson(*j, -1, ' ', false, Json::error_handler_t::replace);
}

// C. Per-frame drive ----------------------------------------------------------------------------------------------

void MarlovoMgrImp::DriveUpdateService() {
  const auto self = weak_from_this().lock();  // a host answer may drop the last reference
  speedCounter.SpeedCounter();
  // While the host still owes an answer nothing is polled; the answer comes through Continue.
  if (!updateVariables || mWaitNewVersion || mWaitMessageBox || mWaitNoticeExtract) return;
  const auto vars = updateVariables;
  const auto host = Host();
  // A host answer that stops or restarts the job ends this drive.
  const auto moved = [&] { return updateVariables != vars || mShouldStop; };
  bool finished = false;
  // An error already on record, such as a failed start, skips the poll and goes straight to the
  // error branch below.
  if (mVersionMgr && vars->uErr == 0) {
    mVersionMgr->MgrPoll();
    if (moved()) return;
    if (vars->bGetVersion) {
      vars->bGetVersion = false;
      // The mark is cleared and the wait set before the host is told, because the host may call
      // Continue from inside this call and that must find the wait to clear.
      mWaitNewVersion = true;
      if (host) host->OnNoticeNewVersionInfo(vars->newVerInfo);
      if (moved()) return;
    }
    if (vars->bSuccess) {
      vars->bSuccess = false;
      if (mCurrentUpdateType == UpdateType_Source) {
        if (host) host->OnNoticeChangeSourceVersion(mNewVersionStr);
        if (host) host->OnNoticeUpdateSuccess();
        finished = true;
      } else if (mCurrentUpdateType == UpdateType_Program && mUpdateInitInfo.updateInitType == UpdateInitType_Normal) {
        // The normal job goes on from program to source. This drive ends here, and the next one
        // works with the new job's record.
        if (!StartSourceUpdate()) ReportStartFailure();
        return;
      } else {
        if (host) host->OnNoticeUpdateSuccess();
        finished = true;
      }
      // Only a restart ends the drive here. After a plain stop it goes on, so an install notice
      // from the same poll still reaches the host.
      if (updateVariables != vars) return;
    }
    if (vars->bNoticeInstall) {
      vars->bNoticeInstall = false;
      if (host) host->OnNoticeInstallApk(vars->ApkPath);
      if (updateVariables != vars) return;
    }
  }
  if (vars->uErr != 0) {
    const uint32_t code = std::exchange(vars->uErr, 0);
    if (finished) {
      // The job already succeeded: a retry box now would run it again after the host has moved on.
      ADebug::LogError("MarlovoMgrImp: error " + std::to_string(code) + " after success dropped");
    } else {
      ReleaseNative();
      // Set before the host call for the same reason as the version wait. Continue may start the
      // new job from inside that call, so the drive returns right after it.
      mWaitMessageBox = true;
      const auto info = mErrorCheck.CheckYandleErrorCode(static_cast<int32_t>(code));
      const std::string text =
          mUpdateErrorString->GetUpdateErrorString(static_cast<YandleMobile::error_type>(info.m_nErrorType));
      if (host) host->OnUpdateMessageBoxInfo(text, MessageBoxType_Retry, true, code);
      return;
    }
  }
  // Released only now, after the install notice and the error check; later drives then find no
  // manager to poll.
  if (finished) ReleaseNative();
}

// D. Native callbacks ---------------------------------------------------------------------------------------------

uint8_t MarlovoMgrImp::OnGetNewVersionInfo(VERSIONINFO v, const OptString& fileInfo) {
  if (mShouldStop || !updateVariables) return 1;
  auto& vars = *updateVariables;
  vars.bGetVersion = true;
  auto& info = vars.newVerInfo;
  info.isForce = v.isForcedUpdating != 0;
  info.needDownloadSize = v.needDownloadSize;
  info.totalDownloadSize = v.totalDownloadSize;
  info.updateType = mCurrentUpdateType;
  const auto& p = v.newAppVersion.programmeVersion;
  // Program version 1.4.0 with data version 27 becomes 1.4.0.27.
  info.versionStr = std::to_string(p.MajorVersion_Number) + "." + std::to_string(p.MinorVersion_Number) + "." +
                    std::to_string(p.Revision_Number) + "." + std::to_string(v.newAppVersion.dataVersion.DataVersion);
  if (v.isNeedUpdating) {
    info.isCurrentNewest = false;
    // Kept outside the record, so it survives a restart and can still be reported when the source
    // part succeeds; a check that finds nothing new leaves the old value.
    mNewVersionStr = info.versionStr;
  } else {
    info.isCurrentNewest = true;
  }
  info.isNormalVersion = v.isNormalVersion != 0;
  info.isAuditVersion = v.isAuditVersion != 0;
  info.isGrayVersion = v.isGrayVersion != 0;
  info.canGrayUpdate = v.canGrayUpdate != 0;
  info.canPreUpdate = v.canPreUpdate != 0;
  info.fileInfoStr = fileInfo;
  return 1;
}

void MarlovoMgrImp::OnProgress(VERSIONSTAGE stage, uint64_t totalSize, uint64_t nowSize) {
  Progress(stage, totalSize, nowSize, std::nullopt);
}

void MarlovoMgrImp::OnProgressDetail(VERSIONSTAGE stage, int32_t file_info, uint64_t totalSize, uint64_t nowSize) {
  // With file info the host gets that number as text in place of the label.
  Progress(stage, totalSize, nowSize, file_info);
}

// E. Progress texts.
void MarlovoMgrImp::Progress(VERSIONSTAGE stage, uint64_t totalSize, uint64_t nowSize,
                             const std::optional<int32_t>& fileInfo) {
  if (mShouldStop) return;
  if (stage != mCurVersionStage) speedCounter.StopSpeedCounter();
  bool isDownloading = false;
  // Needed for detail calls too, since this lookup also sets isDownloading.
  std::string label = mUpdateInfoString->GetUpdateInfoString(stage, mCurrentUpdateType, isDownloading);
  // With no total, or more than the total done, sizes are left out and the stage is not recorded,
  // so the counter starts at the stage's first report with usable sizes.
  if (totalSize != 0 && nowSize <= totalSize) {
    if (isDownloading) {
      label += " " + GetDownSizeShowString(totalSize, nowSize);
      if (stage != mCurVersionStage) {
        mCurVersionStage = stage;
        speedCounter.StartSpeedCounter();
      }
      speedCounter.SetSize(static_cast<uint32_t>(nowSize));
    } else if (stage != mCurVersionStage) {
      mCurVersionStage = stage;
    }
  }
  if (auto host = Host())
    host->OnUpdateProgressInfo(stage, fileInfo ? std::to_string(*fileInfo) : label, nowSize, totalSize, isDownloading);
}

std::string MarlovoMgrImp::GetDownSizeShowString(uint64_t totalSize, uint64_t nowSize) {
  if (totalSize == 0) return "[-/-]";
  // The total alone picks the unit: 1048575 bytes stays in KB and, at 1023.999, shows as
  // 1024.00KB, while 1048576 shows as 1.00MB.
  const bool mb = totalSize >= 1048576;
  const float unit = mb ? 1048576.0f : 1024.0f;
  const float now = static_cast<float>(nowSize) / unit;
  const float total = static_cast<float>(totalSize) / unit;
  const char* suffix = mb ? "MB" : "KB";
  return "[" + F2(now) + suffix + "/" + F2(total) + suffix + "]";
}

void MarlovoMgrImp::OnError(VERSIONSTAGE, uint32_t errorCode) {
  if (mShouldStop || !updateVariables) return;
  // Zero means no error; of several errors in one poll the last one is reported.
  updateVariables->uErr = errorCode;
}

void MarlovoMgrImp::OnSuccess() {
  if (mShouldStop || !updateVariables) return;
  updateVariables->bSuccess = true;
}

uint8_t MarlovoMgrImp::OnNoticeInstallApk(const OptString& path) {
  if (mShouldStop || !updateVariables) return 1;
  updateVariables->ApkPath = path;
  updateVariables->bNoticeInstall = true;
  return 1;
}

uint8_t MarlovoMgrImp::OnNoticeSourceExtract() {
  // Set before asking, so a host that calls Continue from inside the notice clears it. Otherwise
  // further drives wait.
  mWaitNoticeExtract = true;
  auto host = Host();
  return host ? host->OnNoticeSourceExtract() : 0;
}

uint8_t MarlovoMgrImp::OnNoticeNextAction(NOTICEACTIONTYPE type) {
  mWaitNoticeExtract = true;
  auto host = Host();
  return host ? host->OnNoticeNextAction(type) : 0;
}

uint8_t MarlovoMgrImp::OnActionMsg(const OptString& msg) {
  if (mShouldStop) return 1;
  // A null message is tested as empty text and so ends in the last branch; the host still receives
  // the original null.
  const std::string text = msg.value_or("");
  auto host = Host();
  if (text.find("on_get_version_download_size") != std::string::npos) {
    if (host) host->OnActionMsgArrive(msg);
  } else if (text == R"({"first_extract":"success"})") {
    // Only this exact text counts, without added spaces or fields. Clearing the flag makes RunJob
    // refuse further first-extract jobs.
    mNeedFirstExtract = false;
    if (host) host->OnNoticeFirstExtractSuccess();
  } else if (text.find("predownload") != std::string::npos) {
    if (host) host->OnActionMsgArrive(msg);
  } else if (text.find("on_get_new_version") != std::string::npos) {
    if (updateVariables) updateVariables->newVerInfo.userDefineStr = msg;
  } else if (host) {
    host->OnNoticeServerCfgInfo(msg);
  }
  return 1;
}

// F. Retry and answers, G. stop ---------------------------------------------------------------------------------

bool MarlovoMgrImp::Continue() {
  if (mVersionMgr && mWaitNewVersion) {
    mWaitNewVersion = false;
    mVersionMgr->MgrSetNextStage(true);
  }
  if (mWaitMessageBox) {
    mWaitMessageBox = false;
    mShouldStop = false;
    // A failed start reruns the whole selected job; an error while running reruns just the current
    // part, so a normal update that fails in its source part does not repeat the program part.
    if (mStartFailed)
      StartSelectedJob(true);
    else if (mCurrentUpdateType == UpdateType_Source) {
      if (!StartSourceUpdate()) ReportStartFailure();
    } else if (mCurrentUpdateType == UpdateType_Program) {
      if (!StartProgramUpdate()) ReportStartFailure();
    }
  }
  if (mWaitNoticeExtract) {
    mWaitNoticeExtract = false;
    if (mVersionMgr) mVersionMgr->MgrSetNextStage(true);
  }
  return true;
}

bool MarlovoMgrImp::StopUpdateService() {
  if (mVersionMgr) {
    const auto mgr = mVersionMgr;  // kept through the callbacks of the last poll
    // Set first, so results and progress raised by the cancel and the last poll are dropped.
    mShouldStop = true;
    mgr->MgrCancelUpdate();
    if (mWaitNewVersion) {
      mWaitNewVersion = false;
      mgr->MgrSetNextStage(false);
    }
    mWaitMessageBox = false;
    if (mWaitNoticeExtract) {
      mWaitNoticeExtract = false;
      mgr->MgrSetNextStage(false);
    }
    mgr->MgrPoll();
    ReleaseNative();
  }
  speedCounter.StopSpeedCounter();
  return true;
}

// Native pass-throughs ------------------------------------------------------------------------------------------

void MarlovoMgrImp::SetIOSBGDownloadAttribute(bool bEnableCellularAccess, bool bEnableResumeData,
                                              uint32_t nSessionTimeout, uint32_t nRetry) {
  if (mVersionMgr)
    mVersionMgr->MgrSetIOSBGDownloadAttribute(bEnableCellularAccess, bEnableResumeData, nSessionTimeout, nRetry);
}

void MarlovoMgrImp::DynamicAdjustMarlovoSystemParameter(SystemParameterKey key, const std::string& value) {
  // The value travels as raw bytes with a count that leaves out the terminator: "1024" is sent
  // with a length of 4.
  if (mVersionMgr)
    mVersionMgr->MgrDynamicAdjustMarlovoSystemParameter(static_cast<int32_t>(key), static_cast<uint32_t>(value.size()),
                                                        reinterpret_cast<const uint8_t*>(value.data()));
}

bool MarlovoMgrImp::GetProgressDetail(uint32_t& curStage, uint32_t& file_info, uint64_t& totalSize, uint64_t& nowSize) {
  // Without a manager the result is false and the four outputs keep their values.
  return mVersionMgr && mVersionMgr->MgrGetProgressDetail(curStage, file_info, totalSize, nowSize);
}

bool MarlovoMgrImp::GetSubpatchNewVersion(uint32_t subid, const std::string& version, uint64_t& filesize) {
  // Ends the running job and makes a manager just for this query, without calling
  // MgrCheckAppUpdate. On success that manager stays in place until the next release.
  InitUpdateParam();
  mVersionFactroy = std::make_unique<YandleMobileVersion>();
  if (!mDateMgr || !QtsDates() || !CreateNativeManager([this] { return SubpatchConfig(); })) return false;
  return mVersionMgr && mVersionMgr->MgrGetSubpatchNewVesion(subid, version, filesize);
}

}  // namespace Nubrex::Marlovo
