#pragma once
// The game-cloud layer's services live for the whole process, as on the device: the object manager, the
// pump, the facade and the native library's registered callbacks are made once and never torn down. A test
// of them therefore runs its body in a fresh process of its own (a re-run of this program for that one
// test), so the tests pass together in one run of the program, in any order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace cloudtest {

template <class Body>
void InFreshProcess(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-runs the program instead of forking this process
  EXPECT_EXIT(
      {
        body();
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "")
      << "the failures are printed above";
}

}  // namespace cloudtest
