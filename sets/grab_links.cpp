/*
 * Turns browser pages already saved to disk into request files for the current set. GRAB_FromIEDoc
 * drives the work: for each page it fills a GrabLinks with parallel lists, passes it through the
 * dropping functions, asks the user, then writes the request and keeps the page. Each dropping
 * function marks links in a flag vector and leaves the removal to GrabLinks::Keep, which holds the
 * lists in step. Local file names must be filled in before duplicates are looked for, and the page
 * must be localised before it is moved. The question functions prefer an installed hook to the
 * dialog.
 */
#include "sets/grab_links.h"

#include <algorithm>
#include <unordered_set>

#include "channel/lcl_localise.h"
#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "common/core/err.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "common/ui/mse.h"
#include "dialogs/mb_wrappers.h"
#include "keys/kreq_client.h"
#include "pages/grab_dialogs.h"
#include "pages/lst_items.h"
#include "pages/pg_saved.h"
#include "pages/req_add.h"
#include "pages/req_files.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "runtime/convert.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "web/html_links.h"

namespace velto {

namespace {

const std::string& MainIni() { return PAFN_State().gPAFN_MainIni; }

bool MainBool(const std::string& key, INI_MissingMode mode) { return INI_GetBool("Main", key, MainIni(), mode); }

// gCRCR between two warnings.
void AddWarning(std::string& warnings, const std::string& text) {
  // The separator goes only between two warnings, so a single warning starts without blank lines.
  if (!warnings.empty()) warnings += gCRCR();
  warnings += text;
}

// The first n characters, " .." marking a cut.
std::string Cut20(const std::string& text) { return text.size() > 20 ? text.substr(0, 20) + " .." : text; }

// Element i of a list, "" outside it.
std::string At(const L_ListS& l, std::int32_t i) { return L_GetS(l, i, ""); }

// The bounds 0 to 0 leave just the blank element, which the 1-based walks and Keep treat as no
// links.
L_ListS EmptyList() {
  L_ListS l(0, 0);
  return l;
}

// The column a rule tests (ColType 0 and 2 take the text after the
// following-text mark).
std::string RuleText(const std::string& text) {
  return text.starts_with(kLinkFollowingMark) ? text.substr(kLinkFollowingMark.size()) : text;
}

// The answer comes from the installed hook if there is one, else from the dialog. False makes
// GRAB_FromIEDoc end the whole grab; repeat set to true makes it collect the page's links again.
bool ConfirmLimit(double count, SetWin* win, const std::string& key, std::string& warnings,
                  const std::string& rule_text, bool& repeat) {
  auto& h = GRAB_Hooks().ConfirmLimit;
  if (h) return h(count, win, key, warnings, rule_text, repeat);
  return GRAB_ConfirmLimit(count, win, key, warnings, rule_text, repeat);
}

// True means that the links are to be collected again, perhaps with settings the user has just
// changed; false ends the grab.
bool NoneFound(const std::string& message, const std::string& rule_section, std::int32_t before,
               const std::string& frame, const L_ListS& tag_names, SetWin* win, const std::string& key,
               std::string& warnings, std::string& rule_text) {
  auto& h = GRAB_Hooks().NoneFoundDlg;
  if (h) return h(message, rule_section, before, frame, tag_names, win, key, warnings, rule_text);
  return GRAB_NoneFoundDlg(message, rule_section, before, frame, tag_names, win, key, warnings, rule_text);
}

// The lists are passed by reference, so what the user leaves in urls and texts is what the request
// file is written from. The other lists of GrabLinks are not passed along and must not be matched
// by index afterwards.
bool PickFromList(L_ListS& urls, L_ListS& texts, std::string& warnings, bool& repeat) {
  auto& h = GRAB_Hooks().PickFromList;
  if (h) return h(urls, texts, warnings, repeat);
  return GRAB_PickFromList(urls, texts, warnings, repeat);
}

void Step(const char* step) {
  if (auto& h = GRAB_Hooks().Step) h(step);
}

// The capture's information block: the first comment of the page that
// opens it.
std::string InfoBlock(const LclHtmlLists& lists) {
  // Only the first eight tags are looked at, so a comment further down the page that opens in the
  // same way is not taken for the block.
  const std::size_t n = std::min<std::size_t>(lists.TagTexts.size(), 8);
  for (std::size_t i = 0; i < n; ++i) {
    if (lists.TagTexts[i].starts_with("<!--ORL")) return lists.TagTexts[i];
  }
  return {};
}

void MsgOK(const std::string& text) {
  auto& h = GRAB_Hooks().MsgOK;
  if (h) return h(text);
  MB_MsgOK(text);
}

// The analysis of one saved page as the grab asks it.
struct PageAnalysis {
  // The caller sets path, url and folder before Run; Run fills lists, base and selection, and a
  // second Run works on the same members.
  std::string path, url, folder;
  LclHtmlLists lists;
  bool split = false;
  std::string base, selection;

