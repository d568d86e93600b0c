// Record codec: encode and decode of the result record, the initialisation record and a 100-text list, each as
// a ratio to a plain copy of the same encoded bytes measured in this run. Also prints allocations per record.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/Ratios.h"
#include "cloud/codec/Result.h"
#include "cloud/bridge/NubrexRecords.h"

// Counting replacement of the global allocator.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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

template <class R>
void Encode(benchmark::State& state, R record) {
  for (auto _ : state) {
    Bytes out;
    benchmark::DoNotOptimize(record.Encode(out));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

template <class R>
void Decode(benchmark::State& state, R record) {
  const Bytes bytes = EncodedOf(record);
  for (auto _ : state) {
    R fresh;
    benchmark::DoNotOptimize(fresh.Decode(bytes));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

template <class R>
void Copy(benchmark::State& state, R record) {
  const Bytes bytes = EncodedOf(record);
  for (auto _ : state) {
    Bytes copy = bytes;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations());
}

template <class F>
double AllocationsPer(F&& f) {
  constexpr int kRounds = 1000;
  const long before = g_allocations.load();
  for (int i = 0; i < kRounds; ++i) f();
  return double(g_allocations.load() - before) / kRounds;
}

}  // namespace

BENCHMARK_CAPTURE(Copy, result, SampleResult());
BENCHMARK_CAPTURE(Encode, result, SampleResult());
BENCHMARK_CAPTURE(Decode, result, SampleResult());
BENCHMARK_CAPTURE(Copy, initinfo, SampleInit());
BENCHMARK_CAPTURE(Encode, initinfo, SampleInit());
BENCHMARK_CAPTURE(Decode, initinfo, SampleInit());
BENCHMARK_CAPTURE(Copy, list100, SampleList());
BENCHMARK_CAPTURE(Encode, list100, SampleList());
BENCHMARK_CAPTURE(Decode, list100, SampleList());

int main(int argc, char** argv) {
  bench::Collector collector;
  bench::RunAll(argc, argv, collector);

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

  collector.Ratio("codec_encode_result", "Encode/result", "Copy/result");
  collector.Ratio("codec_decode_result", "Decode/result", "Copy/result");
  collector.Ratio("codec_encode_initinfo", "Encode/initinfo", "Copy/initinfo");
  collector.Ratio("codec_decode_initinfo", "Decode/initinfo", "Copy/initinfo");
  collector.Ratio("codec_encode_list100", "Encode/list100", "Copy/list100");
  collector.Ratio("codec_decode_list100", "Decode/list100", "Copy/list100");
  return 0;
}
