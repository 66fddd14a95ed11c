// Saving a framed page of about 5 MB as F2 does: the key-request server's
// capture of the page and its frames, then SAV_SavePage up to the files
// written (the page file, one file per frame document in the component
// folder, the request file in "~data"; the listing in the save set that
// follows is timed apart);
// beside DevTools Page.captureSnapshot (MHTML) of the same page written to
// one file, in one headless Chromium in the same run. The page comes from a
// loopback HTTP server: a frameset of a link frame and a nested frameset of
// text-heavy frames with images and a style sheet. Each side runs N times
// (alternating); the median counts. Prints both times, the save's phases
// and the ratio.
//
// Usage: save_page_bench [megabytes] [passes]   (default 5 and 7)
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
#include "bench/support/html_corpus.h"
#include "browse/chkky_pages.h"
#include "channel/lcl_state.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "keys/kreq_client.h"
#include "pages/sets_settings.h"
#include "runtime/paths.h"
#include "sets/grab/grab_links.h"
#include "sets/window/run_msg.h"
#include "sets/saving/sav_page.h"
#include "tests/integration/http_server.h"
#include "tests/sets/save_answers.h"
#include "web/browser_host.h"

namespace {

using velto::bench::Clock;
using velto::bench::Seconds;
using velto::testing::HttpServer;

constexpr int kImages = 12;

// An uncompressed 24-bit BMP of side x side pixels, shaded by `seed`, so
// every image has its own bytes.
std::string Bitmap(int side, int seed) {
  const int row = (side * 3 + 3) / 4 * 4;
  const int data = row * side, size = 54 + data;
  std::string b(static_cast<std::size_t>(size), '\0');
  auto put = [&](int at, int value, int bytes) {
    for (int i = 0; i < bytes; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, side, 4);
  put(22, side, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, data, 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int at = 54 + y * row + x * 3;
      put(at, (x * 7 + seed * 40) & 0xFF, 1);
      put(at + 1, (y * 5 + seed * 20) & 0xFF, 1);
      put(at + 2, (x + y + seed * 60) & 0xFF, 1);
    }
  }
  return b;
}

// A text-heavy frame document of about `bytes` bytes: paragraphs of words
// and links, an image in every eighth, escaped markup shown as text.
std::string TextFrame(velto::bench::Rng &r, const std::string &title, std::size_t bytes) {
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
                     "</title><link rel=stylesheet href=\"s.css\"></head><body>\n<h1>" + title + "</h1>\n";
  for (int p = 0; page.size() < bytes; ++p) {
    page += "<p class=\"text\">";
    velto::bench::Words(r, page, 40 + static_cast<int>(r.Below(60)));
    if (r.Below(2)) velto::bench::Anchor(r, page);
    if (p % 8 == 0) {
      page += "<img src=\"img/pic" + std::to_string(r.Below(kImages)) + ".bmp\" alt=\"picture\" width=64 height=64>";
    }
    if (p % 50 == 0) page += " &lt;script&gt;shown as text&lt;/script&gt; ";
    velto::bench::Words(r, page, 20);
    page += "</p>\n";
  }
  return page + "</body></html>\n";
}

std::string LinkFrame(velto::bench::Rng &r, std::size_t bytes) {
  std::string page = "<html><head><title>Contents</title></head><body><ul>\n";
  while (page.size() < bytes) {
    page += "<li>";
    velto::bench::Anchor(r, page);
  }
  return page + "</ul></body></html>\n";
}

struct Site {
  std::map<std::string, std::string> html;   // path -> document
  std::map<std::string, std::string> other;  // path -> style sheet or image
  std::size_t html_bytes = 0;
};

// The framed page: index.htm holds the contents frame and a frameset of a
// text frame and nested.htm, itself a frameset of two more text frames.
Site MakeSite(std::size_t bytes) {
  velto::bench::Rng r;
  Site s;
  const std::size_t text = (bytes - bytes / 50) / 3;
  s.html["/index.htm"] =
      "<html><head><title>Framed page</title></head>\n<frameset "
      "cols=\"20%,80%\">\n"
      "<frame name=\"contents\" src=\"nav.htm\">\n<frameset rows=\"50%,50%\">\n"
      "<frame name=\"main\" src=\"text1.htm\">\n<frame name=\"more\" "
      "src=\"nested.htm\">\n"
      "</frameset>\n</frameset></html>\n";
  s.html["/nested.htm"] =
      "<html><head><title>Nested</title></head>\n<frameset cols=\"50%,50%\">\n"
      "<frame name=\"left\" src=\"text2.htm\">\n<frame name=\"right\" "
      "src=\"sub/text3.htm\">\n"
      "</frameset></html>\n";
  s.html["/nav.htm"] = LinkFrame(r, bytes / 50);
  s.html["/text1.htm"] = TextFrame(r, "First text", text);
  s.html["/text2.htm"] = TextFrame(r, "Second text", text);
  s.html["/sub/text3.htm"] = TextFrame(r, "Third text", text);
  for (const auto &[path, doc] : s.html) s.html_bytes += doc.size();
  s.other["/s.css"] =
      "body{font-family:serif;margin:1em}p.text{line-height:1."
      "4}a.nav{color:#036}\n";
  s.other["/sub/s.css"] = s.other["/s.css"];
  for (int i = 0; i < kImages; ++i) {
    s.other["/img/pic" + std::to_string(i) + ".bmp"] = Bitmap(64, i);
    s.other["/sub/img/pic" + std::to_string(i) + ".bmp"] = Bitmap(64, i + kImages);
  }
  return s;
}

// The files under a folder and their bytes.
void CountFiles(const std::string &native, std::size_t &files, std::size_t &bytes) {
  files = bytes = 0;
  std::error_code ec;
  for (const auto &e : std::filesystem::recursive_directory_iterator(native, ec)) {
    if (!e.is_regular_file()) continue;
    ++files;
    bytes += e.file_size();
  }
}

// The status line of the saves: when the last text came, how many came.
// Installed for its life.
struct StatusTimer : velto::StatusLine {
  StatusTimer() : replaced(velto::KREQ_InstallStatusLine(this)) {}
  ~StatusTimer() override { velto::KREQ_InstallStatusLine(replaced); }
  void Post(const std::string &) override {
    written = Clock::now();
    ++posted;
  }
  velto::StatusLine *replaced;
  Clock::time_point written;
  int posted = 0;
};

}  // namespace

