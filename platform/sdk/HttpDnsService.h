#pragma once
// The Android-side HTTP DNS service of the game-cloud SDK, as the desktop stands it in: a lookup asks a
// configured https endpoint "<endpoint>?dn=<domain>[&channel=<c>]&sig=<hex>", where the signature is the
// SHA-256 of "<appId>:<domain>", so the app key itself never travels or lands in a log. The answer body is the
// address text, returned as it stands.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace cp::sdk::httpdns {

class Service {
public:
  void Init(bool hasActivity, const std::string& appId, bool debug, int32_t timeout);
  bool SetOpenId(const std::string& openId);
  std::optional<std::string> GetAddrByName(const std::string& domain, const std::optional<std::string>& netChannel);

private:
  std::string appId_, openId_;
  int32_t timeoutSeconds_ = 5;
};

// The engine's current activity ("currentActivity"): absent when the test says so.
bool CurrentActivity();
// A new service object, or none when the test says so.
std::shared_ptr<Service> NewService();
// Joining and leaving the Android runtime for a thread other than the main one.
bool AttachCurrentThread();
void DetachCurrentThread();

// Test controls.
void SetEndpoint(std::string httpsUrl);
void SetCurrentActivity(bool present);
void SetServiceCreatable(bool creatable);
void SetAttachResult(bool ok);
int AttachCount();
int DetachCount();
void Reset();

}  // namespace cp::sdk::httpdns