  // GRAB_FromIEDoc first runs this with rewrite off, to read the page, and turns rewrite on only
  // in the last run, once the links have been taken.
  void Run(bool rewrite, bool selection_on, std::int32_t limit) {
    ShowFlags opts;
    opts.FetchOther = kTrue;
    std::string marks, summary;
    LCL_AnalysePage(path, url, marks, lists, opts, true, rewrite, selection_on, true, base, selection, 0, -1,
                    split, limit, folder, summary);
  }
  // Copies a vector into the 0-based array type that GRAB_CollectLinks takes; the copy does not
  // follow a later Run.
  VbArray<std::string> Arr(const std::vector<std::string>& v) const {
    VbArray<std::string> a;
    a.Assign(0, v);
    return a;
  }
};

}  // namespace

void GRAB_PostStatus(const std::string& text) {
  KREQ_PostStatusNow(text);
  MSE_HideInfoMsg();
}

// One state shared by all callers, built on the first call. The INI paths in it must be set before
// a grab reads them.
GrabState& GRAB_State() {
  static GrabState s;
  return s;
}

// The caller gets a reference to the one shared set, so a hook that is put in stays in force for
// later grabs until it is replaced or cleared.
GrabHooks& GRAB_Hooks() {
  static GrabHooks h;
  return h;
}

// The URL list alone decides the count. Its upper bound is the number of links because element 0
// is blank, and a list without storage counts as empty.
std::int32_t GrabLinks::Count() const { return urls.HasStorage() ? urls.Ubound() : 0; }

// Needs a flag vector of Count() + 1 elements, slot 0 being unused. With flags 1, 0, 1 for links 1
// to 3, each filled list becomes blank, link 1, link 3, with upper bound 2.
void GrabLinks::Keep(const std::vector<char>& keep) {
  // The count is taken once, before the loop, because urls is the first list to shrink and Count()
  // reads its bound.
  const std::int32_t n = Count();
  for (L_ListS* l : {&urls, &texts, &tags, &sources, &files}) {
    // Lists without links are left alone, which lets a caller empty the ones it no longer needs
    // and still use Keep for the rest.
    if (!l->HasStorage() || l->Ubound() < 1) continue;
    std::vector<std::string> kept{std::string()};
    kept.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 1; i <= n; ++i) {
      // The bound check lets a list shorter than urls take part: it gives up only the elements it
      // has.
      if (keep[static_cast<std::size_t>(i)] && i <= l->Ubound()) kept.push_back(std::move((*l)(i)));
    }
    // The kept strings were moved out of the list, so it is resized and then refilled from the
    // start, blank element included.
    l->ReDim(0, static_cast<std::int32_t>(kept.size()) - 1);
    for (std::size_t i = 0; i < kept.size(); ++i) (*l)(static_cast<std::int32_t>(i)) = std::move(kept[i]);
  }
}

