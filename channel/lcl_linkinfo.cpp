/*
 * Walks the elements of a localised page once, drops the labels and block an earlier rewrite left,
 * numbers the links afresh and writes the page back with a new block near its start.
 * LCL_RewriteLinkInfo splits the page, runs LinkWalk under the progress report and commits the
 * result only if the user did not stop it. Run must come before Text, because Step gathers the
 * link count, link lines, head line and element texts that Text joins. LCL_LinkInfoForAnchor
 * builds one label and updates the walk's count and lines through its INOUT arguments.
 */
#include "channel/lcl_linkinfo.h"

#include "channel/lcl_block.h"
#include "channel/lcl_component.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_names.h"
#include "common/core/host_hooks.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/url.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "web/html_attrs.h"
#include "web/html_entities.h"

namespace velto {

namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::int32_t kNeverTick = 2147483647;

// The value is decoded before it is trimmed and resolved, so an address is handled in its real
// form and escaped again only when written. The empty-attribute marker becomes an empty string, so
// it is not taken for an address.
std::string HrefOf(const std::string& tag) {
  std::string v = HTML_TagAttrValue(tag, "HREF");
  if (v == kAttrEmpty) return {};
  v = HTML_DecodeEntities(v, false, HtmlTarget::kCp1252);
  return runtime::Trim(v);
}

}  // namespace

void LCL_LinkInfoForAnchor(const std::string& tag, std::string& element_INOUT,
                           const std::string& base_url, std::int32_t& link_count_INOUT,
                           std::string& link_lines_INOUT, bool show,
                           const std::string& cache_folder) {
  // 1. Only an opening tag that holds an address.
  if (tag.size() > 1 && tag[1] == '/') return;
  // In a tag that begins "<A HREF" the four letters at offset 3 settle it; the search of the whole
  // tag is needed only when another attribute or extra space comes first.
  if (runtime::UCase(tag.size() > 3 ? tag.substr(3, 4) : std::string()) != "HREF" &&
      runtime::UCase(tag).find("HREF") == std::string::npos) {
    return;
  }
  // 2. The cached link: a place on the same page, or the local copy of the target when it exists.
  const std::string href = HrefOf(tag);
  std::string cached, address;
  // A link such as "#top" needs no file lookup, and the block records it as written, unresolved.
  if (href.starts_with('#')) {
    cached = "p&nbsp;";
    address = href;
  } else {
    address = LCL_ResolveLink(href, base_url);
    std::string scheme, norm, fragment;
    VbBool is_file = kFalse;
    const std::string local =
        LCL_LocalFileForURL(address, scheme, is_file, norm, fragment, cache_folder, kTrue, kFalse);
    std::string msg;
    VbBool exists = kFalse;
    // A host folder not made yet only means the target is not cached.
    if (!PAFN_CheckFileName(local, kFalse, msg, exists, kFalse) && msg != kPafnNoDirectory) {
      runtime::Raise(kErrLinkInfoBadName, "Link name refused: " + local + " (" + msg + ")");
    }
    if (exists) {
      // The fragment was split off to find the file, so it is put back for the Cached link to open
      // at the same place.
      std::string ref = H_PathToFileURL(local);
      if (!fragment.empty()) ref += "#" + fragment;
      cached = "<A class=velto_cache HREF='" + LCL_HtmlAttr(ref) + "'>Cached</A>&nbsp;";
    }
  }
  // 3. The link's number.
  const std::int32_t n = ++link_count_INOUT;
  // 4. The numbered label goes in front of the link.
  std::string prefix, suffix;
  LCL_MarkerComments(show, ",,1", ",,2", prefix, suffix);
  // The label goes before whatever the element already holds. For the first link that can be the
  // BASE line, giving label, BASE, then the tag the caller appends.
  element_INOUT = prefix + "<SPAN style=\"background-color:pink\">" + cached + std::to_string(n) +
                  "</SPAN>&nbsp;" + suffix + element_INOUT;
  // 5. The block remembers the link's address under its number.
  link_lines_INOUT += "L~" + std::to_string(n) + "=" + LCL_BlockValue(address) + std::string(kCRLF) +
                      std::string(kLclKeyCclass) + "=" + std::string(kLclCclassValue) +
                      std::string(kCRLF);
}

