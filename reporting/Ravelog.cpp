/*
 * Sends events, logins, device values and uploads through the native rvg_ functions. Most events
 * are encoded into one shared writer under the client's lock; ReportEventV2 uses a local writer
 * instead. A cloud upload first registers an observer with the manager and then calls the native
 * side. A poll thread fetches JSON results, matches each one by source id, event name and file
 * name, and calls the observer outside the manager's lock. When the native side refuses an upload,
 * the same matching runs at once on the caller's thread. The manager's mutex guards both the
 * registrations and the start and end of the poll thread.
 */
#include "reporting/Ravelog.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/sdk/ravelog.h"
#include "platform/secrets/Json.h"
#include "platform/secrets/Secrets.h"

namespace RVG {
namespace {

using cp::engine::EngineLog;

// A malloc'd native text: copied, then released.
std::string Take(char* text) {
  // Null becomes an empty string, so callers cannot tell a missing text from an empty one.
  if (!text) return {};
  std::string out(text);
  std::free(text);
  return out;
}

// An empty buffer is passed on as a null pointer, together with a length of 0 from the size cap at
// the call.
const uint8_t* Ptr(const Bytes& bytes) { return bytes.empty() ? nullptr : bytes.data(); }
// Saturates instead of wrapping: a size of 3000000000 gives 2147483647, where a plain cast would
// give a negative length.
int32_t Len(std::size_t n) { return n > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n); }

}  // namespace

// ---- RvgLog -------------------------------------------------------------------------------------------------

void RvgLog::TDebug(const std::string& m) {
  // A line is written when the set level is at or below its own. At Warning (2), TInfo fails the
  // test 2 <= 1 and TWarning passes 2 <= 2; None (4) stops all of them. Debug lines go out as
  // engine Info lines.
  if (tLevel.load() <= RvgLogPriority::Debug) EngineLog::Info(cp::secrets::Mask(m));
}
void RvgLog::TInfo(const std::string& m) {
  if (tLevel.load() <= RvgLogPriority::Info) EngineLog::Info(cp::secrets::Mask(m));
}
void RvgLog::TWarning(const std::string& m) {
  if (tLevel.load() <= RvgLogPriority::Warning) EngineLog::Warning(cp::secrets::Mask(m));
}
void RvgLog::TError(const std::string& m) {
  if (tLevel.load() <= RvgLogPriority::Error) EngineLog::Error(cp::secrets::Mask(m));
}
void RvgLog::TException(const std::exception& e) {
  // Exceptions share the Error threshold, and their text is masked like any other line.
  if (tLevel.load() <= RvgLogPriority::Error) EngineLog::Exception(cp::secrets::Mask(e.what()));
}

// ---- records ------------------------------------------------------------------------------------------------

void CustomInfo::WriteTo(RvgBufferWriter& writer) const {
  // The pair count goes first, then key and value in the map's sorted order: {b:2, a:1} is written
  // as 2, a, 1, b, 2. ReadFrom relies on this layout through ReadMap.
  writer.Write(static_cast<int32_t>(KVInfo.size()));
  for (const auto& [key, value] : KVInfo) {
    writer.WriteObject(key);
    // Masking happens only on the way out and KVInfo keeps the original, so a record read back
    // holds the masked text for a secret key.
    writer.WriteObject(cp::secrets::MaskValue(key, value));
  }
}
void CustomInfo::ReadFrom(RvgBufferReader& reader) { reader.ReadMap(KVInfo); }

// The order of the writes is the record's layout. ReadFrom takes the fields in the same order, so
// a field added or moved here must change there too.
void UserInfo::WriteTo(RvgBufferWriter& writer) const {
  writer.Write(UserID);
  writer.Write(NickName);
  writer.Write(Region);
  writer.Write(AccountType);
  writer.Write(Gender);
  writer.Write(Age);
  writer.Write(Level);
}
void UserInfo::ReadFrom(RvgBufferReader& reader) {
  reader.Read(UserID);
  reader.Read(NickName);
  reader.Read(Region);
  reader.Read(AccountType);
  reader.Read(Gender);
  reader.Read(Age);
  reader.Read(Level);
}

