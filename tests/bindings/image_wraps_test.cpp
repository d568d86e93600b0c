// The script API of the custom images, from scripts in the shared environment.
#include <gtest/gtest.h>

#include "bindings/Wrappers.h"
#include "core/env_fixture.h"
#include "core/host/JsEnvManager.h"

using VozIrarozari::JsEnvManager;

namespace {

// Compares script expressions about the image classes as text, each run through a module of its
// own in the manager's shared environment.
class ImageWrapsTest : public envtest::EnvTest {
protected:
    void SetUp() override {
        EnvTest::SetUp();
        game.Module("DirIvuZIV", envtest::kLogModule);
        JaspelStaticWrap::InstallWrappers();
    }
    std::string Script(const std::string& expr) {
        // The prefix and the separate counter keep these names apart from those of other fixtures,
        // since a shared environment remembers the modules it has run.
        std::string name = "image_case" + std::to_string(++cases_);
        // B, C and V are ready for the pasted expression. An error becomes "E:" and its message up
        // to ",stack:", so an unexpected throw shows up as a readable mismatch.
        game.Module(name, "const B = jaspel.loadType('VozIrarozari.BaseImage');"
                          "const C = jaspel.loadType('VozIrarozari.CircleImage');"
                          "const V = jaspel.loadType('cp.engine.Vector2');"
                          "let out; try { out = String(" + expr + "); }"
                          "catch (e) { out = 'E:' + String(e.message).split(',stack:')[0]; }"
                          "export default out;");
        return JsEnvManager::Instance().GetJSEnv()->ExecuteModule<std::string>(name, "default");
    }
    static inline int cases_ = 0;
};

// Surplus constructor arguments are ignored, so new B(1, 2) has the usual defaults. Integer
// members drop the fraction, making 7.9 into 7, while a negative thickness is stored as given and
// not clamped. The last rows check inheritance twice: by calling a base method on a circle and
// with instanceof.
TEST_F(ImageWrapsTest, CustomImagesFromScripts) {
    const std::pair<const char*, const char*> cases[] = {
        {"(() => { const b = new B(1, 2); return [b.minWidth, b.minHeight, b.flexibleWidth, b.flexibleHeight,"
         " b.layoutPriority, b.preferredWidth, b.preferredHeight, b.pixelsPerUnit].join(' ') })()",
         "0 0 -1 -1 0 0 0 1"},
        {"new B().IsRaycastLocationValid(new V(), null) + ' ' + new B().sprite + ' ' + new B().overrideSprite", "true null null"},
        {"(() => { const b = new B(); b.OnAfterDeserialize(); b.OnBeforeSerialize();"
         " b.CalculateLayoutInputHorizontal(); b.CalculateLayoutInputVertical(); return 'ok' })()",
         "ok"},
        {"new B().mainTexture !== null", "true"},
        {"(() => { const c = new C(); return [c.fillPercent, c.fill, c.thickness, c.segements].join(' ') })()",
         "1 true 5 20"},
        {"(() => { const c = new C(); c.segements = 7.9; c.thickness = -3; c.fillPercent = 0.25; c.fill = false;"
         " return [c.segements, c.thickness, c.fillPercent, c.fill].join(' ') })()",
         "7 -3 0.25 false"},
        // A circle answers the base image's members; the base's hit test runs the circle's own (no sprite: true).
        {"(() => { const c = new C(); return c.flexibleWidth + ' ' + B.prototype.IsRaycastLocationValid.call(c, new V(), null) })()",
         "-1 true"},
        {"new C() instanceof B", "true"},
    };
    // The row's expression is streamed so that a failure names its case.
    for (const auto& [expr, expected] : cases) EXPECT_EQ(Script(expr), expected) << expr;
}

}  // namespace
