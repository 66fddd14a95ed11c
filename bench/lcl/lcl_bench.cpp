// Localising the generated HTML corpus (splitter, link rewriter, local file
// names and the information block, each page written to the cache folder)
// beside gumbo parsing and serialising the same pages in the same run.
// Prints both rates in MB/s and their ratio. Each side runs three times; the
// best pass counts. The cache lives in a temporary prefix removed at the end.
//
// Usage: lcl_bench [megabytes]   (default 20)
#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/html_corpus.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_rewrite.h"
#include "channel/lcl_state.h"
#include "common/text/txt.h"
#include "runtime/paths.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

const std::string kPages = "C:\\Velto Data\\pages\\";

// Splits, rewrites and writes every page; returns the bytes written.
std::size_t RunVelto(const std::vector<std::string>& pages) {
  std::size_t written = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    velto::LclHtmlLists lists;
    velto::LCL_SplitPage(pages[i], lists);
    velto::LclRewriteRequest req;
    req.Path = kPages + "example.com\\p" + std::to_string(i % 64) + ".htm";
    req.URL = "http://example.com/a/b/page" + std::to_string(i) + ".htm";
    req.Flags.EM = req.Flags.EP = velto::kTrue;
    req.TickInterval = -1;
    req.CacheFolder = "gPAFN_DirPages";
    std::string marks, base, selection, summary;
    velto::LCL_RewriteHTML(req, marks, base, lists, selection, summary);
    written += std::filesystem::file_size(velto::runtime::ToNative(req.Path));
  }
  return written;
}

void Serialise(const GumboNode* node, std::string& out) {
  switch (node->type) {
    case GUMBO_NODE_DOCUMENT: {
      const GumboVector& children = node->v.document.children;
      for (unsigned i = 0; i < children.length; ++i) {
        Serialise(static_cast<const GumboNode*>(children.data[i]), out);
      }
      return;
    }
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& e = node->v.element;
      const char* name = gumbo_normalized_tagname(e.tag);
      out += '<';
      out += name;
      for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        out += ' ';
        out += a->name;
        out += "=\"";
        for (const char* c = a->value; *c; ++c) {
          if (*c == '"') {
            out += "&quot;";
          } else if (*c == '&') {
            out += "&amp;";
          } else {
            out += *c;
          }
        }
        out += '"';
      }
      out += '>';
      for (unsigned i = 0; i < e.children.length; ++i) {
        Serialise(static_cast<const GumboNode*>(e.children.data[i]), out);
      }
      out += "</";
      out += name;
      out += '>';
      return;
    }
    case GUMBO_NODE_COMMENT:
      out += "<!--";
      out += node->v.text.text;
      out += "-->";
      return;
    default:
      out += node->v.text.text;
  }
}

// Parses and serialises every page; returns the bytes serialised.
std::size_t RunGumbo(const std::vector<std::string>& pages) {
  std::size_t written = 0;
  std::string out;
  for (const std::string& page : pages) {
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    out.clear();
    Serialise(parsed->document, out);
    written += out.size();
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 20.0;
  const std::vector<std::string> pages =
      velto::bench::MakeCorpus(static_cast<std::size_t>(megabytes * 1e6));
  std::size_t bytes = 0;
  for (const std::string& p : pages) bytes += p.size();
  const double mb = static_cast<double>(bytes) / 1e6;

  char folder[] = "/tmp/velto-lcl-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::filesystem::create_directories(std::string(folder) + "/drive_c/Velto Data/pages/example.com");
  velto::runtime::SetPrefix(folder);
  velto::TXT_InitConsts();
  velto::LCL_State().gPAFN_DirPages = kPages;
  velto::LCL_SetMaxLenHTML(0);

  std::printf("corpus: %zu pages, %.1f MB (small, large, script-heavy, table-heavy)\n", pages.size(), mb);
  double best_velto = 1e300, best_gumbo = 1e300;
  std::size_t velto_out = 0, gumbo_out = 0;
  for (int pass = 0; pass < 3; ++pass) {
    auto t = std::chrono::steady_clock::now();
    velto_out = RunVelto(pages);
    best_velto = std::min(best_velto, Seconds(t));
    t = std::chrono::steady_clock::now();
    gumbo_out = RunGumbo(pages);
    best_gumbo = std::min(best_gumbo, Seconds(t));
  }
  velto::runtime::SetPrefix("");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  const double velto_rate = mb / best_velto, gumbo_rate = mb / best_gumbo;
  std::printf("bytes out: velto %zu (written to disk), gumbo %zu (serialised in memory)\n", velto_out,
              gumbo_out);
  std::printf("MB/s: velto localise %.1f, gumbo parse+serialise %.1f, ratio velto/gumbo %.2f\n",
              velto_rate, gumbo_rate, velto_rate / gumbo_rate);
  return 0;
}