BLBFileData::BLBFileData(int32_t srcID, const std::string& eventName, const std::string& fileName,
                         std::shared_ptr<IRavelogObserver> callback) {
  // All or nothing: if one argument is invalid, the record keeps its id of -1 and empty names, and
  // the callback is released. Such a record can never match a result.
  if (srcID > 0 && !eventName.empty() && !fileName.empty()) {
    mSrcID = srcID;
    mEventName = eventName;
    mFileName = fileName;
    mCallback = std::move(callback);
  }
}

bool BLBFileData::Equals(int32_t srcID, const std::string& eventName, const std::string& fileName) const {
  // The checks on the arguments stop a query with id -1 and empty names from matching a record
  // that the constructor left at its defaults.
  return srcID > 0 && !eventName.empty() && !fileName.empty() && srcID == mSrcID && eventName == mEventName &&
         fileName == mFileName;
}

bool RVGObserverData::FromJson(const std::string& json) {
  const auto parsed = cp::secrets::ParseJsonOrDiscarded(json);
  // Malformed text and valid JSON of another kind, such as an array or a number, both end here.
  if (!parsed.is_object()) return false;
  auto integer = [&](const char* key, int32_t& target) {
    auto it = parsed.find(key);
    if (it != parsed.end() && it->is_number_integer()) {
      const auto v = it->get<int64_t>();
      // A value outside 32 bits is ignored, not truncated: 3000000000 for rvg_srcID leaves it at
      // -1, which the caller then drops as invalid.
      if (v >= INT32_MIN && v <= INT32_MAX) target = static_cast<int32_t>(v);
    }
  };
  auto text = [&](const char* key, std::string& target) {
    auto it = parsed.find(key);
    if (it != parsed.end() && it->is_string()) target = it->get<std::string>();
  };
  integer("rvg_result", rvg_result);
  integer("rvg_srcID", rvg_srcID);
  text("rvg_eventName", rvg_eventName);
  text("rvg_fileName", rvg_fileName);
  return true;
}

// ---- observer manager ---------------------------------------------------------------------------------------

RavelogOberverManager& RavelogOberverManager::GetInstance() {
  static auto* instance = new RavelogOberverManager;  // never destroyed: its poll thread may still run at exit
  return *instance;
}

std::size_t RavelogOberverManager::Pending() const {
  std::lock_guard lock(mLockObj);
  return mObserverSet.size();
}

void RavelogOberverManager::Add(int32_t srcID, const std::string& eventName, const std::string& fileName,
                                std::shared_ptr<IRavelogObserver> callback) {
  std::lock_guard lock(mLockObj);
  // The test runs before the insertion, so a registration is dropped once 1001 are waiting. The
  // caller is not told: the upload still goes ahead, but its observer will not hear the result.
  if (mObserverSet.size() > kMaxPending) return;
  mObserverSet.push_back(std::make_unique<BLBFileData>(srcID, eventName, fileName, std::move(callback)));
  // A running poller will see the new entry, because it can only stop while holding this lock with
  // the list empty. This return also lets an observer on the poll thread start another upload
  // without joining its own thread.
  if (mIsRunning.load()) return;
  // Set before the thread exists, so that a second registration cannot start another poller.
  mIsRunning.store(true);
  if (mThread.joinable()) mThread.join();  // the last poller has cleared the mark and is returning
  mThread = std::thread([this] {
    pthread_setname_np(pthread_self(), "RVG_File_Observ");  // "RVG_File_Observer", cut to the 15-byte limit
    DoRun();
  });
}

