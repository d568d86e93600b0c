/*
 * Declares the update interface that scripts use and the types that cross to the native library. A
 * YandleMobileVersion holds the package list, the callback bridge and the manager; its
 * CreateVersionMgr hands out the manager as a YandleMobileVersionMgrInterface, through which the
 * caller drives the update, while events arrive at the caller's
 * YandleMobileVersionCallBackInterface. VersionApi supplies the native calls and both interface
 * types to the shared bridge templates. The enumeration numbers and the VERSIONINFO layout are a
 * contract with the native side and cannot be changed here alone.
 */
#pragma once
// The former copy of the version-manager bridge, over the native "VKRAN" entries: the same bridge code with
// this copy's records, enumerations, eight callbacks, package list and error decoding. Reached only by scripts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/update/VersionBridge.h"
#include "cloud/update/YandleMobileVersion.h"
#include "core/binding/HostLists.h"

namespace Quadrin::YandleMobile {

using ::YandleMobile::OptString;

struct YandlePluginName {
  static constexpr const char* pluginName = "nubrex";
};

// The number goes to the native side unchanged, next to the value as raw bytes, so a new key needs
// a number that the native side knows.
enum SystemParameterKey : int32_t { HttpCurlSigleDownloadTimeout = 1, HttpCurlRecvBufferSize = 2, MaxDownloadSpeed = 3 };

// The trampolines cast the native stage number straight to this type. The numbering has gaps, 32
// to 68 and 80 to 89, and the cast checks nothing, so a switch over stages needs a default branch.
enum VERSIONSTAGE : int32_t {
  VS_Start = 0,
  VS_SelfDataCheck = 1,
  VS_SelfDataRepair = 2,
  VS_GetVersionInfo = 3,
  VS_GetDownloadVersion = 4,
  VS_DownloadData = 5,
  VS_MergeData = 6,
  VS_ExtractData = 7,
  VS_DiffUpdata = 8,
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
  VS_SourceUpdateCures = 90,
  VS_SourceUpdateDownloadList = 91,
  VS_SourcePrepareUpdate = 92,
  VS_SourceAnalyseDiff = 93,
  VS_SourceExpandCures = 94,
  VS_SourceDownload = 95,
  VS_SourceExtract = 96,
  VS_SourceCheckMD5 = 97,
  VS_SourceExtractAfterDownload = 98,
  VS_Success = 99,
  VS_Fail = 100,
};

// Cast from the raw native number without a range check, so implementations should expect values
// outside these two.
enum NOTICEACTIONTYPE : int32_t { NoticeExtractCompletedType = 1, NoticeWholeUpdateCompletedType = 2 };

// The same as the current copy's.
using ::YandleMobile::error_type_inside;
using ::YandleMobile::error_type_inside_init;
using ::YandleMobile::error_type_inside_download_error;
using ::YandleMobile::error_type_inside_system_error;
using ::YandleMobile::error_type_inside_module_error;
using ::YandleMobile::error_type_inside_ifs_error;
using ::YandleMobile::error_type_inside_should_not_happen;
using ::YandleMobile::error_type_inside_other_engine_down_error;
using ::YandleMobile::APPVERSION;
using ::YandleMobile::DATAVERSION;
using ::YandleMobile::PROGRAMMEVERSION;
using ::YandleMobile::OnMarlovoIOSBGDownloadDoneFunc;
using ::YandleMobile::SaveConfigFunc;

// Read from a three-bit field, so a decoded code can also carry 3 to 7, which have no name here.
enum first_module : int32_t { first_module_init = 0, first_module_data = 1, first_module_version = 2 };

// Both families in one enumeration: the data manager's (first module 1) and the version manager's (2).
enum second_module : int32_t {
  second_module_init = 0,
  second_module_datamanager = 1,
  second_module_datadownloader = 2,
  second_module_dataqueryer = 3,
  second_module_datareader = 4,
  // From here the numbers 1 to 4 repeat those above, so a value means something only together with
  // the first module: 2 is second_module_datadownloader under first module 1 and
  // second_module_version_action under 2. A switch cannot list both names of one number as cases.
  second_module_versionmanager = 1,
  second_module_version_action = 2,
  second_module_update_action = 3,
  second_module_extract_action = 4,
  second_module_apkupdate_action = 5,
  second_module_srcupdate_fulldiff_action = 6,
  second_module_srcupdate_mergeifs_action = 7,
  second_module_srcupdate_cures_action = 8,
  second_module_srcupdate_filediff_action = 9,
  second_module_apkupdate_allchannel_action = 10,
  second_module_filelist_check_action = 11,
};

// The classes DecodeErrorCode sorts errors into. It starts from 5 and does not produce 0, so 0 in
// an ErrorCodeInfo means that nothing was decoded. Types 6, 7 and 8 come only from
// NoticeTypeMarlovo, that is, from module errors of the version manager.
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
  error_type_pcdn_error = 9,  // never produced by the decoder
};

