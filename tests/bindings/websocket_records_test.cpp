// The WebSocket event records as scripts read them through their static wrappers.
#include "bindings/Wrappers.h"
#include "core/binding/AutoStaticCodeRegister.h"
#include "core/binding_fixture.h"
#include "core/host/WebSocketEvents.h"

namespace Jaspel::testing {
namespace {

// `M` is the message record's class; `bytes(text)` a host byte array of the text's UTF-8; `made()` the last
// record a script made.
class WebSocketRecordsTest : public BindingEnvTest {
public:
    // Order matters here: the wrappers are installed and registered before any global is made, and
    // the closing script calls `classOf`, so it has to run last.
    void SetUp() override {
        BindingEnvTest::SetUp();
        if (!isolate) return;
        JaspelStaticWrap::InstallWrappers();
        JaspelStaticWrap::AutoStaticCodeRegister::Register(*env);
        // Gives the open record's class for 'open' and the message record's class for every other
        // name, so a misspelt name does not fail here.
        Global("classOf", [this](JaspelCallInfo* info, int32_t) {
            std::string name = Translate<std::string>::Get<ArgumentReader>(*env, GetArgumentValue(info, 0), false);
            const TypeInfo* t = name == "open" ? TypeOf<VozIrarozari::OpenEventArgs>() : TypeOf<VozIrarozari::MessageEventArgs>();
            ReturnClass(isolate, info, env->Types().GetTypeId(t));
        });
        Global("bytes", [this](JaspelCallInfo* info, int32_t) {
            std::string s = Translate<std::string>::Get<ArgumentReader>(*env, GetArgumentValue(info, 0), false);
            ResultHelper::Set(*env, info, std::vector<std::uint8_t>(s.begin(), s.end()));
        });
        // Each call builds a fresh record, so a buffer made by reading RawData in one script is
        // not seen in the next.
        Global("hostRecord", [this](JaspelCallInfo* info, int32_t) {
            auto m = std::make_shared<VozIrarozari::MessageEventArgs>(VozIrarozari::Opcode::Text, std::string("from text"));
            ResultHelper::Set(*env, info, m);
        });
        Run("globalThis.M = classOf('message'); globalThis.O = classOf('open');");
    }
    // The braces give each script its own scope, so case after case can declare `const m` in one
    // isolate; the value of the last expression comes back as text, a boolean as "true" or
    // "false".
    std::string Block(const std::string& code) { return Eval<std::string>("{" + code + "}"); }
};

// The opcode cases fit a number cut to its low eight bits: 258 reads as 2, binary, and 257 as 1,
// text, while -1 and Infinity match neither. Reading Data twice must give the same text. In the
// last case the array is evaluated left to right, so GetRawData gives 0 bytes before RawData is
// read and the 9 bytes of "from text" after it.
TEST_F(WebSocketRecordsTest, AMessageMadeByAScriptReadsItsTextAndBytes) {
    const std::pair<const char*, const char*> cases[] = {
        {"const m = new M(1, bytes('h\\u00e9')); [m.IsText, m.IsBinary, m.Data, m.Data].join()", "true,false,hé,hé"},
        {"const m = new M(1, bytes('ab')); const b = new Uint8Array(m.GetRawData()); [b.length, b[0], b[1]].join()",
         "2,97,98"},
        {"const m = new M(1, bytes('ab')); new Uint8Array(m.RawData).join()", "97,98"},
        {"const m = new M(8, bytes('')); [m.IsText, m.IsBinary].join()", "false,false"},
        {"const m = new M(258, bytes('')); [m.IsText, m.IsBinary].join()", "false,true"},
        {"const m = new M(257, null); [m.IsText, m.IsBinary].join()", "true,false"},
        {"const m = new M(-1, null); [m.IsText, m.IsBinary].join()", "false,false"},
        {"const m = new M(Infinity, null); [m.IsText, m.IsBinary].join()", "false,false"},
        {"const m = new M(2, bytes('x'), 'extra'); m.IsBinary", "true"},
        {"const m = new M(2, null); m.GetRawData().byteLength", "0"},
        // A record of text alone has no buffer until RawData makes one (no buffer reaches scripts as an empty one).
        {"const m = hostRecord(); [m.GetRawData().byteLength, m.Data, new Uint8Array(m.RawData).length,"
         " m.GetRawData().byteLength].join()",
         "0,from text,9,9"},
    };
    for (auto [code, want] : cases) EXPECT_EQ(Block(code), want) << code;
}

// A constructor case that fails to throw yields 'made', which matches no expected value. The
// IsText case takes the getter off the prototype and calls it on a host array, so the getter has
// to check its receiver.
TEST_F(WebSocketRecordsTest, ErrorsAreScriptExceptions) {
    const std::pair<const char*, const char*> cases[] = {
        {"try { new O(); 'made' } catch (e) { e.message }", "invalid arguments to VozIrarozari.OpenEventArgs constructor"},
        {"try { new M(1, null).Data } catch (e) { e.message.startsWith("
         "'hostside exception:the message holds no byte array to decode,stack:') }",
         "true"},
        {"const m = new M(1, bytes('a')); try { Object.getOwnPropertyDescriptor(Object.getPrototypeOf(m), 'IsText')"
         ".get.call(hostArray()) } catch (e) { e.message.startsWith('hostside exception:') }",
         "true"},
        // Script bytes are not a host byte array: refused, never stored as an empty payload.
        {"try { new M(2, new Uint8Array([1, 2]).buffer); 'made' } catch (e) { e.message.includes("
         "'invalid cast from script array buffer to byte[]') }",
         "true"},
        {"try { new M(2, new Uint8Array([1, 2])); 'made' } catch (e) { e.message.includes('invalid cast from') }",
         "true"},
        {"try { new M(1, 'text'); 'made' } catch (e) { e.message.includes('invalid cast from script string') }", "true"},
    };
    // Must be in place before the loop, since one of the scripts calls it.
    Global("hostArray", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, std::vector<int32_t>{1}); });
    for (auto [code, want] : cases) EXPECT_EQ(Block(code), want) << code;
}

}  // namespace
}  // namespace Jaspel::testing
