#pragma once
// The least of the account SDK bridge that the start-up needs: the distribution channel the SDK is
// configured with.
#include <functional>
#include <string>

namespace VozIrarozari {

class PravikTools {
 public:
  // Never throws: a failing native entry is logged and answers the empty text.
  static std::string GetConfigChannel();

  // The native entry that reads the configured channel. On the desktop it answers the channel of the
  // launch argument "CHANNELID=" (empty without one); tests may replace it.
  using NativeConfigChannel = std::function<std::string()>;
  static void SetNativeConfigChannel(NativeConfigChannel entry);
};

}  // namespace VozIrarozari
