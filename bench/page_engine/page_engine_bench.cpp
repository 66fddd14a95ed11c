// The page engine at start and under results, beside a plain std:: version.
// A set of N pages is written as request files (100 links each, the format
// the grabs write). Two figures per N, each beside the plain version in the
// same run:
// - start: the set's request files taken into a set window's lists as at
//   every start (GRAB_AddReqToLists: each link read, checked against the
//   page table (a check without disk access here), coloured and put into a
//   list item);
// - results: 10,000 finished, localised results taken into the table.
// The plain version reads the same files with std::ifstream into a hash map
// URL -> index and vectors. The page engine's lookups are indexed, so both
// should grow linearly with N; the ratio says what the INI layer, the chunk
// records and the checks of outside input cost on top. Beside each wall-time
// ratio stands the ratio of the thread's CPU time ("cpu"): on a loaded
// machine a plain side of a few milliseconds loses a whole time slice to
// another process now and then, which the CPU time does not count.
// Usage: page_engine_bench [N ...]   (default 5000 50000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "channel/dcreq.h"
#include "channel/lcl_state.h"
#include "common/core/err.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "pages/req_add.h"
#include "pages/sets_settings.h"
#include "pages/uau_extra.h"
#include "pages/uau_results.h"
#include "pages/uau_table.h"
#include "runtime/paths.h"
#include "bench/support/bench_set_win.h"
#include "bench/support/page_check_stub.h"
#include "tests/pages/stand_in_checks.h"

namespace {

constexpr int kLinksPerFile = 100;
constexpr int kResults = 10000;
constexpr const char* kPages = "C:\\Velto Data\\pages\\";

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// This thread's CPU time in seconds.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string Url(int i) { return "http://site" + std::to_string(i % 97) + ".example/p/" + std::to_string(i) + ".htm"; }

// Request files as the grabs write them: links in the sections 2 to 101.
std::vector<std::string> WriteRequestFiles(const std::string& root, int pages) {
  std::vector<std::string> files;
  const std::string dir = root + "/drive_c/Velto Data/req/";
  std::filesystem::create_directories(dir);
  for (int f = 0; f * kLinksPerFile < pages; ++f) {
    const std::string name = "r" + std::to_string(f) + ".INI";
    std::ofstream out(dir + name, std::ios::binary);
    std::string list;
    std::string body;
    const int count = std::min(kLinksPerFile, pages - f * kLinksPerFile);
    for (int l = 0; l < count; ++l) {
      const int n = l + 2;
      list += (l ? "|" : "") + std::to_string(n);
      body += "[" + std::to_string(n) + "]\r\nAbsURLs=" + Url(f * kLinksPerFile + l) + "\r\nLnkTxts=Link " +
              std::to_string(l) + "\r\nOverrdPAFN=||\r\n";
    }
    out << "[Main]\r\nReqSeqNo=" << f + 1 << "\r\nEM=True\r\nEN=False\r\nEP=False\r\nAbsURLs=" << list
        << "\r\nMaxNo=" << count + 1 << "\r\n" << body;
    files.push_back("C:\\Velto Data\\req\\" + name);
  }
  return files;
}

// ---- the page engine ------------------------------------------------------
void EngineStart(const std::vector<std::string>& files) {
  using namespace velto;
  UAU_Init();
  UAU_ResetExtraInfo();
  UAU_ResetResults();
  testing::StandInChecks checks(bench::PendingFetchCheck);
  // The lists in memory as the other list benchmarks keep them: the test
  // window's log of every call as a text is no part of the page engine.
  bench::BenchSetWin win;
  SET_State().CurrentSetWin = &win;
  std::string list;
  for (const auto& f : files) list += (list.empty() ? "" : "|") + f;
  bool missing = false;
  GRAB_AddReqToLists(list, win, nullptr, false, missing, true);
  SET_State().CurrentSetWin = nullptr;
}

velto::DCReqRec Result(int page, int serial) {
  velto::DCReqRec rec;
  rec.ReqId = page;
  rec.URL = velto::CHUNK_Get(2, velto::UAU_GetKey(page));
  rec.OutFile = velto::UAU_GetFld(velto::kUauFldFile, page);
  rec.LastEvent = velto::kDCEventComplete;
  rec.SentTime = serial;
  rec.Opts.CacheFolder = "gPAFN_DirPages";
  rec.State.FollowUp = velto::kDCFollowFinished | velto::kDCFollowLocalised;
  rec.State.Summary = "False|False";
  return rec;
}

// ---- the plain version ----------------------------------------------------
struct Plain {
  std::unordered_map<std::string, int> index;
  std::vector<std::string> keys{""}, recs{""}, items;
  std::vector<int> pending;
  std::vector<unsigned char> flags;
};

// The value of key in [section] of INI text already split into lines.
void PlainStart(Plain& p, const std::vector<std::string>& native_files) {
  p = Plain();
  int req = 0;
  for (const std::string& file : native_files) {
    std::ifstream in(file, std::ios::binary);
    std::string line, section;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> ini;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 1 && line[0] == '[') {
        section = line.substr(1, line.find(']') - 1);
      } else if (const auto eq = line.find('='); eq != std::string::npos) {
        ini[section].emplace(line.substr(0, eq), line.substr(eq + 1));
      }
    }
    const std::string links = ini["Main"]["AbsURLs"];
    std::size_t pos = 0;
    while (pos <= links.size()) {
      std::size_t bar = links.find('|', pos);
      if (bar == std::string::npos) bar = links.size();
      const std::string no = links.substr(pos, bar - pos);
      pos = bar + 1;
      const std::string url = ini[no]["AbsURLs"];
      auto [it, added] = p.index.try_emplace("|" + url, static_cast<int>(p.keys.size()));
      if (added) {
        p.keys.push_back("|" + url);
        p.recs.push_back("C:\\Velto Data\\pages\\" + url.substr(7) + "|HTML||||2]" + std::to_string(it->second) +
                         "||46000");
        p.pending.push_back(it->second);
      }
      p.items.push_back(std::to_string(it->second) + "|" + std::to_string(it->second) + "|" + std::to_string(req) +
                        ";" + no);
    }
    ++req;
  }
  p.flags.assign(p.keys.size(), 0);
}

