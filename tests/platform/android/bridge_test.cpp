/*
 * Drives the Android bridge, which journals each call, writes it to the log, and answers it with
 * the handler set for its class and method. The tests count entries in one static journal, so each
 * needs it empty at its start.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/android/AndroidBridge.h"
#include "platform/engine/Log.h"

using namespace cp::android;

namespace {

TEST(AndroidBridge, CallsAreJournaledLoggedAndAnswered) {
  cp::engine::LogCapture log;
  Bridge::SetAnswer("com.example.Tools", "GetChannel", [](const Call& c) {
    return Value(std::string("ch-") + std::get<std::string>(c.args.at(0)));
  });
  EXPECT_EQ(std::get<std::string>(Bridge::Class("com.example.Tools").CallStatic("GetChannel", {std::string("a")})),
            "ch-a");
  // No answer is set for InstallApk, so the call yields the empty alternative instead of failing.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      Bridge::CurrentActivity().Call("InstallApk", {std::string("/p/a \"b\".apk"), 3, true})));

  const auto calls = Bridge::Journal();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].isStatic);
  EXPECT_EQ(calls[1].target, "currentActivity");
  EXPECT_EQ(calls[1].method, "InstallApk");
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Info,
                           R"([android] currentActivity.InstallApk("/p/a \"b\".apk", 3, true))"));
  Bridge::Reset();
  EXPECT_TRUE(Bridge::Journal().empty());
}

TEST(AndroidBridge, AnyThreadMayCall) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([] {
      for (int j = 0; j < 100; ++j) Bridge::CurrentActivity().Call("Ping");
    });
  for (auto& t : threads) t.join();
  // 8 threads times 100 calls: an append lost to a race would leave fewer than 800.
  EXPECT_EQ(Bridge::Journal().size(), 800u);
}

}  // namespace