bool GRAB_AccessErrCut(std::string_view selection, std::string& warning_OUT, std::string& frame_OUT) {
  warning_OUT.clear();
  frame_OUT.clear();
  const std::string open = std::string(kGrabAccessErr) + "=";
  const std::size_t s = selection.find(open);
  if (s == std::string_view::npos) return false;
  const std::size_t from = s + open.size();
  const std::string close = "." + std::string(kGrabAccessErr);
  std::size_t e = selection.find(close, from);
  // A mark that is not closed runs to the end of the text.
  if (e == std::string_view::npos) e = selection.size();
  const std::string_view mark = selection.substr(from, e - from);
  const std::size_t bar = mark.find('|');
  // Without a "|" the whole mark is warning text and the frame stays empty.
  const std::string_view text = bar == std::string_view::npos ? mark : mark.substr(0, bar);
  if (bar != std::string_view::npos) frame_OUT = std::string(mark.substr(bar + 1));
  warning_OUT = "***** WARNING. " + std::string(text) + " *****";
  return true;
}

void GRAB_CollectLinks(bool selected_only, const std::string& selection, const std::string& block,
                       const std::string& base,
                       const VbArray<std::string>& tag_names, const VbArray<std::string>& tag_texts,
                       const VbArray<std::string>& texts, bool images, bool add_attr_text, GrabLinks& links_OUT,
                       std::string& warnings_INOUT, std::string& problem_frame_OUT) {
  // Starting from blank lists matters because the caller collects again on every repeat; links of
  // an earlier round must not stay behind.
  links_OUT = GrabLinks();
  const std::string_view tag = images ? "IMG" : "A";
  const std::string_view attr = images ? "SRC" : "HREF";
  // The names of the places a link's text may come from, joined by "|". Images have no text after
  // the tag, so they rely on ALT and TITLE.
  const std::string sources =
      images ? std::string("ALT|TITLE") : std::string(kLinkTextAfter) + (add_attr_text ? "|TITLE|ALT" : "");
  const bool inner = !images && add_attr_text;
  if (selected_only) {
    // 1. The access-error mark of a frame Velto could not read.
    warnings_INOUT.clear();
    problem_frame_OUT.clear();
    std::string warning;
    // The information block is searched only when the selection holds no mark. A search that finds
    // nothing clears both outputs, so the second call starts clean.
    if (GRAB_AccessErrCut(selection, warning, problem_frame_OUT) ||
        GRAB_AccessErrCut(block, warning, problem_frame_OUT)) {
      warnings_INOUT = warning;
    }
    // 2. The links of the selected HTML, as far as the length limit.
    VbArray<std::string> chunks(1, {selection});
    // Set by the link reader when the HTML is longer than LCL_MaxLenHTML(). The links found up to
    // there are kept and the user is told that the list is incomplete.
    bool cut = false;
    HTML_GetLinkList(chunks, 1, base, links_OUT.urls, links_OUT.texts, links_OUT.tags, links_OUT.sources, "", "",
                     LCL_MaxLenHTML(), cut, tag, attr, !images, sources, inner);
    if (cut) {
      AddWarning(warnings_INOUT, "WARNING. List of links will be incomplete. Total Length of HTML exceeds " +
                                     std::to_string(LCL_MaxLenHTML()) + gCRCR() +
                                     ". Only first bytes have been processed." +
                                     "Links from rest of page will be ignored.");
    }
  } else {
    // The whole page needs no second parse: its tags and texts already come split from the
    // analysis.
    HTML_LinkListFromChunks(base, tag_names, tag_texts, texts, links_OUT.urls, links_OUT.texts, links_OUT.tags,
                            links_OUT.sources, tag, attr, !images, sources, inner);
  }
  // A page without matching tags may leave lists undimensioned; this gives them bounds, so the
  // later steps can index and count them.
  for (L_ListS* l : {&links_OUT.urls, &links_OUT.texts, &links_OUT.tags, &links_OUT.sources}) L_EnsureDimS(*l);
}

void GRAB_PrefixImgTxt(GrabLinks& links) {
  for (std::int32_t i = 1; i <= L_UbndS(links.texts, 0); ++i) links.texts(i) = "Image: " + links.texts(i);
}

