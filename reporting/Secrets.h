#pragma once
// Keeps secrets out of reports, uploads and logs: tokens, keys, passwords, tickets and device identifiers.
#include <map>
#include <string>
#include <string_view>

namespace Reporting {

inline constexpr std::string_view kMasked = "***";

// True for a key that names a secret ("accessToken", "pay_token", "AppKey", "password", "deviceId", "OAID"...).
bool IsSecretKey(std::string_view key);
// The text with the value of every "secretKey=value", "secretKey: value" and "Bearer value" replaced by ***.
std::string MaskSecrets(std::string_view text);
// The same with the caller's own judgement of a secret key.
std::string MaskSecrets(std::string_view text, bool (*isSecretKey)(std::string_view));
// A value as it may leave the process under `key`.
std::string MaskValue(std::string_view key, std::string_view value);

}  // namespace Reporting
