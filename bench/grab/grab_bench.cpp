// A grab of a page of 20,000 links: the page captured from the browser, then
// GRAB_FromIEDoc with the program's own page check, up to the last page
// request queued in DC_ReqURL.ini; beside a baseline that lists the same
// links (address and text) with one Runtime.evaluate over
// document.querySelectorAll, in one headless Chromium in the same run. Each
// side runs three times on a fresh page table and queue; the best pass
// counts. Prints both times, their ratio and the grab's time by phase.
//
// Usage: grab_bench [links]   (default 20000)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_set_win.h"
#include "bench/support/browser_bench.h"
#include "bench/support/fresh_pass.h"
#include "browse/chkky_pages.h"
#include "channel/lcl_state.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "sets/grab/grab_links.h"
#include "sets/window/run_msg.h"
#include "tests/keys/status_line_recorder.h"
#include "web/browser_host.h"

namespace {

using velto::bench::BenchSetWin;
using velto::bench::Clock;
using velto::bench::Seconds;
using velto::web::BrowserHost;
using velto::web::JsonValue;

// Times the steps of a grab: each step's seconds since the end of the one
// before; the questions are the grab's own.
class StepTimer : public velto::GrabDialogs {
 public:
  StepTimer(std::map<std::string, double>& phase, Clock::time_point& last) : phase_(phase), last_(last) {}
  void StepDone(const char* step) override {
    phase_[step] = Seconds(last_);
    last_ = Clock::now();
  }

 private:
  std::map<std::string, double>& phase_;
  Clock::time_point& last_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace velto;
  const int links = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
  bench::TempPrefix prefix;
  if (!prefix.ok()) return 1;
  const std::string root = prefix.root();
  std::filesystem::create_directories(root + "/drive_c/Velto Data/param");
  std::filesystem::create_directories(root + "/drive_c/Velto Data/pages/~saved");
  HostHooks() = SilentHostHooks();
  const std::string page_path = root + "/drive_c/links.htm";
  std::ofstream(page_path, std::ios::binary) << bench::LinkPage(links);
  const std::string param = "C:\\Velto Data\\param\\";
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  PAFN_State().gPAFN_MainIni = param + "Hoardix.ini";
  INI_PutV("Main", "WngNoLinks", "1000000", PAFN_State().gPAFN_MainIni);
  INI_PutV("Main", "AddToSet_NoDupes", "False", PAFN_State().gPAFN_MainIni);
  INI_PutV("Main", "ES", "False", PAFN_State().gPAFN_MainIni);
  INI_PutV("Main", "EL", "False", PAFN_State().gPAFN_MainIni);
  LCL_State().gPAFN_DirPages = "C:\\Velto Data\\pages\\";
  LCL_SetMaxLenHTML(100000000);
  SET_State().HoardSetsIni = param + "HoardSets.ini";
  GRAB_State().DetlIni = param + "Hoarddetl.ini";
  GRAB_State().FtrIni = param + "HoardixFtr.ini";
  std::vector<std::string> status_lines;
  velto::testing::StatusLineRecorder status_line(status_lines);
  ScopedRunMessages run_messages([](const std::string&) {});

  web::BrowserRef page;
  if (!bench::ShowHeadless("file://" + page_path, page)) return 1;

  const char* phases[] = {"capture", "analysed", "filtered", "requested", "listed", "localised"};
  std::map<std::string, double> best_phase;
  double best_grab = 1e9, best_query = 1e9;
  std::size_t items = 0, queued = 0, listed = 0;
  for (int pass = 0; pass < 3; ++pass) {
    // A fresh table, queue and set for every pass.
    bench::FreshPass(param);
    BenchSetWin win;
    SET_State().CurrentSetWin = &win;

    std::map<std::string, double> phase;
    const auto t0 = Clock::now();
    auto last = t0;
    // The capture of the page, as the key-request server writes it.
    AcReqRec rec;
    rec.SaveMode = "c";
    rec.InfoFile = "C:\\Velto Data\\pages\\~saved\\capture" + std::to_string(pass) + ".htm";
    rec.ReplaceFile = true;
    rec.WantSelection = rec.WantBrowserProps = rec.WantDocProps = true;
    std::string files;
    CHKKY_WritePageFile(rec, page, files);
    INI_PutV("PB1", "PList", files, GRAB_State().DetlIni);
    phase["capture"] = Seconds(last);
    last = Clock::now();
    StepTimer timer(phase, last);
    GrabUi* const before = GRAB_InstallUi(&timer);
    std::string sec = "PB1", token = "gPAFN_DirPages", kind;
    bool selected = false, quiet = false, skip = true, no_rule = true, from_list = false, images = false;
    GRAB_FromIEDoc(sec, selected, token, quiet, skip, no_rule, from_list, images, kind);
    GRAB_InstallUi(before);
    const double grab = Seconds(t0);
    if (grab < best_grab) {
      best_grab = grab;
      best_phase = phase;
    }
    items = win.Items();
    listed = static_cast<std::size_t>(UAU_Count());
    queued = UAU_Table().FetchPendingList.HasStorage() ? UAU_Table().FetchPendingList.Items().size() - 1 : 0;

    // The baseline: one protocol query listing the same links.
    const auto q0 = Clock::now();
    JsonValue p = JsonValue::MakeObject();
    p.Set("expression", JsonValue::Str("Array.from(document.querySelectorAll('a[href]'), a => a.href + '\\t' + "
                                       "a.textContent).join('\\n')"));
    p.Set("returnByValue", JsonValue::Boolean(true));
    web::PageCall r = BrowserHost::Get().Call(page, "Runtime.evaluate", p);
    best_query = std::min(best_query, Seconds(q0));
    if (!r.ok()) std::fprintf(stderr, "the query failed: %s\n", r.message.c_str());
  }
  std::printf("page: %d links; items %zu, pages %zu, fetches queued %zu\n", links, items, listed, queued);
  std::printf("grab (capture to last request queued): %.1f ms\n", best_grab * 1000);
  for (const char* ph : phases) std::printf("  %-10s %.1f ms\n", ph, best_phase[ph] * 1000);
  std::printf("one protocol query listing the links:  %.1f ms\n", best_query * 1000);
  std::printf("ratio grab / query:                    %.1f\n", best_grab / best_query);
  return 0;
}
