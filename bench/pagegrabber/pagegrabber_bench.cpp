// velto-pagegrabber end to end: small pages requested through DC_ReqURL.ini
// and fetched from a loopback server, timed from the first append to the last
// result posted, beside curl fetching 2,000 pages of the same size with the
// same 16 parallel connections in the same run. The server is nginx, started
// by the benchmark (bench/support/nginx_peer.h); without nginx, the project's
// test server, which holds curl to a fraction of its pace. The fetcher opens
// a new connection per fetch and asks the server to close it, so the curl it
// is held against does the same ("Connection: close" on every request, and
// --no-keepalive); curl reusing its connections is printed beside. The
// fetcher runs with the poll interval of the installed default settings
// (data/param/DC_ReqURL.ini), so that setting is part of what is measured.
//
// Printed after the runs: pages/s with 500, 2,000 and 8,000 requests queued
// at once and with 20,000 files already in the pages folder, each beside the
// 500-request figure; the ratio to both curls at 2,000; and the idle fetcher's CPU
// over VELTO_BENCH_IDLE_SECS seconds (default 30) beside `sleep` measured the
// same way. Run:
//   build/<dir>/bench/pagegrabber/bench_pagegrabber
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

// The fetcher program: the one built beside this benchmark, or another one
// named by VELTO_BENCH_PAGEGRABBER (an older build, to compare with).
inline std::string PageGrabberExe() {
  const char* other = std::getenv("VELTO_BENCH_PAGEGRABBER");
  return other && *other ? other : VELTO_PAGEGRABBER_BUILT;
}
#define VELTO_PAGEGRABBER_EXE PageGrabberExe()

#include "bench/support/curl_peer.h"
#include "bench/support/nginx_peer.h"
#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"
#include "bench/support/process_cpu.h"

