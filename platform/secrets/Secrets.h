#pragma once
// The one masking service of the process. Every sink (engine log, script console, crash reports, telemetry,
// account and payment logs, report files) passes its text through Mask before it leaves or is stored.
//  - Known values: the host registers each secret as it learns it (tokens, keys, salts, device ids, OAID,
//    coordinates); every occurrence in any letter case, URL-encoded or JSON-escaped, is masked whatever surrounds it.
//  - Patterns: the value after a secret's name ("token=", "\"pfKey\":", "password%3D", "Bearer ") is masked for
//    secrets the host never saw.
// It sits at the bottom of the platform layer, below the engine log, so that every sink can reach it; it knows
// nothing of the system: what is secret is what the host registers and what the names say.
#include <string>
#include <string_view>

namespace cp::secrets {

inline constexpr std::string_view kMasked = "***";

// Shorter values are not registered: masking them would blank ordinary words and numbers.
inline constexpr std::size_t kMinSecretLength = 4;

// Any thread. Registering the same value again does nothing.
void Register(std::string_view value);
bool IsRegistered(std::string_view value);
// Registers the value of every secret name in a JSON text, at any depth and inside strings that hold JSON.
void RegisterFrom(std::string_view json);

// True for a name that labels a secret ("accessToken", "pay_token", "pfKey", "password", "deviceId", "udid", ...).
bool IsSecretKey(std::string_view key);

// Registered values and secret-looking values masked. Idempotent.
std::string Mask(std::string_view text);
// Only the registered values.
std::string MaskKnown(std::string_view text);
// Only the patterns.
std::string MaskPatterns(std::string_view text);
// A JSON text stays JSON: the value of every secret key masked at any depth (strings that hold JSON too), every
// other string masked as text. A text that is not JSON is masked as text.
std::string MaskJson(std::string_view json);
// A value as it may leave under `key`.
std::string MaskValue(std::string_view key, std::string_view value);

}  // namespace cp::secrets
