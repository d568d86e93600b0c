#pragma once
// The base library's wrapper and the thin services over it: game log, per-SDK log levels, tracing spans,
// remote configuration, network state and Android resource ids. Each is created on first use and lives for
// the process.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "cloud/bridge/NubrexEvent.h"
#include "cloud/bridge/NubrexRecords.h"

namespace Nubrex {

class NubrexCore {
public:
  static NubrexCore& Instance();

  // Only the first call of the process reaches the library and returns its result; later calls return 0.
  int32_t Initialize();
  void SetLogLevel(PlinthLogPriority level);
  void SetLogMode(PlinthLogMode mode);
  bool SetRemoteConfigUrl(const std::string& url);
  bool ClearRemoteConfigCache();
  void SetUserInfo(const std::string& channelid, const std::string& openid);
  void SetSPID(const std::string& spid);
  void SetConfig(const std::string& section, const std::string& key, const std::string& setvalue);
  void OnApplicationQuit();

private:
  static std::atomic<bool> hasInit;
};

class NubrexGameLog {
public:
  static NubrexGameLog& Instance();
  void SetLogLevel(PlinthLogPriority level);
  PlinthLogPriority GetLogLevel();
  void SetOption(const std::string& key, int32_t value);
  void SetOption(const std::string& key, const std::string& value);
  void Init();
  void Log(PlinthLogPriority priority, const std::string& log, const std::string& file, int32_t line,
           const std::string& function, const std::string& tag);
  void RemoveLogFile(int32_t hoursAgo, int32_t logFileNumLimit);
};

class INubrexSDKLog {
public:
  virtual ~INubrexSDKLog() = default;
  virtual void SetLogLevel(const std::string& sdkName, PlinthLogPriority level) = 0;
  virtual void SetAllLogLevel(PlinthLogPriority level) = 0;
};

class NubrexSDKLog : public INubrexSDKLog {
public:
  static NubrexSDKLog& Instance();
  void SetLogLevel(const std::string& sdkName, PlinthLogPriority level) override;
  void SetAllLogLevel(PlinthLogPriority level) override;
};

class IUnispanService {
public:
  virtual ~IUnispanService() = default;
  // Absent when the library reports nothing.
  virtual std::optional<std::string> GetTraceId() = 0;
  virtual std::optional<std::string> CreateContext(const std::string& parentContext, int32_t privateType) = 0;
  virtual void SpanStart(const std::string& context, const std::string& name, const std::string& caller,
                         const std::string& callee) = 0;
  virtual void SpanFlush(const std::string& context, const std::string& key, const std::string& value) = 0;
  virtual void SpanFinish(const std::string& context, int32_t errCode, const std::string& errMsg) = 0;
};

class UnispanService : public IUnispanService {
public:
  static constexpr int32_t kBufferSize = 128;
  static UnispanService& Instance();
  std::optional<std::string> GetTraceId() override;
  std::optional<std::string> CreateContext(const std::string& parentContext, int32_t privateType) override;
  void SpanStart(const std::string& context, const std::string& name, const std::string& caller,
                 const std::string& callee) override;
  void SpanFlush(const std::string& context, const std::string& key, const std::string& value) override;
  void SpanFinish(const std::string& context, int32_t errCode, const std::string& errMsg) override;
};

class IRemoteConfig {
public:
  virtual ~IRemoteConfig() = default;
  virtual int32_t GetInt(const std::string& key, int32_t defaultValue) = 0;
  virtual int64_t GetLong(const std::string& key, int64_t defaultValue) = 0;
  // The library's text, or an empty text when it has none (the default is not put in its place).
  virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
  virtual bool GetBool(const std::string& key, bool defaultValue) = 0;
  virtual double GetDouble(const std::string& key, double defaultValue) = 0;
};

class RemoteConfig : public IRemoteConfig {
public:
  static constexpr int32_t kBufferSize = 1280;
  // The first call registers the refresh callback with the library.
  static RemoteConfig& Instance();
  RemoteConfig();

  int32_t GetInt(const std::string& key, int32_t defaultValue) override;
  int64_t GetLong(const std::string& key, int64_t defaultValue) override;
  std::string GetString(const std::string& key, const std::string& defaultValue) override;
  bool GetBool(const std::string& key, bool defaultValue) override;
  double GetDouble(const std::string& key, double defaultValue) override;

  static MulticastEvent<const std::string&>& RemoteConfigRefreshedEvent();

  // Native callback: the refreshed keys.
  static void OnConfigureRefreshed(const char* keyList);
};

class INetworkService {
public:
  virtual ~INetworkService() = default;
  virtual uint64_t AddNetworkChanged(std::function<void(NetworkState)> handler) = 0;
  virtual void RemoveNetworkChanged(uint64_t id) = 0;
  virtual NetworkState GetNetworkState() = 0;
  virtual DetailNetworkInfo GetDetailNetworkInfo() = 0;
};

class NetworkService : public INetworkService {
public:
  // The first call subscribes to the pump's network-change event (main thread).
  static NetworkService& Instance();
  NetworkService();

  uint64_t AddNetworkChanged(std::function<void(NetworkState)> handler) override {
    return NetworkChangedEvent.Add(std::move(handler));
  }
  void RemoveNetworkChanged(uint64_t id) override { NetworkChangedEvent.Remove(id); }
  NetworkState GetNetworkState() override;
  DetailNetworkInfo GetDetailNetworkInfo() override;

  MulticastEvent<NetworkState> NetworkChangedEvent{"NetworkService.NetworkChangedEvent"};
};

class AndroidResourceTools {
public:
  // 0 unless the type is one of "id", "layout", "drawable", "menu", "string", "style" (exact case).
  static int32_t GetResourceID(const std::string& resName, const std::string& typeName);
};

struct AndroidResourceType {
  static bool Valied(const std::string& typeName);
};

}  // namespace Nubrex