// Filled by a byte copy from native memory, so the order, the widths and the padding are all part
// of the contract. It must stay trivially copyable: no strings, containers or virtual methods.
struct VERSIONINFO {
  uint8_t isAppUpdating;
  uint8_t isNeedUpdating;
  uint8_t isForcedUpdating;
  uint8_t canGrayUpdate;
  uint8_t canPreUpdate;
  APPVERSION newAppVersion;
  uint64_t needDownloadSize;
  uint64_t totalDownloadSize;
  APPVERSION preAppVersion;
  // A 64-bit integer rather than a pointer type, so the field is 8 bytes wide on 32-bit builds as
  // well.
  int64_t subidFilesizePtr;
  int32_t arraySize;
  int32_t patchStartIndex;
};
// APPVERSION belongs to the current copy, so a change there could shift this layout. These checks
// turn such a shift into a build error; the tail adds up as 40 + 8 + 4 + 4 = 56.
static_assert(sizeof(VERSIONINFO) == 56);
static_assert(offsetof(VERSIONINFO, preAppVersion) == 32 && offsetof(VERSIONINFO, subidFilesizePtr) == 40 &&
              offsetof(VERSIONINFO, arraySize) == 48 && offsetof(VERSIONINFO, patchStartIndex) == 52);

struct PackageInfo {
  uint8_t enable = 0;
  uint64_t id = 0;
  // Sent as a C string, so the native side gets it only up to the first zero byte.
  std::string version;
};
// The packages a version object keeps, as scripts see them: a list of records.
using PackageList = Jaspel::HostList<std::shared_ptr<PackageInfo>>;
// The records of a list, in order; a slot without a record is refused (no package can be sent for it).
std::vector<PackageInfo> PackageRecords(const PackageList& list);

// The fields are plain integers rather than the enumerations above because the bit fields can hold
// numbers that have no name. A default record has m_bCheckOk false and zeros throughout.
struct ErrorCodeInfo {
  bool m_bCheckOk = false;
  int32_t m_nErrorType = 0;
  int32_t m_nFirstModule = 0;
  int32_t m_nSecondModule = 0;
  int32_t m_nInsideErrorType = 0;
  int32_t m_nErrorCode = 0;
  // The whole code as it came in, from which the other fields can be worked out again.
  int32_t m_nLastCheckError = 0;
  explicit ErrorCodeInfo(bool bOk = false) : m_bCheckOk(bOk) {}
};

// The non-static getters answer for the code given to the last CheckYandleErrorCode, so that call
// has to come first and one object should not be shared between unrelated checks. The static
// functions depend on their arguments alone.
class YandleMobileErrorCodeCheck {
public:
  int32_t m_nLastCheckErrorCode = 0;

  ErrorCodeInfo CheckYandleErrorCode(int32_t nErrorCode);
  int32_t GetFirstModuleType() const;
  int32_t GetSecondModuleType() const;  // bits 26-29
  int32_t GetErrorCodeType() const;
  int32_t GetRealErrorCode() const;
  // Splits a 20-bit download error: this takes bits 16 to 19 and the next function the low 16
  // bits.
  static int32_t GetDownloadErrorType(int32_t downloaderror);
  static int32_t GetReadDownloadErrorCode(int32_t downloaderror);
  static int32_t GetSecondModuleNoticeErrorType(int32_t secondModule, int32_t errorcode);
};