void GRAB_DropCacheLinks(GrabLinks& links) {
  const std::int32_t n = links.Count();
  // One slot more than there are links, so flags are indexed by the link number itself.
  std::vector<char> keep(static_cast<std::size_t>(n) + 1, 1);
  bool any = false;
  for (std::int32_t i = n; i >= 1; --i) {
    const std::string tag = At(links.tags, i);
    // The unquoted form matches only with the blank that ends the constant; the quoted form needs
    // no blank because its closing quote ends the name.
    if (tag.find(kGrabCacheClass) != std::string::npos || tag.find(kGrabCacheClassQuoted) != std::string::npos) {
      keep[static_cast<std::size_t>(i)] = 0, any = true;
    }
  }
  if (any) links.Keep(keep);
}

void GRAB_LinkFileNames(GrabLinks& links) {
  const std::int32_t n = links.Count();
  // Gives files the same bounds as urls. GRAB_DropDupes indexes it without a check, so this
  // function must run first.
  links.files.ReDim(0, n);
  for (std::int32_t i = 1; i <= n; ++i) {
    // Only the returned name is used; the address parts are written to locals and discarded.
    std::string scheme, fragment, host, path, combined, params, query, fragment2, work, file_path;
    VbBool is_file = kFalse;
    links.files(i) = LCL_URLToFileName(links.urls(i), scheme, fragment, is_file, host, path, combined, params, query,
                                       fragment2, work, file_path);
  }
}

// Walks from the last link to the first, so the last of several equal links survives. For the
// files a, b, a the walk stores a (link 3) and b (link 2), then fails to store a again and drops
// link 1.
void GRAB_DropDupes(GrabLinks& links, SetWin* win, const std::string& folder_token) {
  const std::int32_t n = links.Count();
  std::vector<char> keep(static_cast<std::size_t>(n) + 1, 1);
  std::unordered_set<std::string> later;
  bool any = false;
  for (std::int32_t i = n; i >= 1; --i) {
    const std::string& file = links.files(i);
    // 1. A later link to the same local file stays; this one goes.
    bool drop = !later.insert(file).second;
    // 2. A page already listed on the set window goes too.
    if (!drop) {
      // The table is asked only for the last link to each file. If that link is dropped as already
      // listed, its name is still in the set, so earlier copies go as well without another lookup.
      const std::int32_t page = UAU_FindKeyInTable(folder_token, file);
      if (page > 0) {
        SetWin* w = win;
        std::string item;
        std::int16_t colour = 0;
        std::int32_t at = 0;
        drop = LST_ItemsOfPage(page, w, item, colour, at, "");
      }
    }
    // The link is only flagged here; removing it at once would shift the indexes and cost a pass
    // over the lists for each duplicate.
    if (drop) keep[static_cast<std::size_t>(i)] = 0, any = true;
  }
  if (any) links.Keep(keep);
}

void GRAB_ApplyRule(const std::string& section, const std::string& ftr_file, FltrCond& cond_OUT,
                    std::int16_t& col_type_OUT) {
  FLT_GetCond(section, ftr_file, cond_OUT, INI_MissingMode::kEmpty);
  // A rule without a column entry reads as 0, which GRAB_FilterByRule takes as the link text.
  col_type_OUT = INI_GetInt(section, std::string(kFltColKey), ftr_file, INI_MissingMode::kZero);
}

