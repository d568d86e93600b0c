/*
 * Checks how secrets are masked in free text and in JSON, along two paths. Mask and MaskJson go by
 * the key written before a value, while Register and RegisterFrom store values that MaskKnown and
 * Mask later replace wherever they stand. The stored values are shared state behind free functions
 * and no test here clears them, so a sample registered in one test can still be masked in a later
 * one of the same process; keep sample values distinct.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/secrets/Json.h"
#include "platform/secrets/Secrets.h"
#include "secret_shapes.h"

using namespace cp::secrets;

// Pins where a value ends: at a space, an ampersand or its percent-encoded form, or the closing
// quote, so a quoted "a b" goes as a whole. A comma inside the value belongs to it, but a comma
// before a space ends it: "a,b, next" becomes "***, next".
TEST(Secrets, MaskingTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"login token=abc123 ok", "login token=*** ok"},
      {"{\"accessToken\": \"eyJhbGci\", \"openid\": \"o-1\"}", "{\"accessToken\": \"***\", \"openid\": \"o-1\"}"},
      {"url?pay_token=x1&pf=desktop", "url?pay_token=***&pf=desktop"},
      {"Authorization: Bearer s3cr3t", "Authorization: Bearer ***"},
      {"Authorization: Basic dXNlcjpwdw==", "Authorization: Basic ***"},
      {"password : hunter2; next", "password : ***; next"},
      {"SetDeviceId deviceId = dev-9", "SetDeviceId deviceId = ***"},
      {"password=\"a b\" user=x", "password=\"***\" user=x"},
      {"{\\\"token\\\":\\\"t1\\\",\\\"n\\\":2}", "{\\\"token\\\":\\\"***\\\",\\\"n\\\":2}"},
      {"token=a,b, next", "token=***, next"},
      {"{\"pfKey\":\"k1\",\"pf\":\"p\"}", "{\"pfKey\":\"***\",\"pf\":\"p\"}"},
      {"token%3Dabc%26pf%3Dx", "token%3D***%26pf%3Dx"},
      {"AddSceneData  key=K#level value=3", "AddSceneData  key=K#level value=3"},
      {"token without a value", "token without a value"},
      {"tokens: none here", "tokens: none here"},
      {"token=***", "token=***"},
      {"{\"token\":\"\"}", "{\"token\":\"\"}"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Mask(c.in), c.out) << c.in;
}

TEST(Secrets, EveryShapeIsMaskedWithoutKnowingTheValue) {
  for (const auto& s : shapes::SecretShapes()) {
    const std::string out = Mask(s.text);
    // Searches piece by piece, so a secret that is masked in part still fails.
    for (const auto& piece : s.secret) EXPECT_EQ(out.find(piece), std::string::npos) << s.name << ": " << out;
    EXPECT_NE(out.find(kMasked), std::string::npos) << s.name;
    // A second pass over masked text must not alter the mask or eat what follows it.
    EXPECT_EQ(Mask(out), out) << s.name << ": masking is idempotent";
  }
}

TEST(Secrets, SecretKeys) {
  for (const char* k : {"token", "AccessToken", "pay-token", "OpenKey", "appKey", "password", "OAID", "device_id",
                        "deviceUniqueIdentifier", "udid", "clubSigningSalt", "latitude", "APP_KEY", "voiceAppKey"})
    EXPECT_TRUE(IsSecretKey(k)) << k;
  // Containing or ending in a secret-looking word is not enough: "SystemKey" and "tokenType" stay
  // readable although "appKey" and "token" do not.
  for (const char* k :
       {"key", "SystemKey", "openid", "scene", "monkeys", "tokens", "tokenType", "confirm_code_expire_time"})
    EXPECT_FALSE(IsSecretKey(k)) << k;
}

// A registered value is masked wherever it stands, whatever the text around it says.
TEST(Secrets, RegisteredValuesAreMaskedInEveryForm) {
  // The slash, space, quotes and ampersand are what URL, form and JSON encoding each write
  // differently.
  const std::string value = "Dv/7 \"xQ\"&k";
  Register(value);
  const std::string cases[] = {
      "plain " + value + " end",
      "upper DV/7 \"XQ\"&K end",
      "url Dv%2F7%20%22xQ%22%26k end",
      "lower hex url Dv%2f7%20%22xq%22%26k end",
      "form Dv%2F7+%22xQ%22%26k end",
      "json Dv/7 \\\"xQ\\\"&k end",
      "json slash Dv\\/7 \\\"xQ\\\"&k end",
      "twice escaped Dv/7 \\\\\\\"xQ\\\\\\\"&k end",
      "glued abc" + value + "xyz end",
  };
  for (const auto& text : cases) {
    const std::string out = MaskKnown(text);
    // The value's 7 is followed by its space, which the forms write as a space, %20 or +. Finding
    // one of these pairs means the value survived.
    EXPECT_EQ(out.find("7 "), std::string::npos) << text << " -> " << out;
    EXPECT_EQ(out.find("7%20"), std::string::npos) << text << " -> " << out;
    EXPECT_EQ(out.find("7+"), std::string::npos) << text << " -> " << out;
    EXPECT_NE(out.find(" end"), std::string::npos) << text << " -> " << out;
  }
  EXPECT_EQ(MaskKnown("glued abc" + value + "xyz end"), "glued abc***xyz end");
  EXPECT_TRUE(IsRegistered(value));
}

TEST(Secrets, ShortValuesAreNotRegistered) {
  Register("abc");
  Register("");
  EXPECT_FALSE(IsRegistered("abc"));
  // Had "abc" been stored, "abcd" would come out as "***d".
  EXPECT_EQ(Mask("abc and abcd"), "abc and abcd");
}

TEST(Secrets, JsonStaysJsonAtEveryDepth) {
  const std::string in =
      R"({"a":1,"token":"x","n":{"Password":"y","list":[{"OAID":"z"}]},"e":"{\"pfKey\":\"k\"}","free":"note token=t9"})";
  // A string that holds JSON is masked inside and escaped again; other strings are masked as plain
  // text.
  const std::string out = MaskJson(in);
  EXPECT_EQ(
      out,
      R"({"a":1,"token":"***","n":{"Password":"***","list":[{"OAID":"***"}]},"e":"{\"pfKey\":\"***\"}","free":"note token=***"})");
  EXPECT_FALSE(cp::secrets::ParseJsonOrDiscarded(out).is_discarded());
  EXPECT_EQ(MaskJson("not json token=v1"), "not json token=***");
}

TEST(Secrets, RegisterFromTakesTheSecretsOfAJsonText) {
  RegisterFrom(
      R"({"openKey":"ok-123456","info":{"pfKey":"pk-654321"},"wrapped":"{\"token\":\"tk-777777\"}","pf":"pf-1"})");
  EXPECT_TRUE(IsRegistered("ok-123456"));
  EXPECT_TRUE(IsRegistered("pk-654321"));
  EXPECT_TRUE(IsRegistered("tk-777777"));
  EXPECT_FALSE(IsRegistered("pf-1"));
  // No key stands before these values, so the masking comes from the registration, which ignores
  // case.
  EXPECT_EQ(Mask("sent pk-654321 and PK-654321"), "sent *** and ***");
}