// What a script or host implements to follow an update; the trampoline of the same name calls each
// method. Text comes as an OptString, so an implementation has to cope with an absent value. The
// uint8_t answers are handed back towards the native caller.
class YandleMobileVersionCallBackInterface {
public:
  virtual ~YandleMobileVersionCallBackInterface() = default;
  // The record comes by value, so an implementation may keep it after the native memory behind it
  // is gone.
  virtual uint8_t OnGetNewVersionInfo(VERSIONINFO newVersionInfo, const OptString& fileInfo) = 0;
  virtual void OnProgress(VERSIONSTAGE curVersionStage, uint64_t totalSize, uint64_t nowSize) = 0;
  virtual void OnProgressDetail(VERSIONSTAGE curVersionStage, int32_t file_info, uint64_t totalSize,
                                uint64_t nowSize) = 0;
  virtual void OnError(VERSIONSTAGE curVersionStage, uint32_t errorCode, const OptString& errorId) = 0;
  virtual void OnSuccess() = 0;
  virtual uint8_t OnNoticeInstallApk(const OptString& path) = 0;
  virtual uint8_t OnNoticeNextAction(NOTICEACTIONTYPE type) = 0;
  virtual uint8_t OnActionMsg(const OptString& msg) = 0;
};

class YandleMobileVersionMgrInterface {
public:
  virtual ~YandleMobileVersionMgrInterface() = default;
  // A null pointer is allowed and means reinitialising with no packages at all.
  virtual void Reset(const std::vector<PackageInfo>* packages) = 0;
  virtual bool MgrUnitVersionManager() = 0;
  virtual bool MgrSetNextStage(bool goonWork) = 0;
  virtual void MgrSetEnableP2p(bool enablePcdnP2p) = 0;
  virtual bool MgrCheckAppUpdate() = 0;
  virtual void MgrCancelUpdate() = 0;
  virtual int16_t MgrGetCurDataVersion() = 0;
  virtual uint32_t MgrGetVersionMgrLastError() = 0;
  virtual uint64_t MgrGetMemorySize() = 0;
  virtual uint32_t MgrGetActionDownloadSpeed() = 0;
  virtual bool MgrPoll() = 0;
  virtual bool MgrGetSubpatchNewVesion(uint32_t subid, const std::string& version, uint64_t& filesize) = 0;
  virtual bool InstallApk(const std::string& path) = 0;
  virtual bool MgrGetProgressDetail(uint32_t& curStage, uint32_t& file_info, uint64_t& totalSize,
                                    uint64_t& nowSize) = 0;
  virtual void MgrDynamicAdjustMarlovoSystemParameter(SystemParameterKey key, const std::string& value) = 0;
};

// A stateless traits type, given as the template argument to VersionCallBackT, VersionMgrT and
// CreateAndInit. Handles travel as uintptr_t, and VersionMgr treats 0 as having no manager.
struct VersionApi {
  using MgrInterface = YandleMobileVersionMgrInterface;
  using CallbackInterface = YandleMobileVersionCallBackInterface;
  static uintptr_t CreateVersionManager();
  static uint8_t InitVersionMgr(uintptr_t mgr, uintptr_t callback, uint32_t size, const uint8_t* config);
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
  static uintptr_t CreateCallbackObject(uintptr_t token);  // with the eight trampolines
  static uintptr_t GetCallBackGCHandle(uintptr_t callback);
  static void DestroyVersionInfoCallBack(uintptr_t callback);
};

// Static functions, because the native side stores plain function pointers that cannot carry an
// object; the token takes the object's place. Parameters stay raw numbers and pointers here, and
// the bodies convert them to the typed forms.
struct VersionTrampolines {
  static uint8_t OnGetNewVersionInfo(uintptr_t token, const void* versionInfo, const char* fileInfo);
  static void OnProgress(uintptr_t token, int32_t stage, uint64_t totalSize, uint64_t nowSize);
  static void OnProgressDetail(uintptr_t token, int32_t stage, int32_t fileInfo, uint64_t totalSize, uint64_t nowSize);
  static void OnError(uintptr_t token, int32_t stage, uint32_t errorCode, const char* errorId);
  static void OnSuccess(uintptr_t token);
  static uint8_t OnNoticeInstallApk(uintptr_t token, const char* path);
  static uint8_t OnActionMsg(uintptr_t token, const char* msg);
  // The token is the second parameter here, unlike in the other seven.
  static uint8_t OnNoticeNextAction(int32_t actionType, uintptr_t token);
};

