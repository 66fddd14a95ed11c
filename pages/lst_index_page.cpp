#include "pages/lst_index_page.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_map>

#include <sys/stat.h>

#include "common/files/fo.h"
#include "common/files/pafn.h"
#include "common/system/sysinfo.h"
#include "common/text/url.h"
#include "pages/set_win.h"
#include "runtime/format.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "web/html_entities.h"

namespace velto {

namespace {

using Values = std::vector<std::pair<std::string_view, std::string>>;

std::string ReadTemplate(std::string_view name) {
  std::string text, reason, details;
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t to_read = 0;
  const std::string path = PAFN_DataPath(std::string(name), "param", kFalse);
  if (FO_ReadText(path, 1, 0, kFalse, text, cut, to_read, reason, past_end, details) == kFalse) return {};
  return text;
}

// "bg" / "bdr" and the colour name's first letter in upper case: the style
// classes of the templates.
void PutColours(std::int16_t colour, Values& values) {
  const char letter = static_cast<char>(kColourNames[colour][0] - 'a' + 'A');
  values.emplace_back("##clr.bg##", std::string("bg") + letter);
  values.emplace_back("##clr.bdr##", std::string("bdr") + letter);
}

std::int32_t CountOf(const IndexList& list) {
  return list.recs.empty() ? 0 : static_cast<std::int32_t>(list.recs.size() - 1);
}

std::string SummaryLine(const IndexTemplates& tpl, const IndexList& list) {
  Values values;
  PutColours(list.colour, values);
  values.emplace_back("##Cnt##", std::to_string(CountOf(list)));
  values.emplace_back("##SiteLst##", HTML_EscText(list.site_list));
  values.emplace_back("##Name##", HTML_EscText(list.name));
  return LST_FillPlaceholders(tpl.sum_line, values);
}

// The file addresses and dates of one page's entries, each looked up once per
// page: a request's items share its grabbed-from file, and a page built
// from one look at the disk gives every entry of a file the same date.
// A folder is looked at once per page too: when it is missing, each of its
// files maps to the folder's native path and its own name as spelt and has
// no date, which is what the mapping of each file finds, without asking the
// disk again for every component of every file.
class FileFacts {
 public:
  const std::string& Href(const std::string& path) {
    auto [it, added] = hrefs_.try_emplace(path);
    if (added) {
      std::string native;
      it->second = HTML_SafeHref(InMissingFolder(path, native) ? H_NativeToFileURL(native) : H_PathToFileURL(path));
    }
    return it->second;
  }
  const std::string& Date(const std::string& path) {
    auto [it, added] = dates_.try_emplace(path);
    if (added) {
      std::string native;
      it->second = InMissingFolder(path, native) ? std::string("&nbsp;") : LST_IndexFileDate(path);
    }
    return it->second;
  }

