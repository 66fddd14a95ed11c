// Localising the generated HTML corpus (splitter, link rewriter, local file
// names and the information block, each page written to the cache folder)
// beside gumbo parsing and serialising the same pages in the same run.
// Prints both rates in MB/s and their ratio. Each side runs three times; the
// best pass counts. The cache lives in a temporary prefix removed at the end.
//
// Then small pages of about 1 KB one at a time: milliseconds per page on each
// side (median of five passes) and their ratio, and the file-system calls the
// localiser makes per page, counted by running this program again under
// `strace -f -c` once with no page and once with kFsPages pages.
//
// With --pages, the files named are localised one at a time, as the
// localiser does (read from disk, split, rewritten, written), each once:
// the CPU milliseconds of each and the growth of this process's peak RSS
// (VmHWM) over its start, so a page's memory can be told from the program's.
//
// Usage: lcl_bench [megabytes]   (default 20)
//        lcl_bench --small          (the small pages only)
//        lcl_bench --pages FILE...  (the pages named, at the default length limit)
#include <gumbo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/gumbo_serialise.h"
#include "bench/support/html_corpus.h"
#include "bench/support/process_cpu.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_rewrite.h"
#include "channel/lcl_state.h"
#include "common/text/txt.h"
#include "runtime/paths.h"

namespace {

// CPU seconds this process has used (steadier than wall time on a loaded
// machine).
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

const std::string kPages = "C:\\Velto Data\\pages\\";

// Splits, rewrites and writes every page; returns the bytes written.
// (`count_bytes` false: nothing is measured, so the count of file-system
// calls holds the localiser's alone.)
std::size_t RunVelto(const std::vector<std::string>& pages, bool count_bytes = true) {
  std::size_t written = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    velto::LclHtmlLists lists;
    velto::LCL_SplitPage(pages[i], lists);
    velto::LclRewriteRequest req;
    req.Path = kPages + "example.com\\p" + std::to_string(i % 64) + ".htm";
    req.URL = "http://example.com/a/b/page" + std::to_string(i) + ".htm";
    req.Flags.EM = req.Flags.EP = velto::kTrue;
    req.TickInterval = -1;
    req.CacheFolder = "gPAFN_DirPages";
    std::string marks, base, selection, summary;
    velto::LCL_RewriteHTML(req, marks, base, lists, selection, summary);
    if (count_bytes) written += std::filesystem::file_size(velto::runtime::ToNative(req.Path));
  }
  return written;
}

// Parses and serialises every page; returns the bytes serialised.
std::size_t RunGumbo(const std::vector<std::string>& pages) {
  std::size_t written = 0;
  std::string out;
  for (const std::string& page : pages) {
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    out.clear();
    velto::bench::GumboSerialise(parsed->document, out);
    written += out.size();
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
  }
  return written;
}

// Pages of about 1 KB: a head, a style sheet, two images and a few links.
std::vector<std::string> SmallPages(std::size_t n) {
  velto::bench::Rng r;
  std::vector<std::string> pages;
  for (std::size_t i = 0; i < n; ++i) {
    std::string page;
    velto::bench::Head(r, page);
    while (page.size() < 900) velto::bench::Paragraph(r, page);
    velto::bench::Anchor(r, page);
    page += "</body></html>\n";
    pages.push_back(std::move(page));
  }
  return pages;
}

constexpr std::size_t kSmallPages = 400;
constexpr std::size_t kFsPages = 200;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A temporary data prefix with the pages folder made; returns its folder.
std::string MakePrefix() {
  char folder[] = "/tmp/velto-lcl-bench-XXXXXX";
  if (!mkdtemp(folder)) std::exit(1);
  std::filesystem::create_directories(std::string(folder) + "/drive_c/Velto Data/pages/example.com");
  velto::runtime::SetPrefix(folder);
  velto::TXT_InitConsts();
  velto::LCL_State().gPAFN_DirPages = kPages;
  velto::LCL_SetMaxLenHTML(0);
  return folder;
}

void DropPrefix(const std::string& folder) {
  velto::runtime::SetPrefix("");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// Child mode: localises `n` small pages after the same set-up as the parent.
int FsChild(std::size_t n) {
  const std::vector<std::string> pages = SmallPages(n);
  const std::string folder = MakePrefix();
  RunVelto(pages, false);
  DropPrefix(folder);
  return 0;
}

// The file-system calls (those naming a file, plus folder listings) that
// `strace -f -c` counts for this program localising `n` small pages; -1 when
// strace is missing.
long CountFsCalls(const char* self, std::size_t n, std::string& detail_OUT) {
  const std::string out = "/tmp/velto-lcl-strace-" + std::to_string(getpid()) + ".txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string count = std::to_string(n);
    execlp("strace", "strace", "-f", "-c", "-o", out.c_str(), "-e", "trace=%file,getdents64", self, "--fs-child",
           count.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  std::ifstream in(out);
  std::string line;
  long total = 0;
  detail_OUT.clear();
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string pct, secs, usecs, calls, errors_or_name, name;
    if (!(words >> pct >> secs >> usecs >> calls >> errors_or_name)) continue;
    if (pct.find_first_not_of("0123456789.") != std::string::npos) continue;
    // The errors column is left empty when a call never failed.
    if (!(words >> name)) name = errors_or_name;
    if (name == "total") continue;
    total += std::atol(calls.c_str());
    detail_OUT += " " + name + " " + calls;
  }
  std::remove(out.c_str());
  return total;
}

int PageFigures(int argc, char** argv) {
  const std::string folder = MakePrefix();
  velto::LCL_SetMaxLenHTML(0);  // the default limit, as the localiser has it
  const long start_kb = velto::bench::PeakRssKb(getpid());
  for (int a = 2; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = kPages + "example.com\\p" + std::to_string(a) + ".htm";
    std::ofstream(velto::runtime::ToNative(path), std::ios::binary) << page;
    const double c = CpuSeconds();
    velto::LclHtmlLists lists;
    std::string marks;
    velto::LclAnalyseResult result;
    velto::LCL_AnalysePage({.Path = path,
                            .URL = "http://example.com/a/p" + std::to_string(a) + ".htm",
                            .Flags = {.EP = velto::kTrue, .EM = velto::kTrue},
                            .WriteMode = true,
                            .TickInterval = -1,
                            .CacheFolder = "gPAFN_DirPages"},
                           marks, lists, result);
    std::printf("%s: %zu bytes, %.2f ms CPU, peak RSS %ld kB over the start\n", argv[a], page.size(),
                1000.0 * (CpuSeconds() - c), velto::bench::PeakRssKb(getpid()) - start_kb);
  }
  DropPrefix(folder);
  return 0;
}

void SmallPageFigures(const char* self) {
  const std::vector<std::string> pages = SmallPages(kSmallPages);
  std::size_t bytes = 0;
  for (const std::string& p : pages) bytes += p.size();
  const std::string folder = MakePrefix();
  std::vector<double> velto_ms, gumbo_ms, velto_cpu, gumbo_cpu;
  const double n = static_cast<double>(pages.size());
  for (int pass = 0; pass < 5; ++pass) {
    auto t = std::chrono::steady_clock::now();
    double c = CpuSeconds();
    RunVelto(pages);
    velto_cpu.push_back(1000.0 * (CpuSeconds() - c) / n);
    velto_ms.push_back(1000.0 * Seconds(t) / n);
    t = std::chrono::steady_clock::now();
    c = CpuSeconds();
    RunGumbo(pages);
    gumbo_cpu.push_back(1000.0 * (CpuSeconds() - c) / n);
    gumbo_ms.push_back(1000.0 * Seconds(t) / n);
  }
  DropPrefix(folder);
  const double v = Median(velto_ms), g = Median(gumbo_ms);
  std::printf("small pages: %zu of %zu bytes on average\n", pages.size(), bytes / pages.size());
  std::printf("ms per small page: velto localise %.3f, gumbo parse+serialise %.3f, ratio velto/gumbo %.2f\n", v, g,
              v / g);
  const double vc = Median(velto_cpu), gc = Median(gumbo_cpu);
  std::printf("CPU ms per small page: velto localise %.3f, gumbo parse+serialise %.3f, ratio velto/gumbo %.2f\n", vc,
              gc, vc / gc);
  std::string none, some;
  const long base = CountFsCalls(self, 0, none);
  const long with = CountFsCalls(self, kFsPages, some);
  if (base < 0 || with < 0) {
    std::printf("file-system calls per small page: not counted (strace missing)\n");
    return;
  }
  std::printf("file-system calls per small page: %.1f (strace -f -c over %zu pages less none)\n",
              static_cast<double>(with - base) / static_cast<double>(kFsPages), kFsPages);
  std::printf("  with %zu pages:%s\n  with none:%s\n", kFsPages, some.c_str(), none.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--fs-child") {
    return FsChild(static_cast<std::size_t>(std::atol(argv[2])));
  }
  if (argc > 1 && std::string(argv[1]) == "--pages") return PageFigures(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--small") {
    SmallPageFigures(argv[0]);
    return 0;
  }
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 20.0;
  const std::vector<std::string> pages =
      velto::bench::MakeCorpus(static_cast<std::size_t>(megabytes * 1e6));
  std::size_t bytes = 0;
  for (const std::string& p : pages) bytes += p.size();
  const double mb = static_cast<double>(bytes) / 1e6;

  char folder[] = "/tmp/velto-lcl-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::filesystem::create_directories(std::string(folder) + "/drive_c/Velto Data/pages/example.com");
  velto::runtime::SetPrefix(folder);
  velto::TXT_InitConsts();
  velto::LCL_State().gPAFN_DirPages = kPages;
  velto::LCL_SetMaxLenHTML(0);

  std::printf("corpus: %zu pages, %.1f MB (small, large, script-heavy, table-heavy)\n", pages.size(), mb);
  double best_velto = 1e300, best_gumbo = 1e300;
  std::size_t velto_out = 0, gumbo_out = 0;
  for (int pass = 0; pass < 3; ++pass) {
    auto t = std::chrono::steady_clock::now();
    velto_out = RunVelto(pages);
    best_velto = std::min(best_velto, Seconds(t));
    t = std::chrono::steady_clock::now();
    gumbo_out = RunGumbo(pages);
    best_gumbo = std::min(best_gumbo, Seconds(t));
  }
  velto::runtime::SetPrefix("");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  const double velto_rate = mb / best_velto, gumbo_rate = mb / best_gumbo;
  std::printf("bytes out: velto %zu (written to disk), gumbo %zu (serialised in memory)\n", velto_out,
              gumbo_out);
  std::printf("MB/s: velto localise %.1f, gumbo parse+serialise %.1f, ratio velto/gumbo %.2f\n",
              velto_rate, gumbo_rate, velto_rate / gumbo_rate);
  SmallPageFigures(argv[0]);
  return 0;
}
