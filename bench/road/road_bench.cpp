// The whole background road: a generated site of pages with images, style sheets, srcset, redirects, 404s
// and names that clash when case is ignored, served from loopback. Velto's
// side is the real fetcher and the real localiser, with this program acting
// as Velto: it requests every page and then every component the localiser
// names, until nothing is left.
//
// Printed: wall time, CPU time, the fetcher's peak RSS, and the share of the
// component links in the saved pages (src, srcset, link href) that resolve to
// local files, with the count of local links whose file is missing, and the
// localiser's CPU time per request and its peak RSS. The localiser runs with LoclInterval {1|0}: it still
// takes at most one entry per 100 ms tick of its timer. Run:
//   build/<dir>/bench/road/bench_road [pages]   (default 1000)
// With VELTO_ROAD_SHOW=1 every link that is not local, or broken, is listed.

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "bench/support/process_cpu.h"
#include "bench/support/road_driver.h"
#include "common/text/url.h"
#include "runtime/paths.h"
#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"

namespace {

namespace fs = std::filesystem;
using velto::testing::FetcherHarness;
using velto::testing::HttpServer;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(600, 'x');

// Page i names a shared style sheet and one of 50 others, its image plain
// and in srcset, every 20th a missing image; every 7th links "P<i>.htm",
// the same name as page i but for case.
HttpServer::Reply Site(const HttpServer::Request& req, HttpServer&) {
  HttpServer::Reply r;
  const std::string& p = req.path;
  std::smatch m;
  static const std::regex page("^/s/([pP])(\\d+)\\.htm$"), redirect("^/r/(\\d+)$"), img("^/img/(\\d+)(-2x)?\\.png$");
  if (std::regex_match(p, m, page)) {
    const int i = std::stoi(m[2]);
    r.headers.push_back({"Content-Type", "text/html"});
    std::string b = "<html><head><title>" + p + "</title><link rel=\"stylesheet\" href=\"/css/site.css\">"
                    "<link rel=\"stylesheet\" href=\"/css/c" + std::to_string(i % 50) + ".css\"></head><body>";
    b += "<img src=\"/img/" + std::to_string(i) + ".png\">";
    b += "<img src=\"/img/" + std::to_string(i) + ".png\" srcset=\"/img/" + std::to_string(i) + "-2x.png 2x\">";
    if (i % 20 == 0) b += "<img src=\"/missing/" + std::to_string(i) + ".png\">";
    if (i % 7 == 0 && m[1] == "p") b += "<img src=\"/s/P" + std::to_string(i) + ".htm\">";
    b += "<p>" + std::string(1500, 'w') + "</p><a href=\"/s/p" + std::to_string(i + 1) + ".htm\">next</a></body></html>";
    r.body = b;
  } else if (std::regex_match(p, m, redirect)) {
    r.status = 302;
    r.reason = "Found";
    r.headers.push_back({"Location", "/s/p" + std::string(m[1]) + ".htm"});
    r.body = "moved";
  } else if (p == "/css/site.css" || p.rfind("/css/c", 0) == 0) {
    r.headers.push_back({"Content-Type", "text/css"});
    r.body = "body { background: url(/img/bg.png) } h1 { color: red }";
  } else if (std::regex_match(p, m, img) || p == "/img/bg.png") {
    r.headers.push_back({"Content-Type", "image/png"});
    r.body = kPng;
  } else {
    r.status = 404;
    r.reason = "Not Found";
    r.headers.push_back({"Content-Type", "text/html"});
    r.body = "<html>not here</html>";
  }
  return r;
}

// The page list: every 10th page through a redirect.
std::vector<std::string> PageUrls(const HttpServer& server, int pages) {
  std::vector<std::string> urls;
  for (int i = 1; i <= pages; ++i) {
    urls.push_back(server.Url(i % 10 == 0 ? "/r/" + std::to_string(i) : "/s/p" + std::to_string(i) + ".htm"));
  }
  return urls;
}

struct Figures {
  double wall = 0, cpu = 0;
  long rss_kb = 0;
  // Velto only: the localiser's own CPU and the result entries it posted.
  double locl_cpu = 0;
  long locl_rss_kb = 0;
  std::size_t locl_entries = 0, requests = 0;
  long links = 0, local = 0, broken = 0;
};

// Counts the component links of every saved page below `root`: a link
// resolves when it names an existing local file (a file: URL or a path
// relative to the page); a local link to a missing file is broken.
void CountLinks(const fs::path& root, Figures& f) {
  static const std::regex tag("<(img|link|script|source)\\b[^>]*>", std::regex::icase);
  static const std::regex attr("\\b(src|srcset|href)\\s*=\\s*(['\"])(.*?)\\2", std::regex::icase);
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".htm" && ext != ".html") continue;
    std::ifstream in(e.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("<title>/s/") == std::string::npos && text.find("<TITLE>/s/") == std::string::npos &&
        text.find("<title>\r\n/s/") == std::string::npos) {
      continue;  // not one of the site's pages (a container, a 404 page)
    }
    for (std::sregex_iterator t(text.begin(), text.end(), tag), end; t != end; ++t) {
      const std::string tg = t->str();
      for (std::sregex_iterator a(tg.begin(), tg.end(), attr); a != end; ++a) {
        std::string v = (*a)[3];
        if (std::regex_search(std::string((*a)[1]), std::regex("srcset", std::regex::icase))) {
          v = v.substr(0, v.find(' '));
        }
        if (v.empty()) continue;
        ++f.links;
        std::string native;
        if (v.rfind("file://", 0) == 0) {
          native = velto::runtime::ResolvedNative(velto::H_FileURLToPath(v));
        } else if (v.find("://") == std::string::npos && v[0] != '/') {
          std::string rel = v;
          std::string decoded = velto::H_UnEscPct(rel, "");
          native = (e.path().parent_path() / decoded).string();
        } else {
          if (std::getenv("VELTO_ROAD_SHOW")) std::printf("net link %s in %s\n", v.c_str(), e.path().c_str());
          continue;  // still an address on the net
        }
        if (fs::is_regular_file(native)) {
          ++f.local;
        } else {
          if (std::getenv("VELTO_ROAD_SHOW")) std::printf("broken link %s in %s\n", v.c_str(), e.path().c_str());
          ++f.broken;
        }
      }
    }
  }
}