 private:
  // True when `path` is a full drive path ("X:\\...\\name") whose folder is
  // missing; `native_OUT` is then its native path. False leaves the path to
  // the ordinary mapping (also for any path the mapping would refuse).
  bool InMissingFolder(const std::string& path, std::string& native_OUT) {
    if (path.size() < 4 || path[1] != ':' || path[2] != '\\') return false;
    std::string full;
    try {
      full = runtime::FullWindowsPath(path);
    } catch (const runtime::VbError&) {
      return false;
    }
    const std::size_t cut = full.rfind('\\');
    if (cut == std::string::npos || cut < 3 || cut + 1 >= full.size()) return false;
    const std::string leaf = full.substr(cut + 1);
    if (leaf.find_first_of("*?") != std::string::npos) return false;
    auto [it, added] = missing_folders_.try_emplace(full.substr(0, cut));
    if (added) it->second = MissingNative(it->first);
    if (!it->second) return false;
    native_OUT = *it->second + "/" + leaf;
    return true;
  }
  // The native path of a folder that does not exist, or std::nullopt.
  static std::optional<std::string> MissingNative(const std::string& folder) {
    try {
      std::string native = runtime::ToNative(folder);
      struct stat st {};
      if (native.empty() || native.back() == '/' || lstat(native.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) {
        return std::nullopt;
      }
      return native;
    } catch (const runtime::VbError&) {
      return std::nullopt;
    }
  }

  std::unordered_map<std::string, std::string> hrefs_, dates_;
  std::unordered_map<std::string, std::optional<std::string>> missing_folders_;
};

std::string Entry(const IndexTemplates& tpl, const IndexList& list, std::int32_t seq, FileFacts& files) {
  const ListDispRec& rec = list.recs[static_cast<std::size_t>(seq)];
  Values values;
  PutColours(list.colour, values);
  values.emplace_back("##link.prompt##", "Link:");
  values.emplace_back("##link.href##", files.Href(rec.LocalFile));
  values.emplace_back("##link.text##", HTML_EscText(rec.LinkText));
  values.emplace_back("##linkonsite.href##", HTML_SafeHref(rec.URL));
  values.emplace_back("##linkonsite.text##", HTML_EscText(rec.Site));
  values.emplace_back("##comments.hrefedit##", "");
  values.emplace_back("##comments.text##", rec.Comments.empty() ? "&nbsp;" : HTML_EscText(rec.Comments));
  values.emplace_back("##from.href##", files.Href(rec.FromFile));
  values.emplace_back("##from.text##", HTML_EscText(rec.FromTitle));
  values.emplace_back("##date.text##", files.Date(rec.LocalFile));
  values.emplace_back("##Seq##", std::to_string(seq));
  values.emplace_back("##Cnt##", std::to_string(CountOf(list)));
  return LST_FillPlaceholders(tpl.entry, values);
}

}  // namespace

IndexTemplates LST_ReadIndexTemplates() {
  IndexTemplates tpl;
  tpl.top = ReadTemplate(kIdxTop);
  tpl.sum_header = ReadTemplate(kIdxSumHeader);
  tpl.sum_line = ReadTemplate(kIdxSumLine);
  tpl.list_header = ReadTemplate(kIdxListHeader);
  tpl.entry = ReadTemplate(kIdxEntry);
  tpl.list_end = ReadTemplate(kIdxListEnd);
  tpl.eof = ReadTemplate(kIdxEof);
  return tpl;
}

std::string LST_FillPlaceholders(std::string_view tpl, const Values& values) {
  std::string out;
  out.reserve(tpl.size());
  std::size_t i = 0;
  while (i < tpl.size()) {
    const std::size_t at = tpl.find("##", i);
    if (at == std::string_view::npos) break;
    out.append(tpl.substr(i, at - i));
    const auto hit = std::find_if(values.begin(), values.end(), [&](const auto& v) {
      return tpl.substr(at, v.first.size()) == v.first;
    });
    if (hit == values.end()) {
      // Not a placeholder of this template: keep one "#" and look again from
      // the next, so "###Seq##" still finds "##Seq##".
      out += '#';
      i = at + 1;
    } else {
      out += hit->second;
      i = at + hit->first.size();
    }
  }
  out.append(tpl.substr(i < tpl.size() ? i : tpl.size()));
  return out;
}

std::string LST_IndexFileDate(const std::string& path) {
  double created = 0, accessed = 0;
  bool found = false;
  const double date = path.empty() ? 0 : SYS_FileTimes(path, created, accessed, kFalse, kFalse, found);
  if (!found || date == 0) return "&nbsp;";
  return runtime::FormatDate(date, kIdxDateFormat);
}

std::string LST_IndexPageText(const IndexTemplates& tpl, const std::string& set_name,
                              const std::vector<IndexList>& lists) {
  // 1. The top and the summary block.
  std::string page = tpl.top;
  page += LST_FillPlaceholders(tpl.sum_header,
                               {{"##Name##", HTML_EscText(std::string(kProductName) + " - Index for Set: " + set_name)}});
  for (const IndexList& list : lists) page += SummaryLine(tpl, list);
  // 2.-3. One block per list: heading, entries, end.
  FileFacts files;
  for (const IndexList& list : lists) {
    Values heading{{"##set.href##", "#setsummary"},
                   {"##set.text##", HTML_EscText(std::string(kProductName) + " Set: " + set_name)}};
    PutColours(list.colour, heading);
    heading.emplace_back("##list.href##", "");
    heading.emplace_back("##list.text##", HTML_EscText(list.name));
    page += LST_FillPlaceholders(tpl.list_header, heading);
    if (CountOf(list) == 0) page += kIdxNoPages;
    for (std::int32_t seq = 1; seq <= CountOf(list); ++seq) page += Entry(tpl, list, seq, files);
    page += tpl.list_end;
  }
  // 4. The end of the page.
  page += tpl.eof;
  return page;
}

}  // namespace velto
