// Splitting plus link listing over a generated corpus of about 50 MB (small,
// large, script-heavy and table-heavy pages), beside gumbo parsing the same
// pages and collecting their links in the same run. Prints both rates in MB/s
// and their ratio. Each side runs three times; the best pass counts.
//
// Usage: html_bench [megabytes]   (default 50)
#include <gumbo.h>

#include <algorithm>
#include <chrono>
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

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Splits every page and lists its links and images; returns the link count.
std::size_t RunVelto(const std::vector<std::string>& pages) {
  std::size_t links = 0;
  for (const std::string& page : pages) {
    velto::VbArray<std::string> chunks(1, 1);
    chunks(1) = page;
    velto::L_ListS urls, texts, tags, sources;
    bool cut = false;
    velto::HTML_GetLinkList(chunks, 1, "http://example.com/a/b/page.htm", urls, texts, tags, sources,
                            "", "", 2147483647, cut, "A", "HREF", true, "TxtAfterLnk", false);
    links += static_cast<std::size_t>(urls.Ubound());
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

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;
  const std::vector<std::string> pages = MakeCorpus(static_cast<std::size_t>(megabytes * 1e6));
  std::size_t bytes = 0;
  for (const std::string& p : pages) bytes += p.size();
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("corpus: %zu pages, %.1f MB (small, large, script-heavy, table-heavy)\n", pages.size(), mb);
  double best_velto = 1e300, best_gumbo = 1e300;
  std::size_t velto_links = 0, gumbo_links = 0;
  for (int pass = 0; pass < 3; ++pass) {
    auto t = std::chrono::steady_clock::now();
    velto_links = RunVelto(pages);
    best_velto = std::min(best_velto, Seconds(t));
    t = std::chrono::steady_clock::now();
    gumbo_links = RunGumbo(pages);
    best_gumbo = std::min(best_gumbo, Seconds(t));
  }
  const double velto_rate = mb / best_velto, gumbo_rate = mb / best_gumbo;
  std::printf("links: velto %zu, gumbo %zu\n", velto_links, gumbo_links);
  std::printf("MB/s: velto split+links %.1f, gumbo parse+links %.1f, ratio velto/gumbo %.2f\n",
              velto_rate, gumbo_rate, velto_rate / gumbo_rate);
  return 0;
}
