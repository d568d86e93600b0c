// The script API of the UI helpers and the punctuation line breaker, from real scripts.
#include <filesystem>
#include <memory>
#include <string>

#include "bindings/wrapped_env.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RectTransform.h"
#include "platform/ui/Layout.h"
#include "platform/web/support/LoopbackServer.h"
#include "ui/PanzoExtend.h"

namespace Jaspel::testing {
namespace {

using VozIrarozari::PanzoExtend;
namespace E = cp::engine;

// Calls the PanzoExtend helpers and the punctuation formatter from scripts, both as static
// functions and as methods of the objects they work on. SetUp builds one node with a text, an
// image and a grid, publishes the node, text and image as script functions, and points the texture
// cache at a temporary directory. Image fetches then find a file that Cached has written, so they
// need no network. Results are checked as strings in tables and, for the image and grid, on the
// host components.
class PanzoApiTest : public WrappedEnvTest {
public:
    void SetUp() override {
        WrappedEnvTest::SetUp();
        if (!isolate) return;
        // The first signature matches the (ok, message) callbacks that the HttpGet rows pass.
        env->Delegates().RegisterAction<bool, std::string>();
        env->Delegates().RegisterAction<bool, std::string, std::string>();
        // The texture cache is static and outlives a test, so it is emptied before the path moves
        // to this test's directory.
        PanzoExtend::ClearCacheTexture(false);
        E::Application::SetTemporaryCachePath(dir.str());
        node = E::Scenode::Create("ui");
        // A width of 100 at font size 20 leaves room for five full-width characters on a line,
        // which the line-breaking rows rely on.
        node->AddComponent<E::RectTransform>()->SetSizeDelta({100, 100});
        text = node->AddComponent<cp::ui::Text>();
        text->SetFontSize(20);
        image = node->AddComponent<cp::ui::Image>();
        grid = node->AddComponent<cp::ui::GridLayoutGroup>();
        Global("node", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set<E::Scenode*>(*env, info, node); });
        Global("text", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set<cp::ui::Text*>(*env, info, text); });
        Global("image", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set<cp::ui::Image*>(*env, info, image); });
        Run("globalThis.err = (f) => { try { f(); return 'no error'; } catch (e) { return e.message.split('\\n')[0]; } };"
            "globalThis.P = type('VozIrarozari.PanzoExtend'); globalThis.S = type('VozIrarozari.StringPunctuationFormatting');");
    }
    void TearDown() override {
        // node is null when SetUp stopped early. Otherwise it goes, with its components, before
        // the base class tears down.
        if (node) E::Engine::Get().DestroyImmediate(node);
        WrappedEnvTest::TearDown();
    }
    void Table(std::initializer_list<std::pair<const char*, const char*>> cases) {
        for (auto [code, want] : cases) EXPECT_EQ(Block(code), want) << code;
    }
    // An image already in the disk cache, so a fetch completes without the network.
    std::string Cached(const std::string& url) {
        std::string bmp = "BM";
        // Writes the lowest byte first, as the BMP format wants: le(58, 4) gives 58, 0, 0, 0.
        auto le = [&](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) bmp.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        // The 58 is the whole file: a 14-byte file header, a 40-byte info header and 4 bytes of
        // pixels, which start at 54. The image is one pixel of 24 bits, and its 3 bytes are padded
        // to a 4-byte row.
        le(58, 4), le(0, 4), le(54, 4), le(40, 4), le(1, 4), le(1, 4), le(1, 2), le(24, 2), le(0, 4), le(4, 4);
        le(0, 4), le(0, 4), le(0, 4), le(0, 4), le(0x00FF00, 4);
        // The file name must be the URL's hash in the cache directory chosen by SetUp, or the
        // fetch would not find it.
        cp::testing::WriteFile(dir.path() / (PanzoExtend::GetMd5Hash(url) + ".bmp"), bmp);
        return url;
    }
    cp::testing::TempDir dir;
    E::Scenode* node = nullptr;
    cp::ui::Text* text = nullptr;
    cp::ui::Image* image = nullptr;
    cp::ui::GridLayoutGroup* grid = nullptr;
};

