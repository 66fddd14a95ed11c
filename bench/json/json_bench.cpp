// How fast the browser channel's messages are read and written: our strict
// bounded JSON reader and writer (web/json) beside nlohmann::json, on three
// messages of the kinds the channel carries: a small call reply, a target
// list event, and a page query's reply holding 20,000 links (the grab of a
// link-dense page). Figures are bytes per second; both sides parse the same
// text and write the value they parsed.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "web/json.h"

namespace {

std::string SmallReply() {
  return R"({"id":4711,"sessionId":"8A1F3C9D2E7B4A60","result":{"result":{"type":"string","value":"complete"}}})";
}

std::string TargetEvent() {
  std::string s = R"({"method":"Target.targetInfoChanged","params":{"targetInfo":{"targetId":"5D2E7B4A608A1F3C9D",)"
                  R"("type":"page","title":"Some page title \u00e9 with \"quotes\"","url":"https://www.example.com/articles/2026/12/)"
                  R"(some-long-article-name.html?page=2&sort=date#part","attached":true,"canAccessOpener":false,)"
                  R"("browserContextId":"3C9D2E7B4A608A1F"}}})";
  return s;
}

std::string LinkList(int links) {
  std::string s = R"({"id":812,"result":{"result":{"type":"object","value":{"base":"https://www.example.com/wiki/Main_Page","links":[)";
  for (int i = 0; i < links; ++i) {
    if (i > 0) s += ',';
    s += R"({"href":"https://www.example.com/wiki/Article_)" + std::to_string(i) +
         R"(?action=view&oldid=)" + std::to_string(100000 + i) + R"(","text":"Article number )" + std::to_string(i) +
         R"( \u2013 a title","tag":"A"})";
  }
  s += "]}}}}";
  return s;
}

std::string Message(int which) {
  switch (which) {
    case 0: return SmallReply();
    case 1: return TargetEvent();
    default: return LinkList(20000);
  }
}

void BM_VeltoJson(benchmark::State& state) {
  const std::string text = Message(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    velto::web::JsonValue v;
    std::string reason;
    if (!velto::web::JsonParse(text, v, reason)) state.SkipWithError(reason.c_str());
    std::string out = velto::web::JsonWrite(v);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_Nlohmann(benchmark::State& state) {
  const std::string text = Message(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    nlohmann::json v = nlohmann::json::parse(text);
    std::string out = v.dump();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// 0: small reply, 1: target event, 2: 20,000 links.
BENCHMARK(BM_VeltoJson)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Nlohmann)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
