// Growth costs of the typed lists and two-dimensional tables.
// - Appending n texts to a list: the upper bound moves by one per append but
//   storage grows geometrically, so the cost per append stays flat as n grows
//   (compare items_per_second across n, and against std::vector as a floor).
// - Filling a table row by row (one 3-column row per store of its cells): with
//   the growth step at 30 a row growth copies the table once per 30 rows; with
//   the step at 1 every new row copies it, so the cost grows with the rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/core/arr.h"
#include "common/core/llist.h"

namespace {

void BM_ListAppend(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    velto::L_ListS list;
    for (std::int32_t i = 0; i < n; ++i) velto::L_PutS(list, -1, "C:\\Velto Data\\pages\\file.htm");
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListAppend)->Arg(1000)->Arg(100000);

void BM_VectorAppendFloor(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::vector<std::string> v;
    for (std::size_t i = 0; i < n; ++i) v.emplace_back("C:\\Velto Data\\pages\\file.htm");
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_VectorAppendFloor)->Arg(1000)->Arg(100000);

void BM_TableFillRows(benchmark::State& state) {
  const auto rows = static_cast<std::int16_t>(state.range(0));
  const auto step = static_cast<std::int32_t>(state.range(1));
  for (auto _ : state) {
    velto::ARR_GrowStep() = step;
    velto::ARR_Tbl t;
    for (std::int16_t r = 0; r < rows; ++r) {
      for (std::int16_t c = 0; c < 3; ++c) velto::ARR_Put2D(t, r, c, velto::runtime::Variant("cell"));
    }
    benchmark::DoNotOptimize(t);
  }
  velto::ARR_State().reset();
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_TableFillRows)->Args({1000, 30})->Args({1000, 1})->Args({5000, 30})->Args({5000, 1});

}  // namespace

BENCHMARK_MAIN();
