/*
 * Passes text with a line break of its own down two logging paths, a stored resource version and
 * an update log argument, and checks that every captured entry keeps the break escaped.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/Log.h"
#include "startup/MarlovoRes.h"
#include "startup/MarlovoVersionHelper.h"

using namespace VozIrarozari;

namespace {

// A server's text with a line break of its own stays on its log line, escaped.
TEST(StartupLogLines, OutsideTextNeverStartsALineOfItsOwn) {
  const std::string forged = "x\nFORGED line";
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"a resource version", [&] { MarlovoVersionHelper::SetResVersion(forged); }},
      {"an update log argument", [&] { SULog::Error("Update", "failed: {0}", {forged}); }},
  };
  for (const auto& [name, act] : cases) {
    cp::engine::LogCapture log;
    act();
    // At least one entry must show the escaped form, so a path that logs nothing fails too.
    bool escaped = false;
    for (const auto& e : log.Entries()) {
      EXPECT_EQ(e.text.find("\nFORGED"), std::string::npos) << name << ": " << e.text;
      escaped = escaped || e.text.find("x\\nFORGED line") != std::string::npos;
    }
    EXPECT_TRUE(escaped) << name;
  }
}

}  // namespace