int main(int argc, char **argv) {
  using namespace velto;
  const int megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  const int passes = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
  bench::TempPrefix prefix;
  if (!prefix.ok()) return 1;
  const std::string root = prefix.root();
  std::filesystem::create_directories(root + "/drive_c/Velto Data/param");
  std::filesystem::create_directories(root + "/drive_c/Velto Data/pages/~saved");
  std::filesystem::create_directories(root + "/drive_c/Saved");
  HostHooks() = SilentHostHooks();
  const std::string param = "C:\\Velto Data\\param\\";
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  PAFN_State().gPAFN_MainIni = param + "Hoardix.ini";
  LCL_State().gPAFN_DirPages = "C:\\Velto Data\\pages\\";
  SET_State().HoardSetsIni = param + "HoardSets.ini";
  GRAB_State().DetlIni = param + "Hoarddetl.ini";
  GRAB_State().FtrIni = param + "HoardixFtr.ini";

  // 1. The site on loopback, shown in the browser.
  const Site site = MakeSite(static_cast<std::size_t>(megabytes) * 1000 * 1000);
  HttpServer server([&site](const HttpServer::Request &req, HttpServer &) {
    HttpServer::Reply reply;
    if (auto it = site.html.find(req.path); it != site.html.end()) {
      reply.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
      reply.body = it->second;
    } else if (auto o = site.other.find(req.path); o != site.other.end()) {
      reply.headers.push_back({"Content-Type", req.path.ends_with(".css") ? "text/css" : "image/bmp"});
      reply.body = o->second;
    } else {
      reply.status = 404;
      reply.reason = "Not Found";
    }
    return reply;
  });
  web::BrowserRef page;
  if (!bench::ShowHeadless(server.Url("/index.htm"), page)) return 1;

  // 2. The options dialog answered: a folder of its own for every pass, the
  // complete format, the bench's set window.
  std::string failure;
  testing::AnsweringSaveUi save_ui;
  save_ui.complete = true;
  ScopedRunMessages run_messages([&](const std::string &text) { failure = text; });
  // The success text is posted once every file is written, before the page
  // joins the lists.
  StatusTimer status_line;
  const Clock::time_point &written = status_line.written;
  const int &saved = status_line.posted;

  std::vector<double> save_times, capture_times, write_times, list_times, snapshot_times;
  std::size_t files = 0, file_bytes = 0, mhtml_bytes = 0;
  for (int pass = 0; pass < passes; ++pass) {
    // A fresh page table, queue and set for every pass.
    bench::FreshPass(param);
    bench::BenchSetWin set_win;
    save_ui.set_win = &set_win;
    SET_State().CurrentSetWin = &set_win;
    const std::string dir = "C:\\Saved\\pass" + std::to_string(pass) + "\\";
    save_ui.dir = dir;
    const std::string snapshot_file = "C:\\Saved\\snapshot" + std::to_string(pass) + ".mhtml";

    // 3. The save: the capture as the key-request server writes it for F2,
    // then the save command through to the files written and listed.
    auto save = [&] {
      const auto t0 = Clock::now();
      AcReqRec rec;
      rec.SaveMode = "c";
      rec.InfoFile = "C:\\Velto Data\\pages\\~saved\\save" + std::to_string(pass) + ".htm";
      rec.WantPageHtml = true;
      rec.WantFrames = "True";
      std::string captures;
      CHKKY_WritePageFile(rec, page, captures);
      INI_PutV("PB1", "PList", captures, GRAB_State().DetlIni);
      capture_times.push_back(Seconds(t0));
      const auto t1 = Clock::now();
      SAV_SavePage("PB1", false);
      list_times.push_back(Seconds(written));
      write_times.push_back(std::chrono::duration<double>(written - t1).count());
      save_times.push_back(std::chrono::duration<double>(written - t0).count());
    };
    // 4. The peer: one MHTML snapshot of the same page, written to a file.
    auto snapshot = [&] {
      const auto t0 = Clock::now();
      web::JsonValue p = web::JsonValue::MakeObject();
      p.Set("format", web::JsonValue::Str("mhtml"));
      web::PageCall r = web::BrowserHost::Get().Call(page, "Page.captureSnapshot", p, 120000);
      if (!r.ok()) {
        std::fprintf(stderr, "Page.captureSnapshot failed: %s\n", r.message.c_str());
        return false;
      }
      const std::string &data = r.result.Get("data").AsString();
      std::ofstream(runtime::ToNative(snapshot_file), std::ios::binary) << data;
      snapshot_times.push_back(Seconds(t0));
      mhtml_bytes = data.size();
      return true;
    };
    // Alternating which side goes first evens out warm caches.
    const int saved_before = saved;
    if (pass % 2 == 0) {
      save();
      if (!snapshot()) return 1;
    } else {
      if (!snapshot()) return 1;
      save();
    }
    if (saved != saved_before + 1 || !failure.empty()) {
      std::fprintf(stderr, "the save failed: %s\n", failure.c_str());
      return 1;
    }
    CountFiles(runtime::ToNative(dir), files, file_bytes);
  }
  SET_State().CurrentSetWin = nullptr;
  const double save = bench::Median(save_times), capture = bench::Median(capture_times);
  const double write = bench::Median(write_times), list = bench::Median(list_times);
  const double snap = bench::Median(snapshot_times);
  std::printf(
      "page: %d MB framed page, %zu bytes of HTML in %zu documents "
      "(the top frameset and %zu frames, "
      "one a nested frameset), %zu images, a style sheet\n",
      megabytes, site.html_bytes, site.html.size(), site.html.size() - 1, site.other.size() - 2);
  std::printf(
      "save: %zu files, %zu bytes (page file, frame files, ~data "
      "request file)\n",
      files, file_bytes);
  std::printf("median of %d passes\n", passes);
  std::printf("save page (F2: capture to the last file written):    %.1f ms\n", save * 1000);
  std::printf("  capture of the page and its frames:                %.1f ms\n", capture * 1000);
  std::printf("  SAV_SavePage to the files written:                 %.1f ms\n", write * 1000);
  std::printf("  then listing in the save set (page check):         %.1f ms\n", list * 1000);
  std::printf("Page.captureSnapshot (MHTML, %zu bytes, to a file):  %.1f ms\n", mhtml_bytes, snap * 1000);
  std::printf("ratio save / captureSnapshot:                        %.2f\n", save / snap);
  std::printf("ratio save and listing / captureSnapshot:            %.2f\n", (save + list) / snap);
  server.Stop();
  return 0;
}
