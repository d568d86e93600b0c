#pragma once
// Account and launch data handed to the script when the game starts as a sub-game. The credential fields
// (Skey, EncKey, SkeyString, WebSkey, AccessToken) pass through unchanged and are never logged.
#include <cstdint>
#include <memory>
#include <string>

#include "core/binding/HostType.h"
#include "core/binding/Values.h"

namespace VozIrarozari {

class LaunchParameter {
public:
    std::string OpenID;
    std::string NickName;
    uint32_t Uin = 0;
    int32_t ClientType = -1;
    int32_t AccountType = -1;
    std::shared_ptr<Jaspel::ArrayBuffer> Skey = std::make_shared<Jaspel::ArrayBuffer>();
    std::shared_ptr<Jaspel::ArrayBuffer> EncKey = std::make_shared<Jaspel::ArrayBuffer>();
    std::string SkeyString;
    std::string WebSkey;
    std::string AccessToken;
    std::string HeadUrl;
    bool IsMale = false;
    int32_t DiamondNum = 0;
    uint32_t Bean = 0;
    int32_t GameId = 0;
    int32_t PlexaID = 0;
    bool bFakeLogin = false;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::LaunchParameter, "VozIrarozari.LaunchParameter");
