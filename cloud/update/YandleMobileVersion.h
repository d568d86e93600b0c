/*
 * Declares what a host needs to run one update and to understand its failures. YandleMobileVersion
 * creates the manager with the host's callback object; the host then drives it through
 * YandleMobileVersionMgrInterface, and stages, sizes, errors and questions come back through the
 * callback interface. The records and enums are shared with the native side by number and by byte
 * position, so changing a value or a field breaks that exchange. An error code from OnError can be
 * handed to YandleMobileErrorCodeCheck to split it into module, type and detail.
 */
#pragma once
// Host side of the update component's version manager: the factory, the manager wrapper, the callback
// bridge with its nine trampolines, the version record, and the decoder of the component's error codes.
// Everything is called on the main thread; the native side calls back from inside the host's calls.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cloud/update/VersionBridge.h"

namespace YandleMobile {

struct YandlePluginName {
  static constexpr const char* pluginName = "nubrex";
};

// The values arrive from the native side as plain int32_t, so they must not be renumbered. They
// have gaps (31 to 69, 80 to 90, 100 to 200), which rules out using a stage as an array index or
// walking the range.
enum VERSIONSTAGE : int32_t {
  VS_Start = 0,
  VS_SelfDataCheck = 1,
  VS_SelfDataRepair = 2,
  VS_GetVersionInfo = 3,
  VS_GetDownloadVersion = 4,
  VS_DownloadData = 5,
  VS_MergeData = 6,
  VS_ExtractData = 7,
  VS_DiffUpdate = 8,
  VS_FullUpdate = 9,
  VS_FirstExtract = 10,
  VS_FullUpdate_Extract = 11,
  VS_FullUpdate_GetFileList = 12,
  VS_FullUpdate_GetMetaFile = 13,
  VS_FullUpdate_CompareMetaFile = 14,
  VS_DownApkConfig = 15,
  VS_CreateApk = 16,
  VS_CheckApkMd5 = 17,
  VS_FullUpdate_CreateTask = 18,
  VS_RestoreIFS = 19,
  VS_MergeIFS = 20,
  VS_DownPackage = 21,
  VS_FileDiff = 22,
  VS_FileDiff_DownConfig = 23,
  VS_FileDiff_DownDiff = 24,
  VS_FileDiff_CheckLocalFile = 25,
  VS_FileDiff_MergeDiff = 26,
  VS_FileDiff_RetoreFullIfs = 27,
  VS_FileDiff_DownFullIfs = 28,
  VS_FileDiff_ExtractFullFile = 29,
  VS_FileDiff_CreateTask = 30,
  VS_Filelist_Check = 31,
  VS_Marlovo_Version = 69,
  VS_ApkUpdate = 70,
  VS_ApkUpdateDownConfig = 71,
  VS_ApkUpdateDownDiffFile = 72,
  VS_ApkUpdateDownFullApk = 73,
  VS_ApkUpdateCheckCompletedApk = 74,
  VS_ApkUpdateCheckLocalApk = 75,
  VS_ApkUpdateCheckConfig = 76,
  VS_ApkUpdateCheckDiff = 77,
  VS_ApkUpdateMergeDiff = 78,
  VS_ApkUpdateCheckFull = 79,
  VS_ApkUpdateCheckPredownloadApk = 80,
  VS_SourceUpdateCures = 90,
  VS_SourceUpdateDownloadList = 91,
  VS_SourcePrepareUpdate = 92,
  VS_SourceAnalyseDiff = 93,
  VS_SourceDownload = 94,
  VS_SourceExtract = 95,
  VS_SourceDownload4IOSBGDownload = 96,
  VS_SourceCheckPredownloadPatch = 97,
  VS_SourceExtractPredownloadPatch = 98,
  // Success and failure are not the highest values: the stages from 200 on lie above them. Test
  // for these two by equality, since a check such as stage >= VS_Success would take 202 for a
  // finished update.
  VS_Success = 99,
  VS_Fail = 100,
  // The first four repeat the stages 92 to 95 shifted by 108, for example download 94 and 202.
  // Code that reacts to one of that group usually has to handle its counterpart too.
  VS_SourcePrepareUpdate_QTCVFSDB = 200,
  VS_SourceAnalyseDiff_QTCVFSDB = 201,
  VS_SourceDownload_QTCVFSDB = 202,
  VS_SourceExtract_QTCVFSDB = 203,
  VS_SourceUpdate_QTCVFSDB = 204,
};

// Passed to OnNoticeNextAction, whose byte result goes back to the native side.
enum NOTICEACTIONTYPE : int32_t {
  NoticeReadyExtractType = 0,
  NoticeExtractCompletedType = 1,
  NoticeWholeUpdateCompletedType = 2,
};

// Sits in bits 20 to 22 of an error code. Three bits reach 7, so a decoder user can meet 7, which
// has no name here.
enum error_type_inside : int32_t {
  error_type_inside_init = 0,
  error_type_inside_download_error = 1,
  error_type_inside_system_error = 2,
  error_type_inside_module_error = 3,
  error_type_inside_ifs_error = 4,
  error_type_inside_should_not_happen = 5,
  error_type_inside_other_engine_down_error = 6,
};

// Sits in bits 23 to 25 of an error code. Read it before the second module, whose number has a
// different meaning under each first module.
enum first_module : int32_t { first_module_kesmir = 0, first_module_data = 1, first_module_version = 2 };

// The second module numbers overlap between the enums: 4 is the download module here, the reader
// in second_module_data and the extract action in second_module_marlovo.
enum second_module_kesmir : int32_t {
  second_module_kesmir_none = 0,
  second_module_kesmir_init = 1,
  second_module_kesmir_eifs = 2,
  second_module_kesmir_eifs_wrapper = 3,
  second_module_kesmir_download = 4,
  second_module_kesmir_restore = 5,
};

enum second_module_data : int32_t {
  second_module_data_init = 0,
  second_module_data_manager = 1,
  second_module_data_downloader = 2,
  second_module_data_queryer = 3,
  second_module_data_reader = 4,
};

// The highest value, 11, fits easily in the 6 bits that an error code keeps for the second module,
// which reach 63.
enum second_module_marlovo : int32_t {
  second_module_marlovo_init = 0,
  second_module_marlovo_version_manager = 1,
  second_module_marlovo_version_action = 2,
  second_module_marlovo_update_action = 3,
  second_module_marlovo_extract_action = 4,
  second_module_marlovo_diffupdate_action = 5,
  second_module_marlovo_fullupdate_action = 6,
  second_module_marlovo_merg_action = 7,
  second_module_marlovo_sourceupdate_action = 8,
  second_module_marlovo_filediff_action = 9,
  second_module_marlovo_apkupdate_action = 10,
  second_module_marlovo_filelist_check_action = 11,
};

// A separate classification from error_type_inside. It runs to 8, which the 3-bit type field of an
// error code could not hold, so do not compare GetErrorCodeType() with these values.
enum error_type : int32_t {
  error_type_init = 0,
  error_type_network = 1,
  error_type_net_timeout = 2,
  error_type_device_hasno_space = 3,
  error_type_other_system_error = 4,
  error_type_other_error = 5,
  error_type_cur_version_not_support_update = 6,
  error_type_can_not_sure = 7,
  error_type_cur_net_not_support_update = 8,
};

// The native records, laid out as the native side writes them (little-endian, natural alignment).
struct PROGRAMMEVERSION {
  // Three 16-bit numbers make 6 bytes without padding, which puts the data version at offset 6 of
  // APPVERSION.
  uint16_t MajorVersion_Number;
  uint16_t MinorVersion_Number;
  uint16_t Revision_Number;
};
struct DATAVERSION {
  // Unsigned here, while MgrGetCurDataVersion returns int16_t. A version of 40000 would read as
  // -25536 there, so convert to uint16_t before comparing the two.
  uint16_t DataVersion;
};
struct APPVERSION {
  PROGRAMMEVERSION programmeVersion;
  DATAVERSION dataVersion;
};
// Booleans are bytes: non-zero is true.
struct VERSIONINFO {
  // The five flags fill bytes 0 to 4. Byte 5 is padding, because the version that follows needs an
  // even offset.
  uint8_t isAppUpdating;
  uint8_t isNeedUpdating;
  uint8_t isForcedUpdating;
  uint8_t canGrayUpdate;
  uint8_t canPreUpdate;
  APPVERSION newAppVersion;
  // The version before it ends at byte 14, and 8-byte alignment moves this field to 16.
  uint64_t needDownloadSize;
  uint64_t totalDownloadSize;
  APPVERSION preAppVersion;
  // The last three flags take bytes 40 to 42; padding up to 48 keeps the size a multiple of 8.
  uint8_t isAuditVersion;
  uint8_t isGrayVersion;
  uint8_t isNormalVersion;
};
// These checks stop the build when a compiler or packing option lays the records out differently.
// Without them the copy in OnGetNewVersionInfo would quietly put native bytes into the wrong
// fields.
static_assert(sizeof(APPVERSION) == 8 && alignof(APPVERSION) == 2);
static_assert(offsetof(APPVERSION, dataVersion) == 6);
// The trampoline copies sizeof(VERSIONINFO) bytes, so a larger record would read past the end of
// the native one.
static_assert(sizeof(VERSIONINFO) == 48);
static_assert(offsetof(VERSIONINFO, newAppVersion) == 6 && offsetof(VERSIONINFO, needDownloadSize) == 16 &&
              offsetof(VERSIONINFO, totalDownloadSize) == 24 && offsetof(VERSIONINFO, preAppVersion) == 32 &&
              offsetof(VERSIONINFO, isAuditVersion) == 40 && offsetof(VERSIONINFO, isNormalVersion) == 42);

struct ErrorCodeInfo {
  // Separates a record that was never filled from a decoded code of 0, since the numeric fields
  // are 0 in both.
  bool m_bCheckOk = false;
  // The broad kind, to be read as an error_type; m_nInsideErrorType below is the finer number held
  // in the code itself.
  int32_t m_nErrorType = 0;
  int32_t m_nFirstModule = 0;
  int32_t m_nSecondModule = 0;
  int32_t m_nInsideErrorType = 0;
  int32_t m_nErrorCodeDetail = 0;
  int32_t m_nErrorCode = 0;
  int32_t m_nLastCheckError = 0;
  // Explicit, so that a bare bool is not turned into an error record by accident.
  explicit ErrorCodeInfo(bool bOk = false) : m_bCheckOk(bOk) {}
};

// Decoder of the component's 32-bit error codes.
class YandleMobileErrorCodeCheck {
public:
  // The four const getters read this, not an argument. Before the first check they all return 0,
  // and users who share one decoder overwrite each other's code.
  int32_t m_nLastCheckErrorCode = 0;

