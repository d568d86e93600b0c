// The data-reporting record codec from a script: what a script writes, C++ decodes, and what C++ encodes, a
// script reads back (the typed numbers are the bindings' wrappers); the write of a value by its type refuses kinds the
// codec has no layout for.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bindings/Wrappers.h"
#include "platform/sdk/RavelogControl.h"
#include "reporting/Ravelog.h"
#include "reporting/ScriptEnv.h"

namespace {

// The game's environment with the typed numbers (new Jaspel.Int16Value(5)) that pick a writer's member.
std::shared_ptr<Jaspel::JsEnv> Env() {
  // The scripts below build typed numbers such as J.Int16Value through these wrappers, so every
  // test here gets its environment from this helper.
  JaspelStaticWrap::InstallWrappers();
  return reportingtest::Env();
}

// The bytes of each block the script reported, by event name.
std::map<std::string, std::vector<uint8_t>> Uploads() {
  // Keyed by event name, so if two blocks were reported under one name only the later one would
  // remain. Each report in a test therefore uses its own name.
  std::map<std::string, std::vector<uint8_t>> out;
  // Both writing tests call TakeUploads once and drop the result before their script runs, so that
  // blocks left from earlier work do not mix with their own.
  for (const auto& u : cp::sdk::ravelog::TakeUploads()) out[u.eventName] = u.data;
  return out;
}

// Gives two lowercase digits for each byte with no separator, the form the scripts split again
// with /../g and parseInt. The byte 9 must become "09": a single digit would shift every pair
// after it.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Two digits and the terminating zero need three chars, so four are enough for any uint8_t.
  char b[4];
  for (uint8_t c : bytes) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

}  // namespace

// The script writes thirteen values in one run and reports the bytes as "codec"; C++ then reads
// them back by type in the same order. A second block, "record", covers a CustomInfo that encodes
// itself into a holder rather than through a writer.
TEST(RecordCodecScript, WhatAScriptWritesCxxDecodes) {
  auto env = Env();
  (void)cp::sdk::ravelog::TakeUploads();
  // The script type picks the layout: a plain number goes out as int32, a BigInt as int64, and the
  // wrappers choose the other widths. The largest uint64 is given as text because a script number
  // is exact only up to 2^53. GetBufferData has two forms: without arguments it returns the bytes,
  // and with a holder whose buffer is too small, here 4 bytes, it returns -1.
  env->Eval(R"({
    const R = hostside.RVG, J = hostside.Jaspel, I = R.IRavelog.Instance;
    const w = new R.RvgBufferWriter(4);
    w.Write(true); w.Write(-7); w.Write(new J.ByteValue(200)); w.Write(new J.Int16Value(-2));
    w.Write(new J.UInt16Value(65535)); w.Write(new J.UInt32Value(4000000000)); w.Write(-5n);
    w.Write(J.UInt64Value.FromString('18446744073709551615'));
    w.Write('h\u00e9'); w.Write(new Uint8Array([9, 8]).buffer);
    w.Write(new R.CustomInfo({ k: 'v' }));
    w.Write(['x', 'y']); w.Write(new Map([['m', 'n']]));
    const bytes = w.GetBufferData();
    const holder = jaspel.$ref(new ArrayBuffer(4));
    if (w.GetBufferData(holder) !== -1) throw new Error('a short buffer took the bytes');
    I.ReportBinary(9, 'codec', bytes, bytes.byteLength);

    const info = new R.CustomInfo({ seat: 'north', round: '3' });
    const out = jaspel.$ref(new ArrayBuffer(0));
    if (!info.Encode(out)) throw new Error('Encode failed');
    I.ReportBinary(9, 'record', out.value, out.value.byteLength);
  })",
            "codec-write");
  // Taken once and kept, because both the "codec" and the "record" blocks are looked up in it.
  auto uploads = Uploads();
  // operator[] yields an empty vector for a name that was never reported, so the assertion below
  // also catches a missing upload.
  const auto bytes = uploads["codec"];
  ASSERT_FALSE(bytes.empty());
  RVG::RvgBufferReader r(bytes);
  // Each target starts at a value that differs from the expected one, so a read that leaves its
  // target alone fails the comparison.
  bool b = false;
  int32_t i32 = 0;
  uint8_t u8 = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  std::string text;
  RVG::Bytes block;
  RVG::CustomInfo nested;
  std::vector<std::string> list;
  std::map<std::string, std::string> map;
  // The comma operator runs these from left to right, and the order must match the script's
  // writes. A read of the wrong width would shift all the values after it.
  r.Read(b), r.Read(i32), r.Read(u8), r.Read(i16), r.Read(u16), r.Read(u32), r.Read(i64), r.Read(u64);
  r.Read(text), r.Read(block), r.Read(nested), r.ReadList(list), r.ReadMap(map);
  EXPECT_TRUE(b);
  EXPECT_EQ(i32, -7);
  EXPECT_EQ(u8, 200);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(u16, 65535) << "a typed uint16 is its own two bytes";
  // Above the int32 maximum of 2147483647, so the value survives only if it is handled as unsigned
  // all the way.
  EXPECT_EQ(u32, 4000000000u);
  EXPECT_EQ(i64, -5);
  EXPECT_EQ(u64, UINT64_MAX);
  // The script's U+00E9 is one UTF-16 unit but arrives as the two UTF-8 bytes c3 a9.
  EXPECT_EQ(text, "h\xc3\xa9");
  EXPECT_EQ(block, (RVG::Bytes{9, 8}));
  EXPECT_EQ(nested.KVInfo, (std::map<std::string, std::string>{{"k", "v"}}));
  EXPECT_EQ(list, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(map, (std::map<std::string, std::string>{{"m", "n"}}));
  // Nothing may be left over, which shows that the widths written and the widths read add up to
  // the same total.
  EXPECT_TRUE(r.IsEof());

  RVG::CustomInfo decoded;
  // The block the script got from Encode must decode by itself, without a surrounding writer
  // stream.
  ASSERT_TRUE(decoded.Decode(uploads["record"]));
  // std::map orders by key, so "round" comes before "seat" although the script named seat first;
  // the comparison does not depend on the order of writing.
  EXPECT_EQ(decoded.KVInfo, (std::map<std::string, std::string>{{"round", "3"}, {"seat", "north"}}));
}

