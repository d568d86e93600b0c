// The inline slot readers and writers against the library's own entries, and boxed value classes.
#include <cmath>
#include <set>
#include <vector>

#include "Fixture.h"
#include "platform/jaspel/jaspel_inline.h"

using namespace jaspeltest;

namespace {

// Each library result and its inline twin start out unequal (-1 against -2, 0 against 1, false
// against true), so a callback that did not run cannot pass the comparisons.
struct Read {
  int32_t kind = -1, inlineKind = -2;
  double number = 0, inlineNumber = 1;
  bool flag = false, inlineFlag = true;
  int32_t pastEndKind = -1;
};
Read gRead;

// Reads argument 0 through both paths into gRead. The scripts pass one argument, so index 3 lies
// past the end and has to read as undefined rather than as a stray slot.
void ReadBoth(JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
  JaspelValue* v = JaspelArgument(info, 0);
  gRead.kind = GetJsValueType(e, v, false);
  gRead.inlineKind = JaspelKindOf(e, v);
  gRead.number = GetNumberFromValue(e, v, false);
  gRead.inlineNumber = JaspelNumberOf(e, v);
  gRead.flag = GetBooleanFromValue(e, v, false);
  gRead.inlineFlag = JaspelBooleanOf(e, v);
  gRead.pastEndKind = JaspelKindOf(e, JaspelArgument(info, 3));
}

// Hands out 1002, 1004 and so on. The counter is shared by the classes that construct with it and
// is not reset between tests, so tests may rely on distinct handles but not on exact ones.
intptr_t NextHandle(JaspelIsolate*, JaspelCallInfo*, int32_t, int64_t) {
  static intptr_t next = 1000;
  return next += 2;
}

class InlineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetGlobalFunction(engine, "read", ReadBoth, 0);
    SetGlobalFunction(
        engine, "back", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
          // Chooses the writer from the raw word alone. Whatever is neither a number nor a
          // boolean, strings included, comes back as null.
          uint64_t w = JaspelArgumentWord(info, 0);
          if (JaspelWordIsNumber(w)) JaspelReturnNumber(info, JaspelNumberOf(e, JaspelArgument(info, 0)));
          else if (JaspelWordIsBoolean(w)) JaspelReturnBoolean(info, JaspelWordToBoolean(w));
          else JaspelReturnNull(info);
        },
        0);
  }
};

TEST_F(InlineTest, ReadersAgreeWithTheLibraryEntries) {
  const char* cases[] = {"undefined", "null",  "0",    "-0",        "1.5", "2**31", "-(2**31)", "NaN", "-Infinity",
                         "true",      "false", "'s'",  "''",        "12n", "({})",  "Symbol()", "[1]", "read"};
  for (const char* expr : cases) {
    SCOPED_TRACE(expr);
    // Back to the unequal defaults, so that values left by the previous expression cannot satisfy
    // this one.
    gRead = {};
    ASSERT_EQ(Run(std::string("read(") + expr + "); 'done'"), "done");
    EXPECT_EQ(gRead.inlineKind, gRead.kind);
    // NaN is unequal to itself, so EXPECT_EQ would fail even when both readers are right.
    if (std::isnan(gRead.number)) {
      EXPECT_TRUE(std::isnan(gRead.inlineNumber));
    } else {
      EXPECT_EQ(gRead.inlineNumber, gRead.number);
      // 0 and -0 compare equal, so the sign needs a check of its own.
      EXPECT_EQ(std::signbit(gRead.inlineNumber), std::signbit(gRead.number)) << gRead.number;
    }
    EXPECT_EQ(gRead.inlineFlag, gRead.flag);
    EXPECT_EQ(gRead.pastEndKind, JASPEL_NULL_OR_UNDEFINED);
  }
}

TEST_F(InlineTest, WrittenResultsAreTheEnginesOwnValues) {
  // -0 stays a double, integers become the engine's int32s, NaN its canonical NaN: each reads back as itself.
  EXPECT_EQ(Run("String([-0, 0, 7, -7, 0.5, 2**31, -(2**31), 2**31 - 1, 1e300, -Infinity, NaN]"
                ".every(v => Object.is(back(v), v)))"),
            "true");
  // 'x' and undefined both come back as null, which an array turns into empty text: hence the two
  // trailing commas.
  EXPECT_EQ(Run("String([back(true), back(false), back('x'), back(undefined)])"), "true,false,,");
  // Each round adds 2i + 0.5, mixing integer and fractional results: 2 * 199990000 + 20000 * 0.5 =
  // 399990000. The many rounds give the engine a chance to optimise the calls.
  EXPECT_EQ(Run("let s = 0; for (let i = 0; i < 20000; i++) s += back(i) + back(i + 0.5); String(s)"),
            "399990000");
}

