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

#include "common/core/llist.h"
#include "web/html_links.h"

namespace {

// A small deterministic generator, so every run splits the same corpus.
class Rng {
 public:
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint64_t state_ = 20261214;
};

const char* const kWords[] = {"velto", "page", "grab", "link", "text", "offline", "reader",
                              "caf\xC3\xA9", "na\xC3\xAFve", "gr\xC3\xBC\xC3\x9F", "data", "set",
                              "archive", "index", "news", "&amp;", "&eacute;t\xC3\xA9", "the", "of"};

void Words(Rng& r, std::string& out, int n) {
  for (int i = 0; i < n; ++i) {
    out += kWords[r.Below(sizeof(kWords) / sizeof(kWords[0]))];
    out += ' ';
  }
}

void Anchor(Rng& r, std::string& out) {
  out += "<a href=\"";
  switch (r.Below(4)) {
    case 0: out += "../dir" + std::to_string(r.Below(50)) + "/page.htm"; break;
    case 1: out += "http://example.com/p?id=" + std::to_string(r.Below(100000)) + "&amp;x=1"; break;
    case 2: out += "/top/" + std::to_string(r.Below(1000)) + ".html#s"; break;
    default: out += "sub/item" + std::to_string(r.Below(500)) + ".htm"; break;
  }
  out += "\" title=\"";
  Words(r, out, 3);
  out += "\" class=nav>";
  Words(r, out, 1 + static_cast<int>(r.Below(4)));
  if (r.Below(3) == 0) out += "<b>bold</b>";
  out += "</a>\n";
}

void Paragraph(Rng& r, std::string& out) {
  out += "<p class=\"text\">";
  Words(r, out, 20 + static_cast<int>(r.Below(40)));
  if (r.Below(2)) Anchor(r, out);
  out += "<img src=\"img/pic" + std::to_string(r.Below(300)) + ".png\" alt=\"";
  Words(r, out, 2);
  out += "\" width=10 height=20>";
  Words(r, out, 10);
  out += "</p>\n";
}

void Head(Rng& r, std::string& out) {
  out += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  Words(r, out, 5);
  out += "</title><link rel=stylesheet href=\"s.css\"><!-- generated page -->\n</head><body>\n";
}

void Script(Rng& r, std::string& out) {
  out += "<script type=\"text/javascript\">\nvar a = [];\nfor (var i = 0; i < 10; i++) {"
         " if (a.length < i && i > 2) { a.push('<div class=\"x\">' + i + '</div>'); } }\n";
  for (int i = 0; i < 30; ++i) {
    out += "document.write('<a href=\"/js" + std::to_string(r.Below(1000)) + ".htm\">x</a>');\n";
  }
  out += "</script>\n";
}

void Table(Rng& r, std::string& out, int rows) {
  out += "<table border=1 cellpadding=\"2\">\n";
  for (int row = 0; row < rows; ++row) {
    out += "<tr>";
    for (int col = 0; col < 6; ++col) {
      out += "<td align=right>";
      if (col == 0) {
        Anchor(r, out);
      } else {
        out += std::to_string(r.Below(100000));
      }
      out += "</td>";
    }
    out += "</tr>\n";
  }
  out += "</table>\n";
}

std::string MakePage(Rng& r, int kind) {
  std::string page;
  Head(r, page);
  switch (kind) {
    case 0:  // small
      for (int i = 0; i < 8; ++i) Paragraph(r, page);
      break;
    case 1:  // large
      for (int i = 0; i < 1500; ++i) {
        Paragraph(r, page);
        if (i % 50 == 0) Table(r, page, 5);
      }
      break;
    case 2:  // script-heavy
      for (int i = 0; i < 40; ++i) {
        Script(r, page);
        Paragraph(r, page);
      }
      break;
    default:  // table-heavy
      Table(r, page, 800);
      break;
  }
  page += "</body></html>\n";
  return page;
}

std::vector<std::string> MakeCorpus(std::size_t bytes) {
  Rng r;
  std::vector<std::string> pages;
  std::size_t total = 0;
  for (int k = 0; total < bytes; ++k) {
    pages.push_back(MakePage(r, k % 4));
    total += pages.back().size();
  }
  return pages;
}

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
