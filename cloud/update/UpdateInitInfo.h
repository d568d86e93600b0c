/*
 * Gathers the settings of one update job in UpdateInitInfo, a plain record with nested records for
 * the QTS options and the client's credentials. It has no logic, so nothing here checks that a
 * combination of settings makes sense. The defaults matter: a host changes only what differs from
 * them.
 */
#pragma once
// The host's description of an update job, with the values a new record holds.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Nubrex::Marlovo {

using OptString = std::optional<std::string>;

// No enumerator is 0, so a zeroed value is none of these; the record's own default is
// UpdateInitType_Normal.
enum UpdateInitType : int32_t {
  UpdateInitType_OnlyProgram = 1,
  UpdateInitType_OnlySource = 2,
  UpdateInitType_SourceCheckAndSync = 3,
  UpdateInitType_SourceCheckAndSync_Optimize_Full = 4,
  UpdateInitType_SourceCheckAndSync_Optimize_Part = 5,
  UpdateInitType_SourceCheckAndSync_Optimize_Full_Scatter = 6,
  UpdateInitType_Only_FirstExtract_All = 7,
  UpdateInitType_Only_FirstExtract_Part = 8,
  UpdateInitType_Only_FirstExtract_Fix = 9,
  UpdateInitType_Normal = 10,
};

enum VersionUpdateMode : int32_t {
  UpdateVersionConnectNormal = 1,
  UpdateVersionConnectParallel = 2,
  UpdateVersionConnectMixAuto = 3,
  UpdateVersionGetByCDN = 4,
};
enum MergeFilelistType : int32_t { NormalNotMergeRes = 1, MergeAppResIntoSDCARDRes = 2, ModifyResInSDCARDRes = 3 };
enum MarlovoImpType : int32_t { NormalMarlovo = 0, CustomizeMarlovo_QTCVFS = 1 };
// The numbers are not contiguous, as 2 has no name, so do not loop over them or use them as table
// indexes.
enum MarlovoDownloadEngineType : int32_t { NormalCurl = 1, PCDN = 3, CrosCurl = 4 };
// The numbers the configuration writes into "m_filelist_check_type" and "m_extract_type".
enum Filelist_Check_Type : int32_t {
  Filelist_Check_Type_Normal = 1,
  Filelist_Check_Type_Part = 2,
  Filelist_Check_Type_Full = 3,
  Filelist_Check_Type_Scatter = 4,
};
// Numbered differently from the list above: 2 is the partial choice in both, but 3 stands for Full
// there and fixToAll here.
enum First_Extract_type : int32_t { m_type_extract_all = 1, m_type_extract_part_resource = 2, m_type_extract_fixToAll = 3 };

struct QtsUpdateInfo {
  bool useMarlovoQts = false;
  int32_t qtsUpdateMode = 1;
  // Optional, so a map that was never given can be told from one given empty.
  std::optional<std::map<int32_t, std::string>> subpatchInfo;
};

// Filled by nobody in this system; the tokens are secrets and are never logged.
struct ClientAuthInfo {
  int32_t pravikChannelId = 0;
  std::string authUserId;
  std::string pravikToken;
  std::string zelkToken;
  std::string appIdentityKey;
};

struct UpdateInitInfo {
  // The CDN version address a new record carries (a deployment setting).
  static constexpr const char* kDefaultCdnVersionUrl = "https://cdn.invalid/marlovo/version";

  UpdateInitType updateInitType = UpdateInitType_Normal;
  OptString gameUpdateUrl;
  OptString versionUrl;
  uint32_t updateChannelId = 0;
  std::string userId;
  std::string worldId;
  bool grayUpdate = false;
  bool getChannelConfig = false;
  bool getRegionid = false;
  // Four flags start true: this one, bObb_type, m_append_source_action and mEnableApkDiffUpdate. A
  // host that does not want them must switch them off itself.
  bool bFirst_source_in_apk = true;
  bool bObb_type = true;
  std::string mNeedExtractList;
  bool m_append_source_action = true;
  bool mCreateDiffFilelist = false;
  bool mEnableIOSBgDownload = false;
  bool mEnableApkDiffUpdate = true;
  std::string sdCardPath;
  bool enableCDNGetVersion = false;
  // Present from the start although enableCDNGetVersion starts false, so having an address does
  // not mean that the CDN lookup is on.
  OptString cdnVersionUrl = std::string(kDefaultCdnVersionUrl);
  VersionUpdateMode versionGetMode = UpdateVersionConnectNormal;
  MergeFilelistType mergeFilelistType = NormalNotMergeRes;
  QtsUpdateInfo qtsUpdateInfo;
  bool enableSNI = false;
  bool bNoticeExtract = false;
  bool isSkipVersionServer = false;
  // intptr_t is wide enough to hold a pointer converted to an integer.
  std::map<std::string, intptr_t> funDic;
  std::map<std::string, uint32_t> downloadConfigDic;
  MarlovoImpType marlovoType = NormalMarlovo;
  uint32_t maxDLTask = 6;
  uint32_t maxDLPerTask = 3;
  uint32_t minDLGapSize = 262144;
  uint32_t maxConcurrentStreams = 1;
  int32_t connectorType = 1;
  MarlovoDownloadEngineType marlovoDownloadEngineType = NormalCurl;
  // Part of the record, so writing the whole record to a log would expose the tokens too.
  ClientAuthInfo clientAuthInfo;
};

}  // namespace Nubrex::Marlovo
