// The job builders of the update manager: the native configuration of each job kind. Texts go through the
// JSON writer, so every value is escaped and the two fragments travel as JSON strings.
#include "cloud/core/ADebug.h"
#include "cloud/update/MarlovoFunction.h"
#include "cloud/update/MarlovoMgrImp.h"

namespace Nubrex::Marlovo {

namespace {

using Json = nlohmann::ordered_json;

// An absent text becomes an empty one, so the keys filled through this hold a JSON string and not
// null.
std::string Text(const OptString& s) { return s.value_or(""); }

// Split at every "|", ",", ";" and "#"; empty pieces stay, and an empty text gives one empty piece.
Json SplitList(const std::string& source) {
  Json list = Json::array();
  std::string piece;
  for (char c : source) {
    if (c == '|' || c == ',' || c == ';' || c == '#') {
      list.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  // The last piece has no separator after it, so it is added here: "a|b,,c" gives
  // ["a","b","","c"], and "a;" gives ["a",""].
  list.push_back(piece);
  return list;
}

// Three settings worked out from one qtsUpdateMode. BasicVersion takes the skip flag and QtsConfig
// the other two, so deriving them in one place keeps the sections of a job in step.
struct QtsMode {
  int updateType;
  bool usePatchDiff;
  bool skipVersionServer;
};

// Modes 1 to 3 and the default pass the host's skip flag on; 4 and 5 share type 26 and differ only
// in the fixed flag that replaces it. Gray updates count in mode 1 alone, so an unknown mode gives
// type 21 even when grayUpdate is set.
QtsMode QtsModeOf(const UpdateInitInfo& info) {
  const bool skip = info.isSkipVersionServer;
  switch (info.qtsUpdateInfo.qtsUpdateMode) {
    case 1: return {info.grayUpdate ? 23 : 21, true, skip};
    case 2: return {24, true, skip};
    case 3: return {25, false, skip};
    case 4: return {26, true, false};
    case 5: return {26, true, true};
    default: return {21, true, skip};
  }
}

}  // namespace

// Null when the host's date object does not implement the QTS interface as well. The pointer is
// borrowed from mDateMgr, so it must not be used after that object is gone.
QtsMarlovoDateInterface* MarlovoMgrImp::QtsDates() const {
  return dynamic_cast<QtsMarlovoDateInterface*>(mDateMgr.get());
}

// An unknown container path turns into an empty text here, so a job is still built, with an empty
// archive path in it. Each call asks the Android side again.
std::string MarlovoMgrImp::FirstExtractArchivePath() const {
  return Text(MarlovoFunction::GetFirstExtractIfsPath(mUpdateInitInfo.bFirst_source_in_apk, mUpdateInitInfo.bObb_type));
}

void MarlovoMgrImp::AddClientAuthInfo(Json& section) const {
  const auto& a = mUpdateInitInfo.clientAuthInfo;
  section["zelk_token"] = a.zelkToken;
  section["pravik_channel_id"] = a.pravikChannelId;
  section["pravik_auth_token"] = a.pravikToken;
  section["app_identity_key"] = a.appIdentityKey;
  section["auth_user_id"] = a.authUserId;
}

// Builds the top-level keys that the jobs share. "use_qts" depends on the job: a program job
// carries the host's choice, the two QTS jobs carry a fixed true, and the others have no such key.
MarlovoMgrImp::Json MarlovoMgrImp::Head(int updateType, Job job) {
  const auto& info = mUpdateInitInfo;
  const auto level = ADebug::Level();
  using P = ADebug::LogPriority;
  Json j = Json::object();
  j["m_update_type"] = updateType;
  // The two flags nest: level Info turns both on, level Error only log_error, and another level
  // neither.
  j["log_debug"] = level == P::Info;
  j["log_error"] = level == P::Info || level == P::Error;
  j["log_save_path"] = mDateMgr->GetUpdateTempPath();
  j["need_down_size"] = true;
  j["quadrin_path"] = mDateMgr->GetUpdateQuadrinPath();
  j["enable_sni"] = info.enableSNI;
  j["connector_type"] = info.connectorType;
  j["download_config_dic"] = downloadConfigDicJson;
  if (job == Job::Program) j["use_qts"] = info.qtsUpdateInfo.useMarlovoQts;
  j["marlovo_engine_type"] = static_cast<int32_t>(info.marlovoDownloadEngineType);
  j["max_concurrent_streams"] = info.maxConcurrentStreams;
  if (job == Job::Qts || job == Job::Subpatch) j["use_qts"] = true;
  return j;
}

// Every job gets the server, the service id, the app version, the user and world ids and the auth
// block; the rest depends on the job. Part and Full add only the source version to that set,
// Source and Program add the CDN keys, and the QTS jobs add their own.
MarlovoMgrImp::Json MarlovoMgrImp::BasicVersion(Job job) {
  const auto& info = mUpdateInitInfo;
  const bool sourceOrProgram = job == Job::Source || job == Job::Program;
  const bool qts = job == Job::Qts || job == Job::Subpatch;
  Json j = Json::object();
  // The single address is sent as a list; when it is absent the list is [""], not an empty one.
  j["m_server_url_list"] = Json::array({Text(info.gameUpdateUrl)});
  j["nubrex_service_id"] = info.updateChannelId;
  j["m_cur_app_version_str"] = mDateMgr->GetCurrentProgramVersion();
  if (job != Job::Program) j["m_cur_src_version_str"] = mDateMgr->GetCurrentSourceVersion();
  j["nubrex_user_id"] = info.userId;
  j["nubrex_world_id"] = info.worldId;
  if (sourceOrProgram || job == Job::FirstExtract || qts) j["m_version_url_list"] = Json::array({Text(info.versionUrl)});
  if (sourceOrProgram || job == Job::CheckSync || qts) {
    j["m_u32GetChannelConfig"] = info.getChannelConfig ? 1 : 0;
    j["m_u32GetRegionid"] = info.getRegionid ? 1 : 0;
  }
  if (sourceOrProgram) {
    j["cdn_version_url"] = SplitList(Text(info.cdnVersionUrl));
    j["m_version_json_save_path"] = mDateMgr->GetUpdateSourceSavePath();
    j["mVersionGetMode"] = static_cast<int32_t>(info.versionGetMode);
    j["m_enable_cdn_getversion"] = info.enableCDNGetVersion;
  }
  if (qts) j["use_qts_marlovo"] = true;
  if (job == Job::Qts) {
    // QtsDates() is used here without a test, so a Qts job may call this only after checking it,
    // as QtsConfig does.
    j["fix_file_info_list_path"] = QtsDates()->GetQtsFixSourceFileJsonPath();
    j["m_skip_version_srv"] = QtsModeOf(info).skipVersionServer;
  }
  AddClientAuthInfo(j);
  return j;
}

MarlovoMgrImp::Json MarlovoMgrImp::PredownloadConfig() {
  Json j = Json::object();
  j["m_cur_sdcard_path"] = mUpdateInitInfo.sdCardPath;
  j["m_cur_app_version_str"] = mDateMgr->GetCurrentProgramVersion();
  j["m_cur_src_version_str"] = mDateMgr->GetCurrentSourceVersion();
  return j;
}

// extractType matters only for Job::FirstExtract; when the Source, Program and CheckSync jobs
// embed this section, neither the type nor the folder list is written.
MarlovoMgrImp::Json MarlovoMgrImp::FirstExtract(Job job, First_Extract_type extractType) {
  Json j = Json::object();
  const std::string save = mDateMgr->GetUpdateSourceSavePath();
  j["m_ifs_extract_path"] = save;
  j["m_ifs_res_save_path"] = save;
  if (job == Job::FirstExtract) {
    j["m_append_source_action"] = false;
    j["m_extract_type"] = static_cast<int32_t>(extractType);
    if (extractType == m_type_extract_part_resource)
      j["m_need_extract_dir_list"] = SplitList(mUpdateInitInfo.mNeedExtractList);
  }
  Json file = Json::object();
  file["filepath"] = FirstExtractArchivePath();
  file["filename"] = "first_source.ifs";
  j["filelist"] = Json::array({file});
  return j;
}

MarlovoMgrImp::Json MarlovoMgrImp::SubpatchInfoList() const {
  const auto& sub = mUpdateInitInfo.qtsUpdateInfo.subpatchInfo;
  // Absent and empty lists both become JSON null, so the "subpatch_info_list" key is still present
  // in the job.
  if (!sub || sub->empty()) return nullptr;
  Json list = Json::array();
  for (const auto& [id, version] : *sub) {
    Json e = Json::object();
    e["id"] = id;
    e["version"] = version;
    list.push_back(e);
  }
  return list;
}

// Head, "basic_version" and "predownload_config": how every job but the QTS ones begins.
MarlovoMgrImp::Json MarlovoMgrImp::Opening(int updateType, Job job) {
  Json j = Head(updateType, job);
  j["basic_version"] = BasicVersion(job);
  j["predownload_config"] = PredownloadConfig();
  return j;
}

// A section that starts with the archive folder and the extraction folder.
MarlovoMgrImp::Json MarlovoMgrImp::Folders(const std::string& extractPath) {
  Json j = Json::object();
  j["m_ifs_save_path"] = mDateMgr->GetUpdateSourceSavePath();
  j["m_file_extract_path"] = extractPath;
  return j;
}

void MarlovoMgrImp::AddDownloadLimits(Json& section) const {
  section["m_max_dl_task"] = mUpdateInitInfo.maxDLTask;
  section["m_max_dl_per_task"] = mUpdateInitInfo.maxDLPerTask;
  section["m_min_dl_gap_size"] = mUpdateInitInfo.minDLGapSize;
}

std::optional<MarlovoMgrImp::Json> MarlovoMgrImp::SourceConfig() {
  const auto& info = mUpdateInitInfo;
  // Only an absent address ends the build here; an empty one passes, and SplitList turns it into
  // [""].
  if (!info.cdnVersionUrl) return std::nullopt;
  Json j = Opening(info.grayUpdate ? 23 : 21, Job::Source);
  if (mNeedFirstExtract) j["first_extract"] = FirstExtract(Job::Source);
  Json d = Folders(mDateMgr->GetUpdateSourceSavePath());
  d["UseDiffFlist"] = info.mCreateDiffFilelist;
  d["enable_ios_bgdownload"] = info.mEnableIOSBgDownload;
  d["filelist_info_json_file_path"] = mDateMgr->GetUpdateSourceSavePath() + "/user_filelist.json";
  d["merge_filelist_type"] = static_cast<int32_t>(info.mergeFilelistType);
  d["marlovo_imp_type"] = static_cast<int32_t>(info.marlovoType);
  d["func_dic"] = funcInfoJson;
  AddDownloadLimits(d);
  d["notice_extract"] = info.bNoticeExtract;
  j["full_diff"] = d;
  return j;
}

std::optional<MarlovoMgrImp::Json> MarlovoMgrImp::ProgramConfig() {
  const auto& info = mUpdateInitInfo;
  if (!info.cdnVersionUrl) return std::nullopt;
  Json j = Opening(info.grayUpdate ? 22 : 20, Job::Program);
  if (mNeedFirstExtract) j["first_extract"] = FirstExtract(Job::Program);
  const std::string temp = mDateMgr->GetUpdateTempPath();
  Json d = Json::object();
  d["m_diff_config_save_path"] = temp;
  d["m_diff_temp_path"] = temp;
  // This limit is fixed in the code, while the three download limits below come from the init
  // info.
  d["m_nMaxDownloadSpeed"] = 102400000;
  d["m_apk_abspath"] = Text(MarlovoFunction::GetCurrentVersionApkPath());
  AddDownloadLimits(d);
  d["m_enable_apk_diff"] = info.mEnableApkDiffUpdate;
  j["basic_diffupdata"] = d;
  return j;
}

// Needs no CDN address, so it always yields a configuration. Part and Full send the same type 19;
// m_filelist_check_type tells the jobs apart.
std::optional<MarlovoMgrImp::Json> MarlovoMgrImp::CheckSyncConfig() {
  const auto& info = mUpdateInitInfo;
  Json j = Opening(19, Job::CheckSync);
  if (mNeedFirstExtract) j["first_extract"] = FirstExtract(Job::CheckSync);
  Json c = Folders(mDateMgr->GetUpdateSourceSavePath());
  c["m_filelist_check_type"] = static_cast<int32_t>(Filelist_Check_Type_Normal);
  c["enable_ios_bgdownload"] = info.mEnableIOSBgDownload;
  c["marlovo_imp_type"] = static_cast<int32_t>(info.marlovoType);
  c["func_dic"] = funcInfoJson;
  AddDownloadLimits(c);
  c["notice_extract"] = info.bNoticeExtract;
  j["filelist_check"] = c;
  return j;
}

std::optional<MarlovoMgrImp::Json> MarlovoMgrImp::PartConfig() {
  const auto& info = mUpdateInitInfo;
  // Without this test SplitList would turn the empty text into a list with one empty folder name.
  if (info.mNeedExtractList.empty()) return std::nullopt;
  Json j = Opening(19, Job::Part);
  Json c = Folders(mDateMgr->GetUpdateSourceSavePath());
  c["m_app_ifs_path"] = FirstExtractArchivePath();
  c["m_filelist_check_type"] = static_cast<int32_t>(Filelist_Check_Type_Part);
  c["m_need_extract_dir_list"] = SplitList(info.mNeedExtractList);
  c["enable_ios_bgdownload"] = info.mEnableIOSBgDownload;
  c["notice_extract"] = info.bNoticeExtract;
  j["filelist_check"] = c;
  return j;
}

std::optional<MarlovoMgrImp::Json> MarlovoMgrImp::FullConfig() {
  const auto& info = mUpdateInitInfo;
  Json j = Opening(19, Job::Full);
  Json c = Folders(mDateMgr->GetUpdateSourceSavePath());
  c["m_app_ifs_path"] = FirstExtractArchivePath();
  // The scattered variant shares this builder and differs only in the check type, chosen by
  // updateInitType.
  c["m_filelist_check_type"] = static_cast<int32_t>(
      info.updateInitType == UpdateInitType_SourceCheckAndSync_Optimize_Full_Scatter ? Filelist_Check_Type_Scatter
                                                                                     : Filelist_Check_Type_Full);
  c["enable_ios_bgdownload"] = info.mEnableIOSBgDownload;
  c["notice_extract"] = info.bNoticeExtract;
  j["filelist_check"] = c;
  return j;
}

std::optional<MarlovoMgrImp::Json> MarlovoMgrImp::FirstExtractConfig(First_Extract_type extractType) {
  // Only part extraction needs the folder list; the all and fix kinds are built without it.
  if (extractType == m_type_extract_part_resource && mUpdateInitInfo.mNeedExtractList.empty()) return std::nullopt;
  // Uses the plain source type 21 and a full_diff section cut down to the folders and the
  // extraction notice. A gray update does not change the type, and mNeedFirstExtract is not asked,
  // since extraction is the job itself.
  Json j = Opening(21, Job::FirstExtract);
  j["first_extract"] = FirstExtract(Job::FirstExtract, extractType);
  Json d = Folders(mDateMgr->GetUpdateSourceSavePath());
  d["notice_extract"] = mUpdateInitInfo.bNoticeExtract;
  j["full_diff"] = d;
  return j;
}

std::optional<MarlovoMgrImp::Json> MarlovoMgrImp::QtsConfig() {
  auto* qts = QtsDates();
  if (!qts) return std::nullopt;
  const auto& info = mUpdateInitInfo;
  const QtsMode mode = QtsModeOf(info);
  Json j = Head(mode.updateType, Job::Qts);
  j["basic_version"] = BasicVersion(Job::Qts);
  Json d = Folders(qts->GetQtsUpdateSourcePatchExtractPath());
  d["m_ifs_diff_extract_path"] = qts->GetQtsUpdateSourceDiffExtractPath();
  d["UseDiffFlist"] = info.mCreateDiffFilelist;
  d["m_cur_src_version_str"] = mDateMgr->GetCurrentSourceVersion();
  // The host's number is sent as it is, even when QtsModeOf fell back to its default: mode 7
  // travels as 7, with update type 21 and use_patch_diff true.
  d["update_mode"] = info.qtsUpdateInfo.qtsUpdateMode;
  d["use_patch_diff"] = mode.usePatchDiff;
  d["fix_file_info_list_path"] = qts->GetQtsFixSourceFileJsonPath();
  d["notice_extract"] = info.bNoticeExtract;
  d["m_pre_download_path"] = qts->GetQtsPreDownloadPath();
  // Here the host's flag is written as given; basic_version holds the mode's value, so in modes 4
  // and 5 the two can differ.
  d["m_skip_version_srv"] = info.isSkipVersionServer;
  j["full_diff"] = d;
  j["subpatch_info_list"] = SubpatchInfoList();
  return j;
}

// Ignores the host's qtsUpdateMode: the type, mode and patch flag are fixed at 21, 2 and true.
// BasicVersion writes neither the fix list path nor the skip flag for this job, so the mode is not
// consulted there either.
std::optional<MarlovoMgrImp::Json> MarlovoMgrImp::SubpatchConfig() {
  auto* qts = QtsDates();
  if (!qts) return std::nullopt;
  const auto& info = mUpdateInitInfo;
  Json j = Head(21, Job::Subpatch);
  j["basic_version"] = BasicVersion(Job::Subpatch);
  Json d = Folders(qts->GetQtsUpdateSourcePatchExtractPath());
  d["m_ifs_diff_extract_path"] = qts->GetQtsUpdateSourceDiffExtractPath();
  d["UseDiffFlist"] = info.mCreateDiffFilelist;
  d["update_mode"] = 2;
  d["use_patch_diff"] = true;
  d["m_cur_src_version_str"] = mDateMgr->GetCurrentSourceVersion();
  d["notice_extract"] = info.bNoticeExtract;
  j["full_diff"] = d;
  j["subpatch_info_list"] = SubpatchInfoList();
  return j;
}

// The builders, each inside the start frame.
bool MarlovoMgrImp::StartSourceUpdate() {
  // The lambda delays the work: paths and versions are read when RunJob calls the builder, not
  // when its arguments are prepared.
  return RunJob(UpdateType_Source, [this] { return SourceConfig(); });
}
bool MarlovoMgrImp::StartProgramUpdate() {
  return RunJob(UpdateType_Program, [this] { return ProgramConfig(); });
}
bool MarlovoMgrImp::StartSourceCheckAndSync() {
  return RunJob(UpdateType_SourceCheckAndSync, [this] { return CheckSyncConfig(); });
}
bool MarlovoMgrImp::StartSourceCheckAndSync_Part() {
  return RunJob(UpdateType_SourceCheckAndSync_Optimize_Part, [this] { return PartConfig(); });
}
bool MarlovoMgrImp::StartSourceCheckAndSync_Full() {
  return RunJob(UpdateType_SourceCheckAndSync_Optimize_Full, [this] { return FullConfig(); });
}
bool MarlovoMgrImp::StartFirstExtractAll() {
  return RunJob(
      UpdateType_Only_FirstExtract_All, [this] { return FirstExtractConfig(m_type_extract_all); }, true);
}
bool MarlovoMgrImp::StartFirstExtractPart() {
  return RunJob(
      UpdateType_Only_FirstExtract_Part, [this] { return FirstExtractConfig(m_type_extract_part_resource); }, true);
}
bool MarlovoMgrImp::StartFirstExtractFix() {
  return RunJob(
      UpdateType_Only_FirstExtract_Fix, [this] { return FirstExtractConfig(m_type_extract_fixToAll); }, true);
}
bool MarlovoMgrImp::StartQtsSourceUpdate() {
  if (!QtsDates()) return false;  // tested before the previous job is released
  // Runs under the same UpdateType_Source as StartSourceUpdate; the difference lies in the
  // builder.
  return RunJob(UpdateType_Source, [this] { return QtsConfig(); });
}

}  // namespace Nubrex::Marlovo
