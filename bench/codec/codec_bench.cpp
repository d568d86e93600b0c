// Record codec: encode and decode of the result record, the initialisation record and a 100-text list, each as
// a ratio to a plain copy of the same encoded bytes measured in this run; the list also against an encoder and a
// decoder written by hand for its bytes, with the same bounds checks (the `_fair` figures). Also prints
// allocations per record.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Allocations.h"
#include "bench/Ratios.h"
#include "cloud/codec/Result.h"
#include "cloud/bridge/NubrexRecords.h"

using namespace Nubrex;

namespace {

struct TextList : QuadrinBufferBase {
  std::vector<std::string> texts;
  void WriteTo(QuadrinBufferWriter& w) const override { w.Write(texts); }
  void ReadFrom(QuadrinBufferReader& r) override { r.ReadList(texts); }
};

Result SampleResult() { return Result(ErrorCode::ConnectFailed, 17, 3, "connect refused"); }
InitializeInfo SampleInit() { return InitializeInfo(1234567890123, "0123456789abcdef0123456789abcdef"); }
TextList SampleList() {
  TextList l;
  for (int i = 0; i < 100; ++i) l.texts.push_back("server-name-" + std::to_string(i));
  return l;
}

template <class R>
Bytes EncodedOf(const R& r) {
  Bytes b;
  if (!r.Encode(b)) std::abort();
  return b;
}

// The list's bytes by hand: a count, then each text as its byte count and bytes, big-endian; counts and the
// whole record are bounded to 31 bits as the codec bounds them.
void PutCount(uint8_t*& p, std::size_t n) {
  const uint32_t v = static_cast<uint32_t>(n);
  p[0] = static_cast<uint8_t>(v >> 24), p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8), p[3] = static_cast<uint8_t>(v);
  p += 4;
}
bool HandEncode(const std::vector<std::string>& texts, Bytes& out) {
  std::size_t total = 4;
  for (const auto& t : texts) {
    if (t.size() > INT32_MAX) return false;
    total += 4 + t.size();
  }
  if (texts.size() > INT32_MAX || total > INT32_MAX) return false;
  out.resize(total);
  uint8_t* p = out.data();
  PutCount(p, texts.size());
  for (const auto& t : texts) {
    PutCount(p, t.size());
    std::memcpy(p, t.data(), t.size());
    p += t.size();
  }
  return true;
}

// Reads the list back as the codec reads it: a count larger than the bytes left or a value cut short fails, a
// text at the end stays empty, invalid UTF-8 becomes U+FFFD.
bool HandDecode(std::span<const uint8_t> bytes, std::vector<std::string>& out) {
  std::size_t pos = 0;
  const std::size_t size = bytes.size();
  auto count = [&](int32_t& n) {
    if (size - pos < 4) return false;
    n = static_cast<int32_t>(uint32_t(bytes[pos]) << 24 | uint32_t(bytes[pos + 1]) << 16 |
                             uint32_t(bytes[pos + 2]) << 8 | uint32_t(bytes[pos + 3]));
    pos += 4;
    return true;
  };
  int32_t n = 0;
  out.clear();
  if (pos == size) return true;
  if (!count(n)) return false;
  if (n < 1) return true;
  if (static_cast<std::size_t>(n) > size - pos) return false;
  out.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    int32_t len = 0;
    if (pos == size) {
      out.emplace_back();
      continue;
    }
    if (!count(len)) return false;
    if (len < 1) {
      out.emplace_back();
      continue;
    }
    if (static_cast<std::size_t>(len) > size - pos) return false;
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data() + pos), static_cast<std::size_t>(len));
    pos += static_cast<std::size_t>(len);
    if (IsAscii(raw) || ValidUtf8Prefix(raw) == raw.size()) out.emplace_back(raw);
    else out.push_back(ToValidUtf8(raw));
  }
  return true;
}

template <class R>
void AddRecord(const std::string& label, R (*sample)()) {
  bench::Add("Copy/" + label, [sample] {
    return [bytes = EncodedOf(sample())] {
      Bytes copy = bytes;
      benchmark::DoNotOptimize(copy.data());
    };
  });
  bench::Add("Encode/" + label, [sample] {
    return [record = sample()] {
      Bytes out;
      benchmark::DoNotOptimize(record.Encode(out));
      benchmark::DoNotOptimize(out.data());
    };
  });
  bench::Add("Decode/" + label, [sample] {
    return [bytes = EncodedOf(sample())] {
      R fresh;
      benchmark::DoNotOptimize(fresh.Decode(bytes));
      benchmark::ClobberMemory();
    };
  });
  for (const char* way : {"encode", "decode"}) {
    const std::string name = std::string("codec_") + way + "_" + label;
    bench::Ratio(name, (way[0] == 'e' ? "Encode/" : "Decode/") + label, "Copy/" + label);
  }
}

void Register() {
  AddRecord("result", &SampleResult);
  AddRecord("initinfo", &SampleInit);
  AddRecord("list100", &SampleList);
  bench::Add("HandEncode/list100", [] {
    return [texts = SampleList().texts] {
      Bytes out;
      benchmark::DoNotOptimize(HandEncode(texts, out));
      benchmark::DoNotOptimize(out.data());
    };
  });
  bench::Add("HandDecode/list100", [] {
    return [bytes = EncodedOf(SampleList())] {
      std::vector<std::string> texts;
      benchmark::DoNotOptimize(HandDecode(bytes, texts));
      benchmark::ClobberMemory();
    };
  });
  bench::Ratio("codec_encode_list100_fair", "Encode/list100", "HandEncode/list100");
  bench::Ratio("codec_decode_list100_fair", "Decode/list100", "HandDecode/list100");
}

template <class F>
double AllocationsPer(F&& f) {
  return bench::AllocationsPer(1000, f);
}

void PrintAllocations(bench::Collector&) {
  const Result result = SampleResult();
  const InitializeInfo init = SampleInit();
  const TextList list = SampleList();
  const Bytes resultBytes = EncodedOf(result), initBytes = EncodedOf(init), listBytes = EncodedOf(list);
  std::printf("allocs codec_encode_result %.2f\n", AllocationsPer([&] { Bytes b; (void)result.Encode(b); }));
  std::printf("allocs codec_decode_result %.2f\n", AllocationsPer([&] { Result r; (void)r.Decode(resultBytes); }));
  std::printf("allocs codec_encode_list100 %.2f\n", AllocationsPer([&] { Bytes b; (void)list.Encode(b); }));
  std::printf("allocs codec_decode_list100 %.2f\n", AllocationsPer([&] { TextList l; (void)l.Decode(listBytes); }));
  std::printf("allocs codec_decode_initinfo %.2f\n",
              AllocationsPer([&] { InitializeInfo i; (void)i.Decode(initBytes); }));
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench::Main(argc, argv, &PrintAllocations);
}
