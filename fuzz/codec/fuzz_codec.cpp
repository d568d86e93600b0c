// Decodes records of several shapes from arbitrary bytes and checks each round trip (fuzz/RoundTrip.h).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cloud/codec/Result.h"
#include "cloud/bridge/NubrexRecords.h"
#include "fuzz/RoundTrip.h"

using namespace Nubrex;
using cpfuzz::CheckStable;

namespace {

struct Leaf : QuadrinBufferBase {
  int16_t s = 0;
  uint64_t u = 0;
  std::string t;
  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(s);
    w.Write(u);
    w.Write(t);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(s);
    r.Read(u);
    r.Read(t);
  }
};

// Puts the codec's composite forms in one record: a byte block, lists, maps, lists nested in a
// map, records held by pointer and a record held by value.
struct Mixed : ActionBufferBase {
  bool flag = false;
  uint8_t byte = 0;
  Bytes bytes;
  std::vector<std::string> texts;
  std::map<std::string, int32_t> counts;
  std::map<int64_t, std::vector<uint16_t>> nested;
  std::vector<std::shared_ptr<Leaf>> leaves;
  Result result;
  Leaf leaf;
  // No tag or name is passed with a field, so ReadFrom has to take the fields in this same order.
  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(flag);
    w.Write(byte);
    w.Write(bytes);
    w.Write(texts);
    w.Write(counts);
    w.Write(nested);
    w.Write(leaves);
    w.Write(result);
    w.Write(leaf);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(flag);
    r.Read(byte);
    r.Read(bytes);
    r.ReadList(texts);
    r.ReadMap(counts);
    r.ReadMap(nested);
    r.ReadList(leaves);
    r.Read(result);
    r.Read(leaf);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a first byte there is no selector, and size - 1 would wrap around to a huge length.
  if (size == 0) return 0;
  const std::span<const uint8_t> body(data + 1, size - 1);
  // The first byte picks the record and the rest is its encoding: 7 % 5 = 2 checks
  // DetailNetworkInfo, 4 or 9 reaches Mixed. Changing the divisor sends existing inputs to other
  // records.
  switch (data[0] % 5) {
    case 0: CheckStable<Result>(body); break;
    case 1: CheckStable<InitializeInfo>(body); break;
    case 2: CheckStable<DetailNetworkInfo>(body); break;
    case 3: CheckStable<UserInfo>(body); break;
    default: CheckStable<Mixed>(body); break;
  }
  return 0;
}