// Column 0 tests the text, 1 the URL, 2 either of them, 3 the tag and 4 the source of the text.
void GRAB_FilterByRule(GrabLinks& links, const FltrCond& cond, std::int16_t col_type) {
  const std::int32_t n = links.Count();
  std::vector<char> keep(static_cast<std::size_t>(n) + 1, 1);
  for (std::int32_t i = n; i >= 1; --i) {
    bool pass = false;
    switch (col_type) {
      case 0: pass = FLT_TestCond(RuleText(At(links.texts, i)), cond); break;
      case 1: pass = FLT_TestCond(At(links.urls, i), cond); break;
      case 2:
        pass = FLT_TestCond(RuleText(At(links.texts, i)), cond) || FLT_TestCond(At(links.urls, i), cond);
        break;
      case 3: pass = FLT_TestCond(At(links.tags, i), cond); break;
      case 4: pass = FLT_TestCond(At(links.sources, i), cond); break;
      // An unknown column number passes nothing, so such a rule removes every link.
      default: pass = false; break;
    }
    keep[static_cast<std::size_t>(i)] = pass ? 1 : 0;
  }
  // The URL and text lists keep step; tags and sources are done with.
  links.tags = EmptyList();
  links.sources = EmptyList();
  // Must follow the emptying of tags and sources, which Keep then skips; the local file names are
  // still filtered along with URLs and texts.
  links.Keep(keep);
}

void GRAB_DropBadSchemes(GrabLinks& links, bool file_allowed, bool no_warning, std::string& warnings_INOUT) {
  const std::int32_t n = links.Count();
  std::vector<char> keep(static_cast<std::size_t>(n) + 1, 1);
  std::vector<std::string> schemes;
  std::string sample;
  bool any = false;
  for (std::int32_t i = n; i >= 1; --i) {
    std::string scheme, host, path, params, query, combined, fragment;
    H_SplitURL(At(links.urls, i), scheme, host, path, params, query, combined, fragment);
    // Lower case before the comparison, so "HTTP" is accepted like "http".
    scheme = runtime::LCase(scheme);
    if (scheme == "http" || (scheme == "file" && file_allowed)) continue;
    keep[static_cast<std::size_t>(i)] = 0;
    any = true;
    const std::string named = scheme + ":";
    // Each scheme is named once in the warning, however many links use it.
    if (std::find(schemes.begin(), schemes.end(), named) == schemes.end()) schemes.push_back(named);
    // The length is tested before adding, so the sample may pass 300 characters by one entry.
    // Cut20 limits each text and URL to 20 characters plus " ..", which is 23 at most.
    if (sample.size() < 300) sample += gCR() + Cut20(At(links.texts, i)) + "[" + Cut20(At(links.urls, i)) + "]";
  }
  if (!any) return;
  // The links go even when the warning is switched off; no_warning silences only the message.
  links.Keep(keep);
  if (no_warning) return;
  std::string list;
  for (const std::string& s : schemes) list += (list.empty() ? "" : ", ") + s;
  AddWarning(warnings_INOUT, "WARNING. Only http: or file: addresses are accepted." + gCR() + "Other Links (" + list +
                                 ") will be ignored." + gCRCR() + "First links that will be ignored are:" + sample);
}

// A page that is already a local copy is not moved; its cache file is simply recorded. Otherwise
// saved_page no longer exists under its old name after success, so nothing may read it from there
// later.
bool GRAB_KeepFromPage(const std::string& saved_page, const std::string& cache_file, bool is_local_copy,
                       const std::string& req_file) {
  std::string from_page;
  if (is_local_copy) {
    from_page = cache_file;
  } else {
    // A free name beside the cache file; the saved page moves there.
    bool ok = IgnoreErrors([&] {
      VbBool created = kFalse;
      // The folder has to exist before the rename, since the cache may never have held a page from
      // this address.
      FM_MakeDirs(FN_Dir(cache_file), 0, created, -1);
      std::string free_name;
      if (FN_MakeUnusedName(cache_file, free_name, kFalse, kTrue) == kFalse || free_name.empty() ||
          free_name.starts_with("**")) {
        // Leaves only the lambda. from_page is still empty, so the check below reports the failure
        // just as it does for a raised error or a failed rename.
        return;
      }
      if (FM_RenameFile(saved_page, free_name, -1) != kFalse) from_page = free_name;
    });
    if (!ok || from_page.empty()) {
      MsgOK(std::string(kGrabFromPageErr));
      return false;
    }
  }
  // Reached only with a usable page, so after a failure this function leaves the request file's
  // Pafn entry untouched.
  INI_PutV("Main", "Pafn", from_page, req_file);
  return true;
}