namespace {

using velto::testing::FetcherHarness;
using velto::testing::HttpServer;

constexpr int kPages = 2000;
constexpr int kConnections = 16;
constexpr int kCrowdFiles = 20000;

std::string PageBody(const std::string& path) { return "<html><body>" + path + std::string(512, 'x') + "</body></html>"; }

HttpServer::Reply Page(const HttpServer::Request& req, HttpServer&) {
  HttpServer::Reply r;
  r.headers.push_back({"Content-Type", "text/html"});
  r.body = PageBody(req.path);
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
  velto::bench::NginxPeer nginx;
  std::unique_ptr<FetcherHarness> fetcher;
  std::int32_t pid = 0;
  int batch = 0;
  std::int32_t posted = 0;

  World() {
    fetcher = std::make_unique<FetcherHarness>(std::map<std::string, std::string>{
        {"ChkIntervalmsecs", DefaultInterval()}, {"TimeOutSecs", "60"}});
    pid = fetcher->Start();
    if (!nginx.ok()) std::fprintf(stderr, "nginx did not start: measuring against the project's test server\n");
    // The client is proven alive once, before anything is timed.
    Serve("/warm");
    fetcher->Request(1, Url("/warm"), fetcher->OutFile("warm"));
    if (!fetcher->WaitForResults(1, 30000)) throw std::runtime_error("the fetcher answered nothing");
    posted = 1;
  }
  // The page at `path`, made ready on nginx (the test server makes it up).
  void Serve(const std::string& path) const {
    if (nginx.ok()) nginx.Put(path, PageBody(path));
  }
  std::string Url(const std::string& path) const { return nginx.ok() ? nginx.Url(path) : server.Url(path); }
  std::int32_t ResultsPosted() const {
    std::string maxno, section;
    return velto::Q_NextNo(fetcher->ReplyQueue(), velto::kDCReqChannel, maxno, section) - 1;
  }
};

World& TheWorld() {
  static World world;
  return world;
}

// Queues state.range(0) requests at once and waits for every result. The
// pages folder is kept apart per run so that each figure sees the folder it
// names: empty, or holding kCrowdFiles files (state.range(1) = 1).
void BM_PageGrabber(benchmark::State& state) {
  World& w = TheWorld();
  const int pages = static_cast<int>(state.range(0));
  const bool crowded = state.range(1) != 0;
  double append_secs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int batch = ++w.batch;
    const std::string folder = "b" + std::to_string(batch);
    const std::string native = w.fetcher->prefix().drive_c() + "/Velto Data/pages/" + folder;
    std::filesystem::create_directories(native);
    if (crowded) {
      for (int i = 0; i < kCrowdFiles; ++i) {
        const int fd = ::open((native + "/old" + std::to_string(i) + ".htm").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
      }
    }
    for (int i = 0; i < pages; ++i) w.Serve("/" + folder + "p" + std::to_string(i));
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < pages; ++i) {
      const std::string name = folder + "\\p" + std::to_string(i);
      w.fetcher->Request(i + 1, w.Url("/" + folder + "p" + std::to_string(i)), w.fetcher->OutFile(name));
    }
    append_secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::int32_t target = w.posted + pages;
    const auto limit = start + std::chrono::seconds(600);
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
  state.SetItemsProcessed(state.iterations() * pages);
  // Seconds the appends alone took (part of the time measured).
  state.counters["append_s"] = append_secs / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
  state.counters["ChkIntervalmsecs"] = std::stod("0" + DefaultInterval());
}
BENCHMARK(BM_PageGrabber)->Args({kPages, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PageGrabber)->Args({500, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PageGrabber)->Args({8000, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PageGrabber)->Args({kPages, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The curl configuration fetching kPages pages of the same size as the
// fetcher's into a folder of the prefix.
std::string CurlConfig() {
  World& w = TheWorld();
  const std::string folder = w.fetcher->prefix().root() + "/curl";
  std::filesystem::create_directories(folder);
  const std::string config = folder + "/curl.cfg";
  std::ofstream out(config);
  for (int i = 0; i < kPages; ++i) {
    const std::string name = "c" + std::to_string(i);
    w.Serve("/" + name);
    velto::bench::CurlFetchEntry(out, w.Url("/" + name), folder + "/" + name);
  }
  return config;
}

// curl reusing its 16 connections (keep-alive).
void BM_CurlParallel(benchmark::State& state) {
  velto::bench::TimeCurlParallel(state, CurlConfig(), kConnections, kPages);
}
BENCHMARK(BM_CurlParallel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// curl with one connection per request, as the fetcher makes them: the
// server is asked to close each one (--no-keepalive alone only turns off TCP
// keep-alive probes; curl would still reuse its connections).
void BM_CurlConnectionPerRequest(benchmark::State& state) {
  velto::bench::TimeCurlParallel(state, CurlConfig(), kConnections, kPages,
                                 " --no-keepalive --header \"Connection: close\"");
}
BENCHMARK(BM_CurlConnectionPerRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Share of one core `pid` used over `secs` seconds.
double CoreShare(std::int32_t pid, double secs) {
  const double before = velto::bench::CpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(secs));
  return (velto::bench::CpuSeconds(pid) - before) / secs;
}

void PrintIdleCpu() {
  const char* env = std::getenv("VELTO_BENCH_IDLE_SECS");
  const double secs = env ? std::atof(env) : 30;
  if (!(secs > 0)) return;
  World& w = TheWorld();
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the last results settle
  const double fetcher = CoreShare(w.pid, secs);
  const pid_t sleeper = fork();
  if (sleeper == 0) {
    execlp("sleep", "sleep", std::to_string(static_cast<int>(secs) + 5).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const double sleep_share = CoreShare(sleeper, secs);
  kill(sleeper, SIGTERM);
  waitpid(sleeper, nullptr, 0);
  std::printf("idle CPU over %.0f s: velto-pagegrabber %.2f%% of a core, sleep %.2f%%\n", secs, 100 * fetcher,
              100 * sleep_share);
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  velto::bench::RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string label = "velto-pagegrabber (ChkIntervalmsecs=" + DefaultInterval() + ")";
  std::printf("server: %s\n", TheWorld().nginx.ok() ? "nginx" : "the project's test server");
  std::printf("against curl with one connection per request (--no-keepalive, Connection: close):\n  ");
  reporter.PrintRatioToCurl("BM_PageGrabber/2000/0", label, "BM_CurlConnectionPerRequest");
  std::printf("against curl reusing its connections (keep-alive):\n  ");
  reporter.PrintRatioToCurl("BM_PageGrabber/2000/0", label, "BM_CurlParallel");
  const double base = reporter.Rate("BM_PageGrabber/500/0");
  const struct {
    const char* name;
    const char* label;
  } figures[] = {{"BM_PageGrabber/500/0", "500 queued"},
                 {"BM_PageGrabber/2000/0", "2,000 queued"},
                 {"BM_PageGrabber/8000/0", "8,000 queued"},
                 {"BM_PageGrabber/2000/1", "2,000 queued, 20,000 files in the folder"}};
  for (const auto& f : figures) {
    const double rate = reporter.Rate(f.name);
    if (rate > 0) {
      std::printf("pages/s with %s: %.0f (%.2fx the 500-request figure)\n", f.label, rate, base > 0 ? rate / base : 0);
    }
  }
  if (reporter.Rate("BM_PageGrabber") > 0) PrintIdleCpu();
  return 0;
}
