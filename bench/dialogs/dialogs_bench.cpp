// The dialog engine against the controls it drives:
// - building a hidden dialog ("No show") whose table holds a 10,000-row list
//   and a 10,000-row grid, beside filling a ListBox and a FlexGrid with the
//   same rows directly (the engine's overhead is the ratio);
// - GRID_SortBySel of 100,000 numeric rows beside std::stable_sort of the
//   same keys.
// Each pair runs in the same process; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/core/arr.h"
#include "common/core/host_hooks.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/grid.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/msgbxform.h"
#include "platform/controls.h"
#include "platform/test_user.h"
#include "runtime/convert.h"
#include "runtime/paths.h"

namespace {

using velto::runtime::Variant;

std::vector<std::string> Rows(std::size_t n) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> number(0, 999999);
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back("item " + std::to_string(number(rng)) + "\tcolumn two");
  return out;
}

struct Table {
  velto::VbArray<std::string> defs{0, 0}, vals{0, 0};
  velto::ARR_Tbl lists{0, 0, 0, 0};
};

Table MakeTable(const std::vector<std::string>& rows) {
  Table t;
  velto::MB_AddCtl("ListBox", "", rows[0], t.defs, t.vals, t.lists, true);
  for (std::size_t i = 1; i < rows.size(); ++i) velto::MB_PutCtlListRow(rows[i], -1, t.lists);
  velto::MB_AddCtl("_Grid", "", rows[0], t.defs, t.vals, t.lists, false);
  for (std::size_t i = 1; i < rows.size(); ++i) velto::MB_PutCtlListRow(rows[i], -1, t.lists);
  return t;
}

void BM_DialogWithListAndGrid(benchmark::State& state) {
  const auto rows = Rows(static_cast<std::size_t>(state.range(0)));
  const Table table = MakeTable(rows);
  for (auto _ : state) {
    state.PauseTiming();
    Table t = table;
    state.ResumeTiming();
    std::string details;
    std::shared_ptr<velto::Msgbxform> dialog;
    velto::MB_Dialog("Pick one", Variant(std::int32_t{1}), Variant(std::string("No show|")), "", t.defs, t.vals,
                     t.lists, details, dialog);
    velto::platform::ResetFormsForTest();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_DialogWithListAndGrid)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FillListAndGridDirectly(benchmark::State& state) {
  const auto rows = Rows(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    velto::platform::ListBox list;
    velto::platform::FlexGrid grid;
    for (const auto& r : rows) list.AddItem(r);
    for (std::size_t i = 0; i < rows.size(); ++i) grid.AddItem(std::to_string(i) + "\t" + rows[i]);
    benchmark::DoNotOptimize(list.ListCount() + grid.Rows());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_FillListAndGridDirectly)->Arg(10000)->Unit(benchmark::kMillisecond);

std::vector<std::string> Numbers(std::size_t n) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> value(-1e6, 1e6);
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(velto::runtime::CStr(value(rng)));
  return out;
}

void BM_GridSortBySel(benchmark::State& state) {
  const auto cells = Numbers(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    velto::platform::FlexGrid grid;
    grid.SetRows(1);
    for (std::size_t i = 0; i < cells.size(); ++i) grid.AddItem(std::to_string(i) + "\t" + cells[i]);
    grid.SetCol(1);
    state.ResumeTiming();
    velto::GRID_SortBySel(nullptr, grid, true);
    benchmark::DoNotOptimize(grid.Rows());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridSortBySel)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StableSortKeys(benchmark::State& state) {
  const auto cells = Numbers(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::pair<double, std::size_t>> keys;
    keys.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) keys.emplace_back(velto::runtime::Val(cells[i]), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StableSortKeys)->Arg(100000)->Unit(benchmark::kMillisecond);

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (!r.error_occurred) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Ratio(const char* label, const std::string& ours, const std::string& peer) const {
    auto a = Time(ours), b = Time(peer);
    if (a > 0 && b > 0) std::printf("%s: %.1f ms, peer %.1f ms, ratio %.2f\n", label, a, b, a / b);
  }

 private:
  double Time(const std::string& prefix) const {
    for (const auto& [name, t] : times_) {
      if (name.rfind(prefix, 0) == 0) return t;
    }
    return 0;
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string root = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/velto-dialogs-bench-" + std::to_string(getpid());
  std::filesystem::create_directories(root + "/drive_c");
  velto::runtime::SetPrefix(root);
  velto::TXT_InitConsts();
  velto::HostHooks() = velto::SilentHostHooks();
  velto::HostHooks().INI_SectFile = [](const std::string&, const std::string&) {
    return std::string("C:\\settings.ini");
  };
  velto::platform::HeadlessBackend::Instance().SetQuiet(true);
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Ratio("dialog with 10,000-row list and grid vs filling them directly", "BM_DialogWithListAndGrid",
                 "BM_FillListAndGridDirectly");
  reporter.Ratio("GRID_SortBySel of 100,000 rows vs std::stable_sort of the keys", "BM_GridSortBySel",
                 "BM_StableSortKeys");
  std::filesystem::remove_all(root);
  return 0;
}
