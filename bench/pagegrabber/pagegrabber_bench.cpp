// velto-pagegrabber end to end: 2,000 small pages requested through
// DC_ReqURL.ini and fetched from a loopback server, timed from the first
// append to the last result posted, beside curl fetching the same URLs with
// the same 16 connections in the same run. The fetcher runs with the poll
// interval of the installed default settings (data/param/DC_ReqURL.ini), so
// that setting is part of what is measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench/support/curl_peer.h"
#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"

namespace {

using velto::testing::FetcherHarness;
using velto::testing::HttpServer;

constexpr int kPages = 2000;
constexpr int kConnections = 16;

HttpServer::Reply Page(const HttpServer::Request& req, HttpServer&) {
  HttpServer::Reply r;
  r.headers.push_back({"Content-Type", "text/html"});
  r.body = "<html><body>" + req.path + std::string(512, 'x') + "</body></html>";
  return r;
}

// The poll interval the installed fetcher runs with.
std::string DefaultInterval() {
  std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/data/param/DC_ReqURL.ini");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ChkIntervalmsecs=", 0) == 0) {
      line.erase(0, 17);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      return line;
    }
  }
  return "";
}

struct World {
  HttpServer server{Page};
  std::unique_ptr<FetcherHarness> fetcher;
  int batch = 0;
  std::int32_t posted = 0;

  World() {
    fetcher = std::make_unique<FetcherHarness>(std::map<std::string, std::string>{
        {"ChkIntervalmsecs", DefaultInterval()}, {"TimeOutSecs", "60"}});
    fetcher->Start();
    // The client is proven alive once, before anything is timed.
    fetcher->Request(1, server.Url("/warm"), fetcher->OutFile("warm"));
    if (!fetcher->WaitForResults(1, 30000)) throw std::runtime_error("the fetcher answered nothing");
    posted = 1;
  }
  std::int32_t ResultsPosted() const {
    std::string maxno, section;
    return velto::Q_NextNo(fetcher->ReplyQueue(), velto::kDCReqChannel, maxno, section) - 1;
  }
};

World& TheWorld() {
  static World world;
  return world;
}

void BM_PageGrabber(benchmark::State& state) {
  World& w = TheWorld();
  double append_secs = 0;
  for (auto _ : state) {
    const int batch = ++w.batch;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPages; ++i) {
      const std::string name = "b" + std::to_string(batch) + "p" + std::to_string(i);
      w.fetcher->Request(i + 1, w.server.Url("/" + name), w.fetcher->OutFile(name));
    }
    append_secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::int32_t target = w.posted + kPages;
    const auto limit = start + std::chrono::seconds(300);
    while (w.ResultsPosted() < target && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto end = std::chrono::steady_clock::now();
    if (w.ResultsPosted() < target) {
      state.SkipWithError("not every page was posted in time");
      break;
    }
    w.posted = target;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.SetItemsProcessed(state.iterations() * kPages);
  // Seconds the 2,000 appends alone took (part of the time measured).
  state.counters["append_s"] = append_secs / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
  state.counters["ChkIntervalmsecs"] = std::stod("0" + DefaultInterval());
}
BENCHMARK(BM_PageGrabber)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CurlParallel(benchmark::State& state) {
  World& w = TheWorld();
  const std::string folder = w.fetcher->prefix().root() + "/curl";
  std::filesystem::create_directories(folder);
  const std::string config = folder + "/curl.cfg";
  {
    std::ofstream out(config);
    for (int i = 0; i < kPages; ++i) {
      const std::string name = "c" + std::to_string(i);
      out << "url = \"" << w.server.Url("/" + name) << "\"\noutput = \"" << folder << "/" << name << "\"\n";
    }
  }
  velto::bench::TimeCurlParallel(state, config, kConnections, kPages);
}
BENCHMARK(BM_CurlParallel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  velto::bench::RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioToCurl("BM_PageGrabber",
                            "velto-pagegrabber (ChkIntervalmsecs=" + DefaultInterval() + ")");
  return 0;
}
