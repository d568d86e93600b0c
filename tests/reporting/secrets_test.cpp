/*
 * Two tables pin how MaskSecrets hides values in text and how IsSecretKey judges a key by its
 * name; inputs that must stay as they are count as much as the masked ones.
 */
#include <gtest/gtest.h>

#include "reporting/Secrets.h"

using Reporting::IsSecretKey;
using Reporting::MaskSecrets;

TEST(Secrets, MaskingTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"login token=abc123 ok", "login token=*** ok"},
      {"{\"accessToken\": \"eyJhbGci\", \"openid\": \"o-1\"}", "{\"accessToken\": \"***\", \"openid\": \"o-1\"}"},
      {"url?pay_token=x1&pf=desktop", "url?pay_token=***&pf=desktop"},
      {"Authorization: Bearer s3cr3t", "Authorization: Bearer ***"},
      {"password : hunter2; next", "password : ***; next"},
      {"SetDeviceId deviceId = dev-9", "SetDeviceId deviceId = ***"},
      {"AddSceneData  key=K#level value=3", "AddSceneData  key=K#level value=3"},
      {"token without a value", "token without a value"},
      {"tokens: none here", "tokens: none here"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskSecrets(c.in), c.out) << c.in;
}

TEST(Secrets, SecretKeys) {
  // Letter case and separators make no difference: AccessToken, pay-token and device_id are secret
  // too.
  for (const char* k : {"token", "AccessToken", "pay-token", "OpenKey", "appKey", "password", "OAID", "device_id"})
    EXPECT_TRUE(IsSecretKey(k)) << k;
  // Containing a secret word is not enough, as with monkeys and tokens.
  for (const char* k : {"key", "openid", "scene", "monkeys", "tokens"}) EXPECT_FALSE(IsSecretKey(k)) << k;
}
