/*
 * Maps update stages and error types to the text shown for them, in Chinese or English. Each
 * language is a plain array whose positions match the string fields of a shared table class; the
 * constructor copies the array into those fields, and a switch then picks a field by stage or
 * error type. The language is therefore settled when the object is built, by the two factory
 * functions at the end, and the lookups never test it.
 */
#include "cloud/update/MarlovoTexts.h"

namespace Nubrex::Marlovo {

namespace {
// Position is the only link between a text and its stage, so a new or moved entry needs the same
// change in the English array and in the constructor below. Several stages share one wording, such
// as entries 7 to 10, but each keeps its own slot so that it can be reworded alone.
const char* const kInfoChinese[21] = {
    "正在更新中",     "获取程序版本信息", "获取资源版本信息",   "释放资源",           "下载配置文件",
    "下载差异文件",   "下载文件",         "校验文件",           "校验文件",           "校验文件",
    "校验文件",       "合并差异文件",     "校验文件",           "校验预下载文件",     "下载配置文件",
    "准备更新",       "分析差异",         "下载资源",           "解压资源",           "校验预下载资源文件",
    "解压预下载资源文件",
};
// Same order as the Chinese array. Entries 1 and 2 read alike here, so the app and resource
// version checks can be told apart only in Chinese.
const char* const kInfoEnglish[21] = {
    "Updating.",
    "Getting Version Info",
    "Getting Version Info",
    "Unpacking Game Resources",
    "Downloading Configuration File",
    "Downloading Files",
    "Downloading Files",
    "Checking Files",
    "Checking Files",
    "Checking Files",
    "Checking Files",
    "Merging Files",
    "Checking Files",
    "Checking PreDownload Files",
    "Downloading Configuration File",
    "Preparing to Update",
    "Analyzing Files",
    "Downloading Resources",
    "Unpacking Game Resources",
    "Checking PreDownload Resource Files",
    "Unpacking Predownload Resources Files",
};
// Indexed by position like the labels above, with entry 0 as the fallback for unlisted error
// types. Entries 4 and 5 are separate slots with the same text.
const char* const kErrorChinese[9] = {
    "更新失败",
    "网络错误，请确认网络状态后重试",
    "网络超时，请确认网络状态后重试",
    "磁盘空间不足，请清理空间后重试",
    "系统错误，请重启手机",
    "系统错误，请重启手机",
    "当前版本不支持更新，请到市场上下载最新版本",
    "未知错误，检查网络，检查磁盘空间后重启更新",
    "当前的环境下载异常，请到市场下载最新版本",
};
// Must stay in step with the Chinese array, entry by entry.
const char* const kErrorEnglish[9] = {
    "Update Failed",
    "Connection Error. Please Check your Internet Connection.",
    "Connection Timeout. Please Check your Internet Connection.",
    "Not Enough Storage Space. Please Make Room for the Update.",
    "System Error. Please Try Again after Rebooting.",
    "System Error. Please Try Again after Rebooting.",
    "The Current Version is Too Old. Please Download the Latest Version.",
    "Unknown Error. Try Again after Checking Your Internet Connection and Storage Space.",
    "Connection Error. Please Get the Latest Version of the App.",
};
}  // namespace

// The parameter is a reference to an array of exactly 21 pointers, so an array of another declared
// length does not compile. A short initializer list would still compile and leave null pointers at
// the end, which std::string must not be built from. The fields are const, so the texts cannot
// change after this.
MarlovoInfoStringTable::MarlovoInfoStringTable(const char* const (&t)[21])
    : strUpdateInfoDefault(t[0]),
      strUpdateInfoGettingAppVersion(t[1]),
      strUpdateInfoGettingSrcVersion(t[2]),
      strUpdateInfoFirstExtract(t[3]),
      strUpdateInfoApkDownloadConfig(t[4]),
      strUpdateInfoApkDownDiff(t[5]),
      strUpdateInfoApkDownFull(t[6]),
      strUpdateInfoApkCheckCompleted(t[7]),
      strUpdateInfoApkCheckLocal(t[8]),
      strUpdateInfoApkCheckConfig(t[9]),
      strUpdateInfoApkCheckDiff(t[10]),
      strUpdateInfoApkMergeDiff(t[11]),
      strUpdateInfoApkCheckFull(t[12]),
      strUpdateInfoApkCheckPredownload(t[13]),
      strUpdateInfoSourceDownloadList(t[14]),
      strUpdateInfoSourcePrepareUpdate(t[15]),
      strUpdateInfoSourceAnalyseDiff(t[16]),
      strUpdateInfoSourceDownload(t[17]),
      strUpdateInfoSourceExtract(t[18]),
      strUpdateInfoSourceCheckPredownload(t[19]),
      strUpdateInfoSourceExtractPredownload(t[20]) {}

// The language classes add no behaviour; they only choose which array the shared constructor
// copies.
MarlovoInfoString::MarlovoInfoString() : MarlovoInfoStringTable(kInfoChinese) {}
MarlovoInfoStringEnglish::MarlovoInfoStringEnglish() : MarlovoInfoStringTable(kInfoEnglish) {}

// Returns the label as a copy, so it stays valid after the table is gone. For VS_SourceDownload
// with the English table the result is "Downloading Resources" and isDownloading is true; for
// VS_SourceExtract it is "Unpacking Game Resources" and false.
std::string MarlovoInfoStringTable::GetUpdateInfoString(VERSIONSTAGE stage, UpdateType updatetype,
                                                        bool& isDownloading) const {
  using namespace YandleMobile;
  // Cleared before the switch so that a value left from an earlier call cannot survive into a
  // stage that downloads nothing.
  isDownloading = false;
  // Wrapping a case in this helper marks its stage as a download while passing the label through
  // by reference. A new download stage must use it, or the flag stays false.
  auto downloading = [&](const std::string& s) -> const std::string& {
    isDownloading = true;
    return s;
  };
  switch (stage) {
    case VS_FirstExtract: return strUpdateInfoFirstExtract;
    case VS_Marlovo_Version:
      // The one stage whose label also depends on the update type: any type but UpdateType_Source
      // gets the app wording.
      return updatetype == UpdateType_Source ? strUpdateInfoGettingSrcVersion : strUpdateInfoGettingAppVersion;
    case VS_ApkUpdateDownConfig: return downloading(strUpdateInfoApkDownloadConfig);
    case VS_ApkUpdateDownDiffFile: return downloading(strUpdateInfoApkDownDiff);
    case VS_ApkUpdateDownFullApk: return downloading(strUpdateInfoApkDownFull);
    case VS_ApkUpdateCheckCompletedApk: return strUpdateInfoApkCheckCompleted;
    case VS_ApkUpdateCheckLocalApk: return strUpdateInfoApkCheckLocal;
    case VS_ApkUpdateCheckConfig: return strUpdateInfoApkCheckConfig;
    case VS_ApkUpdateCheckDiff: return strUpdateInfoApkCheckDiff;
    case VS_ApkUpdateMergeDiff: return strUpdateInfoApkMergeDiff;
    case VS_ApkUpdateCheckFull: return strUpdateInfoApkCheckFull;
    case VS_ApkUpdateCheckPredownloadApk: return strUpdateInfoApkCheckPredownload;
    case VS_SourceUpdateDownloadList: return downloading(strUpdateInfoSourceDownloadList);
    case VS_SourcePrepareUpdate: return strUpdateInfoSourcePrepareUpdate;
    case VS_SourceAnalyseDiff: return strUpdateInfoSourceAnalyseDiff;
    case VS_SourceDownload: return downloading(strUpdateInfoSourceDownload);
    case VS_SourceExtract: return strUpdateInfoSourceExtract;
    case VS_SourceCheckPredownloadPatch: return strUpdateInfoSourceCheckPredownload;
    case VS_SourceExtractPredownloadPatch: return strUpdateInfoSourceExtractPredownload;
    // Stages without a case of their own get the general label, with isDownloading still false.
    default: return strUpdateInfoDefault;
  }
}

// Works as the label constructor does, with nine entries in field order.
MarlovoErrorStringTable::MarlovoErrorStringTable(const char* const (&t)[9])
    : strUpdateErrorDefault(t[0]),
      strUpdateErrorNetError(t[1]),
      strUpdateErrorNetTimeOut(t[2]),
      strUpdateErrorNoSpace(t[3]),
      strUpdateErrorOtherSystemError(t[4]),
      strUpdateErrorOtherError(t[5]),
      strUpdateErrorNotSupport(t[6]),
      strUpdateErrorNotSure(t[7]),
      strUpdateErrorNetNotSupport(t[8]) {}

MarlovoErrorString::MarlovoErrorString() : MarlovoErrorStringTable(kErrorChinese) {}
MarlovoErrorStringEnglish::MarlovoErrorStringEnglish() : MarlovoErrorStringTable(kErrorEnglish) {}

// Expects an error type that is already decoded, not a raw error code.
// error_type_device_hasno_space, for example, gives entry 3 of the chosen array.
std::string MarlovoErrorStringTable::GetUpdateErrorString(YandleMobile::error_type errortype) const {
  using namespace YandleMobile;
  switch (errortype) {
    case error_type_network: return strUpdateErrorNetError;
    case error_type_net_timeout: return strUpdateErrorNetTimeOut;
    case error_type_device_hasno_space: return strUpdateErrorNoSpace;
    case error_type_other_system_error: return strUpdateErrorOtherSystemError;
    case error_type_other_error: return strUpdateErrorOtherError;
    case error_type_cur_version_not_support_update: return strUpdateErrorNotSupport;
    case error_type_can_not_sure: return strUpdateErrorNotSure;
    case error_type_cur_net_not_support_update: return strUpdateErrorNetNotSupport;
    // Keeps the result from being empty for a type not listed above: it becomes the plain "Update
    // Failed" sentence or its Chinese counterpart.
    default: return strUpdateErrorDefault;
  }
}

// Each call builds a new table that the caller owns. Pass the same type to both factories, since
// nothing here ties the language of the labels to that of the errors.
std::unique_ptr<IMarlovoInfoStringInterface> MakeInfoStrings(StringInitType type) {
  if (type == Chinese) return std::make_unique<MarlovoInfoString>();
  return std::make_unique<MarlovoInfoStringEnglish>();
}
std::unique_ptr<IMarlovoErrorStringInterface> MakeErrorStrings(StringInitType type) {
  if (type == Chinese) return std::make_unique<MarlovoErrorString>();
  return std::make_unique<MarlovoErrorStringEnglish>();
}

}  // namespace Nubrex::Marlovo
