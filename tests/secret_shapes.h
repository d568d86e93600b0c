#pragma once
// Secret shapes every sink must mask. Each case is a text a game or a service might log or report, and the
// pieces of the secret that must never come out. The secret names are unknown to the host (nothing registered),
// so these are the pattern masker's cases; the known-value cases register theirs.
#include <string>
#include <vector>

namespace shapes {

struct Shape {
  const char* name;
  std::string text;
  std::vector<std::string> secret;  // none of these may appear
};

inline std::vector<Shape> SecretShapes() {
  return {
      {"key=value", "login token=Qx1plainEq ok", {"Qx1plainEq"}},
      {"key: value", "player token: Qx2colon next", {"Qx2colon"}},
      {"Bearer", "Authorization: Bearer Qx3bearer", {"Qx3bearer"}},
      {"quoted with a blank", "password=\"Qx4 withblank\" then", {"Qx4", "withblank"}},
      {"escaped JSON", "{\\\"token\\\":\\\"Qx5escaped\\\",\\\"a\\\":1}", {"Qx5escaped"}},
      {"tab before =", "token\t=Qx6tab", {"Qx6tab"}},
      {"value on the next line", "pfKey=\nQx7nextline", {"Qx7nextline"}},
      {"%3D for =", "q?a=1%26pay_token%3DQx8percent%26b%3D2", {"Qx8percent"}},
      {"deviceUniqueIdentifier", "deviceUniqueIdentifier=Qx9uniqueid", {"Qx9uniqueid"}},
      {"udid", "udid=Qx10udid", {"Qx10udid"}},
      {"part after a comma", "token=Qx11first,Qx11after", {"Qx11first", "Qx11after"}},
      {"JSON", "{\"openKey\": \"Qx12json\", \"scene\": \"lobby\"}", {"Qx12json"}},
      {"multi-line quoted", "password='Qx13line1\nQx13line2'", {"Qx13line1", "Qx13line2"}},
      {"doubly escaped JSON", "{\\\\\\\"accessToken\\\\\\\":\\\\\\\"Qx14double\\\\\\\"}", {"Qx14double"}},
      {"JSON-escaped line break", "secret:\\nQx15escline", {"Qx15escline"}},
  };
}

}  // namespace shapes
