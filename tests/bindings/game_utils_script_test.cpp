// The Bezier tweens and the chat emote helpers of GameUtils called from a real script by name.
#include <gtest/gtest.h>

#include "bindings/Wrappers.h"
#include "core/net_fixture.h"
#include "platform/engine/Rigmotion.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/Tween.h"

namespace {

// Each test passes a script body to Call, which wraps it in a module, runs it in the game's script
// environment and hands back its text.
class GameUtilsScriptTest : public nettest::ServicesTest {
 protected:
  void SetUp() override {
    JaspelStaticWrap::InstallWrappers();
    ServicesTest::SetUp();
  }
  // The delegate returns std::string, so a body has to end by returning text, even if it is just
  // ''.
  std::string Call(const std::string& body) {
    // The counter gives each body its own module path, gameutils1 and then gameutils2, so a second
    // call does not reuse the first one's module.
    const std::string module = "test/gameutils" + std::to_string(++count) + ".mjs";
    game.Module(module,
                "const G = hostside.VozIrarozari.GameUtils, V3 = hostside.cp.engine.Vector3;\n"
                "export function run() { " +
                    body + " }");
    return mgr.GetJSEnv()->ExecuteModule<Jaspel::Delegate<std::string()>>(module, "run")();
  }
  int count = 0;
};

TEST_F(GameUtilsScriptTest, AScriptFliesANodeAndPlaysAnEmote) {
  auto* node = cp::engine::Scenode::Create("flyer");
  auto* rig = node->AddComponent<cp::engine::RigmotionAnimation>();
  // One animation of 0.75 seconds: the script reads that length back, and a null node gives 0.
  rig->skeletonData =
      std::make_shared<cp::engine::SkeletonData>(std::vector<cp::engine::RigAnimation>{{"show", 0.75f}});
  EXPECT_EQ(Call("const n = hostside.cp.engine.Scenode.FindNode('flyer');"
                 "G.DoBezierSmart(n, new V3(0, 0, 0), new V3(10, 0, 0), 4, 0.5, () => {});"
                 "G.DoBezier(n, new V3(0, 0, 0), new V3(0, 1, 0), new V3(0, 2, 0), new V3(0, 3, 0), 0.5, null);"
                 "G.PlayChatRigmotion(n, 2);"
                 "return String(G.GetRigmotionAnimationTime(n)) + ',' + G.GetRigmotionAnimationTime(null);"),
            "0.75,0");
  // One tween from each Bezier call, still running because no frame has passed; the null callback
  // of the second is accepted.
  EXPECT_EQ(cp::engine::Tweens::ActiveCount(), 2);
  // Asserted, since the next line dereferences it.
  ASSERT_NE(rig->Current(0), nullptr);
  EXPECT_EQ(rig->Current(0)->animation, "show");
  Call("G.StopChatRigmotion(hostside.cp.engine.Scenode.FindNode('flyer')); return '';");
  EXPECT_EQ(rig->Current(0), nullptr);
}

}  // namespace
