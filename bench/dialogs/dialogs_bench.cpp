// The dialog engine against the controls it drives:
// - building a hidden dialog ("No show") whose table holds a 10,000-row list
//   and a 10,000-row grid, beside filling a ListBox and a FlexGrid with the
//   same rows directly (the engine's overhead is the ratio);
// - GRID_SortBySel of 100,000 numeric rows beside std::stable_sort of the
//   same keys;
// - the two-list dialog with 10,000 available items, all added and then all
//   removed, beside the same moves between two ListBoxes;
// - the CSV reader on a 32,000-line file with the progress reports beside
//   the silent progress hooks (32,000 lines: the reader's rows are 16-bit).
// Each pair runs in the same process, on fixed allocator thresholds so that
// neither side gains from what ran before it; the ratios are printed at the
// end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "bench/support/median_reporter.h"
#include "common/core/arr.h"
#include "common/core/host_hooks.h"
#include "common/core/llist.h"
#include "common/files/csv.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/grid.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mbx_multiselect.h"
#include "dialogs/pis.h"
#include "dialogs/msgbxform.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/list_box.h"
#include "platform/headless.h"
#include "testing/test_user.h"
#include "runtime/convert.h"
#include "runtime/paths.h"
#include "runtime/text.h"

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

std::vector<std::string> Items(std::size_t n) {
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back("rule " + std::to_string(i));
  return out;
}

// Selects every item of a list.
void SelectAll(velto::platform::ListBox& list) {
  for (std::int32_t k = 0; k < list.ListCount(); ++k) list.SetSelected(k, true);
}

// The left and right lists of the two-list dialog (left first).
std::pair<velto::platform::ListBox*, velto::platform::ListBox*> TwoLists(velto::Msgbxform& d) {
  std::vector<velto::platform::ListBox*> lists;
  for (std::int32_t i : d.fLBMulti2.Indexes()) {
    if (d.fLBMulti2(i).Visible()) lists.push_back(&d.fLBMulti2(i));
  }
  if (lists[0]->Left() > lists[1]->Left()) std::swap(lists[0], lists[1]);
  return {lists[0], lists[1]};
}

void Press(velto::platform::TestUser& user, velto::Msgbxform& d, const std::string& caption) {
  for (std::int32_t i : d.fButton.Indexes()) {
    if (i > 0 && d.fButton(i).Visible() && d.fButton(i).Caption() == caption) {
      user.Click(d.fButton(i));
      return;
    }
  }
}