void PlainResult(Plain& p, const velto::DCReqRec& rec) {
  if (rec.ReqId < 1 || rec.ReqId >= static_cast<int>(p.keys.size())) return;
  const auto it = p.index.find("|" + rec.URL);
  if (it == p.index.end() || it->second != rec.ReqId) return;
  const auto at = std::find(p.pending.begin(), p.pending.end(), rec.ReqId);
  if (at != p.pending.end()) p.pending.erase(at);
  std::string& r = p.recs[static_cast<std::size_t>(rec.ReqId)];
  // Fields 6 and 8 emptied.
  std::vector<std::string> f;
  std::size_t pos = 0;
  while (pos <= r.size()) {
    std::size_t bar = r.find('|', pos);
    if (bar == std::string::npos) bar = r.size();
    f.push_back(r.substr(pos, bar - pos));
    pos = bar + 1;
  }
  f.resize(std::max<std::size_t>(f.size(), 8));
  f[5].clear();
  f[7].clear();
  r = f[0];
  for (std::size_t i = 1; i < f.size(); ++i) r += "|" + f[i];
  p.flags[static_cast<std::size_t>(rec.ReqId)] |= 9;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::max(kLinksPerFile, std::atoi(argv[i])));
  if (sizes.empty()) sizes = {5000, 50000};
  char folder[] = "/tmp/velto-page-engine-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string root = folder;
  velto::runtime::SetPrefix(root);
  velto::TXT_InitConsts();
  velto::ERR_State().gPAFN_Errorlog = "C:\\Velto Data\\VeltErr.LOG";
  velto::ERR_State().ERR_AutoAnswer = true;
  velto::LCL_State().gPAFN_DirPages = kPages;
  std::filesystem::create_directories(root + "/drive_c/Velto Data/pages");

  std::printf("%8s %10s %12s %12s %7s %7s %12s %12s %7s %7s\n", "pages", "files", "start/s", "plain/s", "ratio",
              "cpu", "results/s", "plain/s", "ratio", "cpu");
  for (const int n : sizes) {
    std::filesystem::remove_all(root + "/drive_c/Velto Data/req");
    const std::vector<std::string> files = WriteRequestFiles(root, n);
    std::vector<std::string> native;
    for (const auto& f : files) native.push_back(velto::runtime::ResolvedNative(f));
    // At a start the request files were written in an earlier run: they are
    // older than the INI cache's settling time, as they would be then.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    // Start: the lists rebuilt from the request files.
    auto t0 = std::chrono::steady_clock::now();
    double c0 = CpuSeconds();
    EngineStart(files);
    const double engine_start = Seconds(t0), engine_start_cpu = CpuSeconds() - c0;
    Plain plain;
    t0 = std::chrono::steady_clock::now();
    c0 = CpuSeconds();
    PlainStart(plain, native);
    const double plain_start = Seconds(t0), plain_start_cpu = CpuSeconds() - c0;
    if (velto::UAU_Count() != n || static_cast<int>(plain.keys.size()) != n + 1) {
      std::fprintf(stderr, "page counts differ: %d %zu\n", velto::UAU_Count(), plain.keys.size() - 1);
      return 1;
    }

    // Results: 10,000 finished pages, spread over the set.
    std::vector<velto::DCReqRec> results;
    for (int i = 0; i < kResults; ++i) results.push_back(Result(1 + static_cast<int>((i * 7919LL) % n), i));
    t0 = std::chrono::steady_clock::now();
    c0 = CpuSeconds();
    for (const auto& rec : results) velto::UAU_TakeResult(rec);
    const double engine_results = Seconds(t0), engine_results_cpu = CpuSeconds() - c0;
    t0 = std::chrono::steady_clock::now();
    c0 = CpuSeconds();
    for (const auto& rec : results) PlainResult(plain, rec);
    const double plain_results = Seconds(t0), plain_results_cpu = CpuSeconds() - c0;
    if (velto::UAU_Table().FetchPendingList.Ubound() != static_cast<int>(plain.pending.size())) {
      std::fprintf(stderr, "pending counts differ\n");
      return 1;
    }

    std::printf("%8d %10zu %12.0f %12.0f %7.1f %7.1f %12.0f %12.0f %7.1f %7.1f\n", n, files.size(), n / engine_start,
                n / plain_start, engine_start / plain_start, engine_start_cpu / plain_start_cpu,
                kResults / engine_results, kResults / plain_results, engine_results / plain_results,
                engine_results_cpu / plain_results_cpu);
  }
  velto::runtime::SetPrefix("");
  std::filesystem::remove_all(root);
  return 0;
}
