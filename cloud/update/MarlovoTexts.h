#pragma once
// The update's progress labels and error sentences, in Chinese and in English.
#include <memory>
#include <string>

#include "cloud/update/MarlovoInterfaces.h"

namespace Nubrex::Marlovo {

class IMarlovoInfoStringInterface {
public:
  virtual ~IMarlovoInfoStringInterface() = default;
  // The label of a stage; `isDownloading` says whether a size text belongs after it.
  virtual std::string GetUpdateInfoString(VERSIONSTAGE curVersionStage, UpdateType updatetype, bool& isDownloading) const = 0;
};

class IMarlovoErrorStringInterface {
public:
  virtual ~IMarlovoErrorStringInterface() = default;
  virtual std::string GetUpdateErrorString(YandleMobile::error_type errortype) const = 0;
};

// The 21 labels, in field order; both languages share the stage mapping.
class MarlovoInfoStringTable : public IMarlovoInfoStringInterface {
public:
  std::string GetUpdateInfoString(VERSIONSTAGE curVersionStage, UpdateType updatetype, bool& isDownloading) const override;

  const std::string strUpdateInfoDefault, strUpdateInfoGettingAppVersion, strUpdateInfoGettingSrcVersion,
      strUpdateInfoFirstExtract, strUpdateInfoApkDownloadConfig, strUpdateInfoApkDownDiff, strUpdateInfoApkDownFull,
      strUpdateInfoApkCheckCompleted, strUpdateInfoApkCheckLocal, strUpdateInfoApkCheckConfig,
      strUpdateInfoApkCheckDiff, strUpdateInfoApkMergeDiff, strUpdateInfoApkCheckFull,
      strUpdateInfoApkCheckPredownload, strUpdateInfoSourceDownloadList, strUpdateInfoSourcePrepareUpdate,
      strUpdateInfoSourceAnalyseDiff, strUpdateInfoSourceDownload, strUpdateInfoSourceExtract,
      strUpdateInfoSourceCheckPredownload, strUpdateInfoSourceExtractPredownload;

protected:
  explicit MarlovoInfoStringTable(const char* const (&texts)[21]);
};

class MarlovoInfoString final : public MarlovoInfoStringTable {
public:
  MarlovoInfoString();
};
class MarlovoInfoStringEnglish final : public MarlovoInfoStringTable {
public:
  MarlovoInfoStringEnglish();
};

// The 9 sentences, in field order, chosen by the decoded error type.
class MarlovoErrorStringTable : public IMarlovoErrorStringInterface {
public:
  std::string GetUpdateErrorString(YandleMobile::error_type errortype) const override;

  const std::string strUpdateErrorDefault, strUpdateErrorNetError, strUpdateErrorNetTimeOut, strUpdateErrorNoSpace,
      strUpdateErrorOtherSystemError, strUpdateErrorOtherError, strUpdateErrorNotSupport, strUpdateErrorNotSure,
      strUpdateErrorNetNotSupport;

protected:
  explicit MarlovoErrorStringTable(const char* const (&texts)[9]);
};

class MarlovoErrorString final : public MarlovoErrorStringTable {
public:
  MarlovoErrorString();
};
class MarlovoErrorStringEnglish final : public MarlovoErrorStringTable {
public:
  MarlovoErrorStringEnglish();
};

// The pair a manager uses: Chinese for `Chinese`, English for any other value.
std::unique_ptr<IMarlovoInfoStringInterface> MakeInfoStrings(StringInitType type);
std::unique_ptr<IMarlovoErrorStringInterface> MakeErrorStrings(StringInitType type);

}  // namespace Nubrex::Marlovo