// The reverse direction: C++ encodes, the bytes travel as hex inside the script's source, and the
// script rebuilds an ArrayBuffer from them. At the end the script re-encodes a record it decoded,
// and C++ compares the result with its own bytes.
TEST(RecordCodecScript, WhatCxxEncodesAScriptReads) {
  auto env = Env();
  (void)cp::sdk::ravelog::TakeUploads();
  RVG::RvgBufferWriter w;
  RVG::UserInfo user;
  user.UserID = "u1";
  user.Level = 12;
  user.Gender = RVG::UserGender::Female;
  // The braced types select the Write overload, so -300 takes the int16 layout and 3000000000, too
  // large for int32, the uint32 one. The script must read in this same order.
  w.Write(int16_t{-300}), w.Write(uint32_t{3000000000u}), w.Write(std::string("tx")), w.Write(user);
  w.Write(std::vector<std::string>{"a", "b"});
  const std::string hex = Hex(w.GetBufferData());
  // Used three times: the script decodes it from a buffer and from a reader, and the final check
  // compares the script's own encoding with it.
  RVG::Bytes info;
  ASSERT_TRUE(RVG::CustomInfo(std::map<std::string, std::string>{{"k", "v"}}).Encode(info));
  // The value inside the holder tells Read which type to take, and the result is both returned and
  // stored in the holder. A record or a script array is passed directly and filled in place, so
  // 'old' is replaced by a and b and the call returns the count 2. Past the end a read gives 0.
  // Reset does not rewind: the next read gives 0 again instead of starting over at -300. Decode
  // and Encode answer null with false rather than an error.
  env->Eval(R"({
    const R = hostside.RVG, J = hostside.Jaspel, I = R.IRavelog.Instance;
    const buf = (hex) => new Uint8Array(hex.match(/../g).map((h) => parseInt(h, 16))).buffer;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    const r = new R.RvgBufferReader(buf(')" +
                hex + R"('));
    const n16 = jaspel.$ref(new J.Int16Value(0));
    expect('int16', r.Read(n16), -300);
    expect('int16 holder', n16.value, -300);
    const n32 = jaspel.$ref(new J.UInt32Value(0));
    expect('uint32', r.Read(n32), 3000000000);
    const s = jaspel.$ref('');
    expect('text', r.Read(s), 'tx');
    expect('text holder', s.value, 'tx');
    const user = r.Read(new R.UserInfo());
    expect('user id', user.UserID, 'u1');
    expect('user level', user.Level, 12);
    expect('user gender', user.Gender, R.UserGender.Female);
    // A script array given for the list read holds what was read.
    const list = ['old'];
    expect('list count', r.Read(list), 2);
    expect('list read', list.join(), 'a,b');
    const after = jaspel.$ref(0);
    expect('past the end', r.Read(after), 0);
    r.Reset();
    expect('after Reset', r.Read(jaspel.$ref(5)), 0);

    const info = new R.CustomInfo();
    expect('Decode', info.Decode(buf(')" +
                Hex(info) + R"(')), true);
    expect('decoded', info.KVInfo.get_Item('k'), 'v');
    expect('Decode none', info.Decode(null), false);
    const again = new R.CustomInfo();
    expect('Decode from a reader', again.Decode(new R.RvgBufferReader(buf(')" +
                Hex(info) + R"('))), true);
    expect('decoded from a reader', again.KVInfo.get_Item('k'), 'v');
    const w = new R.RvgBufferWriter();
    expect('Encode to a writer', again.Encode(w), true);
    expect('Encode to none', again.Encode(null), false);
    I.ReportBinary(9, 'again', w.GetBufferData(), w.GetBufferData().byteLength);
  })",
            "codec-read");
  // Byte equality closes the circle: decoding from a reader and encoding to a writer must give
  // exactly what Encode produced in C++.
  EXPECT_EQ(Uploads()["again"], info);
}

// Each case pairs a call with a fragment its error message must contain; a call that does not
// throw yields 'no error' and so counts as a mismatch. Mismatches are collected and thrown
// together, so one run shows them all.
TEST(RecordCodecScript, TheWriteOfAValueRefusesKindsWithoutALayout) {
  auto env = Env();
  // All the writes share one writer, which must still be empty at the end. That matters most for
  // ['x', 2]: its first element is valid text, yet the refusal at index 1 must leave no partial
  // list behind. The plain object { a: 1 } is treated as a map of strings, which is why its error
  // names a key instead of an index.
  env->Eval(R"({
    const R = hostside.RVG, J = hostside.Jaspel;
    const fails = (f) => { try { f(); return 'no error'; } catch (e) { return String(e.message); } };
    const w = new R.RvgBufferWriter();
    const cases = [
      [() => w.Write(new J.DoubleValue(1.5)), 'cannot write a value of type double'],
      [() => w.Write(new J.FloatValue(1.5)), 'cannot write a value of type float'],
      [() => w.Write(new R.RvgBufferWriter()), 'cannot write a value of type RVG.RvgBufferWriter'],
      [() => w.Write(() => 1), 'cannot write a value of type'],
      [() => w.Write(['x', 2]), 'invalid cast from script number to string at index 1'],
      [() => w.Write({ a: 1 }), "invalid cast from script number to string at key 'a'"],
      [() => new R.UserInfo().WriteTo(null), 'writer'],
    ];
    const wrong = [];
    for (const [f, want] of cases) {
      const got = fails(f);
      if (!got.includes(want)) wrong.push(want + ' <- ' + got);
    }
    if (wrong.length) throw new Error(wrong.join('\n'));
    if (w.GetBufferData().byteLength !== 0) throw new Error('a refused value wrote bytes');
  })",
            "codec-refusals");
}

// A table of name, call and expected value, compared with !== so that the script type counts too:
// a long must come back as 0n, not 0. An unexpected throw is turned into text and listed with the
// other mismatches instead of ending the loop.
TEST(RecordCodecScript, TheByteHelpersAndDefaultInstancesByType) {
  auto env = Env();
  // The wrapper sets the width that is reversed. The int16 0x0180 becomes 0x8001, which is -32767
  // when signed, while the uint32 0xff becomes 0xff000000 and stays positive. As an int64, 1
  // becomes 2^56. Bytes2String takes the lone byte e9 as U+00E9, joins c3 a9 into that same
  // character, and stops at the zero byte, so the final 7a is dropped. CreateListItem uses the
  // first type argument, hence the key type for a dictionary, and gives null for a type that has
  // none.
  env->Eval(R"({
    const R = hostside.RVG, J = hostside.Jaspel, C = R.ByteConverter, U = R.BasicClassTypeUtil;
    const type = (name) => jaspel.$typeof(__kwjsLoadType(name));
    const hex = (b) => Array.from(new Uint8Array(b), (x) => x.toString(16).padStart(2, '0')).join('');
    const fails = (f) => { try { f(); return 'no error'; } catch (e) { return String(e.message); } };
    const cases = [
      ['int32', () => C.ReverseEndian(0x01020304), 0x04030201],
      ['int16', () => C.ReverseEndian(new J.Int16Value(0x0180)), -32767],
      ['uint16', () => C.ReverseEndian(new J.UInt16Value(0xff00)), 0xff],
      ['uint32', () => C.ReverseEndian(new J.UInt32Value(0xff)), 0xff000000],
      ['int64', () => String(C.ReverseEndian(1n)), '72057594037927936'],
      ['uint64', () => String(C.ReverseEndian(J.UInt64Value.FromString('255'))), '18374686479671623680'],
      ['ReverseBytes', () => hex(C.ReverseBytes(new Uint8Array([1, 2, 3]).buffer)), '030201'],
      ['ReverseBytes none', () => fails(() => C.ReverseBytes(null)), 'invalid arguments to ReverseBytes'],
      ['String2Bytes', () => hex(C.String2Bytes('h\u00e9')), '68c3a9'],
      ['String2Bytes none', () => C.String2Bytes(null).byteLength, 0],  // a null buffer reaches scripts empty
      ['Bytes2String', () => C.Bytes2String(new Uint8Array([0x61, 0x14, 0xe9, 0xc3, 0xa9, 0, 0x7a]).buffer),
       'a\u0014\u00e9\u00e9'],
      ['IsCharValidate', () => [0x41, 0x80, 0xff, 0x100].map((c) => C.IsCharValidate(c)).join(), 'true,false,false,true'],
      ['text', () => U.CreateObject(type('string')), ''],
      ['number', () => U.CreateObject(type('long')), 0n],
      ['bool', () => U.CreateObject(type('bool')), false],
      ['enumeration', () => U.CreateObject(jaspel.$typeof(R.UserGender)), 0],
      ['record', () => { const u = U.CreateObject(jaspel.$typeof(R.UserInfo)); return u instanceof R.UserInfo && u.Level; }, 0],
      ['list', () => U.CreateObject(type('System.Collections.Generic.List`1[System.String]')).Count, 0],
      ['list item', () => U.CreateListItem(type('System.Collections.Generic.List`1[System.String]')), ''],
      ['map key', () => U.CreateListItem(type('System.Collections.Generic.Dictionary`2[System.String,System.String]')), ''],
      ['no type argument', () => U.CreateListItem(type('int')), null],
      ['no constructor', () => fails(() => U.CreateObject(jaspel.$typeof(R.RvgBufferBase)))
         .includes('no parameterless constructor is declared for RVG.RvgBufferBase'), true],
      ['no type', () => fails(() => U.CreateObject(null)).includes('type'), true],
    ];
    const wrong = [];
    for (const [what, f, want] of cases) {
      let got;
      try { got = f(); } catch (e) { got = 'threw ' + e.message; }
      if (got !== want) wrong.push(what + ': ' + String(got) + ' (' + typeof got + '), not ' + String(want));
    }
    if (wrong.length) throw new Error(wrong.join('\n'));
  })",
            "codec-helpers");
}

// Here the type argument, not the holder's content, selects what Read decodes, so holders may
// start as null or as a plain number.
TEST(RecordCodecScript, TheGenericReadTakesItsTypeArgument) {
  auto env = Env();
  RVG::RvgBufferWriter w;
  RVG::UserInfo user;
  user.UserID = "u1";
  // The script reads these back in the same sequence: short, string, list, map, record, ulong.
  w.Write(int16_t{-300}), w.Write(std::string("tx")), w.Write(std::vector<std::string>{"a", "b"});
  w.Write(std::map<std::string, std::string>{{"k", "v"}}), w.Write(user), w.Write(uint64_t{7});
  // RvgBufferBase cannot be constructed, so reading it into an empty holder throws. The failed
  // call must not consume any bytes, because the next read, with a UserInfo already in the holder,
  // decodes the same record. Past the end the return value is 0 while the holder keeps its 5. The
  // list check joins the count 2 and the second item to give '2b'.
  env->Eval(R"({
    const R = hostside.RVG, T = (n) => __kwjsLoadType(n);
    const buf = (hex) => new Uint8Array(hex.match(/../g).map((h) => parseInt(h, 16))).buffer;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    const r = new R.RvgBufferReader(buf(')" +
                Hex(w.GetBufferData()) + R"('));
    const read = (type, holder) => jaspel.$genericMethod(R.RvgBufferReader, 'Read', type).call(r, holder);
    const n = jaspel.$ref(0);
    expect('int16', read(T('short'), n), -300);
    expect('int16 holder', n.value, -300);
    const s = jaspel.$ref(null);
    expect('text', read(T('string'), s), 'tx');
    const l = jaspel.$ref(null);
    read(T('System.Collections.Generic.List`1[System.String]'), l);
    expect('list', l.value.Count + l.value.get_Item(1), '2b');
    const m = jaspel.$ref(null);
    read(T('System.Collections.Generic.Dictionary`2[System.String,System.String]'), m);
    expect('map', m.value.get_Item('k'), 'v');
    const before = jaspel.$ref(null);
    let error = '';
    try { read(R.RvgBufferBase, before); } catch (e) { error = e.message; }
    expect('absent record', error.includes('no parameterless constructor is declared for RVG.RvgBufferBase'), true);
    const u = jaspel.$ref(new R.UserInfo());
    read(R.RvgBufferBase, u);
    expect('record', u.value.UserID, 'u1');
    expect('uint64', String(read(T('ulong'), jaspel.$ref(0n))), '7');
    const end = jaspel.$ref(5);
    expect('past the end', read(T('int'), end), 0);
    expect('past the end keeps the target', end.value, 5);
    let wrong = '';
    try { read(T('float'), jaspel.$ref(0)); } catch (e) { wrong = e.message; }
    expect('undeclared type argument', wrong.includes('no instantiation declared for <float>'), true);
  })",
            "codec-generic-read");
}