TEST_F(PanzoApiTest, StaticClassesRefuseConstructionAndKeepTheCacheLimit) {
    // Numbers become ints by truncation: 5.9 gives 5, NaN gives 0 and -Infinity gives the smallest
    // int. The first read expects the initial limit, so it comes before the assignments. In the
    // colour, 0x80 is 128 / 255, or 0.502, and the missing alpha reads as 1.
    Table({
        {"err(() => new P())", "invalid arguments to VozIrarozari.PanzoExtend constructor"},
        {"err(() => new S())", "invalid arguments to VozIrarozari.StringPunctuationFormatting constructor"},
        {"String(P.MaxCacheTextureCount)", "20"},
        {"P.MaxCacheTextureCount = 5.9; String(P.MaxCacheTextureCount)", "5"},
        {"P.MaxCacheTextureCount = NaN; String(P.MaxCacheTextureCount)", "0"},
        {"P.MaxCacheTextureCount = -Infinity; String(P.MaxCacheTextureCount)", "-2147483648"},
        {"err(() => P.ClearCacheTexture())", "no error"},
        {"err(() => P.ClearCacheTexture(false))", "no error"},
        {"err(() => P.ClearCacheTexture(1, 2))", "invalid arguments to ClearCacheTexture"},
        {"err(() => P.SetInputsCallback(node(), (s) => 0, (s) => 0, 4))", "invalid arguments to SetInputsCallback"},
        {"const c = P.GetColor('#ff8000'); [c.r, c.g.toFixed(3), c.b, c.a].join()", "1,0.502,0,1"},
        {"P.GetTempImageFullName('https://example.invalid/none')", ""},
    });
}

TEST_F(PanzoApiTest, HttpGetChoosesItsFormByCountAndKinds) {
    // Names under .invalid do not resolve, so a reported success must come from the file on disk.
    const std::string url = Cached("https://example.invalid/pic");
    Global("url", [this, url](JaspelCallInfo* info, int32_t) { ResultHelper::Set<std::string>(*env, info, url); });
    Table({
        {"err(() => P.HttpGet('a', 'b'))", "invalid arguments to HttpGet"},
        {"err(() => P.HttpGet(image(), url(), () => 0, 4))", "invalid arguments to HttpGet"},
        {"err(() => P.HttpGet())", "invalid arguments to HttpGet"},
        // The address form completes at once and never calls back.
        {"let n = 0; const t = P.HttpGet(url(), () => n++); P.HttpGet(url()); String(n) + typeof t", "0object"},
        // Null selects the custom-image form: the image is fetched (from disk here) and shown nowhere.
        {"let r; P.HttpGet(null, url(), (ok, m) => r = [ok, m]); r.join()", "true,PanzoExtend HttpGet Succeed"},
        {"let r; P.HttpGet(image(), url(), (...a) => r = a); r.length + ':' + r.join()", "2:true,PanzoExtend HttpGet Succeed"},
        {"let r; image().HttpGet(url(), (...a) => r = a); r.join()", "true,PanzoExtend HttpGet Succeed"},
        {"err(() => image().HttpGet(5))", "invalid arguments to HttpGet"},
    });
    // The sprite comes from the forms that were given an image, and its width is that of the
    // one-pixel file.
    ASSERT_TRUE(image->sprite());
    EXPECT_EQ(image->sprite()->width, 1);
}

TEST_F(PanzoApiTest, TextAndTransformHelpersAlsoAsTheirOwnMethods) {
    // Five characters fit, which would put the comma at the start of line two, so the break moves
    // ahead of 五 and the comma follows it. The text is set anew in each row because formatting
    // writes the break into it. The ellipsis row passes 30 characters and keeps the first 20.
    Table({
        {"text().text = '一二三四五，六'; S.PunctuationFormat(text()); text().text", "一二三四\n五，六"},
        {"text().text = '一二三四五，六'; S.DoPunctuationFormat(text()); text().text", "一二三四\n五，六"},
        {"text().text = '一二三四五，六'; text().PunctuationFormat(); text().text", "一二三四\n五，六"},
        {"text().SetTextWithEllipisi('一二三四五六七八九十壹贰叁肆伍陆柒捌玖拾一二三四五六七八九十'); text().text",
         "一二三四五六七八九十壹贰叁肆伍陆柒捌玖拾..."},
        {"node().GridLayoutGroupSetRowCount(3); String(P.GetTextContent4StyledText(node()))", ""},
    });
    EXPECT_EQ(grid->constraint, cp::ui::GridLayoutGroup::Constraint::FixedRowCount);
    EXPECT_EQ(grid->constraintCount, 3);
    // The fraction is dropped, 2.7 to 2, and the same grid switches from a fixed row count to a
    // fixed column count.
    Run("node().GridLayoutGroupSetColumnCount(2.7)");
    EXPECT_EQ(grid->constraint, cp::ui::GridLayoutGroup::Constraint::FixedColumnCount);
    EXPECT_EQ(grid->constraintCount, 2);
}

}  // namespace
}  // namespace Jaspel::testing
