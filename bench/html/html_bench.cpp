// Splitting plus link listing beside gumbo parsing the same pages and
// collecting their links, in the same run: first a generated corpus of about
// 50 MB (small, large, script-heavy and table-heavy pages mixed), then each
// page class on its own (the four classes and a link-dense encyclopedia
// article), each class repeated to about a fifth of the corpus size. Prints
// both rates in MB/s and their ratio per line, and the lowest ratio of the
// classes. Each side runs five times, alternating; the median pass counts,
// timed as CPU time of the thread.
//
// Usage: html_bench [megabytes]   (default 50)
#include <gumbo.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/html_corpus.h"
#include "common/core/llist.h"
#include "web/html_links.h"

namespace {

using velto::bench::MakeCorpus;

// CPU time of this thread: on a shared, loaded machine the time a pass waits
// for a core is not the splitter's (or gumbo's) cost.
double CpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Splits every page and lists its links and images; returns the link count.
std::size_t RunVelto(const std::vector<std::string>& pages) {
  std::size_t links = 0;
  const velto::LinkListRequest request{.base = "http://example.com/a/b/page.htm",
                                       .arr_limit = 2147483647,
                                       .tag_name = "A",
                                       .url_attr = "HREF",
                                       .scope = true,
                                       .text_sources = "TxtAfterLnk",
                                       .inner_attrs = false};
  for (const std::string& page : pages) {
    velto::VbArray<std::string> chunks(1, 1);
    chunks(1) = page;
    velto::LinkListResult listed;
    velto::HTML_GetLinkList(chunks, 1, request, listed);
    links += static_cast<std::size_t>(listed.urls.Ubound());
  }
  return links;
}

void CollectGumboLinks(const GumboNode* node, std::size_t& links) {
  if (node->type != GUMBO_NODE_ELEMENT) return;
  if (node->v.element.tag == GUMBO_TAG_A &&
      gumbo_get_attribute(&node->v.element.attributes, "href") != nullptr) {
    ++links;
  }
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    CollectGumboLinks(static_cast<const GumboNode*>(children.data[i]), links);
  }
}

std::size_t RunGumbo(const std::vector<std::string>& pages) {
  std::size_t links = 0;
  for (const std::string& page : pages) {
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    CollectGumboLinks(out->root, links);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
  }
  return links;
}

struct Figures {
  double velto_rate = 0;
  double gumbo_rate = 0;
  std::size_t velto_links = 0;
  std::size_t gumbo_links = 0;
  double ratio() const { return velto_rate / gumbo_rate; }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Figures Measure(const std::vector<std::string>& pages) {
  std::size_t bytes = 0;
  for (const std::string& p : pages) bytes += p.size();
  const double mb = static_cast<double>(bytes) / 1e6;
  std::vector<double> velto, gumbo;
  Figures f;
  for (int pass = 0; pass < 5; ++pass) {
    double t = CpuNow();
    f.velto_links = RunVelto(pages);
    velto.push_back(CpuNow() - t);
    t = CpuNow();
    f.gumbo_links = RunGumbo(pages);
    gumbo.push_back(CpuNow() - t);
  }
  f.velto_rate = mb / Median(velto);
  f.gumbo_rate = mb / Median(gumbo);
  return f;
}

void Print(const char* label, const Figures& f) {
  std::printf("%-28s velto %7.1f MB/s  gumbo %6.1f MB/s  ratio %5.2f  (links %zu / %zu)\n", label,
              f.velto_rate, f.gumbo_rate, f.ratio(), f.velto_links, f.gumbo_links);
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;
  const auto target = static_cast<std::size_t>(megabytes * 1e6);
  const std::vector<std::string> pages = MakeCorpus(target);
  std::size_t bytes = 0;
  for (const std::string& p : pages) bytes += p.size();
  std::printf("corpus: %zu pages, %.1f MB (small, large, script-heavy, table-heavy)\n", pages.size(),
              static_cast<double>(bytes) / 1e6);
  Print("mixed corpus", Measure(pages));

  const char* const names[] = {"small", "large", "script-heavy", "table-heavy", "link-dense wiki"};
  double lowest = 1e300;
  for (int kind = 0; kind < 5; ++kind) {
    velto::bench::Rng r;
    std::vector<std::string> class_pages;
    std::size_t total = 0;
    while (total < target / 5 || class_pages.empty()) {
      class_pages.push_back(kind < 4 ? velto::bench::MakePage(r, kind) : velto::bench::MakeWikiPage(r));
      total += class_pages.back().size();
    }
    char label[64];
    std::snprintf(label, sizeof label, "%s (%zu KB/page)", names[kind], total / class_pages.size() / 1000);
    const Figures f = Measure(class_pages);
    Print(label, f);
    lowest = std::min(lowest, f.ratio());
  }
  std::printf("lowest class ratio velto/gumbo: %.2f (goal: at least 2)\n", lowest);
  return 0;
}