namespace {

// Holds a reference to the lists, which must outlive it. Slot i of out_ is the new text of element
// i; a slot left empty drops that element, and slot 0 is unused because Text reads the text before
// the first tag straight from the lists.
class LinkWalk {
 public:
  // out_ is sized from n_, so n_ must stay declared before it.
  LinkWalk(const LclHtmlLists& lists, const std::string& url, bool show, bool add_links,
           std::int32_t tick_interval, const std::string& cache_folder)
      : L_(lists), n_(lists.Count()), out_(static_cast<std::size_t>(n_) + 1), show_(show),
        add_links_(add_links), tick_interval_(tick_interval), cache_folder_(cache_folder) {
    base_url_ = LCL_URLNoQuery(url);
  }

  void Run(std::int32_t report_no) {
    std::int32_t next_tick = tick_interval_ < 0 ? kNeverTick : tick_interval_;
    for (std::int32_t i = 1; i <= n_; ++i) {
      double current = i;
      PIS_Update(current, "", report_no, 0, 0);
      Step(i);
      LCL_Tick(i, next_tick, tick_interval_);
    }
  }

  std::string Text(const std::vector<std::string>& old_keys,
                   const std::vector<std::string>& old_values) const {
    std::string t = (have_html_ ? html_head_ : std::string("<HTML>")) + std::string(kCRLF) +
                    std::string(kLclBlockStart) + std::string(kCRLF);
    t += "EFK=" + std::string(show_ ? "True" : "False") + std::string(kCRLF);
    t += "L~MaxReqNo=" + std::to_string(link_count_) + std::string(kCRLF);
    for (std::size_t k = 1; k < old_keys.size() && k < old_values.size(); ++k) {
      // These entries are written anew from this walk; copying the old ones as well would repeat
      // them at every rewrite.
      if (old_keys[k].starts_with("L~") || old_keys[k] == "EFK" || old_keys[k] == kLclKeyCclass) {
        continue;
      }
      t += LCL_BlockKey(old_keys[k]) + "=" + LCL_BlockValue(old_values[k]) + std::string(kCRLF);
    }
    t += link_lines_;
    t += std::string(kCRLF) + std::string(kLclBlockEnd) + std::string(kCRLF);
    if (!L_.Text(0).empty() && L_.Text(0).find_first_not_of(" \t\r\n") != std::string::npos) {
      t += L_.Text(0);
    }
    for (std::int32_t i = 1; i <= n_; ++i) t += out_[i];
    return t;
  }

 private:
  void Step(std::int32_t i) {
    const std::string tag(L_.TagText(i));
    const std::string_view text = L_.Text(i);
    const std::string_view name = L_.TagName(i);
    // Inside an old shown label everything up to its ",,2" comment is dropped, including the
    // label's own Cached link, which would otherwise be numbered as a link of the page.
    if (in_skip_) {
      if (tag.find(",,2 -->") != std::string::npos) {
        in_skip_ = false;
        out_[i] = text;
        LineBreak(i);
      }
      return;
    }
    if (name == "!--") {
      if (tag.starts_with(kLclBlockStart)) {
        // Text writes a line break after the new block, so the one that followed the old block is
        // removed; otherwise each rewrite would add an empty line.
        out_[i] = text.starts_with(kCRLF) ? text.substr(kCRLF.size()) : text;
        return;
      }
      if (tag.starts_with("<!-- ,,")) {
        // A hidden label is a single comment holding both markers, so dropping it is enough. Only
        // the shown form, whose ",,1" comment closes at once, starts a skip.
        if (tag.compare(5, 3, ",,1") == 0 && tag.find(",,2 -->") == std::string::npos) in_skip_ = true;
        return;
      }
      PlainStore(i);
    } else if (name == "A") {
      // Without labels the links are stored as they are, while old labels are still dropped above;
      // this is how a rewrite removes them.
      if (!add_links_) {
        PlainStore(i);
        return;
      }
      // The page is read from a local file, so relative links need the original address as base. A
      // BASE written by an earlier rewrite is met before its link and sets base_done_, so no
      // second one is added.
      if (!base_done_) {
        out_[i] = "<BASE HREF='" + LCL_HtmlAttr(base_url_) + "'>" + std::string(kCRLF);
        base_done_ = true;
      }
      LCL_LinkInfoForAnchor(tag, out_[i], base_url_, link_count_, link_lines_, show_, cache_folder_);
      out_[i].append(tag).append(text);
      LineBreak(i);
    } else if (name == "BASE") {
      if (LCL_TakeBaseHref(HrefOf(tag), base_url_)) base_done_ = true;
      PlainStore(i);
    } else if (name == "HTML") {
      // The element's own slot stays empty, because Text writes this line ahead of the block.
      html_head_ = LCL_HtmlHeadLine(tag, text);
      have_html_ = true;
    } else {
      PlainStore(i);
    }
  }

