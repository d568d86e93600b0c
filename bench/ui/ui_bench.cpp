// The list records' pool against making a new record each time: what a scrolling list saves by reuse.
#include <memory>

#include "bench/Ratios.h"
#include "ui/List/GridLoopItem.h"

namespace {

using VozIrarozari::List::GridLoopItem;

void NewRecord(benchmark::State& state) {
  for (auto _ : state) {
    auto r = std::make_shared<GridLoopItem>();
    benchmark::DoNotOptimize(r.get());
  }
}

void PooledRecord(benchmark::State& state) {
  for (auto _ : state) {
    auto r = GridLoopItem::Pop();
    benchmark::DoNotOptimize(r.get());
    r->Dispose();
  }
}

}  // namespace

BENCHMARK(NewRecord);
BENCHMARK(PooledRecord);

int main(int argc, char** argv) {
  bench::Collector collector;
  bench::RunAll(argc, argv, collector);
  collector.Ratio("list_record_pop_dispose_vs_new", "PooledRecord", "NewRecord");
  return 0;
}
