// The list dialog opening on a large Green list and that set's index page,
// beside a plain std:: pass over the same request files in the same run.
// A set of N Green items (100 links per request file, each file with its
// page's address, title, saved-page file and comments, each link with its
// text and comment) is loaded into a set window. Timed:
// - dialog: LST_ListDlg on the Green list up to its display (display records
//   from the request files, one grid row per item) and closed with OK;
// - index: LST_WriteIndexPage of the set (the same records, the templates).
// The plain pass reads every request file with std::ifstream into a map of
// sections and keys and builds one row text per item (URL, link text, the
// source page's site, title and address, comment), then writes one HTML line
// per item with std::ofstream. The ratios are dialog / plain and index /
// plain.
// Usage: list_dialog_bench [N]   (default 50000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/text/txt.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "platform/forms/form.h"
#include "testing/test_user.h"
#include "runtime/paths.h"
#include "sets/window/blockssetfrm.h"
#include "sets/lists/lst_index.h"
#include "sets/lists/lst_listdlg.h"
#include "sets/state/set_state.h"

namespace {

constexpr int kLinksPerFile = 100;
constexpr const char* kData = "C:\\Velto Data\\";

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

std::string Url(int i) { return "http://site" + std::to_string(i % 97) + ".example/p/" + std::to_string(i) + ".htm"; }

void WriteNative(const std::string& windows_path, const std::string& text) {
  const std::string native = velto::runtime::ToNative(windows_path);
  std::filesystem::create_directories(std::filesystem::path(native).parent_path());
  std::ofstream(native, std::ios::binary) << text;
}

std::string ReqFile(int f) { return std::string(kData) + "req\\r" + std::to_string(f) + ".ini"; }

void WriteRequestFiles(int items) {
  for (int f = 0; f * kLinksPerFile < items; ++f) {
    std::string list, body;
    const int count = std::min(kLinksPerFile, items - f * kLinksPerFile);
    for (int l = 1; l <= count; ++l) {
      list += (l > 1 ? "|" : "") + std::to_string(l);
      body += "[" + std::to_string(l) + "]\r\nLnkTxts=Link " + std::to_string(l) + "\r\nSave_Comments=note " +
              std::to_string(l) + "\r\n";
    }
    WriteNative(ReqFile(f), "[Main]\r\nlocationurl=http://from" + std::to_string(f) + ".example/index.htm\r\n"
                            "locationname=From page " + std::to_string(f) + "\r\nPafn=" + kData + "pages\\from" +
                                std::to_string(f) + ".htm\r\nAbsURLs=" + list + "\r\n" + body);
  }
}

// The plain pass: every request file parsed into sections, one row per item.
using Ini = std::map<std::string, std::map<std::string, std::string>>;

Ini ReadIni(const std::string& native) {
  Ini ini;
  std::ifstream in(native, std::ios::binary);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      ini[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return ini;
}

std::string Site(const std::string& url) {
  const auto start = url.find("://");
  if (start == std::string::npos) return url;
  return url.substr(start + 3, url.find('/', start + 3) - start - 3);
}

std::size_t PlainPass(int items, const std::string& out_native) {
  std::vector<std::string> rows;
  rows.reserve(static_cast<std::size_t>(items));
  for (int f = 0; f * kLinksPerFile < items; ++f) {
    Ini ini = ReadIni(velto::runtime::ToNative(ReqFile(f)));
    const std::string& from = ini["Main"]["locationurl"];
    const std::string& title = ini["Main"]["locationname"];
    const int count = std::min(kLinksPerFile, items - f * kLinksPerFile);
    for (int l = 1; l <= count; ++l) {
      auto& link = ini[std::to_string(l)];
      const std::string url = Url(f * kLinksPerFile + l - 1);
      rows.push_back(Site(from) + "\t" + link["LnkTxts"] + "\t" + title + " [" + from + "]\t" + Site(url) + "\t" +
                     url + "\t" + link["Save_Comments"]);
    }
  }
  std::ofstream out(out_native, std::ios::binary);
  for (const std::string& r : rows) out << "<p><a href=\"" << r.substr(r.rfind('\t', r.size()) + 1) << "\">" << r << "</a></p>\n";
  return rows.size();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velto;
  const int items = argc > 1 ? std::max(kLinksPerFile, std::atoi(argv[1])) : 50000;
  char folder[] = "/tmp/velto-list-dialog-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string root = folder;
  runtime::SetPrefix(root);
  TXT_InitConsts();
  ERR_State().gPAFN_Errorlog = std::string(kData) + "VeltErr.LOG";
  ERR_State().ERR_AutoAnswer = true;
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  PAFN_State().gPAFN_MainIni = std::string(kData) + "param\\Hoardix.ini";
  SET_State().HoardSetsIni = std::string(kData) + "param\\HoardSets.ini";
  WriteNative(PAFN_State().gPAFN_MainIni, "[Main]\r\n");
  WriteNative(SET_State().HoardSetsIni, "[Main]\r\nMaxSetNo=1\r\n[1]\r\n");
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"genitop.txt", "<html><body>"},
           {"genilsum-hdr.txt", "<ul>"},
           {"genilsum.txt", "<li>##Cnt##</li>"},
           {"genilhdr.txt", "<h2>list</h2>"},
           {"geniline.txt", "<p><a href=\"##link.href##\">##link.text##</a> ##comments.text## ##from.text##</p>"},
           {"genilend.txt", "<hr>"},
           {"genieof.txt", "</body></html>"}}) {
    WriteNative(std::string(kData) + "param\\" + name, text);
  }
  WriteRequestFiles(items);
  const int files = (items + kLinksPerFile - 1) / kLinksPerFile;

  // The set window: one link source and one link per item, every item Green.
  UAU_Init();
  UAU_Table().ReqFileList.ReDim(0, files - 1);
  for (int f = 0; f < files; ++f) UAU_Table().ReqFileList(f) = ReqFile(f) + "|True|False|True|False|True";
  auto win = platform::NewForm<BlocksSetfrm>();
  win->Load();
  SET_SetCurrentWin(win);
  win->dSetSecName = "1";
  for (int i = 0; i < items; ++i) {
    const int f = i / kLinksPerFile, l = i % kLinksPerFile + 1;
    bool added = false;
    const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", Url(i), added);
    UAU_AddPage(std::string(kData) + "pages\\p" + std::to_string(i) + ".htm", "HTML", 0, -1, page, true);
    const std::int32_t src = win->pPutArr_Inx(-2, -1, ReqFile(f) + "|Link " + std::to_string(l), 0, 0);
    const std::int32_t link = win->pPutArr_Inx(-1, -1, std::to_string(page) + "|" + std::to_string(src), 0, 0);
    win->pPutArr_Inx(-3, -1,
                     std::to_string(page) + "|" + std::to_string(link) + "|" + std::to_string(f) + ";" +
                         std::to_string(l),
                     0, kColGreen);
  }

  // The dialog up to its display, closed with OK.
  platform::TestUser user;
  user.Answer("&OK");
  auto t0 = std::chrono::steady_clock::now();
  LST_ListDlg(*win, win->dNxtInxGtoShow, *win->ColourList(kColGreen), win->SetLinkArr(), win->SetLinkSrcArr(),
              kColGreen, true);
  const double dialog = Seconds(t0);
  const bool answered = user.PendingAnswers() == 0;

  // The index page of the set.
  t0 = std::chrono::steady_clock::now();
  const std::string page = LST_WriteIndexPage(*win, std::string(kData) + "temp\\LastIndex.htm", false);
  const double index = Seconds(t0);

  // The plain pass over the same request files.
  t0 = std::chrono::steady_clock::now();
  const std::size_t rows = PlainPass(items, root + "/plain.htm");
  const double plain = Seconds(t0);

  std::printf("%8s %10s %10s %10s %12s %12s\n", "items", "dialog/s", "index/s", "plain/s", "dialog/plain",
              "index/plain");
  std::printf("%8d %10.2f %10.2f %10.3f %12.1f %12.1f\n", items, dialog, index, plain, dialog / plain,
              index / plain);
  const bool ok = answered && !page.empty() && rows == static_cast<std::size_t>(items);
  if (!ok) std::fprintf(stderr, "run failed (dialog answered %d, index page %d)\n", answered ? 1 : 0, page.empty() ? 0 : 1);
  win->Unload();
  SET_State().CurrentSetWin = nullptr;
  runtime::SetPrefix("");
  std::filesystem::remove_all(root);
  return ok ? 0 : 1;
}
