// The script API of the custom images, from real scripts.
#include <gtest/gtest.h>

#include "bindings/wrapped_env.h"

namespace {

using Jaspel::testing::WrappedEnvTest;

TEST_F(WrappedEnvTest, CustomImagesFromScripts) {
  const std::string prelude =
      "const B = type('VozIrarozari.BaseImage'), C = type('VozIrarozari.CircleImage'), V = type('cp.engine.Vector2');";
  const std::pair<const char*, const char*> cases[] = {
      {"const b = new B(1, 2); [b.minWidth, b.minHeight, b.flexibleWidth, b.flexibleHeight, b.layoutPriority,"
       " b.preferredWidth, b.preferredHeight, b.pixelsPerUnit].join(' ')",
       "0 0 -1 -1 0 0 0 1"},
      {"new B().IsRaycastLocationValid(new V(), null) + ' ' + new B().sprite + ' ' + new B().overrideSprite",
       "true null null"},
      {"const b = new B(); b.OnAfterDeserialize(); b.OnBeforeSerialize(); b.CalculateLayoutInputHorizontal();"
       " b.CalculateLayoutInputVertical(); 'ok'",
       "ok"},
      {"String(new B().mainTexture !== null)", "true"},
      {"const c = new C(); [c.fillPercent, c.fill, c.thickness, c.segements].join(' ')", "1 true 5 20"},
      {"const c = new C(); c.segements = 7.9; c.thickness = -3; c.fillPercent = 0.25; c.fill = false;"
       " [c.segements, c.thickness, c.fillPercent, c.fill].join(' ')",
       "7 -3 0.25 false"},
      // A circle answers the base image's members; the base's hit test runs the circle's own (no sprite: true).
      {"const c = new C(); c.flexibleWidth + ' ' + B.prototype.IsRaycastLocationValid.call(c, new V(), null)",
       "-1 true"},
      {"String(new C() instanceof B)", "true"},
      // Both are graphics: the graphic's instance form of the helper library reaches them.
      {"typeof new B().SetGray + ' ' + typeof new C().SetGray", "function function"},
      {"try { new B().HttpGet(5) } catch (e) { e.message.split(',stack:')[0] }", "invalid arguments to HttpGet"},
      {"try { new B().HttpGet() } catch (e) { e.message.split(',stack:')[0] }", "invalid arguments to HttpGet"},
      {"try { new B().HttpGet('https://x', 1) } catch (e) { e.message.split(',stack:')[0] }",
       "invalid arguments to HttpGet"},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(Block(prelude + code), expected) << code;
}

}  // namespace
