/*
 * Condenses request files, colour-list items and URLs into counts and short texts. REQ_ReadLinks
 * goes from a set's section to its request files and on to each link's own section, filling "|"
 * lists as it goes. The two list summaries start from items instead, look up the page table or ask
 * the set window, and drop repeats through UniqueJoin. Both routes take site names from
 * URL_SiteName, so a change to the host rule in URL_HostCore reaches both.
 */
#include "pages/req_summary.h"

#include <unordered_set>

#include "common/core/err.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/url.h"
#include "pages/req_add.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "runtime/text.h"

namespace velto {

namespace {

// Adds an item to a "|" list: appended when uq is 0, else once (1 exactly,
// 2 ignoring case).
void AddTo(std::string& list, const std::string& item, std::int16_t uq) {
  VbBool added = kFalse;
  list = CHUNK_AddItem(list, item, "|", CHUNK_NoExclude, uq, kFalse, kFalse, added);
}

// Joins texts, each once (exact compare), in order of first occurrence.
class UniqueJoin {
 public:
  explicit UniqueJoin(std::string sep) : sep_(std::move(sep)) {}
  void Add(const std::string& text) {
    if (!seen_.insert(text).second) return;
    // The size test covers an empty first text: after "" the join is still empty, yet "a" needs
    // its separator, giving ", a".
    if (!out_.empty() || seen_.size() > 1) out_ += sep_;
    out_ += text;
  }
  const std::string& Text() const { return out_; }

