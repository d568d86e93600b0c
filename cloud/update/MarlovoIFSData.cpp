/*
 * Opens one archive through the data manager and forwards file lookups and reads to it. Init
 * copies the request, renders it as JSON, creates the manager from that text and then takes a
 * reader and a query object from it. Each lookup or read needs both the manager and its own helper
 * object, and gives a none value or false when either is missing. Uninit drops the manager alone,
 * which is enough to switch those calls off.
 */
#include "cloud/update/MarlovoIFSData.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "cloud/update/MarlovoFunction.h"
#include "platform/secrets/Json.h"

namespace Nubrex::Marlovo {

namespace {
// Returned for ids, sizes and the last error when there is no manager to ask; it is the largest
// uint32_t value.
constexpr uint32_t kNone = 4294967295u;
}

bool MarlovoIFSDataImp::Init(const DataIFSInitInfo& initinfo) {
  mFactory = std::make_unique<YandleMobile::YandleMobileData>();
  mInitinfo->ifsname = initinfo.ifsname;
  mInitinfo->ifspath = initinfo.ifspath;
  mInitinfo->ifsFileSize = initinfo.ifsFileSize;
  mInitinfo->isHasPwd = initinfo.isHasPwd;
  mInitinfo->password = initinfo.password;
  OptString config = getIFSConfig();
  mgr = config ? mFactory->CreateDataMgr(*config) : nullptr;
  if (config) std::fill(config->begin(), config->end(), '\0');  // the password does not linger in freed memory
  if (!mgr) return false;
  mReader = mgr->GetDataReader();
  // mgr stays set on this failure, so Uninit still has a manager to close.
  if (!mReader) return false;
  mFinder = mgr->GetDataQuery();
  return mFinder != nullptr;
}

OptString MarlovoIFSDataImp::getIFSConfig() const {
  if (!mInitinfo) return std::nullopt;
  using nlohmann::ordered_json;
  const DataIFSInitInfo& i = *mInitinfo;
  ordered_json file;
  file["filemetaurl"] = "";
  file["filename"] = i.ifsname.value_or("");
  file["filepath"] = i.ifspath.value_or("");
  file["filesize"] = i.ifsFileSize;
  file["readonly"] = true;
  file["resfilename"] = "";
  file["url"] = i.ifspath.value_or("");
  ordered_json ifs;
  ifs["filelist"] = ordered_json::array({file});
  ifs["hasifs"] = true;
  ifs["password"] = {{"haspassword", i.isHasPwd}, {"value", i.password.value_or("")}};
  ordered_json root;
  root["ifs"] = std::move(ifs);
  return cp::secrets::DumpJson(root);
}

bool MarlovoIFSDataImp::Uninit() {
  // A second call, or one without a manager, gives false.
  if (!mgr) return false;
  const bool r = mgr->Uninit();
  mgr.reset();
  return r;
}

bool MarlovoIFSDataImp::IsFileNewestInIFS(const std::string&) { return true; }

uint32_t MarlovoIFSDataImp::GetLastError() { return mgr ? mgr->MgrGetDataMgrLastError() : kNone; }

// The fixed true picks the "main." OBB container when the archive is not in the APK; with
// bIfsInAPK set it has no effect.
OptString MarlovoIFSDataImp::GetIFSPath(bool bIfsInAPK) { return MarlovoFunction::GetFirstExtractIfsPath(bIfsInAPK, true); }

OptString MarlovoIFSDataImp::GetFileName(uint32_t fileId) {
  return mFinder && mgr ? mFinder->GetFileName(fileId) : std::nullopt;
}
uint32_t MarlovoIFSDataImp::GetFileId(const std::string& fileName) {
  return mFinder && mgr ? mFinder->GetFileId(fileName) : kNone;
}
uint32_t MarlovoIFSDataImp::GetFileSize(uint32_t fileId) { return mFinder && mgr ? mFinder->GetFileSize(fileId) : kNone; }
bool MarlovoIFSDataImp::IsDirectory(uint32_t fileId) { return mFinder && mgr && mFinder->IsDirectory(fileId); }
bool MarlovoIFSDataImp::Read(uint32_t fileId, uint64_t offsetInFile, std::vector<uint8_t>* buff, uint32_t& readlength) {
  return mReader && mgr && mReader->Read(fileId, offsetInFile, buff, readlength);
}

std::shared_ptr<IMarlovoIFSDataInterface> MarlovoIFSDataFactory::CreateMarlovoDataMgr() {
  mMarlovoDataIfsMgr = std::make_shared<MarlovoIFSDataImp>();
  return mMarlovoDataIfsMgr;
}

}  // namespace Nubrex::Marlovo
