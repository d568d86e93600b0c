/*
 * Checks the binary codec from both ends: golden tables for the bytes that records encode to, a
 * decode table for what short or broken input leaves in a record, and direct calls on the writer
 * and the reader. Numbers are big-endian with no field tags, and texts, lists, maps and byte
 * arrays lead with a four-byte count, so a record must read its fields in the order it writes
 * them. Data goes from a record through Encode into a byte array and back through Decode. Encode
 * reuses its writer between calls on a thread, so some checks encode again after a failure, a
 * nested call or a large record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "cloud/codec/QuadrinBuffer.h"
#include "cloud/codec/Result.h"
#include "cloud/bridge/NubrexRecords.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_codec_test {

using namespace Nubrex;

namespace {

// A record whose field order is given by the test.
struct Probe : QuadrinBufferBase {
  // Either function may be left empty, but calling an empty std::function throws
  // std::bad_function_call, so a probe needs the one for the direction it is used in.
  std::function<void(QuadrinBufferWriter&)> write;
  std::function<void(QuadrinBufferReader&)> read;
  void WriteTo(QuadrinBufferWriter& w) const override { write(w); }
  void ReadFrom(QuadrinBufferReader& r) override { read(r); }
};

// Builds a probe that can be encoded but not decoded, since its read function stays empty. Lambdas
// that capture by reference need their captured objects to outlive the probe.
Probe Writes(std::function<void(QuadrinBufferWriter&)> write) {
  Probe p;
  p.write = std::move(write);
  return p;
}

// A failed encode is reported here as a non-fatal failure and the caller still gets the bytes, so
// a table built from these calls goes on to its other rows.
Bytes Encoded(const QuadrinBufferBase& record) {
  Bytes out;
  EXPECT_TRUE(record.Encode(out));
  return out;
}

// The nested record for Sample. It writes no length of its own: its fields sit straight in the
// outer record's bytes, so a = 3 and b = "in" take 4 + 4 + 2 = 10 bytes.
struct Inner : QuadrinBufferBase {
  int32_t a = 0;
  std::string b;
  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(a);
    w.Write(b);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(a);
    r.Read(b);
  }
};

// Every kind of field, used by the decode table.
struct Sample : QuadrinBufferBase {
  // The starting values differ from what an empty read would give, so a check can tell a field
  // that was kept from one that was overwritten with nothing.
  int32_t number = -1;
  std::string text = "old";
  bool flag = false;
  std::vector<std::string> list{"keep"};
  std::map<std::string, int32_t> map{{"old", 1}};
  Inner inner;
  Bytes bytes{9};
  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(number);
    w.Write(text);
    w.Write(flag);
    w.Write(list);
    w.Write(map);
    w.Write(inner);
    w.Write(bytes);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    // This order must stay the same as in WriteTo. Moving one line would make the following reads
    // take their counts and values from the wrong bytes, and would shift the offsets that the
    // decode table is built on.
    r.Read(number);
    r.Read(text);
    r.Read(flag);
    r.ReadList(list);
    r.ReadMap(map);
    r.Read(inner);
    r.Read(bytes);
  }
};

}  // namespace

// The list of "a" and "bc" shows the layout: count 2, then 1 and 'a', then 2 and 'b', 'c', which
// makes 4 + 5 + 6 = 15 bytes. An absent text, list or map is still written as a count of 0, while
// an absent nested record writes no bytes at all. The result row shows that the reason goes
// between the code and the two extend numbers, although the constructor takes it last.
TEST(Codec, GoldenBytes) {
  struct Case {
    const char* name;
    Bytes bytes;
    Bytes expected;
  };
  const Case cases[] = {
      {"action 7", Encoded(Action(7)), {0, 0, 0, 7}},
      {"int32, text, bool", Encoded(Writes([](auto& w) {
         w.Write(int32_t{1});
         w.Write("abc");
         w.Write(true);
       })),
       {0, 0, 0, 1, 0, 0, 0, 3, 'a', 'b', 'c', 1}},
      {"empty text", Encoded(Writes([](auto& w) { w.Write(std::string()); })), {0, 0, 0, 0}},
      {"absent text", Encoded(Writes([](auto& w) { w.Write(static_cast<const char*>(nullptr)); })), {0, 0, 0, 0}},
      {"absent bytes", Encoded(Writes([](auto& w) { w.Write(Bytes{}); })), {0, 0, 0, 0}},
      {"absent list", Encoded(Writes([](auto& w) { w.Write(std::vector<int32_t>{}); })), {0, 0, 0, 0}},
      {"absent map", Encoded(Writes([](auto& w) { w.Write(std::map<std::string, std::string>{}); })), {0, 0, 0, 0}},
      {"absent nested record", Encoded(Writes([](auto& w) { w.Write(static_cast<const QuadrinBufferBase*>(nullptr)); })),
       {}},
      {"two texts", Encoded(Writes([](auto& w) { w.Write(std::vector<std::string>{"a", "bc"}); })),
       {0, 0, 0, 2, 0, 0, 0, 1, 'a', 0, 0, 0, 2, 'b', 'c'}},
      {"generic uint16", Encoded(Writes([](auto& w) { w.WriteObject(uint16_t{0xFFFE}); })), {0xFF, 0xFE}},
      {"generic uint32", Encoded(Writes([](auto& w) { w.WriteObject(uint32_t{1}); })), {0, 0, 0, 1}},
      {"generic enum", Encoded(Writes([](auto& w) { w.WriteObject(ErrorCode::Timeout); })), {0, 0, 0, 3}},
      {"map entry", Encoded(Writes([](auto& w) { w.Write(std::map<int16_t, bool>{{-2, true}}); })),
       {0, 0, 0, 1, 0xFF, 0xFE, 1}},
      {"first bytes of an array", Encoded(Writes([](auto& w) { w.Write(Bytes{1, 2, 3}, 2); })), {0, 0, 0, 2, 1, 2}},
      {"initialize info", Encoded(InitializeInfo(42, "k")),
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 42, 0, 0, 0, 1, 'k'}},
      {"user info", Encoded(UserInfo(2, "abc")), {0, 0, 0, 2, 0, 0, 0, 3, 'a', 'b', 'c'}},
      {"result", Encoded(Result(ErrorCode::Timeout, 5, -1, "x")),
       {0, 0, 0, 3, 0, 0, 0, 1, 'x', 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  // The array comparison does not stop the loop, and the row's name is printed with a mismatch, so
  // one run reports each wrong row.
  for (const auto& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.name;
}

TEST(Codec, RecordsRoundTrip) {
  Sample in;
  in.number = 7;
  in.text = "héllo";
  in.flag = true;
  // The empty middle text must come back as an element of its own. Inside a list a count of 0
  // gives an empty text, unlike a plain text field, where it keeps the old value.
  in.list = {"x", "", "yz"};
  in.map = {{"a", 1}, {"b", -2}};
  in.inner.a = 3;
  in.inner.b = "in";
  in.bytes = {0, 255};
  // The target starts with its own non-empty list, map and bytes, so the equalities below also
  // show that decoding replaces old contents and does not add to them.
  Sample out;
  ASSERT_TRUE(out.Decode(Encoded(in)));
  EXPECT_EQ(out.number, 7);
  EXPECT_EQ(out.text, "héllo");
  EXPECT_TRUE(out.flag);
  EXPECT_EQ(out.list, in.list);
  EXPECT_EQ(out.map, in.map);
  EXPECT_EQ(out.inner.a, 3);
  EXPECT_EQ(out.inner.b, "in");
  EXPECT_EQ(out.bytes, in.bytes);
}

// With number, an empty text and a false flag, the first 4 + 4 + 1 = 9 bytes are used up and the
// list count starts at offset 9. With an empty list the map count starts at 13, and with an empty
// map the nested record starts at 17. Input that ends exactly between fields is a success, while
// input that ends inside a number or a counted value fails.
TEST(Codec, DecodeTable) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
    // May be null for rows where the return value is the whole expectation.
    std::function<void(const Sample&)> check;
  };
  const Case cases[] = {
      {"end after the first field keeps the rest", {0, 0, 0, 5}, true,
       [](const Sample& s) {
         // The list is not checked in this row, because a list read at the end of the input is
         // emptied while the other fields checked here keep their values.
         EXPECT_EQ(s.number, 5);
         EXPECT_EQ(s.text, "old");
         EXPECT_EQ(s.map.count("old"), 1u);
         EXPECT_EQ(s.bytes, Bytes{9});
       }},
      {"int32 cut short fails", {0, 0}, false, [](const Sample& s) { EXPECT_EQ(s.number, -1); }},
      {"text cut short fails, earlier fields stay read", {0, 0, 0, 5, 0, 0, 0, 4, 'a'}, false,
       [](const Sample& s) {
         // Decoding is not rolled back on failure: number was read before the text ran short, so
         // it holds 5 although Decode returns false.
         EXPECT_EQ(s.number, 5);
         EXPECT_EQ(s.text, "old");
       }},
      {"text count 0 keeps the old text", {0, 0, 0, 1, 0, 0, 0, 0}, true,
       [](const Sample& s) { EXPECT_EQ(s.text, "old"); }},
      {"negative text count keeps the old text", {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, true,
       [](const Sample& s) { EXPECT_EQ(s.text, "old"); }},
      {"huge text count fails", {0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF, 'a'}, false, nullptr},
      {"any non-zero byte is true", {0, 0, 0, 1, 0, 0, 0, 0, 7}, true, [](const Sample& s) { EXPECT_TRUE(s.flag); }},
      {"invalid UTF-8 is replaced", {0, 0, 0, 1, 0, 0, 0, 3, 'a', 0xC3, 'b'}, true,
       [](const Sample& s) { EXPECT_EQ(s.text, "a\xEF\xBF\xBD" "b"); }},
      {"a text of count 0 inside a list is empty", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 'z'},
       true, [](const Sample& s) { EXPECT_EQ(s.list, (std::vector<std::string>{"", "z"})); }},
      {"invalid UTF-8 inside a list is replaced", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 'y'}, true,
       [](const Sample& s) { EXPECT_EQ(s.list, (std::vector<std::string>{"\xEF\xBF\xBDy"})); }},
      {"texts of a list past the end are empty", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 'z'}, true,
       [](const Sample& s) { EXPECT_EQ(s.list, (std::vector<std::string>{"z", ""})); }},
      {"a list text cut short fails", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 'z'}, false, nullptr},
      {"a list count larger than the bytes left fails", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0, 0}, false, nullptr},
      {"a map count larger than the bytes left fails", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0, 0, 0, 1}, false,
       [](const Sample& s) { EXPECT_EQ(s.map.count("old"), 1u); }},
      {"a byte count larger than the bytes left fails",
       {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 1}, false,
       [](const Sample& s) { EXPECT_EQ(s.bytes, Bytes{9}); }},
      {"a list read at the end is emptied", {0, 0, 0, 1, 0, 0, 0, 0, 0}, true,
       [](const Sample& s) { EXPECT_TRUE(s.list.empty()); }},
      {"map count 0 keeps the old map", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true,
       [](const Sample& s) { EXPECT_EQ(s.map, (std::map<std::string, int32_t>{{"old", 1}})); }},
      {"a repeated map key fails and keeps the old map",
       {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 'k', 0, 0, 0, 1, 0, 0, 0, 1, 'k', 0, 0, 0, 2},
       false, [](const Sample& s) { EXPECT_EQ(s.map, (std::map<std::string, int32_t>{{"old", 1}})); }},
      {"a nested record cut short is contained",
       {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 9}, true,
       [](const Sample& s) {
         // The nested a takes 9, then b announces 9 bytes with none left. The failure stays inside
         // the nested record, so the outer Decode returns true, and bytes, read at the end, keeps
         // its old value.
         EXPECT_EQ(s.inner.a, 9);
         EXPECT_EQ(s.bytes, Bytes{9});
       }},
  };
  for (const auto& c : cases) {
    // A fresh record for each row, since the checks rely on the starting values and a failed
    // decode leaves some fields changed.
    Sample s;
    EXPECT_EQ(s.Decode(c.bytes), c.ok) << c.name;
    if (c.check) c.check(s);
  }
}

TEST(Codec, EncodeFailuresAreContained) {
  // Starts non-empty so that the check for emptiness shows that a failed Encode clears what the
  // caller passed in.
  Bytes bytes{1};
  // One missing element fails the whole list, even though the text before it could be written.
  EXPECT_FALSE(Writes([](auto& w) { w.Write(std::vector<std::optional<std::string>>{"a", std::nullopt}); }).Encode(bytes));
  EXPECT_TRUE(bytes.empty());
  bytes = {1};
  EXPECT_FALSE(Writes([](auto& w) { w.WriteObject(1.5); }).Encode(bytes));
  EXPECT_TRUE(bytes.empty());
  // The requested count of 2 is larger than the array of 1 byte, which is an error and not cut
  // down to the array's size.
  EXPECT_FALSE(Writes([](auto& w) { w.Write(Bytes{1}, 2); }).Encode(bytes));

  // A failing nested record keeps what it wrote; the outer record goes on.
  const Probe failing = Writes([](auto& w) {
    w.Write(uint8_t{0xAA});
    w.WriteObject(2.5f);
  });
  const Probe outer = Writes([&](auto& w) {
    w.Write(failing);
    w.Write(uint8_t{0xBB});
  });
  EXPECT_EQ(Encoded(outer), (Bytes{0xAA, 0xBB}));
}

// Encode reuses one writer per thread: a record encoded inside another's encoding, a failure before, and a
// record far larger than the rest must each still give exactly their own bytes.
TEST(Codec, EncodeGivesOwnBytesAroundReusedWriter) {
  const Probe inner = Writes([](auto& w) { w.Write(int32_t{7}); });
  const Probe outer = Writes([&](auto& w) {
    w.Write(uint8_t{1});
    Bytes nested;
    // This Encode runs while the outer one is still writing. If both used the same buffer, the
    // outer record would lose its leading 1 or pick up the inner bytes twice.
    EXPECT_TRUE(inner.Encode(nested));
    w.Write(nested);
    w.Write(uint8_t{2});
  });
  // The nested bytes are written as a byte array, so the count 4 stands between the leading 1 and
  // the encoded 7: 1 + 4 + 4 + 1 = 10 bytes.
  const Bytes expected{1, 0, 0, 0, 4, 0, 0, 0, 7, 2};
  EXPECT_EQ(Encoded(outer), expected);

  Bytes bytes;
  // Four bytes of the 9 are already written when the double is refused. They must not show up in
  // the next record, which is exactly the four bytes of 7.
  EXPECT_FALSE(Writes([](auto& w) {
                 w.Write(int32_t{9});
                 w.WriteObject(1.5);
               }).Encode(bytes));
  EXPECT_EQ(Encoded(inner), (Bytes{0, 0, 0, 7}));

  const std::string big(100000, 'x');
  const Bytes large = Encoded(Writes([&](auto& w) { w.Write(big); }));
  // Fatal on purpose of the next line: index 4, the first character after the count, may be read
  // only if the size is right.
  ASSERT_EQ(large.size(), big.size() + 4);
  EXPECT_EQ(large[4], 'x');
  EXPECT_EQ(Encoded(outer), expected);
}

TEST(Codec, WriterGrowsByTheRecordRule) {
  QuadrinBufferWriter w;
  // 32 numbers of 4 bytes fill the capacity of 128 exactly, which must not make the writer grow.
  // The next number needs 132 bytes, and the new capacity is twice that, 264.
  for (int i = 0; i < 32; ++i) w.Write(int32_t{i});
  EXPECT_EQ(w.Capacity(), 128);
  w.Write(int32_t{32});
  EXPECT_EQ(w.Capacity(), 264);
  EXPECT_EQ(w.GetBufferData().size(), 132u);
  // The last of the 132 bytes is the low byte of the number 32, so the earlier contents kept their
  // place when the buffer grew.
  EXPECT_EQ(w.GetBufferData()[131], 32);

  Bytes small(4), large(200);
  // Copying into a given array returns the number of bytes copied, or -1 if the array is too short
  // for the 132 bytes.
  EXPECT_EQ(w.GetBufferData(small), -1);
  EXPECT_EQ(w.GetBufferData(large), 132);
  // A list of texts grows a writer as its texts written one by one do.
  const std::vector<std::string> texts(40, "0123456789");
  QuadrinBufferWriter one, all;
  // The list form starts with its element count, so the count of 40 is written by hand here. Both
  // writers then hold 4 + 40 * 14 = 564 bytes.
  one.Write(int32_t{40});
  for (const auto& t : texts) one.Write(t);
  all.Write(texts);
  EXPECT_EQ(all.Capacity(), one.Capacity());
  EXPECT_EQ(all.GetBufferData(), one.GetBufferData());

  w.Reset();  // a reused writer keeps its capacity
  w.Write(uint8_t{5});
  EXPECT_EQ(w.Capacity(), 264);
  EXPECT_EQ(w.GetBufferData(), Bytes{5});
}

TEST(Codec, ReaderHousekeeping) {
  const Bytes data{0, 0, 0, 2, 'h', 'i', 0, 0, 0, 1};
  QuadrinBufferReader r(data);
  Bytes target(4, 0);
  // The count in the data is 2, so two bytes go to the front of the target and its other two stay
  // 0. The reader is then at offset 6, where the number 1 begins.
  EXPECT_EQ(r.ReadArray(target), 2);
  EXPECT_EQ(target, (Bytes{'h', 'i', 0, 0}));
  int32_t v = 0;
  EXPECT_EQ(r.Read(v), 1);
  EXPECT_TRUE(r.IsEof());
  EXPECT_EQ(r.Read(v), 0);  // nothing left: the target keeps its value
  EXPECT_EQ(v, 1);
  r.ResetPosition();
  Bytes small(2, 0);
  EXPECT_EQ(r.ReadArray(small), 0);  // a count equal to the array's size is refused
}

TEST(Codec, ResultRecord) {
  // The reason follows the last number with no separator. A code without a name, such as 8 below,
  // is printed as its number.
  EXPECT_EQ(Result(ErrorCode::Timeout, 1, 2, "late").ToString(), "Timeout, 1, 2late");
  EXPECT_EQ(Result(static_cast<ErrorCode>(8)).ToString(), "8, 0, 0");
  // Equality looks at the error code and not at the reason, so results with different texts can
  // compare equal.
  EXPECT_EQ(Result(ErrorCode::Timeout, "a"), Result::Timeout);
  EXPECT_FALSE(Result::Unknown == Result::Timeout);
  EXPECT_TRUE(Result::Success.IsSuccess());
  EXPECT_EQ(std::hash<Result>()(Result::Others), 10000u);

  Result decoded = Result::Unknown;
  ASSERT_TRUE(decoded.Decode(Encoded(Result(ErrorCode::AuthFailed, 4, 5, "no"))));
  EXPECT_EQ(decoded.ErrorCode, ErrorCode::AuthFailed);
  EXPECT_EQ(decoded.Reason, "no");
  EXPECT_EQ(decoded.Extend, 4);
  EXPECT_EQ(decoded.Extend2, 5);
}

TEST(Codec, ActionCodeLeadsTheRecord) {
  Action a;
  // Big-endian 0, 0, 1, 0 is 256. The decoded code replaces the one the default constructor set.
  ASSERT_TRUE(a.Decode(Bytes{0, 0, 1, 0}));
  EXPECT_EQ(a.GetAction(), 256);
}

TEST(Codec, ByteConverterTexts) {
  const uint8_t raw[] = {'a', 0x14, 0xE9, 0xC3, 0xA9, 0, 'z'};
  // The lone 0xE9 is no valid UTF-8 and becomes the two bytes of U+00E9, the valid pair 0xC3 0xA9
  // is kept as it is, and the text ends at the zero byte, so 'z' is left out.
  EXPECT_EQ(ByteConverter::Bytes2String(raw), "a\x14\xC3\xA9\xC3\xA9");
  EXPECT_FALSE(ByteConverter::IsCharValidate(0xE9));
  EXPECT_TRUE(ByteConverter::IsCharValidate(0x100));
  EXPECT_EQ(ByteConverter::ReverseEndian(uint16_t{0x1234}), 0x3412);
}

namespace {
// A second codec family with its own generic-write rules writes the same typed fields.
struct WideRules {
  // Makes WriteObject store unsigned values in twice their width: a uint16 takes 4 bytes and a
  // uint32 takes 8. The typed Write is not affected.
  static constexpr bool kWidenUnsignedInGenericWrite = true;
  static constexpr bool kContainersAsValues = false;
};
struct WideProbe : BufferBase<WideRules> {
  std::function<void(BufferWriter<WideRules>&)> write;
  void WriteTo(BufferWriter<WideRules>& w) const override { write(w); }
  void ReadFrom(BufferReader<WideRules>&) override {}
};
}  // namespace

TEST(Codec, FamilyRulesChangeOnlyTheGenericWrite) {
  WideProbe p;
  p.write = [](auto& w) {
    w.Write(uint16_t{1});
    w.WriteObject(uint16_t{1});
    w.WriteObject(uint32_t{1});
  };
  Bytes out;
  ASSERT_TRUE(p.Encode(out));
  // Typed uint16 in 2 bytes, generic uint16 in 4 and generic uint32 in 8, together 14 bytes.
  EXPECT_EQ(out, (Bytes{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
  // The inner lists are elements written by the generic rules, and this family does not accept
  // containers as values, so the encode fails.
  p.write = [](auto& w) { w.Write(std::vector<std::vector<int32_t>>{{1}}); };
  EXPECT_FALSE(p.Encode(out));
}

}  // namespace cloud_codec_test
