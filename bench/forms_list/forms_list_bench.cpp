// Filling a sorted list box, the way the program sorts arrays of texts: each
// AddItem finds its place by a binary search over the 1252 text comparison,
// so n items cost about n log n comparisons plus the moves of the insert.
// The peer is std::stable_sort of the same texts with the same comparison;
// compare the two at each n (the ratio should stay roughly flat as n grows).
// The grid's Sort over the same texts is measured beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/controls/flex_grid.h"
#include "platform/controls/list_box.h"
#include "runtime/text.h"

namespace {

std::vector<std::string> Texts(std::size_t n) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string s = "C:\\Velto Data\\pages\\";
    for (int k = 0; k < 8; ++k) {
      char c = static_cast<char>(letter(rng));
      s += (k % 3 == 0) ? static_cast<char>(c - 32) : c;
    }
    out.push_back(s + ".htm");
  }
  return out;
}

void BM_SortedListBoxFill(benchmark::State& state) {
  const auto texts = Texts(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    velto::platform::ListBox list;
    list.SetSorted(true);
    for (const auto& t : texts) list.AddItem(t);
    benchmark::DoNotOptimize(list.ListCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortedListBoxFill)->Arg(1000)->Arg(20000);

void BM_StableSortPeer(benchmark::State& state) {
  const auto texts = Texts(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto copy = texts;
    std::stable_sort(copy.begin(), copy.end(), [](const std::string& a, const std::string& b) {
      return velto::runtime::StrComp(a, b, velto::runtime::vbTextCompare) < 0;
    });
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StableSortPeer)->Arg(1000)->Arg(20000);

void BM_GridSortText(benchmark::State& state) {
  const auto texts = Texts(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    velto::platform::FlexGrid grid;
    grid.SetRows(1);
    for (const auto& t : texts) grid.AddItem("x\t" + t);
    grid.SetCol(1);
    state.ResumeTiming();
    grid.Sort(5);
    benchmark::DoNotOptimize(grid.Rows());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridSortText)->Arg(1000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();
