// The localisation engine on hostile input: the first line is the page's
// address, the rest the page. Properties: every local file the engine names
// (for the address, for each component in the written block) lies inside the
// cache folder, and every tag the rewriter rebuilds reads back, as a browser
// tokenises it, as exactly the attributes of the source tag, ending at its
// own ">" (no value ever becomes a second attribute or swallows markup).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "channel/lcl_block.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_names.h"
#include "channel/lcl_rewrite.h"
#include "channel/lcl_state.h"
#include "common/text/txt.h"
#include "runtime/paths.h"
#include "web/html_attrs.h"

namespace {

const std::string kPages = "C:\\Velto Data\\pages\\";
const std::string kPage = kPages + "h\\p.htm";

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char pattern[] = "/tmp/velto-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  std::filesystem::create_directories(std::string(pattern) + "/drive_c/Velto Data/pages/h");
  velto::runtime::SetPrefix(pattern);
  velto::TXT_InitConsts();
  velto::LCL_State().gPAFN_DirPages = kPages;
  velto::LCL_SetMaxLenHTML(20000);
}

std::string ReadPage() {
  std::ifstream in(velto::runtime::ToNative(kPage), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Rewrite(const std::string& url, const std::string& page, const velto::ShowFlags& flags) {
  std::ofstream(velto::runtime::ToNative(kPage), std::ios::binary | std::ios::trunc) << page;
  velto::LclHtmlLists lists;
  velto::LCL_SplitPage(page, lists);
  velto::LclRewriteRequest req;
  req.Path = kPage;
  req.URL = url;
  req.Flags = flags;
  req.CacheFolder = "gPAFN_DirPages";
  std::string marks, base, selection, summary;
  velto::LCL_RewriteHTML(req, marks, base, lists, selection, summary);
}

std::string AsciiLower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Attribute names of a tag as a browser's tokeniser reads them; false when
// the tag does not end exactly at its last character.
bool BrowserAttrs(const std::string& tag, std::set<std::string>& names) {
  std::size_t i = 1;
  while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
  for (;;) {
    while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/')) ++i;
    if (i >= tag.size()) return false;
    if (tag[i] == '>') return i + 1 == tag.size();
    std::string name;
    do {
      name += static_cast<char>(tag[i] >= 'A' && tag[i] <= 'Z' ? tag[i] + 32 : tag[i]);
      ++i;
    } while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '/' && tag[i] != '>' && tag[i] != '=');
    names.insert(name);
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && IsSpace(tag[i])) ++i;
      if (i >= tag.size()) return false;
      if (tag[i] == '"' || tag[i] == '\'') {
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == std::string::npos) return false;
        i = close + 1;
      } else {
        while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '>') ++i;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup();
  if (size == 0 || size > 20000) return 0;
  const std::string in(reinterpret_cast<const char*>(data), size);
  velto::ShowFlags flags;
  const unsigned char bits = static_cast<unsigned char>(in[0]);
  flags.EN = (bits & 1) ? velto::kTrue : velto::kFalse;
  flags.EP = (bits & 2) ? velto::kTrue : velto::kFalse;
  flags.EM = (bits & 4) ? velto::kTrue : velto::kFalse;
  flags.EFK = (bits & 8) ? velto::kTrue : velto::kFalse;
  const std::size_t nl = in.find('\n', 1);
  const std::string url = nl == std::string::npos ? in.substr(1) : in.substr(1, nl - 1);
  const std::string page = nl == std::string::npos ? std::string() : in.substr(nl + 1);
  if (url.size() > 400) return 0;

  // 1. The page's own local file.
  std::string scheme, norm, fragment;
  velto::VbBool is_file = velto::kFalse;
  const std::string local = velto::LCL_LocalFileForURL("http://h/" + url, scheme, is_file, norm,
                                                       fragment, "gPAFN_DirPages", velto::kFalse,
                                                       velto::kFalse);
  if (!velto::LCL_IsInsideFolder(local, kPages)) std::abort();

  // 2. Every component of the written page.
  Rewrite("http://h/" + url, page, flags);
  std::vector<std::string> keys, values;
  velto::LCL_ParseInfoBlock(ReadPage(), keys, values, -1);
  for (std::size_t k = 1; k < keys.size(); ++k) {
    if (keys[k].starts_with("L~") || keys[k].empty() || keys[k].back() < '0' || keys[k].back() > '9') {
      continue;
    }
    const std::string file = values[k].substr(0, values[k].find('|'));
    if (!velto::LCL_IsInsideFolder(file, kPages)) std::abort();
  }

  // 3. One rebuilt tag: the attributes a browser reads are the source's.
  std::string attrs = page.substr(0, 2000);
  attrs.erase(std::remove_if(attrs.begin(), attrs.end(), [](char c) { return c == '<' || c == '>'; }),
              attrs.end());
  const std::string source = "<img " + attrs + ">";
  velto::L_ListS names, vals;
  bool self_closing = false;
  velto::HTML_SplitTagAttrs(source, names, vals, "|", "", false, self_closing);
  std::set<std::string> allowed;
  if (names.HasStorage()) {
    for (const auto& n : names.Items()) allowed.insert(AsciiLower(n));
  }
  velto::ShowFlags shown;
  shown.EM = velto::kTrue;
  shown.EP = velto::kTrue;
  Rewrite("http://h/p.htm", source, shown);
  const std::string out = ReadPage();
  const std::string open = "<!-- NoImages1 -->";
  const std::size_t a = out.find(open);
  const std::size_t b = out.rfind("<!-- NoImages2 -->");
  if (a == std::string::npos || b == std::string::npos || b < a) std::abort();
  const std::string rebuilt = out.substr(a + open.size(), b - a - open.size());
  std::set<std::string> read;
  if (!BrowserAttrs(rebuilt, read)) std::abort();
  for (const auto& n : read) {
    if (!allowed.count(n)) std::abort();
  }
  return 0;
}
