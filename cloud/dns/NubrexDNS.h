#pragma once
// Name resolution: on the device through the native library (answers later, as an event), and through the
// HTTP DNS service (answers at once, from any thread).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cloud/bridge/QuadrinObject.h"
#include "cloud/codec/QuadrinBuffer.h"
#include "cloud/connector/ConnectorEvent.h"

namespace cp::sdk::httpdns {
class Service;
}

namespace Nubrex {

class NubrexDNSResult : public QuadrinBufferBase {
public:
  int32_t Sequence = 0;
  int32_t Retcode = 0;
  int32_t IPNum = 0;
  std::string Domain;
  std::string IPList;  // the addresses joined by ";"

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(Sequence);
    w.Write(Retcode);
    w.Write(IPNum);
    w.Write(Domain);
    w.Write(IPList);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(Sequence);
    r.Read(Retcode);
    r.Read(IPNum);
    r.Read(Domain);
    r.Read(IPList);
  }
};

struct NubrexDNSProto {
  static constexpr int32_t TCP = 0, UDP = 1;
};
struct NubrexDNSIPVersion {
  static constexpr int32_t UNSPEC = 0, V4 = 1, V6 = 2;
};

using LocalDNSNotify = ConnectorEvent<int32_t, int32_t, std::string, std::shared_ptr<std::vector<std::string>>>;

class NubrexDNS : public QuadrinObject {
public:
  // Created on first use; main thread.
  static NubrexDNS& Instance();

  int32_t LocalDNS(int32_t proto, int32_t version, const std::string& domain);
  // The url argument carries the resolved domain; the list is absent for a failed answer.
  LocalDNSNotify OnLocalDNSEvent;

  void OnLocalDNSNotify(const Bytes& info);
  const QuadrinHandlerTable& Handlers() const override;

  NubrexDNS() = default;  // use Instance(); public only for the object factory
};

class HttpDns {
public:
  static void Init(const std::string& appId, bool debug, int32_t timeout);
  // These three throw std::logic_error before a successful Init.
  static bool SetOpenId(const std::string& openId);
  static std::optional<std::string> GetAddrByName(const std::string& domain);
  static std::optional<std::string> GetAddrByNameInChannel(const std::string& domain, const std::string& netChannel);

  static std::thread::id MainThread();

private:
  static std::optional<std::string> Lookup(const std::string& domain, const std::optional<std::string>& channel);
};

class IHttpDnsService {
public:
  virtual ~IHttpDnsService() = default;
  virtual void Init(const std::string& appId, bool debug, int32_t timeout) = 0;
  virtual bool SetOpenId(const std::string& openId) = 0;
  virtual std::optional<std::string> GetAddrByName(const std::string& domain) = 0;
  virtual std::optional<std::string> GetAddrByNameInChannel(const std::string& domain, const std::string& netChannel) = 0;
};

class HttpDnsService : public IHttpDnsService {
private:
  void Init(const std::string& appId, bool debug, int32_t timeout) override { HttpDns::Init(appId, debug, timeout); }
  bool SetOpenId(const std::string& openId) override { return HttpDns::SetOpenId(openId); }
  std::optional<std::string> GetAddrByName(const std::string& domain) override { return HttpDns::GetAddrByName(domain); }
  std::optional<std::string> GetAddrByNameInChannel(const std::string& domain, const std::string& netChannel) override {
    return HttpDns::GetAddrByNameInChannel(domain, netChannel);
  }
};

}  // namespace Nubrex
