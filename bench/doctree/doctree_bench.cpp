// The whole background road over a real documentation tree: Python 3.11's
// HTML documentation as Debian installs it (package python3.11-doc,
// /usr/share/doc/python3.11/html, 530 pages with their style sheets, scripts
// and images), served by nginx on loopback (started and stopped here).
// Velto's side is the real fetcher and the real localiser, with this program
// acting as Velto (bench/support/road_driver.h): it requests the pages, then
// every component the localiser names, until nothing is left.
//
// Beside it, in the same run and over the same URLs: curl fetching them one
// after the other on one reused connection, and gumbo parsing and
// serialising every page it fetched (in a process of its own, this program
// run again with --gumbo, so its CPU and peak memory are its own). The peer
// runs three times after an untimed warm-up; its medians count.
//
// Printed: pages, wall time, CPU time and peak RSS of the fetcher and the
// localiser and their CPU per page, failures (must be 0), the same for curl
// and gumbo, and the ratios Velto / peer of CPU per page and of peak RSS.
// The localiser takes one entry per 100 ms tick of its timer: that pace is
// its design, so its wall time is printed but its CPU time is the cost (idle
// ticks included). Run:
//   build/<dir>/bench/doctree/bench_doctree [pages]
// (VELTO_ROAD_LOCALISER and VELTO_ROAD_KEEP as bench/support/road_driver.h says).
// pages: the first that many pages of the tree in byte order of their paths
// (default: all of them).
#include <gumbo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/curl_peer.h"
#include "bench/support/die_with_bench.h"
#include "bench/support/gumbo_serialise.h"
#include "bench/support/median.h"
#include "bench/support/nginx_peer.h"
#include "bench/support/process_cpu.h"
#include "bench/support/road_driver.h"
#include "tests/integration/fetcher_harness.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTree[] = "/usr/share/doc/python3.11/html";
constexpr char kPackage[] = "python3.11-doc";
constexpr int kPeerPasses = 3;

