#pragma once
// Archive access over the update component's data manager: open one archive, then read files and ask for
// names, ids, sizes and folder flags. Reached only by scripts.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/update/YandleMobileData.h"

namespace Nubrex::Marlovo {

using OptString = std::optional<std::string>;

// The archive to open. The password is the caller's: it goes to the native side only, never to a log.
struct DataIFSInitInfo {
  bool isHasPwd = false;
  OptString password;
  uint64_t ifsFileSize = 0;
  OptString ifspath;
  OptString ifsname;
};

class IMarlovoIFSDataInterface {
public:
  virtual ~IMarlovoIFSDataInterface() = default;
  virtual bool Init(const DataIFSInitInfo& initinfo) = 0;
  virtual bool Uninit() = 0;
  virtual bool IsFileNewestInIFS(const std::string& fileName) = 0;
  virtual uint32_t GetLastError() = 0;
  virtual OptString GetIFSPath(bool bIfsInAPK) = 0;
  virtual OptString GetFileName(uint32_t fileId) = 0;
  virtual uint32_t GetFileId(const std::string& fileName) = 0;
  virtual uint32_t GetFileSize(uint32_t fileId) = 0;
  virtual bool IsDirectory(uint32_t fileId) = 0;
  virtual bool Read(uint32_t fileId, uint64_t offsetInFile, std::vector<uint8_t>* buff, uint32_t& readlength) = 0;
};

class MarlovoIFSDataImp final : public IMarlovoIFSDataInterface {
public:
  bool Init(const DataIFSInitInfo& initinfo) override;
  bool Uninit() override;
  bool IsFileNewestInIFS(const std::string& fileName) override;
  uint32_t GetLastError() override;
  OptString GetIFSPath(bool bIfsInAPK) override;
  OptString GetFileName(uint32_t fileId) override;
  uint32_t GetFileId(const std::string& fileName) override;
  uint32_t GetFileSize(uint32_t fileId) override;
  bool IsDirectory(uint32_t fileId) override;
  bool Read(uint32_t fileId, uint64_t offsetInFile, std::vector<uint8_t>* buff, uint32_t& readlength) override;

  // The archive-open JSON of `mInitinfo` (its texts escaped), or none without it.
  OptString getIFSConfig() const;

  std::unique_ptr<YandleMobile::YandleMobileData> mFactory;
  std::shared_ptr<YandleMobile::YandleMobileDataMgrInterface> mgr;
  std::shared_ptr<YandleMobile::YandleMobileDataReaderInterface> mReader;
  std::shared_ptr<YandleMobile::YandleMobileDataQueryInterface> mFinder;
  std::unique_ptr<DataIFSInitInfo> mInitinfo = std::make_unique<DataIFSInitInfo>();
};

class MarlovoIFSDataFactory {
public:
  // A new archive access on every call; the latest is kept.
  std::shared_ptr<IMarlovoIFSDataInterface> CreateMarlovoDataMgr();
  std::shared_ptr<IMarlovoIFSDataInterface> mMarlovoDataIfsMgr;
};

}  // namespace Nubrex::Marlovo
