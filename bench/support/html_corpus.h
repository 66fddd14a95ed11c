// The generated HTML corpus the HTML benchmarks share: small, large,
// script-heavy and table-heavy pages from a fixed seed, so every run and
// every benchmark works on the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velto::bench {

// A small deterministic generator, so every run splits the same corpus.
class Rng {
 public:
  // The state steps modulo 2^64 through unsigned wrap-around, which is well defined. Shifting by
  // 33 keeps the top 31 bits, because the low bits of such a generator repeat after short cycles.
  // Results are therefore below 2^31.
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // Gives 0 to n - 1; n must not be 0. Each call uses up one step of the state, so adding,
  // dropping or reordering a call changes everything generated after it.
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint64_t state_ = 20261214;
};

// Text and attribute values both draw from this list, so no entry may hold a space, a double quote
// or a bare '&'. The list's length is the bound of each draw: adding a word changes every page.
inline const char* const kWords[] = {"velto", "page", "grab", "link", "text", "offline", "reader",
                              "caf\xC3\xA9", "na\xC3\xAFve", "gr\xC3\xBC\xC3\x9F", "data", "set",
                              "archive", "index", "news", "&amp;", "&eacute;t\xC3\xA9", "the", "of"};

// Each word is followed by a space, the last one included; callers that need a clean end must trim
// it.
inline void Words(Rng& r, std::string& out, int n) {
  for (int i = 0; i < n; ++i) {
    out += kWords[r.Below(sizeof(kWords) / sizeof(kWords[0]))];
    out += ' ';
  }
}

// Each statement that builds a string makes at most one draw: the operands of + have no fixed
// evaluation order, so two draws in one expression could give different pages under different
// compilers.
inline void Anchor(Rng& r, std::string& out) {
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

inline void Paragraph(Rng& r, std::string& out) {
  out += "<p class=\"text\">";
  Words(r, out, 20 + static_cast<int>(r.Below(40)));
  if (r.Below(2)) Anchor(r, out);
  out += "<img src=\"img/pic" + std::to_string(r.Below(300)) + ".png\" alt=\"";
  Words(r, out, 2);
  out += "\" width=10 height=20>";
  Words(r, out, 10);
  out += "</p>\n";
}

inline void Head(Rng& r, std::string& out) {
  out += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  Words(r, out, 5);
  out += "</title><link rel=stylesheet href=\"s.css\"><!-- generated page -->\n</head><body>\n";
}

// The strings and comparisons hold '<', tags and quotes that are script text, not markup: a parser
// must pass over them all until "</script>".
inline void Script(Rng& r, std::string& out) {
  out += "<script type=\"text/javascript\">\nvar a = [];\nfor (var i = 0; i < 10; i++) {"
         " if (a.length < i && i > 2) { a.push('<div class=\"x\">' + i + '</div>'); } }\n";
  for (int i = 0; i < 30; ++i) {
    out += "document.write('<a href=\"/js" + std::to_string(r.Below(1000)) + ".htm\">x</a>');\n";
  }
  out += "</script>\n";
}

inline void Table(Rng& r, std::string& out, int rows) {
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

inline std::string MakePage(Rng& r, int kind) {
  std::string page;
  Head(r, page);
  switch (kind) {
    case 0:  // small
      for (int i = 0; i < 8; ++i) Paragraph(r, page);
      break;
    case 1:  // large
      for (int i = 0; i < 1500; ++i) {
        Paragraph(r, page);
        // True for i = 0, 50, ... 1450, so a large page gets 30 tables of 5 rows among its 1500
        // paragraphs.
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

// A link-dense encyclopedia article: short paragraphs with several links
// each, reference marks, an infobox, navigation lists and a long reference
// list of external links (a few thousand links in a few hundred KB). Not
// part of MakeCorpus, so the corpora of the other benchmarks stay as they are.
inline std::string MakeWikiPage(Rng& r) {
  std::string page;
  Head(r, page);
  // Builds the name apart from the page because it is used three times: address, title and text.
  // "data set " loses its last space, which pop_back may remove since at least one word is drawn,
  // and gives the address "/wiki/data_set".
  auto article = [&](std::string& out) {
    std::string name;
    Words(r, name, 1 + static_cast<int>(r.Below(3)));
    name.pop_back();
    std::string slug = name;
    for (char& c : slug) {
      if (c == ' ') c = '_';
    }
    out += "<a href=\"/wiki/" + slug + "\" title=\"" + name + "\">" + name + "</a>";
  };
  page += "<div id=\"content\" class=\"mw-body\" role=\"main\"><h1 id=\"firstHeading\">";
  Words(r, page, 3);
  page += "</h1>\n<table class=\"infobox vcard\">\n";
  for (int row = 0; row < 25; ++row) {
    page += "<tr><th scope=\"row\" class=\"infobox-label\">";
    Words(r, page, 2);
    page += "</th><td class=\"infobox-data\">";
    article(page);
    page += ", ";
    article(page);
    page += "</td></tr>\n";
  }
  page += "</table>\n";
  for (int para = 0; para < 120; ++para) {
    page += "<p>";
    const int links = 4 + static_cast<int>(r.Below(10));
    for (int l = 0; l < links; ++l) {
      Words(r, page, 3 + static_cast<int>(r.Below(8)));
      article(page);
      page += ' ';
    }
    // Stays in 0 to 399 to match the 400 list items written below, so each "#cite_note-" link has
    // its target; change both bounds together.
    const int cite = static_cast<int>(r.Below(400));
    page += "<sup id=\"cite_ref-" + std::to_string(cite) + "\" class=\"reference\"><a href=\"#cite_note-" +
            std::to_string(cite) + "\">&#91;" + std::to_string(cite) + "&#93;</a></sup></p>\n";
  }
  page += "<ol class=\"references\">\n";
  for (int ref = 0; ref < 400; ++ref) {
    page += "<li id=\"cite_note-" + std::to_string(ref) + "\"><span class=\"mw-cite-backlink\"><a href=\"#cite_ref-" +
            std::to_string(ref) + "\">^</a></span> <cite class=\"citation web\"><a rel=\"nofollow\" "
            "class=\"external text\" href=\"https://news.example.org/" + std::to_string(r.Below(100000)) +
            "/story.html?ref=" + std::to_string(ref) + "\">";
    Words(r, page, 6);
    page += "</a>. <i>";
    article(page);
    page += "</i>. Retrieved 2026.</cite></li>\n";
  }
  page += "</ol>\n";
  // Adds 6 * 120 = 720 links, beside 3 for each of the 400 references.
  for (int box = 0; box < 6; ++box) {
    page += "<div class=\"navbox\" role=\"navigation\"><ul>\n";
    for (int item = 0; item < 120; ++item) {
      page += "<li>";
      article(page);
      page += "</li>\n";
    }
    page += "</ul></div>\n";
  }
  page += "</div></body></html>\n";
  return page;
}

// The generator starts afresh on each call, so equal sizes give equal pages and a larger size only
// appends to the pages of a smaller one. Pages are never cut: the total may pass `bytes` by part
// of the last page, and 0 gives no pages.
inline std::vector<std::string> MakeCorpus(std::size_t bytes) {
  Rng r;
  std::vector<std::string> pages;
  std::size_t total = 0;
  for (int k = 0; total < bytes; ++k) {
    pages.push_back(MakePage(r, k % 4));
    total += pages.back().size();
  }
  return pages;
}

}  // namespace velto::bench
