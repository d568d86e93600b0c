#pragma once
// Deployment settings of the account layer. Each has its deployment's value by default; the player or a test
// may replace them before the account layer starts. The club's signing salt is a secret: never logged.
#include <string>

namespace VozIrarozari {

struct AccountSettings {
  std::string payOfferId = "1450031240";       // the app's offer at the payment service
  std::string lumioAppId = "1106287160";        // the messaging app's app id
  std::string zunoAppId = "zu3f0c4de28a6e1b95";  // the instant-messaging app's app id
  std::string defaultPf = "cardplexa_m_1001-1001-android";  // the platform flag before a login fills it
  std::string clubSigningSalt = "Vx7#qL2!mP9$kR";         // shared with the club's server, 14 characters
  std::string windowTitle = "CardPlexa";                  // the default title of the player's window
  std::string lumioPackage = "com.lumio.android";           // the messaging app's package id
  std::string zunoPackage = "com.zuno.mobile";              // the instant-messaging app's package id
  std::string crashUploadHost = "crash.cardplexa.com";      // crash reports go to https://<host>/pb/async
  std::string reportRouteHost = "report.cardplexa.com";     // data reporting routes via https://<host>:8013/rvg/v2/route
  std::string serviceAppId = "5c0e7a93fd";                  // crash and data reporting: 10 lower-case hex digits
  std::string inviteBase = "https://invite.cardplexa.example";  // + "/public/vqapp/vqInviteLink.html?..."

  static AccountSettings& Get();
};

}  // namespace VozIrarozari
