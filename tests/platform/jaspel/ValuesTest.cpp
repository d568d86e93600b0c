/*
 * Drives the engine's host API from both sides: scripts call host functions, which read arguments,
 * fill holders, return values or note the receiver they were given. Many tests go through probe,
 * which stores what the readers report about one value in gSeen for the test to check; SetUp
 * clears gSeen and registers the functions and the class that scripts use. The callbacks capture
 * nothing, so what they learn or need travels through statics, globals or the registered data
 * number, and a test resets its statics before use. The later tests cover receivers, the release
 * of host function records, destroyed engines and wide handles.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fixture.h"

using namespace jaspeltest;

namespace {

// The defaults differ from real answers where they can: typeId starts at -2 because -1 is what a
// value without a host class reports. textNull is needed because a null pointer and an empty
// string both leave text empty.
struct Seen {
  int32_t kind = -1, kindByRef = -1, typeId = -2;
  std::string text;
  bool textNull = false;
  int64_t big = 0;
  bool isBig = false;
  double number = 0, date = 0;
  std::string bytes;
  intptr_t handle = 0;
};
Seen gSeen;
JaspelIsolate* gEngine = nullptr;

// probe(v): records what every reader says about argument 0, plain and as a holder.
void Probe(JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
  JaspelValue* v = GetArgumentValue(info, 0);
  gSeen.kind = GetJsValueType(e, v, false);
  gSeen.kindByRef = GetJsValueType(e, v, true);
  gSeen.typeId = GetTypeIdFromValue(e, v, false);
  // Shared by the string and the buffer reader, so the text has to be copied with its length
  // before the second call overwrites n. The explicit length keeps zero bytes inside the text.
  int32_t n = 0;
  const char* s = GetStringFromValue(e, v, &n, false);
  gSeen.textNull = s == nullptr;
  gSeen.text = s ? std::string(s, static_cast<size_t>(n)) : "";
  gSeen.isBig = ValueIsBigInt(e, v, false);
  gSeen.big = GetBigIntFromValue(e, v, false);
  gSeen.number = GetNumberFromValue(e, v, false);
  gSeen.date = GetDateFromValue(e, v, false);
  const void* b = GetArrayBufferFromValue(e, v, &n, false);
  gSeen.bytes = b ? std::string(static_cast<const char*>(b), static_cast<size_t>(n)) : "";
  gSeen.handle = GetObjectFromValue(e, v, false);
}

void Echo(JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
  int32_t n = 0;
  const char* s = GetStringFromValue(e, GetArgumentValue(info, 0), &n, false);
  ReturnString(e, info, s, n);
}

intptr_t MakeThing(JaspelIsolate*, JaspelCallInfo*, int32_t, int64_t) { return 42; }

class ValuesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gEngine = engine;
    // Back to the defaults, so that a probe that did not run cannot pass on what an earlier test
    // left behind.
    gSeen = {};
    SetGlobalFunction(engine, "probe", Probe, 0);
    SetGlobalFunction(engine, "echo", Echo, 0);
    thingClass = _RegisterClass(engine, -1, "Thing", MakeThing, nullptr, 0);
    ASSERT_GE(thingClass, 0);
    // The class id travels as the function's data number. Scripts call thingClass() to get the
    // constructor, hence `new (thingClass())()`: without the outer parentheses, new would apply to
    // the host function itself.
    SetGlobalFunction(
        engine, "thingClass", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t data) {
          ReturnClass(e, info, static_cast<int32_t>(data));
        },
        thingClass);
  }
  int32_t thingClass = -1;
};

// Typed arrays count as array buffers, class constructors as functions, and a symbol has no kind
// of its own. The Proxy's get and getPrototypeOf traps throw, yet it must be told as a plain
// object and the script must still finish.
TEST_F(ValuesTest, EachJsValueHasOneKindPlainAndInsideTheHolder) {
  struct Case {
    const char* expr;
    int32_t kind;
  } cases[] = {
      {"undefined", JASPEL_NULL_OR_UNDEFINED},
      {"null", JASPEL_NULL_OR_UNDEFINED},
      {"12n", JASPEL_BIGINT},
      {"1.5", JASPEL_NUMBER},
      {"'s'", JASPEL_STRING},
      {"true", JASPEL_BOOLEAN},
      {"new (thingClass())()", JASPEL_NATIVE_OBJECT},
      {"({a: 1})", JASPEL_JS_OBJECT},
      {"[1, 2]", JASPEL_ARRAY},
      {"(() => 1)", JASPEL_FUNCTION},
      {"thingClass()", JASPEL_FUNCTION},
      {"new Date(5)", JASPEL_DATE},
      {"new ArrayBuffer(4)", JASPEL_ARRAY_BUFFER},
      {"new Uint8Array(2)", JASPEL_ARRAY_BUFFER},
      {"Symbol('x')", JASPEL_UNKNOW},
      {"new Proxy({}, {get() { throw 1; }, getPrototypeOf() { throw 2; }})", JASPEL_JS_OBJECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    ASSERT_EQ(Run(std::string("probe(") + c.expr + "); 'done'"), "done");
    EXPECT_EQ(gSeen.kind, c.kind);
    EXPECT_EQ(gSeen.kindByRef, JASPEL_NULL_OR_UNDEFINED);  // not a holder
    // Read plainly, a holder is an ordinary object; read by reference, it gives the kind of the
    // value inside.
    ASSERT_EQ(Run(std::string("probe(__jaspelNative.newRef(") + c.expr + ")); 'done'"), "done");
    EXPECT_EQ(gSeen.kind, JASPEL_JS_OBJECT);
    EXPECT_EQ(gSeen.kindByRef, c.kind);
  }
}

TEST_F(ValuesTest, HostClassConstructorsAndWrappersCarryTheirClassId) {
  Run("probe(thingClass())");
  EXPECT_EQ(gSeen.typeId, thingClass);
  Run("probe(new (thingClass())())");
  EXPECT_EQ(gSeen.typeId, thingClass);
  EXPECT_EQ(gSeen.handle, 42);
  Run("probe({})");
  EXPECT_EQ(gSeen.typeId, -1);
  EXPECT_EQ(gSeen.handle, 0);
}

TEST_F(ValuesTest, ReadersNeverRunScriptCode) {
  // Each conversion method would set `ran`. Probe asks for text, numbers and dates, and the object
  // must answer with a null string and NaN instead of being converted.
  EXPECT_EQ(Run("globalThis.ran = false;"
                "const o = {toString() { ran = true; return 'x'; }, valueOf() { ran = true; return 1; }};"
                "probe(o); String(ran)"),
            "false");
  EXPECT_TRUE(gSeen.textNull);
  EXPECT_TRUE(std::isnan(gSeen.number));
}

TEST_F(ValuesTest, ArgumentsPastTheCountReadAsUndefined) {
  SetGlobalFunction(
      engine, "third", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t len, int64_t) {
        gSeen.kind = GetJsValueType(e, GetArgumentValue(info, 2), false);
        gSeen.number = len;
        gSeen.textNull = GetStringFromValue(e, GetArgumentValue(info, 99), nullptr, false) == nullptr;
      },
      0);
  Run("third(1)");
  EXPECT_EQ(gSeen.kind, JASPEL_NULL_OR_UNDEFINED);
  EXPECT_EQ(gSeen.number, 1);
  EXPECT_TRUE(gSeen.textNull);
}

// The emoji is two code units in JS, D83D DE00, and must leave as the single four-byte sequence F0
// 9F 98 80, not as two separately encoded surrogates. A surrogate without its partner has no UTF-8
// form and is replaced.
TEST_F(ValuesTest, StringsRoundTripWithoutTruncation) {
  struct Case {
    std::string js;    // a JS string literal
    std::string utf8;  // what the host must read
  } cases[] = {
      {"''", ""},
      {"'plain'", "plain"},
      {"'a\\u0000b'", std::string("a\0b", 3)},
      {"'\\u00e9t\\u00e9'", "\xC3\xA9t\xC3\xA9"},
      {"'中文テキスト'", "中文テキスト"},
      {"'\\u{1F600}'", "\xF0\x9F\x98\x80"},
      {"'x\\uD800y'", "x\xEF\xBF\xBDy"},  // a lone surrogate leaves as U+FFFD
      {"'\\uDC00'", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.js);
    Run("probe(" + c.js + ")");
    // The empty string too must give a non-null pointer: null is the answer for a value that is
    // not a string.
    EXPECT_FALSE(gSeen.textNull);
    EXPECT_EQ(gSeen.text, c.utf8);
    // Host -> JS -> host keeps every byte of valid text.
    if (c.js.find("uD8") == std::string::npos && c.js.find("uDC") == std::string::npos) {
      EXPECT_EQ(Run("String(echo(" + c.js + ") === " + c.js + ")"), "true");
    }
  }
}

// A cut-off but so far valid sequence becomes one replacement, as E4 B8 does. Bytes that cannot
// belong together are replaced one by one: C0 starts no sequence and AF continues none, which
// makes two, and ED may not be followed by A0, so ED A0 80 makes three.
TEST_F(ValuesTest, InvalidUtf8FromTheHostBecomesReplacementCharacters) {
  struct Case {
    std::string bytes;
    const char* expect;  // the JS string's code units, as a JS expression
  } cases[] = {
      {"a\xFF" "b", "'a\\uFFFDb'"},
      {"\xE4\xB8", "'\\uFFFD'"},                     // truncated sequence: one replacement
      {"\xC0\xAF", "'\\uFFFD\\uFFFD'"},              // overlong
      {"\xED\xA0\x80", "'\\uFFFD\\uFFFD\\uFFFD'"},   // encoded surrogate
      {"ok\xF0\x9F\x98", "'ok\\uFFFD'"},
  };
  JaspelFunction* check = Function("(s, want) => String(s === want) + ':' + s.length");
  ASSERT_NE(check, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    PushStringForJSFunction(check, c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    std::string want = Run(std::string("eval(\"") + c.expect + "\")");
    PushStringForJSFunction(check, want.data(), static_cast<int32_t>(want.size()));
    JaspelResult* r = InvokeJSFunction(check, true);
    ASSERT_NE(r, nullptr);
    int32_t n = 0;
    const char* s = GetStringFromResult(r, &n);
    std::string got = Str(s, n);
    EXPECT_EQ(got.substr(0, 4), "true") << got;
  }
  ReleaseJSFunction(engine, check);
}

TEST_F(ValuesTest, BigIntsCoverTheSignedAndUnsignedRanges) {
  Run("probe(-9223372036854775808n)");
  EXPECT_TRUE(gSeen.isBig);
  EXPECT_EQ(gSeen.big, INT64_MIN);
  // 2^64 - 1 does not fit int64_t and comes back as -1 with the same bits, which the cast below
  // turns into UINT64_MAX again.
  Run("probe(18446744073709551615n)");
  EXPECT_EQ(static_cast<uint64_t>(gSeen.big), UINT64_MAX);
  Run("probe(1e300)");
  // 1e300 is a Number, not a BigInt, so the reader clamps it to the range instead of wrapping.
  EXPECT_FALSE(gSeen.isBig);
  EXPECT_EQ(gSeen.big, INT64_MAX);

  SetGlobalFunction(
      engine, "bigs", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        if (GetBooleanFromValue(e, GetArgumentValue(info, 0), false)) {
          ReturnBigUInt(e, info, UINT64_MAX);
        } else {
          ReturnBigInt(e, info, INT64_MIN);
        }
      },
      0);
  EXPECT_EQ(Run("String(bigs(true) === 18446744073709551615n && bigs(false) === -9223372036854775808n)"), "true");
}

TEST_F(ValuesTest, DatesAndBuffersCrossBothWays) {
  Run("probe(new Date(1234567))");
  EXPECT_EQ(gSeen.date, 1234567);
  // The view starts one byte into its buffer and covers 2, 3, 0: the reader must honour the view's
  // offset and length, and not stop at the zero byte.
  Run("probe(new Uint8Array([1, 2, 3, 0, 5]).subarray(1, 4))");
  EXPECT_EQ(gSeen.bytes, std::string("\x02\x03\x00", 3));
  Run("probe(new Uint8Array([7, 8]).buffer)");
  EXPECT_EQ(gSeen.bytes, "\x07\x08");

  SetGlobalFunction(
      engine, "make", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        int32_t n = 0;
        const char* s = GetStringFromValue(e, GetArgumentValue(info, 0), &n, false);
        std::string kind = Str(s, n);
        if (kind == "date") ReturnDate(e, info, 86400000);
        else if (kind == "buffer") ReturnArrayBuffer(e, info, "\x01\x00\x02", 3);
        else if (kind == "null") ReturnNull(e, info);
        else ReturnBoolean(e, info, true);
      },
      0);
  EXPECT_EQ(Run("make('date').toISOString()"), "1970-01-02T00:00:00.000Z");
  EXPECT_EQ(Run("Array.from(new Uint8Array(make('buffer'))).join(',')"), "1,0,2");
  EXPECT_EQ(Run("String(make('null') === null && make('x') === true)"), "true");
}

TEST_F(ValuesTest, OutValuesAreWrittenIntoTheHolder) {
  SetGlobalFunction(
      engine, "fill", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        SetNumberToOutValue(e, GetArgumentValue(info, 0), 2.5);
        SetStringToOutValue(e, GetArgumentValue(info, 1), "h\0i", 3);
        SetBooleanToOutValue(e, GetArgumentValue(info, 2), true);
        SetBigIntToOutValue(e, GetArgumentValue(info, 3), -7);
        SetNullToOutValue(e, GetArgumentValue(info, 4));
        SetDateToOutValue(e, GetArgumentValue(info, 5), 0);
        SetArrayBufferToOutValue(e, GetArgumentValue(info, 6), "\x09", 1);
        // Class id 0 has to be thingClass's, as the instanceof check in the script below demands.
        SetObjectToOutValue(e, GetArgumentValue(info, 7), static_cast<int32_t>(0), 8);
        SetNumberToOutValue(e, GetArgumentValue(info, 8), 1);  // not a holder: ignored
      },
      0);
  // Arguments 0 to 7 are holders and argument 8 is a plain object, which must gain no keys. join
  // writes null as nothing, so r[4].value shows up as the two commas in a row in the expected
  // text.
  EXPECT_EQ(Run("const r = [1, 2, 3, 4, 5, 6, 7, 8].map(v => __jaspelNative.newRef(v)); const plain = {};"
                "fill(...r, plain);"
                "[r[0].value, r[1].value === 'h\\0i', r[2].value, r[3].value === -7n, r[4].value,"
                " r[5].value.getTime(), new Uint8Array(r[6].value)[0], r[7].value instanceof thingClass(),"
                " Object.keys(plain).length].join(',')"),
            "2.5,true,true,true,,0,9,true,0");
}

TEST_F(ValuesTest, ValueTypesCopyTheirBytesAndNeverGetADestructor) {
  static int destroyed = 0;
  destroyed = 0;
  struct Vec2 {
    float x, y;
  };
  // The struct's own destructor and the general one set below both count into `destroyed`, so a
  // call to either one shows. The last argument is the number of bytes a wrapper copies.
  int32_t vec = RegisterStruct(engine, -1, "Vec2", nullptr, [](intptr_t, int64_t) { ++destroyed; }, 0, sizeof(Vec2));
  ASSERT_GE(vec, 0);
  SetGeneralDestructor(engine, [](intptr_t, int64_t) { ++destroyed; });
  static Vec2 scratch;
  SetGlobalFunction(
      engine, "vec", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t data) {
        scratch = {static_cast<float>(GetNumberFromValue(e, GetArgumentValue(info, 0), false)), 2};
        ReturnObject(e, info, static_cast<int32_t>(data), reinterpret_cast<intptr_t>(&scratch));
        scratch = {-1, -1};  // the wrapper keeps its own copy
      },
      vec);
  SetGlobalFunction(
      engine, "readX", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        auto* p = reinterpret_cast<const Vec2*>(GetObjectFromValue(e, GetArgumentValue(info, 0), false));
        ReturnNumber(e, info, p ? p->x + p->y : -100);
      },
      0);
  // Both wrappers are made from the same address, yet must be two objects. Each holds {1, 2} and
  // reads as 1 + 2 = 3; a wrapper that pointed at scratch would read -1 + -1 = -2, and -100 would
  // mean that no object arrived.
  EXPECT_EQ(Run("const a = vec(1), b = vec(1); String([a === b, readX(a), readX(b)])"), "false,3,3");
  EXPECT_EQ(Run("for (let i = 0; i < 1000; i++) vec(i); 'ok'"), "ok");
  RequestFullGarbageCollectionForTesting(engine);
  LogicTick(engine);
  EXPECT_EQ(destroyed, 0);
}

TEST_F(ValuesTest, MethodsGetNoReceiverOfAnotherClass) {
  // Tells three outcomes apart: -1 when the host function did not run, 0 when it ran without a
  // receiver, and another value when it got one.
  static intptr_t seen = -1;
  struct Big {
    double v[8];
  };
  // Both structs are built from this one static Big: Small takes its first 4 bytes, Big its full
  // 64. The static keeps the address valid after the constructor returns.
  auto zeros = [](JaspelIsolate*, JaspelCallInfo*, int32_t, int64_t) {
    static const Big kZero{};
    return reinterpret_cast<intptr_t>(&kZero);
  };
  int32_t small = RegisterStruct(engine, -1, "Small", zeros, nullptr, 0, 4);
  int32_t big = RegisterStruct(engine, -1, "Big", zeros, nullptr, 0, sizeof(Big));
  int32_t derived = _RegisterClass(engine, thingClass, "DerivedThing", MakeThing, nullptr, 0);
  ASSERT_GE(small, 0);
  ASSERT_GE(big, 0);
  ASSERT_GE(derived, 0);
  int32_t iface = RegisterInterface(engine, "Iface", nullptr, nullptr, 0);
  ASSERT_GE(iface, 0);
  // A receiver of the wrong class would have the host read a Big from a Small's four bytes.
  auto read = [](JaspelIsolate*, JaspelCallInfo*, intptr_t self, int32_t, int64_t) {
    seen = self;
    if (self) {
      Big copy;
      std::memcpy(&copy, reinterpret_cast<const void*>(self), sizeof copy);
    }
  };
  auto note = [](JaspelIsolate*, JaspelCallInfo*, intptr_t self, int32_t, int64_t) { seen = self; };
  ASSERT_TRUE(RegisterFunction(engine, big, "read", false, read, 0));
  ASSERT_TRUE(RegisterFunction(engine, thingClass, "note", false, note, 0));
  ASSERT_TRUE(RegisterProperty(engine, thingClass, "prop", false, note, 0, nullptr, 0, false));
  ASSERT_TRUE(RegisterFunction(engine, thingClass, "statics", true, note, 0));
  ASSERT_TRUE(RegisterFunction(engine, iface, "note", false, note, 0));
  ASSERT_TRUE(RegisterProperty(engine, iface, "prop", false, note, 0, nullptr, 0, false));
  SetGlobalFunction(
      engine, "makeCallback", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        ReturnHostsideFunctionCallback(e, info, [](JaspelIsolate*, JaspelCallInfo*, intptr_t self, int32_t, int64_t) {
          seen = self;
        }, 0);
      },
      0);
  SetGlobalFunction(
      engine, "cls", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        ReturnClass(e, info, static_cast<int32_t>(GetNumberFromValue(e, GetArgumentValue(info, 0), false)));
      },
      0);
  Run("globalThis.Small = cls(" + std::to_string(small) + "); globalThis.Big = cls(" + std::to_string(big) +
      "); globalThis.Thing = cls(" + std::to_string(thingClass) + "); globalThis.Derived = cls(" +
      std::to_string(derived) + "); globalThis.Iface = cls(" + std::to_string(iface) + ")");
  // A class's members accept that class and those derived from it, so Derived works for Thing's
  // members. Statics and free callbacks get no receiver even when called on a Thing. An interface
  // takes Thing and Derived, but neither a struct such as Big nor a plain object.
  struct Case {
    const char* call;
    bool gets;  // the host sees a receiver
  } cases[] = {
      {"Big.prototype.read.call(new Small())", false},
      {"Big.prototype.read.call(new Thing())", false},
      {"Thing.prototype.note.call(new Big())", false},
      {"Reflect.get(Thing.prototype, 'prop', new Small())", false},
      {"Thing.statics.call(new Thing())", false},
      {"makeCallback().call(new Thing())", false},
      {"new Big().read()", true},
      {"new Thing().note()", true},
      {"new Derived().note()", true},
      {"new Derived().prop", true},
      // An interface's members take any host object: the host tests what it implements.
      {"Iface.prototype.note.call(new Thing())", true},
      {"Iface.prototype.note.call(new Derived())", true},
      {"Reflect.get(Iface.prototype, 'prop', new Thing())", true},
      {"Iface.prototype.note.call(new Big())", false},
      {"Iface.prototype.note.call({})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    seen = -1;
    // A receiver of the wrong class raises no script error: the call still reaches the host, with
    // 0 in its place, so the script must finish in both kinds of case.
    EXPECT_EQ(Run(std::string(c.call) + "; 'ran'"), "ran");
    ASSERT_NE(seen, -1);
    EXPECT_EQ(seen != 0, c.gets);
  }
}

}  // namespace

// A game hands host functions to scripts every frame: each one's record must go with its script function.
TEST_F(ValuesTest, HostFunctionRecordsGoWithTheirScriptFunctions) {
  static int calls = 0;
  calls = 0;
  SetGlobalFunction(
      engine, "makeCallback", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        ReturnHostsideFunctionCallback(e, info, [](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t, int64_t) {
          ++calls;
        }, 0);
      },
      0);
  int32_t thing = _RegisterClass(engine, -1, "Thing", nullptr, nullptr, 0);
  ASSERT_GE(thing, 0);
  SetGlobalFunction(
      engine, "makeMethod", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        ReturnHostsideMethodCallback(e, info, [](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t, int64_t) {
          ++calls;
        }, 0, 0);
      },
      0);
  static int32_t peak = 0;
  peak = 0;
  SetGlobalFunction(
      engine, "noteRecords", [](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t, int64_t) {
        peak = std::max(peak, GetHostFunctionRecordCount());
      },
      0);
  // Taken after the functions above are registered, so that they are not counted as growth.
  const int32_t before = GetHostFunctionRecordCount();
  // Under GC stress every host call collects: far fewer rounds show the same.
  const int rounds = std::getenv("CP_GC_STRESS") ? 1000 : 1000000;
  // A new function is made in each round, called once and dropped, methods on even rounds and
  // callbacks on odd ones. With `kept`, called at the end, that makes rounds + 1 calls. The record
  // count is sampled every 10000 rounds, so 100 times in a million.
  const std::string loop = "const kept = makeCallback(); for (let i = 0; i < " + std::to_string(rounds) +
                           "; i++) { (i % 2 ? makeCallback : makeMethod)()(); if (i % 10000 === 0) noteRecords(); }"
                           " kept(); String(kept.length)";
  EXPECT_EQ(Run(loop), "0");
  EXPECT_EQ(calls, rounds + 1);
  // With 1000 rounds the one sample falls at i = 0 and says nothing about release. In the full
  // run, records that were not released would number about 990000 at the last sample, well over
  // the 500000 allowed above `before`.
  if (rounds >= 1000000) {
    EXPECT_LT(peak, before + rounds / 2) << "records were not released during the run";
  }
  RequestFullGarbageCollectionForTesting(engine);
  EXPECT_LE(GetHostFunctionRecordCount(), before + 1);  // the one still held by `kept` at most
}

// A promise job of a destroyed engine stays in the shared context: the host functions it calls must not run.
TEST_F(ValuesTest, HostFunctionsOfADestroyedEngineDoNotRun) {
  static int calls = 0;
  calls = 0;
  JaspelIsolate* other = CreateJSEngine();
  ASSERT_NE(other, nullptr);
  SetGlobalFunction(
      other, "count", [](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t, int64_t) { ++calls; }, 0);
  SetGlobalFunction(
      other, "makeCallback", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        ReturnHostsideFunctionCallback(e, info, [](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t, int64_t) {
          ++calls;
        }, 0);
      },
      0);
  const char* code =
      "const f = makeCallback(); Promise.resolve().then(() => { try { f(); } catch (e) {} try { count(); } catch (e) {} });"
      " 0";
  // Leaves a promise job behind that calls one function the host returned and one registered as a
  // global. Each call has its own try, so an exception from the first does not keep the second
  // from being attempted.
  JaspelResult* r = Eval(other, code, static_cast<int32_t>(std::strlen(code)), "other.js");
  ASSERT_NE(r, nullptr) << GetLastExceptionInfo(other, nullptr);
  ResetResult(r);
  // Has to come before the tick: with the engine still alive the job would find both functions
  // working, and calls would reach 2.
  DestroyJSEngine(other);
  LogicTick(engine);  // runs the jobs left in the shared context
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Run("'alive'"), "alive");
}

// A handle is any non-zero intptr_t: wide and negative ones cross both ways and reach a method as its receiver.
TEST_F(ValuesTest, HandlesOfEveryWidthCrossAndReachMethods) {
  static intptr_t next = 0, seen = 0;
  int32_t cls = _RegisterClass(engine, -1, "Wide", nullptr, nullptr, 0);
  ASSERT_GE(cls, 0);
  static int32_t wideClass = 0;
  // Assigned apart from the declaration because a static's initializer runs once, while the test
  // may be repeated in the same process.
  wideClass = cls;
  ASSERT_TRUE(RegisterFunction(engine, cls, "note", false,
                               [](JaspelIsolate*, JaspelCallInfo*, intptr_t self, int32_t, int64_t) { seen = self; }, 0));
  SetGlobalFunction(
      engine, "make", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        ReturnObject(e, info, wideClass, next);
      },
      0);
  // The largest handles do not survive a trip through a JS number: INTPTR_MAX is 2^63 - 1, and a
  // double, exact up to 2^53, would round it to 2^63. The negative ones would show a lost sign.
  for (intptr_t handle : {intptr_t{2}, intptr_t{1} << 50, intptr_t{1} << 51, intptr_t{-2}, INTPTR_MAX, INTPTR_MIN}) {
    next = handle;
    seen = 0;
    Run("globalThis.o = make(); o.note(); probe(o)");
    EXPECT_EQ(seen, handle);
    EXPECT_EQ(gSeen.handle, handle);
    EXPECT_EQ(gSeen.typeId, cls);
  }
}