void GRAB_AddTotal(std::int32_t n) {
  auto& s = GRAB_State();
  // The stored value is overwritten and not read here, so the total goes on from whatever the
  // shared state already holds.
  s.gTotalLinks += static_cast<float>(n);
  INI_PutV("Main", "TTLPg", runtime::CStr(s.gTotalLinks), MainIni());
}

// SelectedOnly and SkipLimitConfirm are references that the loop changes, so an answer given for
// one page also governs the pages after it. A plain return ends the grab for the remaining pages
// too; requests already made for earlier pages stay.
void GRAB_FromIEDoc(std::string& EntrySec, bool& SelectedOnly, std::string& FolderToken, bool& QuietIfNone,
                    bool& SkipLimitConfirm, bool& NoFilterRule, bool& ChooseFromList, bool& Images,
                    std::string& ReqKind) {
  const INI_MissingMode dflt = INI_MissingMode::kCurrent;
  // 1. Kind: the word, the size note and minimum of images, the text
  // sources of links.
  const std::string kind = Images ? "Images" : "Links";
  std::string size_note;
  std::int32_t min_bytes = 0;
  bool add_attr = false;
  if (Images) {
    const double kb = INI_GetNum("Main", "ImgMinSz", MainIni(), INI_MissingMode::kZero);
    if (kb > 0) {
      size_note = " Only images bigger than " + runtime::CStr(kb) + " kBytes will be added. ";
      // The setting is in kilobytes and may have a fraction: 1.5 becomes 1536 bytes. For links, or
      // without a setting, the minimum stays 0.
      min_bytes = static_cast<std::int32_t>(kb * 1024);
    }
  } else {
    add_attr = MainBool("F7AddAttrTxt", INI_MissingMode::kEmpty);
  }
  // 2. One request number for the whole grab, taken before anything is found.
  std::string set_section;
  std::int32_t req_no = 0;
  REQ_NextNo(set_section, req_no);
  // 3. The saved pages.
  const auto& gs = GRAB_State();
  const std::string plist = INI_GetV(EntrySec, "PList", gs.DetlIni, INI_MissingMode::kEmpty);
  VbArray<std::string> pages;
  if (!plist.empty()) CHUNK_SplitX(plist, "|", CHUNK_NoExclude, pages, 1, CHUNK_EscMark);
  if (plist.empty() || !pages.IsDimensioned()) {
    MsgOK(std::string(kGrabNoIEText) + gCRCR() + std::string(kGrabNoIEReason));
    return;
  }
  SetWin* win = SET_State().CurrentSetWin;
  // Checked before the first page is read, because the steps after the loop dereference the window
  // when the request is already being built.
  if (win == nullptr) runtime::Raise(runtime::kErrObjectVariableNotSet, "There is no current set window");
  // The two routes have their own settings. On the direct route duplicates are dropped unless the
  // setting says otherwise.
  const bool no_dupes = ChooseFromList ? MainBool("GrabListNoDupes", INI_MissingMode::kEmpty)
                                       : INI_GetBoolOr("Main", "AddToSet_NoDupes", MainIni(), true);

  // 4. Each saved page in list order.
  for (std::int32_t p = pages.LBound(); p <= pages.UBound(); ++p) {
    const std::string saved = pages(p);
    // A blank entry in the list is passed over and does not end the grab.
    if (saved.empty()) continue;
    // 4.1 Its information and cache file.
    std::string title, page_url, sel_url, local_path;
    VbBool is_copy = kFalse, frames = kFalse;
    GRAB_ResolvePage(saved, title, page_url, sel_url, is_copy, local_path, frames);
    std::string scheme, norm, fragment;
    VbBool is_file = kFalse;
    const std::string cache_file =
        LCL_LocalFileForURL(sel_url, scheme, is_file, norm, fragment, FolderToken, kFalse, kFalse);
    // A file link is only taken from a page that is itself a local file.
    const bool page_is_file = !local_path.empty();
    // 4.2 Analysis: the base address and, when asked, the selection.
    PageAnalysis a;
    a.path = saved;
    a.url = sel_url;
    a.folder = FolderToken;
    a.Run(false, SelectedOnly, -1);
    // Remembers whether a.selection has been extracted, since the user may switch to the selection
    // only after the first round.
    bool selection_done = SelectedOnly;
    Step("analysed");
    // The collectors receive this base together with the links, so the grab stops here rather than
    // collect without one.
    if (a.base.empty()) runtime::Raise(kErrGrabNoBase, "The page " + saved + " gives no base address");

    // 4.3 Collect, filter and confirm, again while the user asks.
    GrabLinks links;
    // Declared outside the loop because the last round's warnings, rule name and condition are
    // still needed when the request file is written.
    std::string warnings, problem_frame, rule_section, rule_text, key;
    FltrCond cond;
    std::int16_t col_type = 0;
    bool rule_applied = false;
    for (;;) {
      // Built anew in each round, as a repeat may have analysed the page again and replaced
      // a.lists.
      const VbArray<std::string> names = a.Arr(a.lists.TagNames), tag_texts = a.Arr(a.lists.TagTexts),
                                 texts = a.Arr(a.lists.Texts);
      // B. Collection.
      warnings.clear();
      GRAB_CollectLinks(SelectedOnly, a.selection, InfoBlock(a.lists), a.base, names, tag_texts, texts, Images, add_attr, links, warnings,
                        problem_frame);
      if (Images) {
        if (MainBool("ImgAddTxt", INI_MissingMode::kEmpty)) GRAB_PrefixImgTxt(links);
      } else {
        GRAB_DropCacheLinks(links);
      }
      // C. Duplicates.
      GRAB_LinkFileNames(links);
      if (no_dupes) GRAB_DropDupes(links, win, FolderToken);
      // D. The filter rule.
      const std::int32_t before_rule = links.Count();
      rule_section.clear();
      rule_text.clear();
      rule_applied = false;
      // Read again in each round, so a rule switched on or off in a dialog takes effect on the
      // repeat. Images are never filtered by a rule.
      if (!NoFilterRule && !Images && MainBool("EL", dflt)) {
        // The raw setting is read as well, because a failed FLT_SelectedRule alone does not tell
        // "no rule chosen" from "chosen rule is gone"; only the second earns a warning.
        const std::string selected =
            INI_GetV(std::string(kFltSection), std::string(kFltSelKey), gs.FtrIni, INI_MissingMode::kEmpty);
        std::string name;
        FltrCond selected_cond;
        std::int16_t column = 0;
        if (FLT_SelectedRule(gs.FtrIni, name, selected_cond, column)) {
          rule_section = name;
          rule_text = gCRCR() + "Rule for Get Links Containing: " + gCR() + " " +
                      FLT_RuleText(name, FLT_LinkColumns(), gs.FtrIni);
          GRAB_ApplyRule(name, gs.FtrIni, cond, col_type);
          GRAB_FilterByRule(links, cond, col_type);
          rule_applied = true;
        } else if (!selected.empty()) {
          AddWarning(warnings, "WARNING. The link filter rule \"" + selected +
                                   "\" no longer exists. No rule has been applied.");
        }
      }
      // E. Schemes.
      GRAB_DropBadSchemes(links, page_is_file, MainBool("F7Wng4SchemeOff", INI_MissingMode::kEmpty), warnings);
      // F. The confirmation key.
      key = ChooseFromList ? "NoneOrLmtGrabSel" : rule_applied ? "NoneOrLmt" : "NoneOrLmtESonly";
      // G. Confirmation.
      bool repeat = false;
      // The upper bound is held at 0 or more, so a page without tags still gives a valid list with
      // one blank element.
      L_ListS tag_names(0, std::max<std::int32_t>(0, static_cast<std::int32_t>(a.lists.TagNames.size()) - 1));
      for (std::size_t t = 0; t < a.lists.TagNames.size(); ++t) tag_names(static_cast<std::int32_t>(t)) = a.lists.TagNames[t];
      if (!ChooseFromList) {
        if (SkipLimitConfirm) {
          // The permission to skip is used up at once: a repeat of this page, or the next page,
          // asks again.
          SkipLimitConfirm = false;
        } else {
          const double count = L_UbndS(links.texts, 0);
          if (!ConfirmLimit(count, win, key, warnings, rule_text, repeat)) return;
        }
        // If the limit dialog has already asked for a repeat, an empty list is not reported,
        // because the next round may find links.
        if (!repeat && links.Count() == 0) {
          if (QuietIfNone) return;
          const std::string msg = "Add " + std::string(SelectedOnly ? "Selected" : "All") + " " + kind + ". No " +
                                  (no_dupes ? "(new) " : "") + kind + " found.";
          if (!NoneFound(msg, rule_section, before_rule, problem_frame, tag_names, win, key, warnings, rule_text)) {
            return;
          }
          repeat = true;
        }
        // The dialogs leave the choice between selection and whole page in the settings, and a
        // repeat picks it up from there. The pick-list route below reads its own key.
        if (repeat) SelectedOnly = MainBool("ES", dflt);
      } else {
        if (links.Count() == 0) {
          const std::string msg = "Select " + kind + ". No " + kind + " Found.";
          if (!NoneFound(msg, rule_section, before_rule, problem_frame, tag_names, win, key, warnings, rule_text)) {
            return;
          }
          repeat = true;
        } else if (!PickFromList(links.urls, links.texts, warnings, repeat)) {
          return;
        }
        if (repeat) SelectedOnly = MainBool("GrabListES", INI_MissingMode::kEmpty);
      }
      if (!repeat) break;
      // A repeat over a selection not yet extracted analyses again.
      if (SelectedOnly && !selection_done) {
        // Happens at most once for a page. Going back from the selection to the whole page needs
        // no new analysis.
        a.Run(false, true, -1);
        selection_done = true;
      }
    }

    Step("filtered");
    // 4.4 The request file.
    ShowFlags flags;
    SET_GetShowFlags(*win, flags);
    std::string req_file;
    REQ_WriteFile(saved, set_section, req_no, title, page_url, sel_url, req_file, links.urls, links.texts,
                  EmptyList(), flags, min_bytes, ReqKind);
    // An empty name means that no request file was written; nothing has been added to the lists
    // for this page yet.
    if (req_file.empty()) return;
    // 4.5 The rule goes with the request.
    if (rule_applied) {
      FLT_PutCond(rule_section, req_file, cond);
      INI_PutV(rule_section, std::string(kFltColKey), col_type, req_file);
    }
    Step("requested");
    // 4.6 The status line.
    const std::int32_t n = L_UbndS(links.urls, 0);
    GRAB_PostStatus("Found " + std::to_string(n) + " " + kind + "." + size_note + " Adding to Lists and Requesting pages.");
    // 4.7 Warnings not shown yet.
    if (!warnings.empty()) MsgOK(warnings);
    // 4.8 The pages join the lists and are requested.
    std::string files = req_file;
    bool missing = false;
    // The call gets its own copy of the name, so req_file still names the request for the steps
    // below whatever happens to the copy.
    GRAB_AddReqToLists(files, *win, nullptr, false, missing, false);
    Step("listed");
    // 4.9 The request file of this run.
    VbBool added = kFalse;
    win->SetCDSPinis(CHUNK_AddItem(win->dCDSPinis(), req_file, "|", CHUNK_NoExclude, 0, kFalse, kFalse, added));
    // 4.10 The saved page is localised and kept as the From Page.
    if (is_copy == kFalse) a.Run(true, true, 100);
    // Comes after the localising run because that run works on the page under its saved name,
    // which this call may move. A failure shows a message but does not stop the grab: the links
    // are already requested and still count in the total.
    GRAB_KeepFromPage(saved, cache_file, is_copy != kFalse, req_file);
    // 4.11 The running total.
    GRAB_AddTotal(n);
    Step("localised");
  }
}

}  // namespace velto
