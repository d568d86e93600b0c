// Every test program links this and the reset parts (tests/helpers/reset) of the libraries it has, so each program
// resets only the state it can reach, and each part compiles once for all programs.
#include "helpers/ProcessState.h"

#include <gtest/gtest.h>

#include <map>

#include "helpers/reset/ResetStep.h"

namespace cp::testing {

namespace {

// Function-local: the parts register during static initialisation, in no set order.
std::multimap<ResetRank, void (*)()>& Steps() {
  static std::multimap<ResetRank, void (*)()> steps;
  return steps;
}

bool& PersistentSceneFlag() {
  static bool kept = false;
  return kept;
}

}  // namespace

ResetStep::ResetStep(ResetRank rank, void (*step)()) { Steps().emplace(rank, step); }

KeepPersistentScene::KeepPersistentScene() { PersistentSceneFlag() = true; }

bool PersistentSceneKept() { return PersistentSceneFlag(); }

void ResetProcessState() {
  for (const auto& [rank, step] : Steps()) step();
}

namespace {

// Runs the reset after each test, whatever fixture (or none) the test has.
class ResetAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { ResetProcessState(); }
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachTest);
  return true;
}();

}  // namespace

}  // namespace cp::testing
