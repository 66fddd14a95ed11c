// Saving a set with its page files into a folder and opening the saved set
// again, beside `cp -a` of the same page files in the same run.
// A set of N items (100 links per request file, one small page file per
// item, all present so every item is Green) is loaded into a set window's
// lists. Save: every list copied with SAV_CopyPageFiles (page check reduced
// to the page table), the request-file copies and the saved set file
// written. Open: the saved set loaded into an empty window (the lists
// rebuilt from the request-file copies). The peer is `cp -a` of the pages
// folder. The ratio is (save + open) / cp. Beside the wall times, the CPU
// time (user and system) of each part, and its ratio, which a loaded
// machine disturbs far less.
// Usage: saved_set_bench [N]   (default 50000)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "pages/req_add.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "platform/profile.h"
#include "runtime/paths.h"
#include "sets/saved/set_saved.h"
#include "bench/support/page_check_stub.h"
#include "bench/support/process_cpu.h"
#include "tests/pages/fake_set_win.h"
#include "tests/pages/stand_in_checks.h"

namespace {

constexpr int kLinksPerFile = 100;
constexpr const char* kPages = "C:\\Velto Data\\pages\\";
constexpr const char* kSaves = "C:\\Saves\\";

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// CPU seconds (user and system) of the children waited for so far.
double ChildrenCpu() {
  rusage use{};
  ::getrusage(RUSAGE_CHILDREN, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

std::string Url(int i) { return "http://site" + std::to_string(i % 97) + ".example/p/" + std::to_string(i) + ".htm"; }

std::string LocalFile(const std::string& url) {
  std::string scheme, norm, fragment;
  velto::VbBool is_file = velto::kFalse;
  return velto::LCL_LocalFileForURL(url, scheme, is_file, norm, fragment, "gPAFN_DirPages", velto::kFalse,
                                    velto::kFalse);
}

void WriteNative(const std::string& windows_path, const std::string& text) {
  const std::string native = velto::runtime::ToNative(windows_path);
  std::filesystem::create_directories(std::filesystem::path(native).parent_path());
  std::ofstream(native, std::ios::binary) << text;
}

// Request files and page files of N items; returns the "|" list of the
// request files.
std::string WriteSet(int items) {
  std::string files;
  const std::string page(1500, 'x');
  for (int f = 0; f * kLinksPerFile < items; ++f) {
    const std::string name = std::string(kPages) + "req\\r" + std::to_string(f) + ".INI";
    std::string list, body;
    const int count = std::min(kLinksPerFile, items - f * kLinksPerFile);
    for (int l = 0; l < count; ++l) {
      const int n = l + 2;
      const std::string url = Url(f * kLinksPerFile + l);
      list += (l ? "|" : "") + std::to_string(n);
      body += "[" + std::to_string(n) + "]\r\nAbsURLs=" + url + "\r\nLnkTxts=Link " + std::to_string(l) +
              "\r\nOverrdPAFN=||\r\n";
      WriteNative(LocalFile(url), "<html><body>" + url + page + "</body></html>\r\n");
    }
    WriteNative(name, "[Main]\r\nReqSeqNo=" + std::to_string(f + 1) + "\r\nEM=False\r\nEN=False\r\nEP=False\r\n"
                          "AbsURLs=" + list + "\r\nMaxNo=" + std::to_string(count + 1) + "\r\n" + body);
    velto::CHUNK_Append(files, name);
  }
  return files;
}

velto::L_ListS ToList(const std::vector<std::string>& items) {
  velto::L_ListS l(0, 0);
  for (std::size_t i = 1; i < items.size(); ++i) velto::L_PutS(l, -1, items[i]);
  return l;
}

std::size_t Items(const velto::testing::FakeSetWin& win) {
  std::size_t n = 0;
  for (std::int16_t c : {velto::kClrBlue, velto::kClrAmber, velto::kClrGreen, velto::kClrPurple, velto::kClrRed}) {
    n += win.list(c).size() - 1;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velto;
  const int items = argc > 1 ? std::max(kLinksPerFile, std::atoi(argv[1])) : 50000;
  char folder[] = "/tmp/velto-saved-set-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string root = folder;
  runtime::SetPrefix(root);
  TXT_InitConsts();
  ERR_State().gPAFN_Errorlog = "C:\\Velto Data\\VeltErr.LOG";
  ERR_State().ERR_AutoAnswer = true;
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  LCL_State().gPAFN_DirPages = kPages;
  SET_State().HoardSetsIni = "C:\\Velto Data\\param\\HoardSets.ini";
  std::filesystem::create_directories(root + "/drive_c/Velto Data/param");
  std::filesystem::create_directories(root + "/drive_c/Saves");
  const std::string files = WriteSet(items);
  WriteNative(SET_State().HoardSetsIni, "[Main]\r\nMaxSetNo=1\r\nSetsLdd=1\r\n[1]\r\nMaxReqNo=" +
                                            std::to_string(items / kLinksPerFile) + "\r\n");
  INI_PutV("1", "SrcPAFNs4Hoardix", IniValue(files), SET_State().HoardSetsIni);
  testing::StandInChecks checks(bench::PresentOnDiskCheck, bench::PresentIsGreen);
  // A failure any operation traps is shown and fails the run: the program's
  // central handler would log it, and a run that lost items is no measure.
  int trapped = 0;
  HostHooks().ErrorHandler = [&trapped](std::int32_t err_no, HookForm, std::string& proc, std::string& extra) {
    ++trapped;
    std::fprintf(stderr, "error %d in %s: %s\n", err_no, proc.c_str(), extra.c_str());
  };
  // The page table starts empty before any set is loaded, as at the
  // program's start: its first key must not start it anew after the first
  // request file is already listed in it.
  UAU_Init();

  testing::FakeSetWin win("1");
  SET_State().CurrentSetWin = &win;
  std::string list = files;
  bool missing = false;
  GRAB_AddReqToLists(list, win, nullptr, false, missing, true);

  // Save Set: the five lists, then the request-file copies and the file.
  auto t0 = std::chrono::steady_clock::now();
  double c0 = bench::CpuSeconds(::getpid());
  SaveSourceTable table;
  for (std::int16_t c : {kClrBlue, kClrAmber, kClrGreen, kClrPurple, kClrRed}) {
    SET_SaveListPages("*", ToList(win.list(c)), kSaves, ToList(win.links()), ToList(win.link_srcs()), true, table,
                      "", false);
  }
  std::string path;
  const bool saved = SET_WriteSavedSet(table, kSaves, "1", path, false);
  const double save = Seconds(t0);
  const double save_cpu = bench::CpuSeconds(::getpid()) - c0;

  // Open Saved Set into an empty window.
  UAU_Init();
  platform::ProfileClearCache();
  testing::FakeSetWin opened("1");
  SET_State().CurrentSetWin = &opened;
  t0 = std::chrono::steady_clock::now();
  c0 = bench::CpuSeconds(::getpid());
  SET_LoadSavedSet(path, false);
  const double open = Seconds(t0);
  const double open_cpu = bench::CpuSeconds(::getpid()) - c0;

  // The peer: cp -a of the same page files.
  const std::string pages_native = runtime::ToNative(kPages);
  const std::string copy_native = root + "/cp-copy";
  const std::string cmd = "cp -a '" + pages_native + "' '" + copy_native + "'";
  t0 = std::chrono::steady_clock::now();
  c0 = ChildrenCpu();
  const int rc = std::system(cmd.c_str());
  const double cp = Seconds(t0);
  const double cp_cpu = ChildrenCpu() - c0;

  std::printf("%8s %8s %8s %10s %10s %10s %7s %10s %10s %10s %9s\n", "items", "saved", "opened", "save/s",
              "open/s", "cp -a/s", "ratio", "save cpu", "open cpu", "cp cpu", "cpu ratio");
  std::printf("%8d %8zu %8zu %10.2f %10.2f %10.2f %7.1f %10.2f %10.2f %10.2f %9.1f\n", items, Items(win),
              Items(opened), save, open, cp, (save + open) / cp, save_cpu, open_cpu, cp_cpu,
              (save_cpu + open_cpu) / cp_cpu);
  const bool ok = saved && rc == 0 && trapped == 0 && Items(opened) == Items(win);
  if (!ok) {
    std::fprintf(stderr, "saved set round trip failed (saved %d, cp %d, errors %d)\n", saved ? 1 : 0, rc, trapped);
  }
  HostHooks().ErrorHandler = nullptr;
  SET_State().CurrentSetWin = nullptr;
  runtime::SetPrefix("");
  std::filesystem::remove_all(root);
  return ok ? 0 : 1;
}
