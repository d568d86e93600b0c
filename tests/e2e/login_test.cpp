#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "e2e/Player.h"

// The sample game logs in as a guest when the application wakes: the account layer starts the adapter over the
// account SDK stand-in, the pre-login steps run, the login result passes the filter to the game's callback, and
// no log line shows a token or key.
TEST(GuestLogin, SampleGameLogsInThroughTheAccountLayer) {
    auto data = e2e::TempData("login");
    auto r = e2e::Play("--seconds 30 --data " + e2e::Quote(data));
    std::filesystem::remove_all(data);
    EXPECT_EQ(r.status, 0) << r.output;
    const char* inOrder[] = {"[game] JSApplication awake", "Pravik : Set could collect sensitive info = False",
                             "[game] [login] call Pravik::AutoLogin", " SetPravikSensitive call pravik",
                             "[game] [Login] OnLoginRetEvent RetCode:", "[game] guest login ret=0 msg=success"};
    size_t last = 0;
    for (const char* line : inOrder) {
        size_t pos = r.output.find(line, last);
        ASSERT_NE(pos, std::string::npos) << line << "\n" << r.output;
        last = pos;
    }
    EXPECT_EQ(r.output.find("[Error]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[Exception]"), std::string::npos) << r.output;
    const std::regex secret(R"re("?(token|pfKey|openKey|pf_key|access_token)"?\s*[:=]\s*"?[A-Za-z0-9][^*])re",
                            std::regex::icase);
    EXPECT_FALSE(std::regex_search(r.output, secret)) << r.output;
}
