/*
 * Declares the client interface, its implementation, the records it sends and the manager that
 * pairs uploads with observers. Callers reach the client through IRavelog::Instance() and pass
 * events by pointer, where null means no event. For a cloud upload the client registers the
 * observer with RavelogOberverManager, whose thread polls Ravelog::GetUploadFileResult, parses the
 * text into RVGObserverData and looks for the BLBFileData with the same id and names. A match
 * removes the registration, so it is answered at most once. The client's lock covers its shared
 * writer, and the manager's separate lock covers its list.
 */
#pragma once
// The data-reporting client: each operation forwards to one entry of the native data-reporting library. Events
// travel as CustomInfo records of the data-reporting codec; uploads to cloud storage register an observer that
// the poll thread "RVG_File_Observer" tells of the native upload result.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "reporting/RvgBuffer.h"

namespace RVG {

// Ordered by severity, because the gates compare the values. None lies above Error and so silences
// every line.
enum class RvgLogPriority : int32_t { Debug = 0, Info = 1, Warning = 2, Error = 3, None = 4 };

// Level-gated lines to the engine log; nothing in the client writes through it.
class RvgLog {
public:
  static RvgLogPriority Level() { return tLevel.load(); }
  // Changes only the gate of these lines; Ravelog::SetLogLevel sets the native level as well.
  static void SetLevel(RvgLogPriority level) { tLevel.store(level); }
  static void TDebug(const std::string& message);
  static void TInfo(const std::string& message);
  static void TWarning(const std::string& message);
  static void TError(const std::string& message);
  static void TException(const std::exception& exception);

private:
  // Starts at Debug, the lowest value, so every line passes until a level is set.
  static inline std::atomic<RvgLogPriority> tLevel{RvgLogPriority::Debug};
};

// A key/value event. It keeps its own copy of the caller's map; values under secret keys are masked.
class CustomInfo : public RvgBufferBase {
public:
  CustomInfo() = default;
  // Taken by value and moved, so later changes to the caller's map do not reach the event.
  explicit CustomInfo(std::map<std::string, std::string> info) : KVInfo(std::move(info)) {}
  void WriteTo(RvgBufferWriter& writer) const override;
  void ReadFrom(RvgBufferReader& reader) override;
  // Holds the values unmasked; they are masked as the record is written.
  std::map<std::string, std::string> KVInfo;
};

enum class UserGender : int32_t { Unknow = 0, Male = 1, Female = 2, Other = 3 };

// A record of fixed fields. Its write and read methods must keep the same field order.
class UserInfo : public RvgBufferBase {
public:
  void WriteTo(RvgBufferWriter& writer) const override;
  void ReadFrom(RvgBufferReader& reader) override;
  std::string UserID, NickName, Region;
  int32_t AccountType = 0;
  UserGender Gender = UserGender::Unknow;
  int32_t Age = 0, Level = 0;
};

// Receives the outcome of a cloud upload. The manager shares ownership until the registration is
// matched or forgotten, so the caller need not keep the observer alive.
class IRavelogObserver {
public:
  virtual ~IRavelogObserver() = default;
  // Runs on the poll thread for a fetched result, but on the uploading thread when the native side
  // refuses the upload. Implementations must cope with both. A slow one holds up the results
  // behind it and also Close.
  virtual void OnFileNotify(int32_t srcID, const std::string& eventName, const std::string& fileName,
                            int32_t result) = 0;
};

// One pending upload registration.
class BLBFileData {
public:
  // Takes the values only if the id is positive and both names are non-empty; otherwise the record
  // stays at its defaults.
  BLBFileData(int32_t srcID, const std::string& eventName, const std::string& fileName,
              std::shared_ptr<IRavelogObserver> callback);
  // Compares id and names but not the observer, because a native result carries nothing that
  // identifies one.
  bool Equals(int32_t srcID, const std::string& eventName, const std::string& fileName) const;
  // Valid ids are positive, so -1 marks a record that was never filled.
  int32_t mSrcID = -1;
  std::string mEventName, mFileName;
  // May be null; the registration is then still matched and removed, but nobody is called.
  std::shared_ptr<IRavelogObserver> mCallback;
};

// One upload result as the native side reports it.
struct RVGObserverData {
  // Stays at -1 when the JSON has no usable result, and the observer then receives -1.
  int32_t rvg_result = -1;
  int32_t rvg_srcID = -1;
  std::string rvg_eventName, rvg_fileName;
  // Reads the flat JSON object; missing keys (and values of another kind) keep the defaults. False for a text
  // that is not a JSON object.
  bool FromJson(const std::string& json);
};

// Keeps the uploads that wait for a result and runs the thread that fetches results. The thread
// starts with the first registration, ends after an idle spell and is started again by a later
// one.
class RavelogOberverManager {
public:
  // Compared with the list size before an insertion; a registration above the limit is dropped
  // without notice.
  static constexpr std::size_t kMaxPending = 1000;
  // Empty polls in a row before the thread may end, about a minute at the default pause. Each
  // result starts the count again.
  static constexpr int kIdlePolls = 60;
  static RavelogOberverManager& GetInstance();