void BM_TwoListAddAllRemoveAll(benchmark::State& state) {
  const auto items = Items(static_cast<std::size_t>(state.range(0)));
  velto::L_ListS all(0, static_cast<std::int32_t>(items.size()) - 1);
  for (std::size_t i = 0; i < items.size(); ++i) all(static_cast<std::int32_t>(i)) = items[i];
  const velto::L_ListL numbers;
  const velto::L_ListS exclude;
  const velto::VbArray<std::string> defs, vals;
  const velto::ARR_Tbl lists;
  for (auto _ : state) {
    velto::platform::TestUser user;
    user.AnswerWith([&](velto::platform::Form& f) {
      auto& d = static_cast<velto::Msgbxform&>(f);
      SelectAll(*TwoLists(d).first);
      Press(user, d, "&Add -->");
    });
    user.AnswerWith([&](velto::platform::Form& f) {
      auto& d = static_cast<velto::Msgbxform&>(f);
      SelectAll(*TwoLists(d).second);
      Press(user, d, "<-- R&emove");
    });
    user.AnswerWith([&](velto::platform::Form& f) { Press(user, static_cast<velto::Msgbxform&>(f), "&OK"); });
    velto::L_ListS chosen;
    velto::MbxMultiSelectArgs args;
    args.ItemWord = "Rule";
    velto::MBX_MultiSelect(chosen, all, numbers, exclude, defs, vals, lists, args);
    benchmark::DoNotOptimize(chosen.Ubound());
    user.Reset();
    velto::platform::ResetFormsForTest();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_TwoListAddAllRemoveAll)->Arg(10000)->Unit(benchmark::kMillisecond);

// Copies the selected items of `from` to the end of `to`, where they show
// selected, and empties `from`.
void MoveSelected(velto::platform::ListBox& from, velto::platform::ListBox& to) {
  for (std::int32_t k = 0; k < from.ListCount(); ++k) {
    if (!from.Selected(k)) continue;
    to.AddItem(from.List(k));
    to.SetSelected(to.NewIndex(), true);
  }
  from.Clear();
}

// The same visible work on two list boxes: the items sorted as the dialog
// shows them (as texts, ignoring case), every item moved right and then back,
// the moved items showing selected where they land.
void BM_TwoListBoxesDirectly(benchmark::State& state) {
  const auto items = Items(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::string> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
      return velto::runtime::StrComp(a, b, velto::runtime::vbTextCompare) < 0;
    });
    velto::platform::ListBox left, right;
    left.SetMultiSelect(2);
    right.SetMultiSelect(2);
    for (const auto& item : sorted) left.AddItem(item);
    SelectAll(left);
    MoveSelected(left, right);
    SelectAll(right);
    MoveSelected(right, left);
    benchmark::DoNotOptimize(left.ListCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_TwoListBoxesDirectly)->Arg(10000)->Unit(benchmark::kMillisecond);

// The CSV reader on a 32,000-line file, with the progress reports installed
// and with the silent hooks.
const std::string kCsvFile = "C:\\lines.csv";

void WriteCsv(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += "field " + std::to_string(i) + ",second,third\r\n";
  text += "eof\r\n";
  const std::string path = velto::runtime::ToNative(kCsvFile);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void ReadCsv(benchmark::State& state, bool reports) {
  WriteCsv(static_cast<std::size_t>(state.range(0)));
  const velto::HostHookSet saved = velto::HostHooks();
  if (reports) velto::PIS_InstallHooks();
  for (auto _ : state) {
    velto::ARR_Tbl table;
    std::int32_t status = 0;
    velto::CSV_Load(kCsvFile, "", "eof", table, status, velto::kFalse, velto::kTrue, ",", 0, 0);
    benchmark::DoNotOptimize(status);
    velto::PIS_State().reset();
    velto::platform::ResetFormsForTest();
  }
  velto::HostHooks() = saved;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_CsvWithReports(benchmark::State& state) { ReadCsv(state, true); }
void BM_CsvSilentHooks(benchmark::State& state) { ReadCsv(state, false); }
// The reader's table rows are 16-bit: 32,000 lines is the most a file can
// hold (more end in error 6), so that is the size measured.
BENCHMARK(BM_CsvWithReports)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvSilentHooks)->Arg(32000)->Unit(benchmark::kMillisecond);

// Prints both sides of a comparison and their ratio, when both ran.
void Ratio(const velto::bench::MedianReporter& reporter, const char* label, const std::string& ours,
           const std::string& peer) {
  const double a = reporter.Time(ours), b = reporter.Time(peer);
  if (a > 0 && b > 0) std::printf("%s: %.1f ms, peer %.1f ms, ratio %.2f\n", label, a, b, a / b);
}

}  // namespace

int main(int argc, char** argv) {
  // Both sides of a pair allocate and free lists of thousands of texts.
  // Left to itself glibc decides from what ran before whether freed memory
  // goes back to the system and is faulted in again on the next iteration:
  // the plain two lists took 10.9 ms measured alone and 1.3 ms after the
  // dialog. Fixed thresholds keep freed memory in the process for every
  // benchmark, whatever runs first.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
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
  velto::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  Ratio(reporter, "dialog with 10,000-row list and grid vs filling them directly", "BM_DialogWithListAndGrid",
                 "BM_FillListAndGridDirectly");
  Ratio(reporter, "GRID_SortBySel of 100,000 rows vs std::stable_sort of the keys", "BM_GridSortBySel",
                 "BM_StableSortKeys");
  Ratio(reporter, "two-list dialog, 10,000 items added and removed vs two ListBoxes", "BM_TwoListAddAllRemoveAll",
                 "BM_TwoListBoxesDirectly");
  Ratio(reporter, "CSV reader on 32,000 lines with progress reports vs silent hooks", "BM_CsvWithReports",
                 "BM_CsvSilentHooks");
  std::filesystem::remove_all(root);
  return 0;
}