  void PlainStore(std::int32_t i) {
    out_[i] = std::string(L_.TagText(i)).append(L_.Text(i));
    LineBreak(i);
  }

  // Adds no break where one already ends the element, so repeated rewrites do not grow the page.
  // Adjacent images stay joined, as white space between them would show as a gap. The first test
  // also keeps i + 1 within the lists.
  void LineBreak(std::int32_t i) {
    if (i >= n_) return;
    std::string& o = out_[i];
    if (o.empty() || o.back() == '\n') return;
    if (L_.TagName(i) == "IMG" && L_.TagName(i + 1) == "IMG") return;
    o += kCRLF;
  }

  const LclHtmlLists& L_;
  std::int32_t n_;
  std::vector<std::string> out_;
  bool show_, add_links_;
  std::int32_t tick_interval_;
  std::string cache_folder_;
  std::string base_url_;
  bool base_done_ = false;
  std::string html_head_;
  bool have_html_ = false;
  std::int32_t link_count_ = 0;
  std::string link_lines_;
  bool in_skip_ = false;
};

}  // namespace

void LCL_RewriteLinkInfo(const std::string& path, const std::string& url, bool show,
                         bool add_links, std::int32_t tick_interval,
                         const std::string& cache_folder, bool& completed_INOUT) {
  // 1. A page that cannot be read, split or was cut is not rewritten.
  LclHtmlLists lists;
  std::string reason;
  if (!LCL_ReadAndSplit(path, lists, reason) || lists.Truncated) return;
  // 2. Every link of the page is labelled in one walk.
  LinkWalk walk(lists, url, show, add_links, tick_interval, cache_folder);
  std::string scheme, host, p, params, query, combined, fragment;
  H_SplitURL(url, scheme, host, p, params, query, combined, fragment);
  std::int32_t report_no = 0;
  PIS_Start("Rewrite Page Element[s] to show link info\r\rProcessing: " + host + " [Page: " +
                FN_FileName(path, "\\") + "]",
            "", lists.Count(), "", report_no);
  // 3.-4. The walk under the report. However the walk ends, the report is
  // finished, so its window goes and the next report is numbered afresh; a
  // stop asked for through the report (from an update or from the finish)
  // leaves the page as it was.
  bool stopped = false;
  try {
    walk.Run(report_no);
  } catch (const runtime::VbError& e) {
    try {
      PIS_Done(report_no, kFalse);
    } catch (const runtime::VbError& done_error) {
      // A stop raised by the finish is dropped here so that the walk's own error decides the
      // outcome; any other error from the finish replaces it.
      if (done_error.Number() != kErrUserCancel) throw;
    }
    if (e.Number() != kErrUserCancel) throw;
    stopped = true;
  }
  if (!stopped) {
    try {
      PIS_Done(report_no, kFalse);
    } catch (const runtime::VbError& e) {
      if (e.Number() != kErrUserCancel) throw;
      stopped = true;
    }
  }
  if (stopped) {
    completed_INOUT = false;
    return;
  }
  // 5 to 7.
  std::vector<std::string> keys, values;
  // The old block must be read before Commit replaces the file it is in.
  LCL_ReadInfoBlock(path, keys, values, -1, false);
  LclOutput out(path);
  LCL_PutText(out, walk.Text(keys, values));
  if (!out.Commit(reason)) runtime::Raise(runtime::kErrPermissionDenied, reason);
}

}  // namespace velto
