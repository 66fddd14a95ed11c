// A set window under load, beside a plain std:: version in the same run.
// For each N (items), with page indexes from 40,000 on (past 32,767):
// - load: N items put into Blue, each put refreshing the counter caption;
// - intake: 10,000 finished results taken (a quarter still waiting for a
//   component, so they go to Amber, the rest to Green); at N = 5,000 half of
//   them name pages without an item;
// - dupes: 5,000 planted duplicates removed from Blue, each deletion taking
//   its link number out of its request file ([Main] AbsURLs rewritten);
// - links: N links put into the link list with the duplicate check, every
//   tenth one equal to an earlier link (refused, its index answered); the
//   time per link (the thread's CPU time) of the first and of the last
//   1,000 (10% below 10,000 links) is printed too, with its ratio, and the
//   median ratio of fifteen more fills of fresh lists: a duplicate check that
//   grows with the links already there shows as a ratio well above 1.
// The plain version keeps vectors of strings, a hash map page -> positions
// (moved items leave an empty slot), a hash map link -> first index, and
// rewrites the same request files with std::ifstream / std::ofstream.
// Usage: set_window_bench [N ...]   (default 5000 50000)
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/core/host_hooks.h"
#include "common/core/llist.h"
#include "common/files/pafn.h"
#include "common/text/txt.h"
#include "pages/uau_table.h"
#include "platform/forms/form.h"
#include "platform/profile.h"
#include "runtime/paths.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_state.h"

namespace {

constexpr int kFirstPage = 40000;
constexpr int kResults = 10000;
constexpr int kDupes = 5000;
constexpr int kLinksPerFile = 100;

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The thread's own CPU time: a block of a few hundred microseconds timed on
// the wall clock of a loaded machine mostly measures who else ran meanwhile.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

std::string Item(int page, int link, int req, int link_no) {
  return std::to_string(page) + "|" + std::to_string(link) + "|" + std::to_string(req) + ";" +
         std::to_string(link_no);
}

// Request files with 2 x 100 link numbers: the items use 1..100, the planted
// duplicates 101..200.
std::vector<std::string> WriteRequestFiles(const std::string& root, int files) {
  std::vector<std::string> native;
  const std::string dir = root + "/drive_c/Velto Data/req/";
  std::filesystem::create_directories(dir);
  for (int f = 0; f < files; ++f) {
    std::string list;
    for (int l = 1; l <= 2 * kLinksPerFile; ++l) list += (l > 1 ? "|" : "") + std::to_string(l);
    const std::string name = dir + "r" + std::to_string(f) + ".ini";
    std::ofstream(name, std::ios::binary | std::ios::trunc) << "[Main]\r\nAbsURLs=" << list << "\r\nMaxNo=200\r\n";
    native.push_back(name);
  }
  return native;
}

struct Work {
  std::vector<std::string> items;   // the N Blue items
  std::vector<int> result_pages;    // 10,000 results
  std::vector<std::string> entries; // their component lists
  std::vector<std::string> dupes;   // 5,000 planted duplicates
  std::vector<std::string> links;   // N links, every tenth a repeat
};

Work MakeWork(int n) {
  Work w;
  for (int i = 0; i < n; ++i) w.items.push_back(Item(kFirstPage + i, i, i / kLinksPerFile + 1, i % kLinksPerFile + 1));
  for (int r = 0; r < kResults; ++r) {
    const int k = static_cast<int>((static_cast<long long>(r) * 7919) % (n < kResults ? 2 * n : n));
    w.result_pages.push_back(kFirstPage + k);
    w.entries.push_back(r % 4 == 0 ? "-" + std::to_string(kFirstPage + 2 * n + r) : std::string());
  }
  for (int d = 0; d < kDupes; ++d) {
    const int page = kFirstPage + static_cast<int>((static_cast<long long>(d) * 31) % n);
    w.dupes.push_back(Item(page, n + d, d / kLinksPerFile + 1, kLinksPerFile + d % kLinksPerFile + 1));
  }
  for (int i = 0; i < n; ++i) {
    const int page = i % 10 == 9 ? kFirstPage + (i * 7) % (i + 1) : kFirstPage + i;
    w.links.push_back(std::to_string(page) + "|" + std::to_string(page / kLinksPerFile));
  }
  return w;
}

// How many links the first and the last block of the link fill count.
std::size_t EdgeLinks(std::size_t n) { return std::max<std::size_t>(1, std::min<std::size_t>(1000, n / 10)); }

struct Times {
  double load = 0, intake = 0, dupes = 0, links = 0;
  double links_first = 0, links_last = 0;  // the first and last EdgeLinks links
  long removed = 0;
  long link_sum = 0;  // the indexes answered, summed: both sides agree
};

// ---- the set window ---------------------------------------------------------
// Puts links 0 to count - 1 through `put`, which answers each link's index,
// timing the whole fill and its first and last EdgeLinks links.
template <class Put>
void TimeLinkFill(std::size_t count, Times& t, Put put) {
  const std::size_t edge = EdgeLinks(count);
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = ThreadSeconds();
  double block = cpu_start;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == count - edge) block = ThreadSeconds();
    t.link_sum += put(i);
    if (i + 1 == edge) t.links_first = ThreadSeconds() - cpu_start;
  }
  t.links_last = ThreadSeconds() - block;
  t.links = Seconds(start);
}