  // Call this before the getters; the returned record holds its own values and is not affected by
  // later checks.
  ErrorCodeInfo CheckYandleErrorCode(int32_t nErrorCode);
  int32_t GetFirstModuleType() const;
  int32_t GetSecondModuleType() const;
  int32_t GetErrorCodeType() const;
  int32_t GetRealErrorCode() const;
  // Static, so the code has to be passed in; the last checked code plays no part.
  static int32_t GetDownloadErrorType(int32_t downloaderror);
  static int32_t GetReadDownloadErrorCode(int32_t downloaderror);
  static int32_t GetSecondModuleNoticeErrorType_Kesmir(int32_t secondModule, int32_t errorcode);
  static int32_t GetSecondModuleNoticeErrorType_Marlovo(int32_t secondModule, int32_t errorcode);
};

// What the native version manager calls, through the trampolines. Texts are absent when the native side
// passed none.
class YandleMobileVersionCallBackInterface {
public:
  virtual ~YandleMobileVersionCallBackInterface() = default;
  // The record comes by value, so the callback may keep or change it freely. The returned byte
  // goes back to the native side unchanged.
  virtual uint8_t OnGetNewVersionInfo(VERSIONINFO newVersionInfo, const OptString& fileInfo) = 0;
  // The total comes before the current size, the reverse of the Kesmir callbacks. Sharing one
  // progress handler between the two needs a swap.
  virtual void OnProgress(VERSIONSTAGE curVersionStage, uint64_t totalSize, uint64_t nowSize) = 0;
  virtual void OnProgressDetail(VERSIONSTAGE curVersionStage, int32_t file_info, uint64_t totalSize,
                                uint64_t nowSize) = 0;
  // errorCode is unsigned, while CheckYandleErrorCode takes int32_t; a cast keeps all 32 bits and
  // the decoder works on those.
  virtual void OnError(VERSIONSTAGE curVersionStage, uint32_t errorCode) = 0;
  virtual void OnSuccess() = 0;
  // By the time this runs the path has been announced to the gate, if there is one, so InstallApk
  // can be called from inside it with the same path.
  virtual uint8_t OnNoticeInstallApk(const OptString& path) = 0;
  virtual uint8_t OnNoticeSourceExtract() = 0;
  virtual uint8_t OnNoticeNextAction(NOTICEACTIONTYPE type) = 0;
  virtual uint8_t OnActionMsg(const OptString& msg) = 0;
};

class YandleMobileVersionMgrInterface {
public:
  virtual ~YandleMobileVersionMgrInterface() = default;
  virtual bool MgrUnitVersionManager() = 0;
  virtual bool MgrSetNextStage(bool goonWork) = 0;
  virtual bool MgrCheckAppUpdate() = 0;
  virtual void MgrCancelUpdate() = 0;
  virtual int16_t MgrGetCurDataVersion() = 0;
  virtual uint32_t MgrGetVersionMgrLastError() = 0;
  virtual uint64_t MgrGetMemorySize() = 0;
  virtual uint32_t MgrGetActionDownloadSpeed() = 0;
  // The native poll function returns nothing, so this result is made on the host side and is not a
  // native status.
  virtual bool MgrPoll() = 0;
  virtual void MgrSetIOSBGDownloadAttribute(bool bEnableCellularAccess, bool bEnableResumeData,
                                            uint32_t nSessionTimeout, uint32_t nRetry) = 0;
  // The size comes back through filesize; the bool tells whether the call succeeded.
  virtual bool MgrGetSubpatchNewVesion(uint32_t subid, const std::string& version, uint64_t& filesize) = 0;
  // Installs only the package file that this manager's update announced as verified, unchanged since.
  virtual bool InstallApk(const std::string& path) = 0;
  virtual void MgrDynamicAdjustMarlovoSystemParameter(int32_t key, uint32_t bufferSize, const uint8_t* configBuffer) = 0;
  // The stage is a plain uint32_t here and needs a cast to compare with VERSIONSTAGE. The total
  // again precedes the current size.
  virtual bool MgrGetProgressDetail(uint32_t& curStage, uint32_t& file_info, uint64_t& totalSize,
                                    uint64_t& nowSize) = 0;
};

class VersionMgr;

// Callback shapes of the native side that the bridge declares and never registers.
using SaveConfigFunc = void (*)(uintptr_t token, uint32_t bufferSize, const void* configBuffer);
using OnMarlovoIOSBGDownloadDoneFunc = void (*)(uintptr_t token);

// The native entries and trampolines of this copy.
struct VersionApi {
  using MgrInterface = YandleMobileVersionMgrInterface;
  using CallbackInterface = YandleMobileVersionCallBackInterface;
  static uintptr_t CreateVersionManager();
  static uint8_t InitVersionMgr(uintptr_t mgr, uintptr_t callback, uint32_t size, const uint8_t* config);
  // Native flags are single bytes here, in arguments and results alike, whereas the Kesmir
  // boundary uses 32-bit integers.
  static uint8_t CheckAppUpdate(uintptr_t mgr);
  static void PoolVersionManager(uintptr_t mgr);
  static uint8_t SetNextStage(uintptr_t mgr, uint8_t goon);
  static void CancelUpdate(uintptr_t mgr);
  static uint8_t GetProgressDetail(uintptr_t mgr, uint32_t* stage, uint32_t* info, uint64_t* total, uint64_t* now);
  static uint8_t GetSubpatchNewVesion(uintptr_t mgr, uint32_t subid, const char* version, uint64_t* filesize);
  static void VersionManagerSetIOSBGDownloadAttribute(uintptr_t mgr, uint8_t cellular, uint8_t resume,
                                                      uint32_t timeout, uint32_t retry);
  static int16_t GetCurDataVersion(uintptr_t mgr);
  static uint32_t GetVersionMgrLastError(uintptr_t mgr);
  static uint64_t GetMemorySize(uintptr_t mgr);
  static uint32_t GetActionDownloadSpeed(uintptr_t mgr);
  static uint8_t UnitVersionMgr(uintptr_t mgr);
  static void ReleaseVersionManager(uintptr_t mgr);
  static uintptr_t CreateCallbackObject(uintptr_t token);  // with the nine trampolines
  static uintptr_t GetCallBackGCHandle(uintptr_t callback);
  static void DestroyVersionInfoCallBack(uintptr_t callback);
};

using YandleMobileVersionCallBack = bridge::VersionCallBackT<VersionApi>;

// The nine trampolines, as the native side calls them.
struct VersionTrampolines {
  static uint8_t OnGetNewVersionInfo(uintptr_t token, const void* versionInfo, const char* fileInfo);
  static void OnProgress(uintptr_t token, int32_t stage, uint64_t totalSize, uint64_t nowSize);
  static void OnProgressDetail(uintptr_t token, int32_t stage, int32_t fileInfo, uint64_t totalSize, uint64_t nowSize);
  static void OnError(uintptr_t token, int32_t stage, uint32_t errorCode);
  static void OnSuccess(uintptr_t token);
  static uint8_t OnNoticeInstallApk(uintptr_t token, const char* path);
  static uint8_t OnActionMsg(uintptr_t token, const char* msg);
  static uint8_t OnNoticeSourceExtract(uintptr_t token);
  // The native signature puts the token last for this one alone; keep the order, or the action
  // number would be taken for a token.
  static uint8_t OnNoticeNextAction(int32_t actionType, uintptr_t token);
};

class VersionMgr final : public bridge::VersionMgrT<VersionApi> {
public:
  using VersionMgrT::VersionMgrT;
  // Adapts the interface's name to the helper of the base class. The values pass straight through,
  // so their order must match on both sides.
  void MgrSetIOSBGDownloadAttribute(bool bEnableCellularAccess, bool bEnableResumeData, uint32_t nSessionTimeout,
                                    uint32_t nRetry) override {
    SetIOSBGDownloadAttribute(bEnableCellularAccess, bEnableResumeData, nSessionTimeout, nRetry);
  }
  // Defined in the source file because it calls a native function whose header is not included
  // here.
  void MgrDynamicAdjustMarlovoSystemParameter(int32_t key, uint32_t bufferSize, const uint8_t* configBuffer) override;
};

// One per update job: creates, initialises and releases one native version manager.
class YandleMobileVersion {
public:
  ~YandleMobileVersion();  // releases what DeleteVersionMgr was not called for, manager first

  // Declared before vMgr on purpose of order: members are destroyed in reverse, so even without
  // DeleteVersionMgr the manager reference would go before the bridge.
  std::unique_ptr<YandleMobileVersionCallBack> mCallback;
  // Shared with whoever called CreateVersionMgr. That caller's copy can outlive DeleteVersionMgr,
  // but by then its native manager is gone.
  std::shared_ptr<VersionMgr> vMgr;
  uint32_t mLastErr = 0;

  // A manager already held is returned unchanged (neither argument is used then). None when the native
  // initialisation failed; GetLastErr() then gives the native last error.
  std::shared_ptr<YandleMobileVersionMgrInterface> CreateVersionMgr(
      std::shared_ptr<YandleMobileVersionCallBackInterface> CallbackImp, const std::string& config);
  // Releases the manager and then the bridge; the next CreateVersionMgr builds a new pair with its
  // own arguments.
  void DeleteVersionMgr();
  uint32_t GetLastErr() const { return mLastErr; }
};

}  // namespace YandleMobile