 private:
  std::string sep_;
  std::string out_;
  std::unordered_set<std::string> seen_;
};

}  // namespace

void REQ_ReadLinks(const std::string& set_section, const ReqLinksWant& want, ReqLinksFound& found_OUT) {
  // 1. All outputs cleared; the sets file defaults to HoardSets.ini.
  found_OUT = ReqLinksFound();
  const std::string sets = want.sets_file.empty() ? SET_SetsIni() : want.sets_file;
  ErrTrap t("REQ_ReadLinks");
  t([&] {
    // 2. The set's request files.
    VbArray<std::string> files;
    CHUNK_Split(INI_GetV(set_section, "SrcPAFNs4Hoardix", sets, INI_MissingMode::kEmpty), files, 1);
    const std::int32_t file_count = files.IsDimensioned() ? files.UBound() : 0;
    found_OUT.req_file_count = file_count;
    const std::string from = CHUNK_Get(1, want.path_replacement);
    const std::string to = CHUNK_Get(2, want.path_replacement);
    for (std::int32_t f = 1; f <= file_count; ++f) {
      // 3. The path as this installation sees it, and its link numbers.
      std::string file = files(f);
      // An empty "from" leaves the path alone. Otherwise the text is replaced wherever it occurs,
      // not just at the start: "C:\|D:\" turns "c:\sets\a.ini" into "D:\sets\a.ini".
      if (!want.path_replacement.empty() && !from.empty()) {
        file = runtime::Replace(file, from, to, 1, -1, runtime::vbTextCompare);
      }
      // AbsURLs in [Main] lists link numbers; the same key in a link's own section holds its URL.
      // Marker mode tells a missing entry from an empty one. A file without the entry sets the
      // flag and adds no links, and the loop goes on.
      const std::string list = INI_GetV("Main", "AbsURLs", file, INI_MissingMode::kMarker);
      VbArray<std::string> links;
      if (list.starts_with(INI_NotFound)) {
        found_OUT.missing = true;
      } else {
        CHUNK_Split(list, links, 1);
      }
      const std::int32_t link_count = links.IsDimensioned() ? links.UBound() : 0;
      found_OUT.link_count += link_count;
      // 4. What is wanted of every link.
      for (std::int32_t l = 1; l <= link_count; ++l) {
        const std::string& no = links(l);
        if (want.urls || want.sites) {
          const std::string url = INI_GetV(no, "AbsURLs", file, INI_MissingMode::kEmpty);
          if (want.urls) AddTo(found_OUT.urls, url, 0);
          if (want.sites) AddTo(found_OUT.sites, URL_SiteName(url), want.sites_uq);
        }
        if (want.texts) AddTo(found_OUT.texts, INI_GetV(no, "LnkTxts", file, INI_MissingMode::kEmpty), 0);
        if (want.overrides) {
          std::int32_t min = 0;
          std::string kind;
          // Must run before the next two lines, since it fills min and kind. Both are declared per
          // link so that no value carries over.
          AddTo(found_OUT.override_files, REQ_LinkOverride(no, file, min, kind), 0);
          AddTo(found_OUT.minimums, std::to_string(min), 0);
          AddTo(found_OUT.kinds, kind, 0);
        }
        // The folder belongs to the file but is added per link: with cache_folders_uq 0, a file
        // with three links adds it three times.
        if (want.cache_folders) {
          AddTo(found_OUT.cache_folders, INI_GetV("Main", "UseCacheDir", file, INI_MissingMode::kEmpty),
                want.cache_folders_uq);
        }
      }
    }
  });
}

std::string LST_SiteList(const L_ListS& items) {
  UniqueJoin names(", ");
  const std::int32_t last = L_UbndS(items, 0);
  for (std::int32_t i = 1; i <= last; ++i) {
    const auto page = static_cast<std::int32_t>(CHUNK_GetN(1, items(i)));
    names.Add(URL_SiteName(CHUNK_Get(2, UAU_GetKey(page))));
  }
  return names.Text();
}

std::string LST_LinkTextLines(SetWin& win, const L_ListS& items) {
  UniqueJoin texts(" // ");
  const std::int32_t last = L_UbndS(items, 0);
  for (std::int32_t i = 1; i <= last; ++i) {
    std::string url, req_file;
    std::string text = win.LinkTextForListItem(items(i), url, req_file);
    // The cut comes before returns and line feeds go, so they count towards the 30. Repeats are
    // judged on the cut text: long texts sharing their first 27 characters appear once.
    if (text.size() > 30) text = text.substr(0, 27) + " ..";
    std::erase(text, '\r');
    std::erase(text, '\n');
    texts.Add(text);
  }
  return texts.Text();
}

std::string URL_SiteName(const std::string& url) {
  std::string combined;
  const H_URLParts parts = H_SplitURL(url, combined);
  if (parts.Host.empty()) return runtime::LCase(parts.Scheme);
  std::string label;
  URL_HostCore(parts.Host, label);
  return runtime::UCase(label);
}

std::string URL_HostCore(const std::string& host, std::string& label_OUT) {
  label_OUT = host;
  VbArray<std::string> labels;
  CHUNK_SplitX(host, ".", CHUNK_NoExclude, labels, 1);
  const auto dots = static_cast<std::int32_t>(std::count(host.begin(), host.end(), '.'));
  // The last label (the top-level domain) is never looked at.
  std::size_t end = host.size();
  for (std::int32_t k = dots; k >= 1; --k) {
    const std::string upper = runtime::UCase(labels(k));
    if (upper != "COM" && upper != "CO" && upper != "NET" && upper != "ORG" && upper != "EDU" && upper != "OR" &&
        !upper.empty()) {
      label_OUT = labels(k);
      // The host goes on after the label's own place: a label that recurs
      // later (www.de.de) keeps the suffix it stands in front of.
      end = 0;
      for (std::int32_t j = 1; j <= k; ++j) end += labels(j).size() + (j < k ? 1 : 0);
      break;
    }
  }
  return label_OUT + host.substr(end);
}

std::string KEY_OptKeyName(std::int16_t number, const VbArray<std::int16_t>& first,
                           const VbArray<std::int16_t>& second) {
  const std::string name =
      std::to_string(number) + "." + CHUNK_JoinI(first, 0) + "." + CHUNK_JoinI(second, 0);
  // Replacing after the joins covers both lists in one pass.
  return runtime::Replace(name, "|", "_");
}

}  // namespace velto