// Removes and returns the oldest registration with this id and these names. Equal uploads are
// therefore answered in the order they were registered, one per result.
std::unique_ptr<BLBFileData> RavelogOberverManager::PopBLBFileData(int32_t srcID, const std::string& eventName,
                                                                   const std::string& fileName) {
  std::lock_guard lock(mLockObj);
  for (auto it = mObserverSet.begin(); it != mObserverSet.end(); ++it) {
    if ((*it)->Equals(srcID, eventName, fileName)) {
      // Ownership moves out before the erase, so the record and its callback outlive the list
      // entry and can be used without the lock.
      auto found = std::move(*it);
      mObserverSet.erase(it);
      return found;
    }
  }
  return nullptr;
}

int32_t RavelogOberverManager::NotifyUploadResult(int32_t srcID, const std::string& eventName,
                                                  const std::string& fileName, int32_t result) {
  if (srcID <= 0 || eventName.empty() || fileName.empty()) return -1;
  // The lock is already released when the observer runs, so the observer may register or look up
  // uploads itself. An exception it throws reaches the caller of this method.
  auto found = PopBLBFileData(srcID, eventName, fileName);
  if (!found) return -1;
  if (found->mCallback) found->mCallback->OnFileNotify(srcID, eventName, fileName, result);
  // 0 means that a registration was found and removed, even if it was made without an observer.
  return 0;
}

void RavelogOberverManager::PostNotifyUploadResult(const std::string& jsonData) {
  if (jsonData.empty()) return;
  try {
    RVGObserverData data;
    // Thrown only to reach the handler below, which logs it. A JSON object without a usable id or
    // names is dropped silently instead.
    if (!data.FromJson(jsonData)) throw std::runtime_error("not a JSON object");
    if (data.rvg_srcID <= 0 || data.rvg_eventName.empty() || data.rvg_fileName.empty()) return;
    // A result without a registration is ignored, for instance one whose upload was forgotten by
    // Close.
    auto found = PopBLBFileData(data.rvg_srcID, data.rvg_eventName, data.rvg_fileName);
    if (found && found->mCallback)
      found->mCallback->OnFileNotify(data.rvg_srcID, data.rvg_eventName, data.rvg_fileName, data.rvg_result);
  } catch (const std::exception& e) {
    if (*e.what()) EngineLog::Error(std::string("json serila error, ") + e.what());
  } catch (...) {
    // Both handlers matter because this runs on the poll thread, where an escaping exception would
    // terminate the process.
    EngineLog::Error("RVG upload result not delivered: an observer failed with an unknown error");
  }
}

// Must not be called from an observer on the poll thread, since that thread would then join
// itself. The wait can last a whole poll pause, because the sleep is not interrupted.
void RavelogOberverManager::Close() {
  std::thread poller;
  {
    std::lock_guard lock(mLockObj);
    mObserverSet.clear();
    mClosing.store(true);
    // The thread is taken out under the lock but joined after it is released: the poller needs the
    // same lock to see the closing mark, so joining inside would deadlock.
    poller = std::move(mThread);
  }
  if (poller.joinable()) poller.join();
  std::lock_guard lock(mLockObj);
  // Cleared only after the join. Any earlier, the poller could miss the mark and keep running
  // while Close waits for it.
  mClosing.store(false);
  mIsRunning.store(false);
  pollInterval_.store(1000);
}

void RavelogOberverManager::DoRun() {
  // Counts down the empty polls that are still allowed. With 60 polls and a pause of 1000 ms the
  // thread ends after about a minute without results, but only if no registration is waiting.
  int idle = kIdlePolls;
  // Results fetched in a row without an empty poll between them.
  int64_t streak = 0;
  for (;;) {
    {
      // The emptiness test and the clearing of the mark are one step, so a registration made meanwhile always
      // finds either this poller running or the mark cleared.
      std::lock_guard lock(mLockObj);
      if (mClosing.load() || (idle <= 0 && mObserverSet.empty())) {
        mIsRunning.store(false);
        return;
      }
    }
    // Fetched without the lock, so registrations are not held up by the native call.
    const auto text = Ravelog::GetUploadFileResult();
    if (!text || text->empty()) {
      streak = 0;
      // May fall below zero while registrations wait. The poller then ends at the next check that
      // finds the list empty, unless a result has restored the count.
      --idle;
      std::this_thread::sleep_for(std::chrono::milliseconds(pollInterval_.load()));
    } else {
      PostNotifyUploadResult(*text);
      ++streak;
      idle = kIdlePolls;
      // Results are drained without pausing, but each run of 1000 is followed by one pause, so a
      // steady flow does not keep the thread spinning.
      if (streak % 1000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(pollInterval_.load()));
    }
  }
}