// Every link through the window's duplicate check.
void FillWindowLinks(velto::BlocksSetfrm& w, const std::vector<std::string>& links, Times& t) {
  TimeLinkFill(links.size(), t, [&](std::size_t i) { return w.pPutArr_Inx(-1, -1, links[i], 1); });
}

// The link fill alone in an empty window: last / first.
double WindowLinkRatio(const std::vector<std::string>& links) {
  auto w = velto::platform::NewForm<velto::BlocksSetfrm>();
  w->Load();
  Times t;
  FillWindowLinks(*w, links, t);
  w->Unload();
  return t.links_last / t.links_first;
}

Times RunWindow(const Work& work) {
  Times t;
  auto w = velto::platform::NewForm<velto::BlocksSetfrm>();
  w->Load();
  auto start = std::chrono::steady_clock::now();
  for (const auto& item : work.items) w->pPutArr_Inx(-3, -1, item, 0, velto::kColBlue);
  t.load = Seconds(start);
  velto::L_ListL no_users(0, 0);
  start = std::chrono::steady_clock::now();
  for (std::size_t r = 0; r < work.result_pages.size(); ++r) {
    w->pRecdOrFailedUAU(-4, work.result_pages[r], work.entries[r], 0, false, false, no_users);
  }
  t.intake = Seconds(start);
  for (const auto& item : work.dupes) w->pPutArr_Inx(-3, -1, item, 0, velto::kColBlue);
  std::int32_t removed = 0;
  start = std::chrono::steady_clock::now();
  w->pDeleteFromMultiLists_DupeItems("0", &removed, "", false);
  t.dupes = Seconds(start);
  t.removed = removed;
  FillWindowLinks(*w, work.links, t);
  w->Unload();
  return t;
}

// ---- the plain version --------------------------------------------------------
// The plain link list: a vector and a hash map link -> first index.
void FillPlainLinks(const std::vector<std::string>& all, Times& t) {
  std::vector<std::string> links;
  std::unordered_map<std::string, int> link_at;
  TimeLinkFill(all.size(), t, [&](std::size_t i) {
    const auto [it, added] = link_at.emplace(all[i], static_cast<int>(links.size()));
    if (added) links.push_back(all[i]);
    return it->second;
  });
}