  // Call before starting the native upload, so that the result cannot arrive ahead of its
  // registration.
  void Add(int32_t srcID, const std::string& eventName, const std::string& fileName,
           std::shared_ptr<IRavelogObserver> callback);
  // Delivers a result directly on the calling thread. Returns 0 when a registration matched and -1
  // for invalid arguments or no match.
  int32_t NotifyUploadResult(int32_t srcID, const std::string& eventName, const std::string& fileName, int32_t result);
  // Delivers a result in its JSON form. Unlike NotifyUploadResult, it catches what the observer
  // throws, logging it unless the message is empty.
  void PostNotifyUploadResult(const std::string& jsonData);
  // Hands the first match to the caller, or null if there is none.
  std::unique_ptr<BLBFileData> PopBLBFileData(int32_t srcID, const std::string& eventName, const std::string& fileName);
  // The body of the poll thread, started by Add. It returns when Close asks for it, or when the
  // idle count is used up and no upload is waiting.
  void DoRun();

  // Forgets the waiting observers, ends the poller (waiting for it) and restores the poll pause; the next
  // registration starts a new poller.
  void Close();

  // Read without the lock, so the answer may be out of date by the time the caller uses it.
  bool IsRunning() const { return mIsRunning.load(); }
  std::size_t Pending() const;
  // Test control: the pause between empty polls (one second).
  void SetPollInterval(std::chrono::milliseconds interval) { pollInterval_.store(interval.count()); }

private:
  // Private, so that GetInstance is the only way to obtain the manager.
  RavelogOberverManager() = default;
  // Guards the list and the thread handle, and makes the poller's decision to stop atomic with
  // respect to Add. It is not held while an observer runs.
  mutable std::mutex mLockObj;
  std::vector<std::unique_ptr<BLBFileData>> mObserverSet;  // compared by identity: equal ones may coexist
  // May still be joinable after the poller has ended by itself; Add or Close joins it then.
  std::thread mThread;
  // Changed only under the lock. Add starts a thread only when it is false.
  std::atomic<bool> mIsRunning{false};
  // Set by Close and tested by the poller once per round, before it fetches the next result.
  std::atomic<bool> mClosing{false};
  // In milliseconds. Read anew for each pause, so a change takes effect from the next one.
  std::atomic<int64_t> pollInterval_{1000};
};

// The operations callers see. Those that take an event or a buffer by pointer accept null: void
// reports then send nothing, except that ReportLoginV2 falls back to the plain login, and those
// with a result return -1.
class IRavelog {
public:
  static constexpr int32_t RVG_REPORT_PRIVACY_KV_URL = 0;
  static constexpr int32_t RVG_REPORT_COMMON_KV_URL = 1;
  // Each single flag is its own bit, so flags can be combined with a bitwise or: DORVA with IDFV
  // is 1 | 4 = 5. ALL sets all 32 bits.
  static constexpr uint32_t RVG_REPORT_DEVICE_INFO_NONE = 0, RVG_REPORT_DEVICE_INFO_DORVA = 1,
                            RVG_REPORT_DEVICE_INFO_IDFA = 2, RVG_REPORT_DEVICE_INFO_IDFV = 4,
                            RVG_REPORT_DEVICE_INFO_KWTOKEN = 8, RVG_REPORT_DEVICE_INFO_ANDROIDID = 16,
                            RVG_REPORT_DEVICE_INFO_OAID = 32, RVG_REPORT_DEVICE_INFO_XID = 64,
                            RVG_REPORT_DEVICE_INFO_ALL = 0xFFFFFFFFu;