// The callback bridge keeps its eight entries as fields.
class YandleMobileVersionCallBack final : public ::YandleMobile::bridge::VersionCallBackT<VersionApi> {
public:
  using VersionCallBackT::VersionCallBackT;
  // decltype ties each field to its trampoline, so a changed signature carries over by itself.
  // CreateCallbackObject passes the trampolines directly, so assigning to a field does not
  // redirect native events.
  decltype(&VersionTrampolines::OnGetNewVersionInfo) versionFunc = &VersionTrampolines::OnGetNewVersionInfo;
  decltype(&VersionTrampolines::OnProgress) progressFunc = &VersionTrampolines::OnProgress;
  decltype(&VersionTrampolines::OnError) errFunc = &VersionTrampolines::OnError;
  decltype(&VersionTrampolines::OnSuccess) succFUnc = &VersionTrampolines::OnSuccess;
  decltype(&VersionTrampolines::OnNoticeInstallApk) installApk = &VersionTrampolines::OnNoticeInstallApk;
  decltype(&VersionTrampolines::OnActionMsg) actionMsg = &VersionTrampolines::OnActionMsg;
  decltype(&VersionTrampolines::OnNoticeNextAction) noticeNextAction = &VersionTrampolines::OnNoticeNextAction;
  decltype(&VersionTrampolines::OnProgressDetail) progressDetail = &VersionTrampolines::OnProgressDetail;
};

// Adds the calls that the shared template does not cover. Those defined in the source file first
// test the native handle and do nothing without one.
class VersionMgr final : public ::YandleMobile::bridge::VersionMgrT<VersionApi> {
public:
  using VersionMgrT::VersionMgrT;
  void Reset(const std::vector<PackageInfo>* packages) override;
  void MgrSetEnableP2p(bool enablePcdnP2p) override;
  // Absent from the interface, so a caller holding the result of CreateVersionMgr changes packages
  // through YandleMobileVersion::AddPackageInfo or by passing a full list to Reset.
  bool MgrAddPackageInfo(uint8_t enable, uint64_t id, const std::string& version);
  // Not part of the interface in this copy.
  void MgrSetIOSBGDownloadAttribute(bool bEnableCellularAccess, bool bEnableResumeData, uint32_t nSessionTimeout,
                                    uint32_t nRetry) {
    SetIOSBGDownloadAttribute(bEnableCellularAccess, bEnableResumeData, nSessionTimeout, nRetry);
  }
  // The value's UTF-8 bytes and their count go to the native side.
  void MgrDynamicAdjustMarlovoSystemParameter(SystemParameterKey key, const std::string& value) override;
};

// Owns one update session: fill the package list, create the manager, delete it at the end.
// Packages added after creation stay on this side until CreateVersionMgr is called again. The
// unique_ptr member makes the object non-copyable, so two owners cannot release the same session.
class YandleMobileVersion {
public:
  ~YandleMobileVersion();

  // Has to outlive the native manager, which was initialised with its callback; DeleteVersionMgr
  // keeps that order.
  std::unique_ptr<YandleMobileVersionCallBack> mCallback;
  // Shared with the callers of CreateVersionMgr, who may still hold it after DeleteVersionMgr has
  // released its native part.
  std::shared_ptr<VersionMgr> vMgr;
  // Handed to CreateAndInit when a manager is built; the path that resets a held manager leaves it
  // alone.
  uint32_t mLastErr = 0;
  PackageList packageInfoList;  // scripts read and grow it in place

  // Does not look for duplicates: adding the same id twice keeps two records, and both are sent.
  void AddPackageInfo(uint8_t enable, uint64_t id, const std::string& version);
  // Empties only this list. A live manager keeps its packages until the next CreateVersionMgr.
  void Reset() { packageInfoList.clear(); }
  // A manager already held is reset to the package list and returned; a new one gets the list before its
  // initialisation. The configuration goes over as UTF-8 with its byte count.
  std::shared_ptr<YandleMobileVersionMgrInterface> CreateVersionMgr(
      std::shared_ptr<YandleMobileVersionCallBackInterface> CallbackImp, const std::string& config);
  // Releases the native manager (without uninitialising it), then the callback bridge.
  void DeleteVersionMgr();
  uint32_t GetLastErr() const { return mLastErr; }
};

// Static file helpers of this copy.
class YandleFileManager {
public:
  static std::string CombinePath(const std::string& path, const std::string& fileName);
  static bool IsFileExist(const std::string& filePath);
  // The whole file as UTF-8 text (a byte-order mark is honoured); empty when there is no such file. Read errors
  // throw.
  static std::string ReadAllText(const std::string& filePath);
};

// Registers, for every new script environment, the shapes in which a script implements the version callback.
void InstallScriptShapes();

}  // namespace Quadrin::YandleMobile
