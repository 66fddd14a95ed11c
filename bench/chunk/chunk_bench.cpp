// How fast request records can be read: CHUNK_SplitX of a whole 22-field
// record and CHUNK_Get of single fields, for a record that needs no escape
// trailer and for one whose nested records carry bars (so the outer record
// ends in "{{||{{" and a token, and every field is un-escaped on reading).
// Figures are records per second (items_per_second).
#include <benchmark/benchmark.h>

#include <string>

#include "common/text/chunk.h"

namespace {

using velto::CHUNK_EscMark;
using velto::CHUNK_NoExclude;
using velto::VbArray;

// A page request as the queues carry it: ids, URL, cache file, flags,
// times, the two nested option and state records, the first URL.
std::string RequestRecord(bool nested_bars) {
  VbArray<std::string> f(1, 22);
  f(1) = "4711";
  f(2) = "http://www.example.com/articles/2026/12/some-long-article-name.html?page=2&sort=date";
  f(3) = "C:\\Velto Data\\pages\\www.example.com\\articles\\2026\\12\\some-long-article-name.htm";
  f(4) = "71234.56";
  f(5) = "3";
  f(6) = "0";
  f(7) = "http://www.example.com/articles/2026/12/index.html";
  f(8) = "46004.6180787037";
  f(9) = "200";
  f(10) = "OK";
  f(11) = "text/html";
  f(12) = "48213";
  f(13) = "False";
  f(14) = "True";
  f(15) = "False";
  f(16) = "CL_71234.56_VELTO";
  f(17) = "False";
  f(18) = "False";
  f(19) = "True";
  if (nested_bars) {
    VbArray<std::string> opts(1, {"gPAFN_DirPages", "P,I", "False", "True", "True", "False", "True",
                                  "True", "True", "46004.6180787037", ""});
    VbArray<std::string> state(1, {"12", "False", "False", "", "False", "links 14|images 3", "P|I",
                                   "46004.6180787037", "www.example.com/articles", "", ""});
    f(20) = velto::CHUNK_Join(opts, 1);
    f(21) = velto::CHUNK_Join(state, 1);
  } else {
    f(20) = "gPAFN_DirPages";
    f(21) = "12";
  }
  f(22) = "";
  return velto::CHUNK_Join(f, 1);
}

void BM_SplitX(benchmark::State& state) {
  const std::string record = RequestRecord(state.range(0) != 0);
  VbArray<std::string> chunks;
  for (auto _ : state) {
    velto::CHUNK_SplitX(record, "|", CHUNK_NoExclude, chunks, 1, CHUNK_EscMark);
    benchmark::DoNotOptimize(chunks.Items().data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(state.range(0) ? "escape trailer" : "no trailer");
}
BENCHMARK(BM_SplitX)->Arg(0)->Arg(1);

// One field: the first, a middle one and the last (the whole record is
// scanned up to it).
void BM_Get(benchmark::State& state) {
  const std::string record = RequestRecord(state.range(0) != 0);
  const auto n = static_cast<std::int32_t>(state.range(1));
  for (auto _ : state) {
    std::string field = velto::CHUNK_Get(n, record);
    benchmark::DoNotOptimize(field.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(state.range(0) ? "escape trailer" : "no trailer") + ", field " +
                 std::to_string(n));
}
BENCHMARK(BM_Get)->ArgsProduct({{0, 1}, {1, 11, 22}});

// Reading every field one by one, as a record codec that calls CHUNK_Get per
// field would: 22 gets per record.
void BM_GetAllFields(benchmark::State& state) {
  const std::string record = RequestRecord(state.range(0) != 0);
  for (auto _ : state) {
    for (std::int32_t n = 1; n <= 22; ++n) {
      std::string field = velto::CHUNK_Get(n, record);
      benchmark::DoNotOptimize(field.data());
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(state.range(0) ? "escape trailer" : "no trailer");
}
BENCHMARK(BM_GetAllFields)->Arg(0)->Arg(1);

// Writing the record back.
void BM_JoinX(benchmark::State& state) {
  const std::string record = RequestRecord(state.range(0) != 0);
  VbArray<std::string> chunks;
  velto::CHUNK_SplitX(record, "|", CHUNK_NoExclude, chunks, 1, CHUNK_EscMark);
  for (auto _ : state) {
    std::string text = velto::CHUNK_Join(chunks, 1);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(state.range(0) ? "escape trailer" : "no trailer");
}
BENCHMARK(BM_JoinX)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
