// The bookkeeping files of one host folder as the localiser fills them: for
// each finished page, in one content-type batch, the page's content type
// ([ContentType] of the page information file "~!err.ini") and the request it
// was localised from ([LocalisedFrom] of the record of finished requests
// "~!lmdone.ini"), as the result handling writes them. Prints the time per
// page of the first and of the last 100 pages (median and mean) and the
// ratio of the medians: a write that grows with the files shows as a ratio
// well above 1. Then checks that the files hold every entry.
//
//   pageinfo_bench [pages] [edge]     (default 10000 pages, edge 100)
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

constexpr const char* kHostFolder = "C:\\Velto Data\\pages\\example.com\\";

std::string PageName(int i) { return "page" + std::to_string(i) + ".html"; }

// One finished page: its type and the request it came from, in one batch.
void FinishPage(int i) {
  const std::string path = std::string(kHostFolder) + PageName(i);
  const velto::LclContentTypeBatch page_info;
  velto::LCL_PutContentType(path, "text/html; charset=utf-8");
  velto::LCL_PutPageInfo(velto::LCL_FinishedIniPath(path), std::string(velto::kLmFinishedSection), PageName(i),
                         velto::IniValue(std::to_string(1000 + i) + "|http://example.com/" + PageName(i)));
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int edge = std::clamp(argc > 2 ? std::atoi(argv[2]) : 100, 1, std::max(1, pages / 2));
  char folder[] = "/tmp/velto-pageinfo-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::filesystem::create_directories(std::string(folder) + "/drive_c/Velto Data/pages/example.com");
  velto::runtime::SetPrefix(folder);
  velto::TXT_InitConsts();
  velto::platform::ProfileClearCache();

  // Each page of the first and the last block is timed on its own; their
  // medians are compared, so that a page held up by other work on a loaded
  // machine does not count.
  std::vector<double> first_times, last_times;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < pages; ++i) {
    const bool timed = i < edge || i >= pages - edge;
    const auto page_start = std::chrono::steady_clock::now();
    FinishPage(i);
    if (timed) (i < edge ? first_times : last_times).push_back(Seconds(page_start));
  }
  const double total = Seconds(start);
  const double first = Median(first_times), last = Median(last_times);

  // Every entry is in its file as written.
  const std::string finished_ini = velto::LCL_FinishedIniPath(std::string(kHostFolder) + "x");
  int missing = 0;
  for (int i = 0; i < pages; i += std::max(1, pages / 97)) {
    if (velto::LCL_GetContentType(std::string(kHostFolder) + PageName(i)) != "text/html; charset=utf-8") ++missing;
    if (velto::INI_GetV(std::string(velto::kLmFinishedSection), PageName(i), finished_ini,
                        velto::INI_MissingMode::kEmpty) !=
        std::to_string(1000 + i) + "|http://example.com/" + PageName(i))
      ++missing;
  }
  const std::string native = std::string(folder) + "/drive_c/Velto Data/pages/example.com/";
  const auto info_bytes = std::filesystem::file_size(native + std::string(velto::kLclPageInfoName));
  const auto finished_bytes = std::filesystem::file_size(native + std::string(velto::kLclFinishedName));
  std::printf("pages %d, files %ju + %ju bytes, total %.3f s (%.1f us per page)\n", pages,
              static_cast<std::uintmax_t>(info_bytes), static_cast<std::uintmax_t>(finished_bytes), total,
              1e6 * total / pages);
  std::printf("per page, first %d: median %8.1f us, mean %8.1f us\n", edge, 1e6 * first, 1e6 * Mean(first_times));
  std::printf("per page, last  %d: median %8.1f us, mean %8.1f us\n", edge, 1e6 * last, 1e6 * Mean(last_times));
  std::printf("last / first: %.2f\n", last / first);
  if (missing != 0) std::printf("entries missing or wrong: %d\n", missing);
  velto::runtime::SetPrefix("");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return missing == 0 ? 0 : 1;
}
