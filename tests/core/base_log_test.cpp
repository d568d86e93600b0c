/*
 * Checks the log from formatting to output. A call joins its parts behind a tag and a dollar sign,
 * and the line can be seen at two points: the print hook, which gets level and text, and the file
 * writer, whose place a warning takes when it is absent or fails. Hook and writer are
 * process-wide, so each test that sets one must clear it again.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "core/host/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

using Framework::Log::FrameworkLog;
using Framework::Log::Log;
using namespace cp::engine;

namespace {
// The hook keeps a pointer to this object, so the destructor must remove it before the object is
// gone.
struct Captured {
  std::vector<std::pair<int, std::string>> lines;
  Captured() {
    Log::SetPrintHook([this](int level, const std::string& m) { lines.emplace_back(level, m); });
  }
  ~Captured() { Log::SetPrintHook(nullptr); }
};
}  // namespace

TEST(BaseLog, LineFormats) {
  Captured c;
  Log::Info("Net", "code=", 3);
  FrameworkLog::Warning("x");
  const char* absent = nullptr;
  // Null pointers, typed or not, add nothing to the line, and booleans print as True and False.
  Log::Debug("T", true, absent, false, nullptr);
  ASSERT_EQ(c.lines.size(), 3u);
  EXPECT_EQ(c.lines[0], (std::pair<int, std::string>{3, "Net$code=3"}));
  EXPECT_EQ(c.lines[1], (std::pair<int, std::string>{5, "Framework$x"}));
  EXPECT_EQ(c.lines[2].second, "T$TrueFalse");
}

// Prints the fewest digits that read back as the same value, judged in the argument's own type:
// 0.1f gives 0.1, not the longer digits of its double value.
TEST(BaseLog, NumbersPrintShortestRoundTrip) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0.1, "0.1"},       {1e15, "1E+15"}, {123456789012345.0, "123456789012345"},
               {1.5e-7, "1.5E-07"}, {0.0001, "0.0001"}, {-0.00001, "-1E-05"},
               {100, "100"},        {1.0 / 3, "0.3333333333333333"}, {std::numeric_limits<double>::infinity(), "Infinity"},
               {std::nan(""), "NaN"}};
  for (auto& c : cases) EXPECT_EQ(VozIrarozari::text::ToText(c.v), c.text) << c.text;
  EXPECT_EQ(VozIrarozari::text::ToText(-2.5f), "-2.5");
  EXPECT_EQ(VozIrarozari::text::ToText(1e7f), "1E+07");
  EXPECT_EQ(VozIrarozari::text::ToText(0.1f), "0.1");
  EXPECT_EQ(VozIrarozari::text::ToText(std::optional<int>{}), "");
}

TEST(BaseLog, ErrorAddsColonAndStack) {
  Captured c;
  Log::Error("Net", "fail");
  ASSERT_EQ(c.lines.size(), 1u);
  EXPECT_EQ(c.lines[0].first, 1);
  EXPECT_EQ(c.lines[0].second.rfind("Net$fail:", 0), 0u);
  const std::string& line = c.lines[0].second;
  auto first = line.find("\n  at ");
  // The position is used as a search start below, so the test stops here if there is no stack.
  ASSERT_NE(first, std::string::npos);
  // The stack starts outside the log itself, and names function, file and line.
  EXPECT_EQ(line.find("Framework::Log::", first), std::string::npos) << line;
  EXPECT_EQ(line.find("\n  at BaseLog_ErrorAddsColonAndStack_Test::TestBody() ("), first) << line;
  EXPECT_NE(line.find("base_log_test.cpp:", first), std::string::npos) << line;
}

// The shared buffer grows past 5000 for the long line, and the next short line must bring it below
// 4096 again.
TEST(BaseLog, LongLineGrowsBufferThenNextLineShrinksIt) {
  Captured c;
  Log::Info("T", std::string(5000, 'x'));
  EXPECT_GE(Log::StrBuffer().capacity(), 5000u);
  Log::Info("T", "short");
  EXPECT_LT(Log::StrBuffer().capacity(), 4096u);
  EXPECT_EQ(c.lines.back().second, "T$short");
}

TEST(BaseLog, BeforeLaunchLinesBecomeUnwrittenToFileWarnings) {
  LogCapture log;
  FrameworkLog::Info("a", "b");
  EXPECT_TRUE(log.Contains(LogType::Warning, "UnwrittenToFile: Framework$ab"));
}

TEST(BaseLog, AfterLaunchWriterGetsLinesOnMainThreadAndFailuresFallBack) {
  Engine::Get();  // this thread is the main thread
  std::vector<std::string> written;
  VozIrarozari::LogSink::SetWriter([&](const std::string& s) {
    if (s.find("bad") != std::string::npos) throw std::runtime_error("writer broke");
    written.push_back(s);
  });
  LogCapture log;
  Log::Info("M", "main");
  // Joining proves that the worker has logged, yet its line waits: the writer is called on the
  // main thread, and only RunFrame passes the line on.
  std::thread([] { Log::Info("W", "worker"); }).join();
  EXPECT_EQ(written, (std::vector<std::string>{"M$main"}));
  Engine::Get().RunFrame();
  EXPECT_EQ(written, (std::vector<std::string>{"M$main", "W$worker"}));
  // The writer's exception stays inside the log, which reports both the error and the line that
  // was not written.
  EXPECT_NO_THROW(Log::Info("B", "bad"));
  EXPECT_TRUE(log.Contains(LogType::Error, "writer broke"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "UnwrittenToFile: B$bad"));
  // The writer refers to the local list, so it must be removed before the list goes out of scope.
  VozIrarozari::LogSink::SetWriter(nullptr);
}
