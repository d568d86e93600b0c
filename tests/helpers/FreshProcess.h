#pragma once
// Some state lives for the whole process, as on the device: the game-cloud layer's object manager, pump, facade
// and the native library's registered callbacks, the account bridge's looked-up native entries. A test that needs
// it new runs its body in a fresh process of its own (a re-run of this program for that one test), so the tests
// pass together in one run of the program, in any order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace cp::testing {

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

}  // namespace cp::testing