  // The one client, created on first use.
  static IRavelog& Instance();
  virtual ~IRavelog() = default;

  virtual void ReleaseInstance() = 0;
  virtual std::string GetRVGUID() = 0;
  virtual bool Initialize(const std::string& appId, const std::string& appChannel, bool isTest) = 0;
  virtual bool InitializeV2(const std::string& appId, const std::string& appChannel, const std::string& appKey,
                            bool isTest) = 0;
  virtual void EnableReport(bool enable) = 0;
  virtual void EnableDeviceInfo(bool enable) = 0;
  virtual void EnableHTTPProxy(bool enable) = 0;
  virtual void SetLogLevel(RvgLogPriority level) = 0;
  virtual void ReportEvent(int32_t srcId, const std::string& eventName, const CustomInfo* eventInfo) = 0;
  virtual void ReportAppleASAEvent() = 0;
  // The implementation ignores goOffline and passes a fixed 1 to the native library;
  // RealTimeReportBinary does the same.
  virtual int32_t RealTimeReportEvent(int32_t srcId, const std::string& eventName, const CustomInfo* eventInfo,
                                      bool goOffline) = 0;
  virtual void ReportBinary(int32_t srcId, const std::string& eventName, const Bytes* data, int32_t len) = 0;
  virtual int32_t RealTimeReportBinary(int32_t srcId, const std::string& eventName, const Bytes* data, int32_t len,
                                       bool goOffline) = 0;
  virtual void UploadFile(int32_t srcID, const std::string& eventName, const Bytes* data, int32_t len,
                          const std::string& dstFileName, bool forceSaveBLB) = 0;
  // Returns 0 once the native side accepts the upload; the final outcome comes later through the
  // observer. -1 means invalid arguments, no regular file at filePath, or a native refusal.
  virtual int32_t UploadFileByBLB(int32_t srcID, const std::string& eventName, const std::string& fileName,
                                  const std::string& filePath, std::shared_ptr<IRavelogObserver> observer) = 0;
  // Like UploadFileByBLB, but with the content taken from memory; length must be positive and is
  // capped at the buffer's size.
  virtual int32_t UploadBinaryByBLB(int32_t srcID, const std::string& eventName, const std::string& fileName,
                                    const Bytes* data, int64_t length, std::shared_ptr<IRavelogObserver> observer) = 0;
  virtual std::string GetSessionID() = 0;
  virtual std::string GetSDKVersion() = 0;
  virtual void SetRouterAddress(bool isTest, const std::string& url) = 0;
  virtual void ReportLogin(int32_t platform, const std::string& openid) = 0;
  virtual void ReportLoginV2(int32_t platform, const std::string& openid, const CustomInfo* dataInfo) = 0;
  virtual std::string GetStringDeviceInfo(const std::string& key) = 0;
  virtual int64_t GetLongDeviceInfo(const std::string& key) = 0;
  virtual bool GetBoolDeviceInfo(const std::string& key) = 0;
  // The type of the value selects the native entry, so pass a real std::string: a string literal
  // converts to bool in preference to std::string, and a plain int is ambiguous between int64_t
  // and bool.
  virtual int32_t SetStringDeviceInfo(const std::string& key, const std::string& value) = 0;
  virtual int32_t SetStringDeviceInfo(const std::string& key, int64_t value) = 0;
  virtual int32_t SetStringDeviceInfo(const std::string& key, bool value) = 0;
  virtual int32_t SetUserAgentInfo(const std::string& value) = 0;
  virtual int32_t EnableDeviceInfoCollect(const std::string& key, bool enable) = 0;
  // Encodes into a writer of its own, so it neither waits for nor blocks events that go through
  // the shared one.
  virtual int32_t ReportEventV2(int32_t srcID, const std::string& eventName, const CustomInfo* eventInfo,
                                int32_t hostID, uint32_t devOpt) = 0;
  virtual void FlushCacheData() = 0;
  virtual void AgileReport(bool agile) = 0;
  virtual bool IsEventEmpty() = 0;
};

// Keeps no state of its own beyond the shared writer and its lock; the remaining state lies in the
// native library, the logger and the observer manager.
class Ravelog : public IRavelog {
public:
  static constexpr const char* LibName = "Ravelog";