void DropLinkNo(const std::string& native, const std::string& link_no) {
  std::ifstream in(native, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  in.close();
  std::string text = buf.str();
  const std::size_t at = text.find("AbsURLs=");
  const std::size_t end = text.find("\r\n", at);
  std::string list = "|" + text.substr(at + 8, end - at - 8) + "|";
  const std::size_t hit = list.find("|" + link_no + "|");
  if (hit == std::string::npos) return;
  list.erase(hit, link_no.size() + 1);
  text.replace(at + 8, end - at - 8, list.substr(1, list.size() - 2));
  std::ofstream(native, std::ios::binary | std::ios::trunc) << text;
}

int PageOf(const std::string& item) { return std::atoi(item.c_str()); }

Times RunPlain(const Work& work, const std::vector<std::string>& req_files) {
  Times t;
  std::vector<std::string> blue, amber, green;
  std::unordered_map<int, std::vector<int>> blue_at;
  std::string caption;
  auto start = std::chrono::steady_clock::now();
  for (const auto& item : work.items) {
    blue_at[PageOf(item)].push_back(static_cast<int>(blue.size()));
    blue.push_back(item);
    caption = std::to_string(blue.size());
  }
  t.load = Seconds(start);
  start = std::chrono::steady_clock::now();
  for (std::size_t r = 0; r < work.result_pages.size(); ++r) {
    auto it = blue_at.find(work.result_pages[r]);
    if (it == blue_at.end()) continue;
    for (auto p = it->second.rbegin(); p != it->second.rend(); ++p) {
      std::string item = std::move(blue[*p]) + "|" + work.entries[r] + "|";
      (item.find("|-") != std::string::npos ? amber : green).push_back(std::move(item));
    }
    blue_at.erase(it);
  }
  t.intake = Seconds(start);
  for (const auto& item : work.dupes) {
    blue_at[PageOf(item)].push_back(static_cast<int>(blue.size()));
    blue.push_back(item);
  }
  start = std::chrono::steady_clock::now();
  std::unordered_map<int, int> count;
  for (const auto* list : {&blue, &amber, &green}) {
    for (const auto& item : *list) {
      if (!item.empty()) ++count[PageOf(item)];
    }
  }
  for (std::size_t k = blue.size(); k-- > 0;) {
    if (blue[k].empty()) continue;
    int& c = count[PageOf(blue[k])];
    if (c <= 1) continue;
    --c;
    ++t.removed;
    const std::string field3 = blue[k].substr(blue[k].rfind('|') + 1);
    const int req = std::atoi(field3.c_str());
    DropLinkNo(req_files[static_cast<std::size_t>(req - 1)], field3.substr(field3.find(';') + 1));
    blue[k].clear();
  }
  std::erase(blue, std::string());
  t.dupes = Seconds(start);
  FillPlainLinks(work.links, t);
  return t;
}

double PlainLinkRatio(const std::vector<std::string>& links) {
  Times t;
  FillPlainLinks(links, t);
  return t.links_last / t.links_first;
}

// The ratio of each side's link fill over kLinkRounds fills of fresh lists,
// sides alternating, as the median: a single fill's edge blocks last a few
// hundred microseconds, and on a loaded machine one turn of another program
// inside one of them (the caches it leaves cold) can move a single ratio
// several times over.
constexpr int kLinkRounds = 15;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Print(const char* what, int n, double units, double mine, double plain) {
  std::printf("%-7s N=%-6d set window %10.0f /s   plain %10.0f /s   ratio %6.2f\n", what, n, units / mine,
              units / plain, mine / plain);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {5000, 50000};
  const std::string root = std::filesystem::temp_directory_path().string() + "/velto-set-window-bench";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/drive_c");
  velto::runtime::SetPrefix(root);
  velto::TXT_InitConsts();
  // The window's counters read their colours from the settings.
  std::ofstream(root + "/drive_c/Hoardix.ini", std::ios::binary) << "[Main]\r\nCntColorsBRAGY=1|2|3|4|5|6\r\n";
  velto::platform::ProfileClearCache();
  velto::PAFN_State().gPAFN_MainIni = "C:\\Hoardix.ini";
  velto::HostHooks().ErrorHandler = [](std::int32_t n, velto::HookForm, std::string& proc, std::string&) {
    std::fprintf(stderr, "error %d in %s\n", n, proc.c_str());
  };
  // The counter caption as a refresh would write it.
  std::string caption;
  velto::SET_Ops().LST_CntCaption = [&caption](velto::BlocksSetfrm& w, std::int16_t, bool) {
    caption = std::to_string(w.pUbndLst(velto::kColBlue));
  };
  velto::SET_Ops().pSetCnt = [](velto::BlocksSetfrm&, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                                std::int16_t) {};
  // The counters' on-screen layout is not measured here.
  velto::SET_Ops().LST_LayoutCounters = [](velto::BlocksSetfrm&) {};
  for (int n : sizes) {
    const Work work = MakeWork(n);
    const int files = (n + kLinksPerFile - 1) / kLinksPerFile;
    velto::UAU_Init();
    std::vector<std::string> native = WriteRequestFiles(root, files);
    velto::L_PutS(velto::UAU_Table().ReqFileList, -1, "");
    for (int f = 0; f < files; ++f) {
      velto::L_PutS(velto::UAU_Table().ReqFileList, -1, "C:\\Velto Data\\req\\r" + std::to_string(f) + ".ini|1");
    }
    velto::platform::ProfileClearCache();
    const Times mine = RunWindow(work);
    native = WriteRequestFiles(root, files);
    const Times plain = RunPlain(work, native);
    Print("load", n, n, mine.load, plain.load);
    Print("intake", n, kResults, mine.intake, plain.intake);
    Print("dupes", n, kDupes, mine.dupes, plain.dupes);
    Print("links", n, n, mine.links, plain.links);
    const double edge = static_cast<double>(EdgeLinks(work.links.size()));
    std::printf("links   N=%-6d per link, first %.0f: set window %8.1f ns  plain %8.1f ns\n", n, edge,
                1e9 * mine.links_first / edge, 1e9 * plain.links_first / edge);
    std::printf("links   N=%-6d per link, last  %.0f: set window %8.1f ns  plain %8.1f ns\n", n, edge,
                1e9 * mine.links_last / edge, 1e9 * plain.links_last / edge);
    std::printf("links   N=%-6d last / first: set window %6.2f  plain %6.2f\n", n, mine.links_last / mine.links_first,
                plain.links_last / plain.links_first);
    std::vector<double> mine_ratios, plain_ratios;
    for (int r = 0; r < kLinkRounds; ++r) {
      mine_ratios.push_back(WindowLinkRatio(work.links));
      plain_ratios.push_back(PlainLinkRatio(work.links));
    }
    std::printf("links   N=%-6d last / first, median of %d link fills: set window %6.2f  plain %6.2f\n", n,
                kLinkRounds, Median(mine_ratios), Median(plain_ratios));
    if (mine.link_sum != plain.link_sum) std::printf("  links: set window %ld, plain %ld\n", mine.link_sum, plain.link_sum);
    if (mine.removed != plain.removed) std::printf("  removed: set window %ld, plain %ld\n", mine.removed, plain.removed);
  }
  std::filesystem::remove_all(root);
  return 0;
}