TEST_F(InlineTest, TheReceiverIsHandedBackInPlaceOnlyForItsOwnClass) {
  int32_t thing = _RegisterClass(engine, -1, "Thing", NextHandle, nullptr, 0);
  int32_t derived = _RegisterClass(engine, thing, "Derived", NextHandle, nullptr, 0);
  // The last argument is the size of the value, two int32_t of 4 bytes each. The array is static
  // because its address outlives the constructor callback.
  int32_t pair = RegisterStruct(engine, -1, "Pair", [](JaspelIsolate*, JaspelCallInfo*, int32_t, int64_t) -> intptr_t {
    static const int32_t kBytes[2] = {3, 4};
    return reinterpret_cast<intptr_t>(kBytes);
  }, nullptr, 0, 8);
  ASSERT_GE(derived, 0);
  ASSERT_GE(pair, 0);
  // The class to return comes from the registration data, not from the receiver. A Derived object
  // inherits this function with Thing's id, so it is asked back as a Thing.
  auto same = [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t self, int32_t, int64_t data) {
    JaspelReturnObject(e, info, static_cast<int32_t>(data), self);
  };
  ASSERT_TRUE(RegisterFunction(engine, thing, "same", false, same, thing));
  ASSERT_TRUE(RegisterFunction(engine, pair, "same", false, same, pair));
  SetGlobalFunction(
      engine, "cls", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        ReturnClass(e, info, static_cast<int32_t>(JaspelNumberOf(e, JaspelArgument(info, 0))));
      },
      0);
  SetGlobalFunction(
      engine, "bytes", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        // Packs both fields into one number, so an intact copy of {3, 4} reads as 34. No object
        // gives -1.
        auto* p = reinterpret_cast<const int32_t*>(GetObjectFromValue(e, JaspelArgument(info, 0), false));
        JaspelReturnNumber(info, p ? p[0] * 10 + p[1] : -1);
      },
      0);
  const std::string classes = "const [T, D, P] = [cls(" + std::to_string(thing) + "), cls(" + std::to_string(derived) +
                              "), cls(" + std::to_string(pair) + ")];";
  // A class's own wrapper comes back as itself; a value type's copy as a new copy of the same bytes; a derived
  // wrapper asked back as the base class is the library's business (a wrapper of the base class).
  EXPECT_EQ(Run(classes + "const t = new T(), p = new P(), d = new D();"
                          "String([t.same() === t, p.same() === p, bytes(p.same()), d.same() === d,"
                          " d.same() instanceof T])"),
            "true,false,34,false,true");
}

std::vector<intptr_t> gBoxDead;

TEST_F(InlineTest, BoxedValuesGetOneDestructorPerWrapperAndNoIdentity) {
  gBoxDead.clear();
  int32_t boxed = RegisterBoxedClass(engine, -1, "Box", NextHandle, [](intptr_t self, int64_t data) {
    EXPECT_EQ(data, 7);
    gBoxDead.push_back(self);
  }, 7);
  ASSERT_GE(boxed, 0);
  // Static so that the captureless callback below can reach it, and set again on the next line so
  // that a repeated run also starts there. Box i gets handle 4 + 2 * i.
  static intptr_t next = 2;
  next = 2;
  SetGlobalFunction(
      engine, "box", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t data) {
        ReturnObject(e, info, static_cast<int32_t>(data), next += 2);
      },
      boxed);
  SetGlobalFunction(
      engine, "handle", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        JaspelReturnNumber(info, static_cast<double>(GetObjectFromValue(e, JaspelArgument(info, 0), false)));
      },
      0);
  // 100 boxes, every tenth kept; a shrinking collection moves the kept ones, which still read their handles.
  ASSERT_EQ(Run("globalThis.kept = []; for (let i = 0; i < 100; i++) { const b = box(); if (i % 10 == 0) kept.push(b); }"
                "String(kept.length)"),
            "10");
  // Makes two more boxes and constructs two objects. The constructed ones take handles above 1000
  // from NextHandle, so they cannot collide with the boxes' 4 to 206 in the duplicate check below.
  EXPECT_EQ(Run("String(new (box().constructor)() !== new (box().constructor)())"), "true");
  LowMemoryNotification(engine);
  EXPECT_TRUE(gBoxDead.empty()) << "destructors wait for the tick";
  LogicTick(engine);
  // Handles of the boxes with i = 0, 10, ... 90: the first is 4, the last 4 + 2 * 90 = 184.
  EXPECT_EQ(Run("kept.map(handle).join(',')"), "4,24,44,64,84,104,124,144,164,184");
  std::set<intptr_t> dead(gBoxDead.begin(), gBoxDead.end());
  EXPECT_EQ(dead.size(), gBoxDead.size()) << "a destructor ran twice";
  EXPECT_EQ(dead.size(), 90u + 4u);  // the 90 dropped boxes, two boxes and two constructed ones
  for (int i = 0; i < 100; i += 10) EXPECT_EQ(dead.count(4 + 2 * i), 0u) << "a kept box was destroyed";
  Run("kept = null");
  RequestFullGarbageCollectionForTesting(engine);
  LogicTick(engine);
  // The 94 destroyed before plus the 10 kept ones, now released.
  EXPECT_EQ(gBoxDead.size(), 104u);
}

}  // namespace