Figures RunVelto(const std::vector<std::string>& urls) {
  Figures f;
  FetcherHarness h;
  const velto::bench::RoadPrograms programs = velto::bench::StartRoad(h);
  const velto::bench::RoadRun run = velto::bench::DriveRoad(h, urls);
  f.wall = run.wall;
  f.locl_cpu = velto::bench::CpuSeconds(programs.localiser);
  f.cpu = velto::bench::CpuSeconds(programs.fetcher) + f.locl_cpu;
  f.rss_kb = std::max(velto::bench::PeakRssKb(programs.fetcher), 0L);
  f.locl_rss_kb = std::max(velto::bench::PeakRssKb(programs.localiser), 0L);
  f.locl_entries = run.entries;
  f.requests = run.requests;
  CountLinks(h.prefix().NativeExact("C:\\Velto Data\\pages\\"), f);
  std::printf("velto: %zu requests, %ld failed (404s among them), %zu left open\n", run.requests, run.failed,
              run.open);
  return f;
}

void Print(const char* name, const Figures& f) {
  std::printf("%-8s wall %8.2f s  cpu %7.2f s  peak RSS %7ld kB  links %6ld  local %6.1f%%  broken local %ld\n", name,
              f.wall, f.cpu, f.rss_kb, f.links, f.links ? 100.0 * static_cast<double>(f.local) / static_cast<double>(f.links) : 0.0,
              f.broken);
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 1000;
  HttpServer server(Site);
  const std::vector<std::string> urls = PageUrls(server, pages);
  const Figures velto = RunVelto(urls);
  std::printf("road of %d pages\n", pages);
  Print("velto", velto);
  std::printf("localiser cpu %.2f s (idle ticks included): %.2f ms per request it localised (%zu), %.2f ms per result entry "
              "it posted (%zu), peak RSS %ld kB\n",
              velto.locl_cpu, velto.requests ? 1000.0 * velto.locl_cpu / static_cast<double>(velto.requests) : 0.0,
              velto.requests, velto.locl_entries ? 1000.0 * velto.locl_cpu / static_cast<double>(velto.locl_entries) : 0.0,
              velto.locl_entries, velto.locl_rss_kb);
  return 0;
}