// The tree's pages ("/dir/name.html"), in byte order of their paths.
std::vector<std::string> TreePages() {
  std::vector<std::string> pages;
  for (const auto& e : fs::recursive_directory_iterator(kTree)) {
    if (e.is_regular_file() && e.path().extension() == ".html") {
      pages.push_back("/" + fs::relative(e.path(), kTree).generic_string());
    }
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

// The --gumbo process: parses and serialises every file `list` names (one a
// line); exits non-zero when one cannot be read or nothing was written.
int GumboPeer(const char* list) {
  std::ifstream names(list);
  std::string name, out;
  std::size_t pages = 0, bytes = 0;
  while (std::getline(names, name)) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return 1;
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    out.clear();
    velto::bench::GumboSerialise(parsed->document, out);
    bytes += out.size();
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    ++pages;
  }
  return pages > 0 && bytes > 0 ? 0 : 1;
}

struct Cost {
  double wall = 0, cpu = 0;
  long peak_kb = 0;
};

struct Peer {
  Cost curl, gumbo;
  long failed = 0;  // pages curl did not fetch, or gumbo could not read
};

// One pass of the peer: curl fetches every URL into `folder` on one
// connection, then gumbo parses and serialises what it wrote.
Peer PeerPass(const std::vector<std::string>& urls, const std::string& folder) {
  Peer p;
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string config = folder + "/curl.cfg", list = folder + "/pages.txt";
  {
    std::ofstream cfg(config), names(list);
    for (std::size_t i = 0; i < urls.size(); ++i) {
      const std::string out = folder + "/" + std::to_string(i) + ".html";
      velto::bench::CurlFetchEntry(cfg, urls[i], out);
      names << out << "\n";
    }
  }
  auto start = velto::bench::Clock::now();
  const velto::bench::RunCost curl = velto::bench::RunToEnd({"curl", "--silent", "--fail", "--config", config});
  p.curl = {velto::bench::Seconds(start), curl.cpu, curl.peak_kb};
  for (std::size_t i = 0; i < urls.size(); ++i) {
    std::error_code ec;
    if (fs::file_size(folder + "/" + std::to_string(i) + ".html", ec) == 0 || ec) ++p.failed;
  }
  start = velto::bench::Clock::now();
  const velto::bench::RunCost gumbo = velto::bench::RunToEnd({"/proc/self/exe", "--gumbo", list});
  p.gumbo = {velto::bench::Seconds(start), gumbo.cpu, gumbo.peak_kb};
  if (!curl.ok && p.failed == 0) p.failed = static_cast<long>(urls.size());
  if (!gumbo.ok) p.failed = static_cast<long>(urls.size());
  return p;
}

// The median of each figure over the passes; the highest peak.
Peer PeerMedian(const std::vector<Peer>& passes) {
  Peer m;
  auto median = [&](auto field) {
    std::vector<double> v;
    for (const Peer& p : passes) v.push_back(field(p));
    return velto::bench::Median(v);
  };
  m.curl.wall = median([](const Peer& p) { return p.curl.wall; });
  m.curl.cpu = median([](const Peer& p) { return p.curl.cpu; });
  m.gumbo.wall = median([](const Peer& p) { return p.gumbo.wall; });
  m.gumbo.cpu = median([](const Peer& p) { return p.gumbo.cpu; });
  for (const Peer& p : passes) {
    m.curl.peak_kb = std::max(m.curl.peak_kb, p.curl.peak_kb);
    m.gumbo.peak_kb = std::max(m.gumbo.peak_kb, p.gumbo.peak_kb);
    m.failed = std::max(m.failed, p.failed);
  }
  return m;
}

void PrintCost(const char* name, const Cost& c, std::size_t pages) {
  std::printf("  %-10s wall %8.2f s  cpu %7.2f s  %7.3f ms/page  peak RSS %7ld kB\n", name, c.wall, c.cpu,
              1000.0 * c.cpu / static_cast<double>(pages), c.peak_kb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--gumbo") return GumboPeer(argv[2]);
  if (!fs::is_directory(kTree)) {
    std::fprintf(stderr, "%s is missing: install the Debian package %s (scripts/setup installs it)\n", kTree,
                 kPackage);
    return 2;
  }
  std::vector<std::string> pages = TreePages();
  const long limit = argc > 1 ? std::atol(argv[1]) : 0;
  if (limit > 0 && static_cast<std::size_t>(limit) < pages.size()) pages.resize(static_cast<std::size_t>(limit));
  if (pages.empty()) {
    std::fprintf(stderr, "no pages in %s\n", kTree);
    return 2;
  }

  velto::bench::DieWithBench started;
  velto::bench::NginxPeer nginx(kTree);
  if (!nginx.ok()) {
    std::fprintf(stderr, "nginx did not start (scripts/setup installs it)\n");
    return 2;
  }
  std::vector<std::string> urls;
  for (const std::string& p : pages) urls.push_back(nginx.Url(p));

  // The peer first: its untimed warm-up also brings the tree into the page
  // cache for both sides.
  const std::string peer_folder = fs::temp_directory_path().string() + "/velto-doctree-peer-" + std::to_string(getpid());
  PeerPass(urls, peer_folder);
  std::vector<Peer> passes;
  for (int i = 0; i < kPeerPasses; ++i) passes.push_back(PeerPass(urls, peer_folder));
  fs::remove_all(peer_folder);
  const Peer peer = PeerMedian(passes);

  velto::testing::FetcherHarness h;
  const velto::bench::RoadPrograms programs = velto::bench::StartRoad(h);
  started.Add(programs.fetcher);
  started.Add(programs.localiser);
  const velto::bench::RoadRun run = velto::bench::DriveRoad(h, urls);
  const Cost fetcher{run.wall, velto::bench::CpuSeconds(programs.fetcher), velto::bench::PeakRssKb(programs.fetcher)};
  const Cost localiser{run.wall, velto::bench::CpuSeconds(programs.localiser),
                       velto::bench::PeakRssKb(programs.localiser)};
  velto::bench::KeepPages(h);

  const std::size_t n = pages.size();
  std::printf("documentation tree %s: %zu pages\n", kTree, n);
  std::printf("velto: %zu requests (pages and the components asked for), %zu result entries, failed %ld, open %zu\n",
              run.requests, run.entries, run.failed, run.open);
  PrintCost("fetcher", fetcher, n);
  PrintCost("localiser", localiser, n);
  std::printf("peer (median of %d passes): failed %ld\n", kPeerPasses, peer.failed);
  PrintCost("curl", peer.curl, n);
  PrintCost("gumbo", peer.gumbo, n);
  const double velto_cpu = fetcher.cpu + localiser.cpu, peer_cpu = peer.curl.cpu + peer.gumbo.cpu;
  const long velto_peak = fetcher.peak_kb + localiser.peak_kb, peer_peak = peer.curl.peak_kb + peer.gumbo.peak_kb;
  std::printf("cpu per page: velto %.3f ms, peer %.3f ms, ratio velto/peer %.2f\n",
              1000.0 * velto_cpu / static_cast<double>(n), 1000.0 * peer_cpu / static_cast<double>(n),
              peer_cpu > 0 ? velto_cpu / peer_cpu : 0.0);
  std::printf("peak RSS (both programs): velto %ld kB, peer %ld kB, ratio velto/peer %.2f\n", velto_peak, peer_peak,
              peer_peak > 0 ? static_cast<double>(velto_peak) / static_cast<double>(peer_peak) : 0.0);
  std::printf("wall: velto %.2f s (the localiser's pace: one entry per 100 ms tick), peer %.2f s\n", run.wall,
              peer.curl.wall + peer.gumbo.wall);
  return run.failed == 0 && run.open == 0 && peer.failed == 0 ? 0 : 1;
}
