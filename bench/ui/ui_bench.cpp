// The list records' pool against making a new record each time: what a scrolling list pays for reuse. And one
// scroll step of each recycling list (the content moved by a fixed distance, then the frame's work of the list's
// own components: the scroll rect's late update, which reports the move, and the list's update) with 1,000,000
// items against the same with 1,000: a scroll costs what the view holds, not what the list holds. Also prints
// the allocations per warm scroll step.
#include <cstdio>
#include <memory>

#include "bench/Allocations.h"
#include "bench/Ratios.h"
#include "platform/engine/Engine.h"
#include "tests/helpers/ListFixture.h"
#include "ui/List/GridAndLoop.h"
#include "ui/List/GridLoopItem.h"
#include "ui/List/MultiplyItemLoopList.h"

namespace {

using VozIrarozari::List::GridAndLoop;
using VozIrarozari::List::GridAndLoopBase;
using VozIrarozari::List::GridLoopItem;
using VozIrarozari::List::MultiplyItemLoopList;
namespace E = cp::engine;

// The shared list scene (a 400 x 600 view) scrolled to and fro over the same 20,000 units whatever the item count,
// 37 units a step, so both counts do the same work.
struct Scroller {
  cp::testing::ListScene s = cp::testing::ListScene::Make();
  float pos = 0, dir = 1;
  E::Component* list = nullptr;
  void Step() {
    pos += 37 * dir;
    if (pos > 20000 || pos < 0) dir = -dir;
    s.content->SetAnchoredPosition({0, pos});
    s.scroll->LateUpdate();
    list->Update();
  }
};

std::shared_ptr<Scroller> GridOf(int count) {
  auto sc = std::make_shared<Scroller>();
  auto* grid = sc->s.content->Node()->AddComponent<GridAndLoop>();
  grid->InitList();
  grid->RequestRefresh(count, nullptr);
  sc->list = grid;
  return sc;
}

// A section of 100 full-width rows, then the rest of the items two across in half-high rows: the sweep crosses
// from one section into the other.
std::shared_ptr<Scroller> MultiOf(int count) {
  auto sc = std::make_shared<Scroller>();
  auto* half = cp::testing::ListScene::Rect(sc->s.content->Node(), "Half", {200, 50}, {0, 1}, {0, 1});
  sc->s.cell->Node()->SetActive(false);
  half->Node()->SetActive(false);
  auto* list = sc->s.content->Node()->AddComponent<MultiplyItemLoopList>();
  list->m_arrangeType = GridAndLoopBase::ListArrangeType::Vertical;
  list->SetItemGoList(std::make_shared<MultiplyItemLoopList::TemplateList>(
      MultiplyItemLoopList::TemplateList{sc->s.cell, half}));
  list->InitList();
  auto& d = *list->dataContainer;
  d.AddLayoutInfo(0, {400, 100});
  d.AddSourceDataToCurLayout(100);
  d.AddLayoutInfo(1, {200, 50}, 2);
  d.AddSourceDataToCurLayout(count - 100);
  d.Apply();
  list->RefreshImmediately(true);
  sc->list = list;
  return sc;
}

template <class Make>
void AddScroll(const char* name, Make make, int count) {
  bench::Add(name, [make, count] {
    return [sc = make(count)] { sc->Step(); };
  });
}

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
  AddScroll("GridScroll/1k", GridOf, 1000);
  AddScroll("GridScroll/1m", GridOf, 1000000);
  AddScroll("MultiLayoutScroll/1k", MultiOf, 1000);
  AddScroll("MultiLayoutScroll/1m", MultiOf, 1000000);
  bench::Ratio("grid_scroll_1m_vs_1k", "GridScroll/1m", "GridScroll/1k");
  bench::Ratio("multilayout_scroll_1m_vs_1k", "MultiLayoutScroll/1m", "MultiLayoutScroll/1k");
}

// Allocations per step once warm: two full sweeps first, so every cell the view needs exists.
template <class Make>
double AllocationsPerStep(Make make) {
  auto sc = make(1000000);
  for (int i = 0; i < 2200; ++i) sc->Step();
  return bench::AllocationsPer(1100, [&] { sc->Step(); });
}

void PrintAllocations(bench::Collector&) {
  std::printf("allocs grid_scroll_step %.2f\n", AllocationsPerStep(GridOf));
  std::printf("allocs multilayout_scroll_step %.2f\n", AllocationsPerStep(MultiOf));
}

}  // namespace

int main(int argc, char** argv) {
  E::Engine::Get().SetClock(std::make_unique<E::VirtualClock>(30));
  Register();
  return bench::Main(argc, argv, &PrintAllocations);
}