// ---- client -------------------------------------------------------------------------------------------------

IRavelog& IRavelog::Instance() {
  static auto* instance = new Ravelog;  // lives for the process
  return *instance;
}

template <class F>
bool Ravelog::SendShared(const CustomInfo& eventInfo, F&& send) {
  // Held across the native call too, so no other event can reset the shared writer before that
  // call returns. For the same reason, send must not come back into SendShared: the mutex is not
  // recursive.
  std::lock_guard lock(mLocker);
  mWriter.Reset();
  if (!eventInfo.Encode(mWriter)) return false;
  const auto data = mWriter.Data();
  if (data.empty()) return false;
  send(data.data(), Len(data.size()));
  return true;
}

// Releases only the native side. The C++ client object stays, and Instance() keeps returning it.
void Ravelog::ReleaseInstance() { rvg_release_instance(); }
std::string Ravelog::GetRVGUID() {
  // Copied but not freed, unlike the texts that go through Take.
  const char* uid = rvg_get_uid();
  return uid ? std::string(uid) : std::string();
}
bool Ravelog::Initialize(const std::string& appId, const std::string& appChannel, bool isTest) {
  return rvg_initialize(appId.c_str(), appChannel.c_str(), isTest) != 0;
}
bool Ravelog::InitializeV2(const std::string& appId, const std::string& appChannel, const std::string& appKey,
                           bool isTest) {
  // Registered as a secret before the native library receives it.
  cp::secrets::Register(appKey);
  return rvg_initialize_v2(appId.c_str(), appChannel.c_str(), isTest, appKey.c_str()) != 0;
}
void Ravelog::EnableReport(bool enable) { rvg_enable_report(enable); }
void Ravelog::EnableDeviceInfo(bool enable) { rvg_enable_device_info(enable); }
void Ravelog::EnableHTTPProxy(bool enable) { rvg_enable_http_proxy(enable); }
void Ravelog::SetLogLevel(RvgLogPriority level) {
  RvgLog::SetLevel(level);
  // The enum's number itself crosses to the native library, so renumbering RvgLogPriority would
  // change the level set there.
  rvg_set_log(static_cast<int32_t>(level));
}
void Ravelog::ReportEvent(int32_t srcId, const std::string& eventName, const CustomInfo* eventInfo) {
  // A null event is dropped without a sign to the caller, and so is one that cannot be encoded.
  if (!eventInfo) return;
  (void)SendShared(*eventInfo, [&](const uint8_t* data, int32_t n) {
    // The last argument tells the payload kinds apart: false here for an encoded event, true in
    // ReportBinary for raw bytes.
    rvg_report_event(srcId, eventName.c_str(), data, n, false);
  });
}
void Ravelog::ReportAppleASAEvent() { rvg_report_apple_asa_event(); }
int32_t Ravelog::RealTimeReportEvent(int32_t srcId, const std::string& eventName, const CustomInfo* eventInfo,
                                     bool /*goOffline: the native flag is always 1*/) {
  if (!eventInfo) return -1;
  // Filled in by the lambda, which runs before SendShared returns. The caller gets the native
  // result, or -1 if nothing was sent.
  int32_t result = -1;
  if (!SendShared(*eventInfo, [&](const uint8_t* data, int32_t n) {
        result = rvg_real_time_report_kv_event(srcId, eventName.c_str(), data, n, 1);
      }))
    return -1;
  return result;
}
void Ravelog::ReportBinary(int32_t srcId, const std::string& eventName, const Bytes* data, int32_t len) {
  if (!data) return;
  // The caller's len is capped at the real size: 100 with a buffer of 40 bytes sends 40, while 10
  // sends the first 10.
  rvg_report_event(srcId, eventName.c_str(), Ptr(*data), std::min(len, Len(data->size())), true);
}
int32_t Ravelog::RealTimeReportBinary(int32_t srcId, const std::string& eventName, const Bytes* data, int32_t len,
                                      bool) {
  if (!data) return -1;
  return rvg_real_time_report_bin_event(srcId, eventName.c_str(), Ptr(*data), std::min(len, Len(data->size())), 1);
}
void Ravelog::UploadFile(int32_t srcID, const std::string& eventName, const Bytes* data, int32_t len,
                         const std::string& dstFileName, bool forceSaveBLB) {
  // This upload registers no observer and returns nothing, so its outcome is not reported to the
  // caller.
  if (!data) return;
  rvg_upload_file(srcID, eventName.c_str(), Ptr(*data), std::min(len, Len(data->size())), dstFileName.c_str(),
                  forceSaveBLB);
}
int32_t Ravelog::UploadFileByBLB(int32_t srcID, const std::string& eventName, const std::string& fileName,
                                 const std::string& filePath, std::shared_ptr<IRavelogObserver> observer) {
  // With the error code, a missing or unreadable path counts as not a regular file instead of
  // throwing.
  std::error_code ec;
  if (srcID <= 0 || eventName.empty() || fileName.empty() || filePath.empty() ||
      !std::filesystem::is_regular_file(filePath, ec))
    return -1;
  auto& manager = RavelogOberverManager::GetInstance();
  // Registered before the native call: the poll thread could otherwise fetch the result first,
  // find no match and drop it.
  manager.Add(srcID, eventName, fileName, std::move(observer));
  const int32_t r = rvg_upload_file_by_blb(srcID, eventName.c_str(), fileName.c_str(), filePath.c_str());
  if (r == 0) return 0;
  // The native side refused, so the observer is told r here, on the calling thread, and the
  // registration is removed. After a -1 from the argument check above, the observer is not called.
  manager.NotifyUploadResult(srcID, eventName, fileName, r);
  return -1;
}
int32_t Ravelog::UploadBinaryByBLB(int32_t srcID, const std::string& eventName, const std::string& fileName,
                                   const Bytes* data, int64_t length, std::shared_ptr<IRavelogObserver> observer) {
  // An empty but non-null buffer passes this check and reaches the native side as null with length
  // 0.
  if (srcID <= 0 || eventName.empty() || fileName.empty() || length <= 0 || !data) return -1;
  auto& manager = RavelogOberverManager::GetInstance();
  manager.Add(srcID, eventName, fileName, std::move(observer));
  // The length stays 64-bit here, so it is capped by the buffer's size alone and not by INT32_MAX.
  const int32_t r = rvg_upload_binary_by_blb(srcID, eventName.c_str(), fileName.c_str(), Ptr(*data),
                                             std::min<int64_t>(length, static_cast<int64_t>(data->size())));
  if (r == 0) return 0;
  manager.NotifyUploadResult(srcID, eventName, fileName, r);
  return -1;
}
std::string Ravelog::GetSessionID() { return Take(rvg_get_session_id()); }
std::string Ravelog::GetSDKVersion() { return Take(rvg_get_sdk_version()); }
void Ravelog::SetRouterAddress(bool isTest, const std::string& url) { rvg_set_router_address(isTest, url.c_str()); }
void Ravelog::ReportLogin(int32_t platform, const std::string& openid) { rvg_report_login(platform, openid.c_str()); }
void Ravelog::ReportLoginV2(int32_t platform, const std::string& openid, const CustomInfo* dataInfo) {
  // Without extra data the plain login is reported. With data that cannot be encoded, nothing is
  // sent, not even the plain login.
  if (!dataInfo) return rvg_report_login(platform, openid.c_str());
  (void)SendShared(*dataInfo, [&](const uint8_t* data, int32_t n) {
    rvg_report_loginV2(platform, openid.c_str(), data, n);
  });
}
std::string Ravelog::GetStringDeviceInfo(const std::string& key) {
  std::string value = Take(rvg_get_string_device_info(key.c_str()));
  if (cp::secrets::IsSecretKey(key)) cp::secrets::Register(value);  // "DeviceID": only this client may send it
  return value;
}
int64_t Ravelog::GetLongDeviceInfo(const std::string& key) { return rvg_get_long_device_info(key.c_str()); }
bool Ravelog::GetBoolDeviceInfo(const std::string& key) { return rvg_get_bool_device_info(key.c_str()) != 0; }
int32_t Ravelog::SetStringDeviceInfo(const std::string& key, const std::string& value) {
  // Registered before the value is handed over, as with the key in InitializeV2.
  if (cp::secrets::IsSecretKey(key)) cp::secrets::Register(value);
  return rvg_set_string_device_info(key.c_str(), value.c_str());
}
int32_t Ravelog::SetStringDeviceInfo(const std::string& key, int64_t value) {
  return rvg_set_long_device_info(key.c_str(), value);
}
int32_t Ravelog::SetStringDeviceInfo(const std::string& key, bool value) {
  return rvg_set_bool_device_info(key.c_str(), value);
}
int32_t Ravelog::SetUserAgentInfo(const std::string& value) { return rvg_set_user_agent_info(value.c_str()); }
int32_t Ravelog::EnableDeviceInfoCollect(const std::string& key, bool enable) {
  return rvg_enable_device_info_collect(key.c_str(), enable);
}
int32_t Ravelog::ReportEventV2(int32_t srcID, const std::string& eventName, const CustomInfo* eventInfo,
                               int32_t hostID, uint32_t devOpt) {
  if (!eventInfo) return -1;
  RvgBufferWriter writer;  // its own writer: no lock
  // -1 means that nothing was sent; otherwise the native result is returned unchanged.
  if (!eventInfo->Encode(writer) || writer.Length() == 0) return -1;
  return rvg_report_event_v2(srcID, eventName.c_str(), writer.Data().data(), writer.Length(), hostID, devOpt);
}
void Ravelog::FlushCacheData() { rvg_flush_cache_data(); }
void Ravelog::AgileReport(bool agile) { rvg_agile_report(agile); }
bool Ravelog::IsEventEmpty() { return rvg_is_event_empty() != 0; }

std::optional<std::string> Ravelog::GetUploadFileResult() {
  // A result longer than this is taken for a broken block, not copied.
  constexpr int32_t kMaxResultBytes = 1 << 20;
  // The block starts with a 4-byte length, followed directly by a pointer to the text.
  void* block = rvg_get_upload_file_result();
  if (!block) return std::nullopt;
  int32_t length = 0;
  std::memcpy(&length, block, sizeof length);
  std::optional<std::string> out;
  if (length > 0 && length <= kMaxResultBytes) {
    const char* text = nullptr;
    // At offset 4 an 8-byte pointer is not aligned, so it is copied out bytewise instead of being
    // read through a cast pointer.
    std::memcpy(&text, static_cast<const unsigned char*>(block) + 4, sizeof text);
    // The text is bounded by the stored length, not by a terminator, and must be copied before the
    // block is released.
    if (text) out = Nubrex::ToValidUtf8(std::string_view(text, static_cast<std::size_t>(length)));
  }
  // Reached for rejected lengths and null texts as well, so a broken block is released too and
  // simply counts as no result.
  rvg_free_upload_file_result(block);
  return out;
}

}  // namespace RVG
