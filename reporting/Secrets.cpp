/*
 * Masks secret values in free text by scanning it once, word by word, and copying what it does not
 * mask to the output. A word judged to be a secret key, or the word "bearer", makes the scan look
 * ahead for a separator and a value, and the value is then written as kMasked. The key test works
 * on a folded form of the name, so spelling variants share one list of endings. MaskValue joins
 * the two paths: the key decides first, and otherwise the value itself is scanned as text.
 */
#include "reporting/Secrets.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Reporting {
namespace {

// Compared against the key in lower case with '_' and '-' removed.
constexpr std::array<std::string_view, 17> kSecretEndings = {
    "token", "password", "passwd", "pwd", "secret", "key", "credential", "credentials", "ticket", "cookie",
    "deviceid", "oaid", "imei", "androidid", "idfa", "idfv", "macaddress"};

// Folds spelling variants together: "access_token", "Access-Token" and "accessToken" all become
// "accesstoken". The cast to unsigned char is needed because tolower is undefined for negative
// char values.
std::string Folded(std::string_view key) {
  std::string out;
  for (char c : key)
    if (c != '_' && c != '-') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }
bool EndsValue(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '&' || c == ',' || c == ';' ||
         c == '}' || c == ')' || c == ']';
}

}  // namespace

// A suffix test on the folded key: "pay_token" ends in "token" and matches, while "tokenCount"
// does not.
bool IsSecretKey(std::string_view key) {
  const std::string k = Folded(key);
  if (k == "key") return false;  // a plain "key" labels a key/value pair; "appKey", "openKey" name secrets
  return std::any_of(kSecretEndings.begin(), kSecretEndings.end(),
                     [&](std::string_view e) { return k.size() >= e.size() && k.ends_with(e); });
}

// A secret key hides the whole value, even an empty one. Under another key the value may still
// carry "token=..." inside it, so it is scanned.
std::string MaskValue(std::string_view key, std::string_view value) {
  return IsSecretKey(key) ? std::string(kMasked) : MaskSecrets(value);
}

std::string MaskSecrets(std::string_view text) { return MaskSecrets(text, &IsSecretKey); }

std::string MaskSecrets(std::string_view text, bool (*isSecretKey)(std::string_view)) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsWordChar(text[i])) {
      out.push_back(text[i++]);
      continue;
    }
    // Takes the longest run of word characters, so a key is judged whole and not from its middle.
    std::size_t end = i;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    const std::string_view word = text.substr(i, end - i);
    out.append(word);
    i = end;
    const bool bearer = Folded(word) == "bearer";
    if (!bearer && !isSecretKey(word)) continue;
    // Separator: optional closing quote and blanks, then '=' or ':' (a bearer token needs only a blank).
    std::size_t j = i;
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) ++j;
    while (j < text.size() && text[j] == ' ') ++j;
    if (bearer) {
      // "bearer" with nothing skipped after it, as in "bearer=x", is not a token prefix; the rest
      // is scanned as usual.
      if (j == i) continue;
    } else {
      if (j >= text.size() || (text[j] != '=' && text[j] != ':')) continue;
      ++j;
      while (j < text.size() && text[j] == ' ') ++j;
    }
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) ++j;
    // In "token=abc&x=1" the value runs from 'a' to the '&', which stays outside the mask, giving
    // "token=***&x=1".
    std::size_t v = j;
    while (v < text.size() && !EndsValue(text[v])) ++v;
    // The position is still right after the word here, so the separator is copied by the main
    // loop.
    if (v == j) continue;  // nothing to hide
    // Copies the separator exactly as written, quotes and blanks included, so the text keeps its
    // shape around the mask.
    out.append(text.substr(i, j - i));
    out.append(kMasked);
    i = v;
  }
  return out;
}

}  // namespace Reporting
