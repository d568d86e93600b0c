#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "e2e/Player.h"

namespace {

// Whether `text` shows a value after a secret's name: the name (any letter case, optionally quoted), ":" or "=", and
// a letter or digit that is not followed by "*" (a masked value is "***" or starts with it).
bool ShowsASecret(const std::string& text) {
    std::string lower(text.size(), ' ');
    std::transform(text.begin(), text.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* name : {"token", "pfkey", "openkey", "pf_key", "access_token"}) {
        for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
            size_t i = at + std::char_traits<char>::length(name);
            auto skip = [&](auto pred) { while (i < lower.size() && pred(lower[i])) ++i; };
            if (i < lower.size() && lower[i] == '"') ++i;
            skip([](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
            if (i >= lower.size() || (lower[i] != ':' && lower[i] != '=')) continue;
            ++i;
            skip([](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
            if (i < lower.size() && lower[i] == '"') ++i;
            if (i + 1 < lower.size() && std::isalnum(static_cast<unsigned char>(lower[i])) && lower[i + 1] != '*')
                return true;
        }
    }
    return false;
}

}  // namespace

// The sample game logs in as a guest when the application wakes: the account layer starts the adapter over the
// account SDK stand-in, the explicit login asks for the notices again and runs the pre-login steps, the stand-in
// answers with a guest account, the result passes the channel filter to the game's callback, and no log line
// shows a token or key.
TEST(GuestLogin, SampleGameLogsInThroughTheAccountLayer) {
    auto data = e2e::TempData("login");
    // Real time (no splash): the account stand-in answers on its own thread, which virtual frames would outrun.
    auto r = e2e::Play("--seconds 30 --splash-seconds 0 --data " + e2e::Quote(data));
    std::filesystem::remove_all(data);
    EXPECT_EQ(r.status, 0) << r.output;
    const char* inOrder[] = {"[game] JSApplication awake",
                             "Pravik : Set could collect sensitive info = False",
                             "[game] [PravikNotice] InitNoticeDate",
                             "[game] [Login] LoginPravik channel:Guest",
                             "[game] [PravikNotice] InitNoticeDate",
                             " SetPravikSensitive call pravik",
                             "InitFaultrey:",
                             "[Login] InitRVG_Kinesa:",
                             "[game] [Login] OnLoginRetEvent RetCode:",
                             "[Login] OnLoginRetEvent headnick:Guest player 1;;0",
                             "[game] guest login ret=0 msg=success channel=3 account received token received"};
    size_t last = 0;
    for (const char* line : inOrder) {
        size_t pos = r.output.find(line, last);
        ASSERT_NE(pos, std::string::npos) << line << "\n" << r.output;
        last = pos + 1;
    }
    EXPECT_EQ(r.output.find("login channel problem"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[Error]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[Exception]"), std::string::npos) << r.output;
    EXPECT_FALSE(ShowsASecret(r.output)) << r.output;
    // The stand-in's made-up token and key, in whatever form a line might carry them.
    EXPECT_EQ(r.output.find("standin-token-"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("standin-pfkey-"), std::string::npos) << r.output;
    EXPECT_TRUE(ShowsASecret("\"token\": \"abc123\"") && ShowsASecret("pfKey=k9x") && !ShowsASecret("token=***"));
}
