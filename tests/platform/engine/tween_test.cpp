#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Scenode.h"
#include "platform/engine/Tween.h"

using namespace cp::engine;

namespace {

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override { node = Scenode::Create("moved"); }
  void TearDown() override { Tweens::KillAll(); }
  Scenode* node = nullptr;
  std::vector<std::string> log;
};

TEST_F(TweenTest, MovesOverItsDurationThenCompletesOnce) {
  auto t = Tweens::LocalMove(node, {100, 0, 0}, 1);
  t->OnComplete([this] { log.push_back("done"); });
  Tweens::Tick(0.5f);
  EXPECT_FLOAT_EQ(node->LocalPosition().x, 75);  // out-quad at half time
  Tweens::Tick(0.6f);
  EXPECT_EQ(node->LocalPosition(), (Vector3{100, 0, 0}));
  Tweens::Tick(1);
  EXPECT_EQ(log, std::vector<std::string>{"done"});
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, DelayWaitsThenStartsFromWhereTheNodeIs) {
  auto t = Tweens::LocalMove(node, {100, 0, 0}, 1);
  t->SetDelay(0.5f);
  Tweens::Tick(0.25f);
  node->SetLocalPosition({50, 0, 0});
  Tweens::Tick(0.25f);
  EXPECT_EQ(node->LocalPosition().x, 50);
  Tweens::Tick(1);
  EXPECT_EQ(node->LocalPosition().x, 100);
}

TEST_F(TweenTest, ChangeEndValueRestartsFromTheCurrentPosition) {
  auto t = Tweens::LocalMove(node, {100, 0, 0}, 1);
  Tweens::Tick(0.5f);
  t->ChangeEndValue({0, 40, 0}, 2);
  EXPECT_EQ(Tweens::ActiveCount(), 1);
  Tweens::Tick(1);
  EXPECT_FLOAT_EQ(node->LocalPosition().x, 75 - 75 * 0.75f);
  Tweens::Tick(1);
  EXPECT_EQ(node->LocalPosition(), (Vector3{0, 40, 0}));
}

TEST_F(TweenTest, KillWithOrWithoutCompletion) {
  auto a = Tweens::LocalMove(node, {100, 0, 0}, 1);
  a->OnComplete([this] { log.push_back("a"); });
  Tweens::Tick(0.5f);
  a->Kill(false);
  EXPECT_FLOAT_EQ(node->LocalPosition().x, 75);
  EXPECT_TRUE(log.empty());
  auto b = Tweens::LocalMove(node, {0, 0, 0}, 1);
  b->OnComplete([this] { log.push_back("b"); });
  b->Kill(true);
  EXPECT_EQ(node->LocalPosition(), (Vector3{}));
  EXPECT_EQ(log, std::vector<std::string>{"b"});
  b->Kill(true);  // once only
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace
