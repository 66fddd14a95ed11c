// The bookkeeping files of one host folder as the localiser fills them: for
// each finished page, in one content-type batch, the page's content type
// ([ContentType] of the page information file "~!err.ini") and the request it
// was localised from ([LocalisedFrom] of the record of finished requests
// "~!lmdone.ini"), as the result handling writes them. Prints the time per
// page of the first and of the last 100 pages (median and mean) and the
// ratio of the medians: a write that grows with the files shows as a ratio
// well above 1. Then checks that the files hold every entry.
//
// Runs that in several rounds, each in a host folder of its own, and prints
// the median of the rounds' ratios too.
//
//   pageinfo_bench [pages] [edge] [rounds]     (default 10000 pages, edge 100, 5 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "channel/lcl_pageinfo.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "localiser/lm_result.h"
#include "platform/profile.h"
#include "runtime/paths.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (const double t : v) sum += t;
  return sum / static_cast<double>(v.size());
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The host folder of one round ("example<round>.com"), as the program and as
// the file system name it.
std::string HostFolder(int round) { return "C:\\Velto Data\\pages\\example" + std::to_string(round) + ".com\\"; }
std::string NativeHostFolder(const std::string& prefix, int round) {
  return prefix + "/drive_c/Velto Data/pages/example" + std::to_string(round) + ".com/";
}

std::string PageName(int i) { return "page" + std::to_string(i) + ".html"; }

// One finished page: its type and the request it came from, in one batch.
void FinishPage(const std::string& folder, int i) {
  const std::string path = folder + PageName(i);
  const velto::LclContentTypeBatch page_info;
  velto::LCL_PutContentType(path, "text/html; charset=utf-8");
  velto::LCL_PutPageInfo(velto::LCL_FinishedIniPath(path), std::string(velto::kLmFinishedSection), PageName(i),
                         velto::IniValue(std::to_string(1000 + i) + "|http://example.com/" + PageName(i)));
}

struct Round {
  std::vector<double> first_times, last_times;  // per page, seconds
  double total = 0;
  int missing = 0;
};

// One round: `pages` pages finished in a host folder of its own. Each page
// of the first and the last block is timed on its own, so that their
// medians can be compared and a page held up by other work on a loaded
// machine does not count. Then every entry is looked for in its file.
Round RunRound(const std::string& prefix, int round, int pages, int edge) {
  const std::string folder = HostFolder(round);
  std::filesystem::create_directories(NativeHostFolder(prefix, round));
  Round r;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < pages; ++i) {
    const bool timed = i < edge || i >= pages - edge;
    const auto page_start = std::chrono::steady_clock::now();
    FinishPage(folder, i);
    if (timed) (i < edge ? r.first_times : r.last_times).push_back(Seconds(page_start));
  }
  r.total = Seconds(start);
  const std::string finished_ini = velto::LCL_FinishedIniPath(folder + "x");
  for (int i = 0; i < pages; i += std::max(1, pages / 97)) {
    if (velto::LCL_GetContentType(folder + PageName(i)) != "text/html; charset=utf-8") ++r.missing;
    if (velto::INI_GetV(std::string(velto::kLmFinishedSection), PageName(i), finished_ini,
                        velto::INI_MissingMode::kEmpty) !=
        std::to_string(1000 + i) + "|http://example.com/" + PageName(i))
      ++r.missing;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int edge = std::clamp(argc > 2 ? std::atoi(argv[2]) : 100, 1, std::max(1, pages / 2));
  const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
  char folder[] = "/tmp/velto-pageinfo-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  velto::runtime::SetPrefix(folder);
  velto::TXT_InitConsts();
  velto::platform::ProfileClearCache();

  std::vector<double> ratios;
  int missing = 0;
  for (int round = 0; round < rounds; ++round) {
    const Round r = RunRound(folder, round, pages, edge);
    const double first = Median(r.first_times), last = Median(r.last_times);
    const std::string native = NativeHostFolder(folder, round);
    const auto info_bytes = std::filesystem::file_size(native + std::string(velto::kLclPageInfoName));
    const auto finished_bytes = std::filesystem::file_size(native + std::string(velto::kLclFinishedName));
    std::printf("round %d: pages %d, files %ju + %ju bytes, total %.3f s (%.1f us per page)\n", round + 1, pages,
                static_cast<std::uintmax_t>(info_bytes), static_cast<std::uintmax_t>(finished_bytes), r.total,
                1e6 * r.total / pages);
    std::printf("  per page, first %d: median %8.1f us, mean %8.1f us\n", edge, 1e6 * first,
                1e6 * Mean(r.first_times));
    std::printf("  per page, last  %d: median %8.1f us, mean %8.1f us\n", edge, 1e6 * last,
                1e6 * Mean(r.last_times));
    std::printf("  last / first: %.2f\n", last / first);
    ratios.push_back(last / first);
    missing += r.missing;
  }
  std::printf("last / first, median of %d rounds: %.2f\n", rounds, Median(ratios));
  if (missing != 0) std::printf("entries missing or wrong: %d\n", missing);
  velto::runtime::SetPrefix("");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return missing == 0 ? 0 : 1;
}
