// How fast one page request record becomes its queue text and back, for the
// three shapes the programs handle most: a fresh request as Velto queues it
// (numbers all 0, default options and state), a fetch result as the fetcher
// posts it (times with fractions, options with kinds and a container page, a
// reply header) and a localised result with a follow-up state whose texts
// hold bars of their own. Each record's nested options and state make the
// outer text escaped, so every write and read passes the escape trailer.
// Figures are records per second (items_per_second). Run:
//   build/<dir>/bench/record/record_bench
#include <benchmark/benchmark.h>

#include <string>

#include "channel/dcreq.h"

namespace {

using namespace velto;

DCReqRec Record(int shape) {
  DCReqRec r;
  r.ReqId = 4711;
  r.URL = "http://www.example.com/articles/2026/12/some-long-article-name.html?page=2&sort=date";
  r.OutFile = "C:\\Velto Data\\pages\\www.example.com\\articles\\2026\\12\\some-long-article-name.htm.###";
  r.ClientID = "Hoard3600.5";
  if (shape == 0) return r;
  r.Busy = true;
  r.StartTime = 46004.6180787037;
  r.SentTime = 46004.7011;
  r.LastRecdTime = 46006.25;
  r.BytesRecd = 48213;
  r.LastEvent = kDCEventComplete;
  r.HttpStatus = 200;
  r.ContentType = "text/html; charset=utf-8";
  r.ReplyHeader = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 48213\r\n";
  r.Opts.KindList = "HTML|IMG.SRC|FRAME.SRC";
  r.Opts.CacheFolder = "gPAFN_DirPages";
  r.Opts.FetchImages = kTrue;
  r.Opts.FetchOther = kTrue;
  r.Opts.EM = kTrue;
  r.Opts.ReqTime = 46004.6180787037;
  r.Opts.ContainerPage = "C:\\Velto Data\\pages\\www.example.com\\articles\\index.htm";
  if (shape == 1) return r;
  r.State.FollowUp = kDCFollowFinished | kDCFollowLocalised;
  r.State.Summary = "links 14|images 3";
  r.State.CompKind = "IMG.SRC|STYLE.@import";
  r.State.ReqTime = 46006.5;
  r.State.ParentKey = "www.example.com/articles";
  r.FirstURL = "http://www.example.com/articles/2026/12/some-long-article-name.html";
  return r;
}

void BM_RecordToText(benchmark::State& state) {
  const DCReqRec r = Record(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(DC_RecToText(r));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordToText)->DenseRange(0, 2);

// The batch writer's form: options and state texts made once.
void BM_RecordToTextWithNestedTexts(benchmark::State& state) {
  const DCReqRec r = Record(static_cast<int>(state.range(0)));
  const std::string opts = DC_ReqOptsToText(r.Opts), st = DC_ReqStateToText(r.State);
  for (auto _ : state) benchmark::DoNotOptimize(DC_RecToText(r, opts, st));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordToTextWithNestedTexts)->DenseRange(0, 2);

void BM_TextToRecord(benchmark::State& state) {
  const std::string text = DC_RecToText(Record(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(DC_TextToRec(text));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextToRecord)->DenseRange(0, 2);

// The fetcher's slot form: the nested texts carried back unread.
void BM_TextToRecordKeepingNestedTexts(benchmark::State& state) {
  const std::string text = DC_RecToText(Record(static_cast<int>(state.range(0))));
  std::string opts, st;
  for (auto _ : state) benchmark::DoNotOptimize(DC_TextToRec(text, opts, st));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextToRecordKeepingNestedTexts)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