  void ReleaseInstance() override;
  std::string GetRVGUID() override;
  bool Initialize(const std::string& appId, const std::string& appChannel, bool isTest) override;
  bool InitializeV2(const std::string& appId, const std::string& appChannel, const std::string& appKey,
                    bool isTest) override;
  void EnableReport(bool enable) override;
  void EnableDeviceInfo(bool enable) override;
  void EnableHTTPProxy(bool enable) override;
  void SetLogLevel(RvgLogPriority level) override;
  void ReportEvent(int32_t srcId, const std::string& eventName, const CustomInfo* eventInfo) override;
  void ReportAppleASAEvent() override;
  int32_t RealTimeReportEvent(int32_t srcId, const std::string& eventName, const CustomInfo* eventInfo,
                              bool goOffline) override;
  void ReportBinary(int32_t srcId, const std::string& eventName, const Bytes* data, int32_t len) override;
  int32_t RealTimeReportBinary(int32_t srcId, const std::string& eventName, const Bytes* data, int32_t len,
                               bool goOffline) override;
  void UploadFile(int32_t srcID, const std::string& eventName, const Bytes* data, int32_t len,
                  const std::string& dstFileName, bool forceSaveBLB) override;
  int32_t UploadFileByBLB(int32_t srcID, const std::string& eventName, const std::string& fileName,
                          const std::string& filePath, std::shared_ptr<IRavelogObserver> observer) override;
  int32_t UploadBinaryByBLB(int32_t srcID, const std::string& eventName, const std::string& fileName,
                            const Bytes* data, int64_t length, std::shared_ptr<IRavelogObserver> observer) override;
  std::string GetSessionID() override;
  std::string GetSDKVersion() override;
  void SetRouterAddress(bool isTest, const std::string& url) override;
  void ReportLogin(int32_t platform, const std::string& openid) override;
  void ReportLoginV2(int32_t platform, const std::string& openid, const CustomInfo* dataInfo) override;
  std::string GetStringDeviceInfo(const std::string& key) override;
  int64_t GetLongDeviceInfo(const std::string& key) override;
  bool GetBoolDeviceInfo(const std::string& key) override;
  int32_t SetStringDeviceInfo(const std::string& key, const std::string& value) override;
  int32_t SetStringDeviceInfo(const std::string& key, int64_t value) override;
  int32_t SetStringDeviceInfo(const std::string& key, bool value) override;
  int32_t SetUserAgentInfo(const std::string& value) override;
  int32_t EnableDeviceInfoCollect(const std::string& key, bool enable) override;
  int32_t ReportEventV2(int32_t srcID, const std::string& eventName, const CustomInfo* eventInfo, int32_t hostID,
                        uint32_t devOpt) override;
  void FlushCacheData() override;
  void AgileReport(bool agile) override;
  bool IsEventEmpty() override;

  // The upload-result block of the native library: none, or the result text.
  static std::optional<std::string> GetUploadFileResult();

private:
  // Encodes the event with the shared writer and, when that yields bytes, calls `send` with them, all under the
  // lock. False when nothing was sent.
  template <class F>
  bool SendShared(const CustomInfo& eventInfo, F&& send);

  // Reused for successive events and reset before each one. Use it only while holding mLocker.
  RvgBufferWriter mWriter;
  // Also serialises the native calls made through SendShared, since it is held until they return.
  std::mutex mLocker;
};

}  // namespace RVG
