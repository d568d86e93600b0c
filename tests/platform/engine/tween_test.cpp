/*
 * These tests move a node with tweens and step time by hand through Tweens::Tick, so positions can
 * be worked out exactly. Single moves start by themselves, while a sequence waits for Play. The
 * list of active tweens is static and shared, so each test ends by killing what is left. Along
 * with positions, the tests watch how often completion callbacks run and how many tweens stay
 * active.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/Tween.h"

using namespace cp::engine;

namespace {

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override { node = Scenode::Create("moved"); }
  // A tween left behind would be ticked by the next test and hold on to this fixture through its
  // callback.
  void TearDown() override { Tweens::KillAll(); }
  Scenode* node = nullptr;
  std::vector<std::string> log;
};

TEST_F(TweenTest, MovesOverItsDurationThenCompletesOnce) {
  auto t = Tweens::LocalMove(node, {100, 0, 0}, 1);
  t->OnComplete([this] { log.push_back("done"); });
  Tweens::Tick(0.5f);
  // Out-quad gives 1 - (1 - 0.5)^2 = 0.75 of the way, so x is 75.
  EXPECT_FLOAT_EQ(node->LocalPosition().x, 75);  // out-quad at half time
  // The total of 1.1 s overshoots the duration, and the node must still land exactly on the end
  // value.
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
  // The two ticks add up to exactly the 0.5 s delay, so the move starts with no progress and x
  // stays 50. A start position read at creation would have pulled the node back to 0.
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
  // The new run starts at x = 75 and lasts 2 s, so 1 s is half time and 0.75 of the way: 75 -
  // 56.25 = 18.75.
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
  // Killing with completion needs no tick: the node jumps to the end value and the callback runs
  // at once. The handle stays usable, so a second Kill is allowed and does nothing more.
  b->Kill(true);
  EXPECT_EQ(node->LocalPosition(), (Vector3{}));
  EXPECT_EQ(log, std::vector<std::string>{"b"});
  b->Kill(true);  // once only
  EXPECT_EQ(log.size(), 1u);
}

// A straight cubic whose parameter runs unevenly: x = 10 t^3.
std::vector<Vector3> UnevenLine() { return {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {10, 0, 0}}; }

TEST_F(TweenTest, PathPacesByLengthNotByParameter) {
  // The last argument is the number of chords used to measure each segment. With 10, the samples
  // around the middle are x = 3.43 at t = 0.7 and x = 5.12 at t = 0.8, close enough for half the
  // length to fall within 0.1 of x = 5.
  auto path = Tweens::Path(node, UnevenLine(), 1, PathType::CubicBezier, PathMode::Full3D, 10);
  EXPECT_NEAR(path->PointAt(0.5f).x, 5, 0.1f);  // the parameter's middle would be 1.25
  EXPECT_EQ(path->PointAt(0), (Vector3{}));
  EXPECT_EQ(path->PointAt(1), (Vector3{10, 0, 0}));
  auto coarse = Tweens::Path(node, UnevenLine(), 1, PathType::CubicBezier, PathMode::Full3D, 1);
  // With one chord, half the length is taken as t = 0.5, which gives 10 * 0.125 = 1.25.
  EXPECT_NEAR(coarse->PointAt(0.5f).x, 1.25f, 1e-4f) << "one chord per segment paces by the parameter";
}

TEST_F(TweenTest, PathRefusesPointCountsAndResolutionsThatDoNotFit) {
  // A cubic path needs a start point and then three points for each segment, so 4 and 7 fit while
  // these counts do not.
  for (std::size_t n : {0u, 1u, 3u, 5u, 6u})
    EXPECT_THROW(Tweens::Path(node, std::vector<Vector3>(n), 1, PathType::CubicBezier, PathMode::Full3D, 10),
                 std::invalid_argument)
        << n << " points";
  EXPECT_THROW(Tweens::Path(node, UnevenLine(), 1, PathType::CubicBezier, PathMode::Full3D, 0), std::invalid_argument);
  EXPECT_NO_THROW(Tweens::Path(node, std::vector<Vector3>(7), 1, PathType::CubicBezier, PathMode::Full3D, 10));
}

TEST_F(TweenTest, SequenceWaitsForPlayThenYoyosAndCompletesAfterItsLoops) {
  auto seq = Tweens::NewSequence();
  // Three yoyo loops run forwards, backwards and forwards again, so the sequence ends at x = 10
  // and not at the start.
  seq->Append(Tweens::Path(node, UnevenLine(), 1, PathType::CubicBezier, PathMode::Full3D, 10))
      .SetLoops(3, LoopType::Yoyo)
      .OnComplete([this] { log.push_back("done"); });
  Tweens::Tick(0.5f);
  EXPECT_EQ(node->Position(), (Vector3{})) << "not started";
  seq->Play();
  Tweens::Tick(1);
  EXPECT_EQ(node->Position(), (Vector3{10, 0, 0}));
  Tweens::Tick(0.5f);  // backwards: mirrors the forward pass at 0.5
  EXPECT_NEAR(node->Position().x, 7.5f, 0.1f);
  Tweens::Tick(0.5f);
  EXPECT_NEAR(node->Position().x, 0, 1e-4f);
  EXPECT_EQ(seq->CompletedLoops(), 2);
  EXPECT_TRUE(log.empty());
  // The last loop needs 1 s. The surplus second must neither move the node on nor complete the
  // sequence twice.
  Tweens::Tick(2);
  EXPECT_EQ(node->Position(), (Vector3{10, 0, 0})) << "the third loop runs forwards";
  EXPECT_EQ(log, std::vector<std::string>{"done"});
  EXPECT_TRUE(seq->IsComplete());
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, EndlessSequenceEndsQuietlyWithItsNodeAndNeverSpinsOnZeroLength) {
  auto seq = Tweens::NewSequence();
  // With zero duration and endless loops, a tick that tried to use up its time loop by loop would
  // never return.
  seq->Append(Tweens::Path(node, UnevenLine(), 0, PathType::CubicBezier, PathMode::Full3D, 10))
      .SetLoops(-1, LoopType::Yoyo)
      .OnComplete([this] { log.push_back("done"); })
      .Play();
  Tweens::Tick(0.1f);
  EXPECT_EQ(node->Position(), (Vector3{10, 0, 0}));
  EXPECT_EQ(Tweens::ActiveCount(), 1);
  Engine::Get().DestroyImmediate(node);
  // The destroyed node is noticed in the next tick, which drops the sequence without completing
  // it.
  Tweens::Tick(0.1f);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  EXPECT_FALSE(seq->IsComplete());
  EXPECT_TRUE(log.empty());
}

}  // namespace
