// The list records' pool against making a new record each time: what a scrolling list pays for reuse.
#include <memory>

#include "bench/Ratios.h"
#include "ui/List/GridLoopItem.h"

namespace {

using VozIrarozari::List::GridLoopItem;

void Register() {
  bench::Add("NewRecord", [] {
    return [] {
      auto r = std::make_shared<GridLoopItem>();
      benchmark::DoNotOptimize(r.get());
    };
  });
  bench::Add("PooledRecord", [] {
    return [] {
      auto r = GridLoopItem::Pop();
      benchmark::DoNotOptimize(r.get());
      r->Dispose();
    };
  });
  bench::Ratio("list_record_pop_dispose_vs_new", "PooledRecord", "NewRecord");
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench::Main(argc, argv);
}
