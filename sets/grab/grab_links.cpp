/*
 * Turns the links or images of saved pages into request files and lists them on the current set
 * window. GRAB_FromIEDoc walks the saved pages of an entry; for each one GrabPage analyses it,
 * FindLinks collects, filters and confirms until the user stops asking for another look, and
 * RequestAndList writes and lists the result. GrabRun lasts for the whole grab, so an answer given
 * on one page also holds for the next, while GrabFound belongs to a single page. The lists in
 * GrabLinks run side by side from element 1 and are shortened together through Keep. A false from
 * any stage ends the grab, later pages included.
 */
#include "sets/grab/grab_links.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "channel/lcl_localise.h"
#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "common/core/installed_seam.h"
#include "common/core/err.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "common/ui/mse.h"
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
#include "sets/window/run_msg.h"
#include "web/html_links.h"

namespace velto {

namespace {

const std::string& MainIni() { return PAFN_State().gPAFN_MainIni; }

bool MainBool(const std::string& key, INI_MissingMode mode) { return INI_GetBool("Main", key, MainIni(), mode); }

// gCRCR between two warnings.
void AddWarning(std::string& warnings, const std::string& text) {
  if (!warnings.empty()) warnings += gCRCR();
  warnings += text;
}

// The first n characters, " .." marking a cut.
std::string Cut20(const std::string& text) { return text.size() > 20 ? text.substr(0, 20) + " .." : text; }

// Element i of a list, "" outside it.
std::string At(const L_ListS& l, std::int32_t i) { return L_GetS(l, i, ""); }

L_ListS EmptyList() {
  L_ListS l(0, 0);
  return l;
}

// The column a rule tests (ColType 0 and 2 take the text after the
// following-text mark).
std::string RuleText(const std::string& text) {
  return text.starts_with(kLinkFollowingMark) ? text.substr(kLinkFollowingMark.size()) : text;
}

// The seam is made at its first use and is the one object behind both Ui() and GRAB_InstallUi, so
// what is installed there is what Confirm and Step talk to.
InstalledSeam<GrabUi, GrabDialogs>& UiSeam() {
  static InstalledSeam<GrabUi, GrabDialogs> seam;
  return seam;
}

GrabUi& Ui() { return UiSeam().Get(); }

void Step(const char* step) { Ui().StepDone(step); }

// The capture's information block: the first comment of the page that
// opens it.
std::string InfoBlock(const LclHtmlLists& lists) {
  // Elements run from 0 to Count() inclusive, hence the + 1, and at most the first 8 are looked
  // at: a Count() of 3 checks 0 to 3, a Count() of 50 checks 0 to 7.
  const std::int32_t n = std::min<std::int32_t>(lists.Count() + 1, 8);
  for (std::int32_t i = 0; i < n; ++i) {
    if (lists.TagText(i).starts_with("<!--ORL")) return std::string(lists.TagText(i));
  }
  return {};
}

// The analysis of one saved page as the grab asks it.
struct PageAnalysis {
  std::string path, url, folder;
  LclHtmlLists lists;
  // The split (kept between runs), the base address and the selection.
  LclAnalyseResult result;

  // The outcome goes into `lists` and `result`, where CollectAndFilter reads the selection and
  // base address. It is run again on the same object: by FindLinks for a selection skipped at
  // first, and by RequestAndList with `rewrite` on. `marks` is not used afterwards.
  void Run(bool rewrite, bool selection_on, std::int32_t limit) {
    ShowFlags opts;
    opts.FetchOther = kTrue;
    std::string marks;
    LCL_AnalysePage({.Path = path,
                     .URL = url,
                     .Flags = opts,
                     .KeepLists = true,
                     .WriteMode = rewrite,
                     .SelectionMode = selection_on,
                     .BaseOnlyMode = true,
                     .TickInterval = limit,
                     .CacheFolder = folder},
                    marks, lists, result);
  }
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

GrabState& GRAB_State() {
  static GrabState s;
  return s;
}

// This and the two methods below only pass on to the dialogs, so Confirm can ask through Ui()
// without knowing who answers.
bool GrabDialogs::ConfirmLimit(double count, SetWin* win, const std::string& key, std::string& warnings,
                               const std::string& rule_text, bool& repeat) {
  return GRAB_ConfirmLimit(count, win, key, warnings, rule_text, repeat);
}

bool GrabDialogs::NoneFound(const std::string& message, const std::string& rule_section, std::int32_t count_before,
                            const std::string& problem_frame, const L_ListS& tag_names, SetWin* win,
                            const std::string& key, std::string& warnings, std::string& rule_text) {
  return GRAB_NoneFoundDlg(message, rule_section, count_before, problem_frame, tag_names, win, key, warnings,
                           rule_text);
}

bool GrabDialogs::PickFromList(L_ListS& urls, L_ListS& texts, std::string& warnings, bool& repeat) {
  return GRAB_PickFromList(urls, texts, warnings, repeat);
}

GrabUi* GRAB_InstallUi(GrabUi* ui) { return UiSeam().Install(ui); }

// Links count from 1 and element 0 is a filler, so the upper bound is the count; lists with no
// storage yet give 0.
std::int32_t GrabLinks::Count() const { return urls.HasStorage() ? urls.Ubound() : 0; }

// `keep` needs Count() + 1 entries, and entry 0 is ignored. All five lists are cut by the same
// flags, so one index still means one link in each. With three links and flags 1, 0, 1 for them,
// links 1 and 3 become 1 and 2 and each full list ends as 0 to 2. Lists without storage or without
// an element 1 are left alone.
void GrabLinks::Keep(const std::vector<char>& keep) {
  const std::int32_t n = Count();
  for (L_ListS* l : {&urls, &texts, &tags, &sources, &files}) {
    if (!l->HasStorage() || l->Ubound() < 1) continue;
    // Starts with the filler for element 0, so the first kept link lands at 1.
    std::vector<std::string> kept{std::string()};
    kept.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 1; i <= n; ++i) {
      // The bound test covers a list shorter than the URL list. Elements are moved out before
      // ReDim, so nothing hangs on whether it preserves what the list held.
      if (keep[static_cast<std::size_t>(i)] && i <= l->Ubound()) kept.push_back(std::move((*l)(i)));
    }
    l->ReDim(0, static_cast<std::int32_t>(kept.size()) - 1);
    for (std::size_t i = 0; i < kept.size(); ++i) (*l)(static_cast<std::int32_t>(i)) = std::move(kept[i]);
  }
}

// With X for kGrabAccessErr, the mark reads X=text|frame.X; the text becomes the warning and the
// frame goes to frame_OUT. Both outputs are cleared first, so they are empty when false is
// returned. Without a bar the whole mark is the text and the frame stays empty.
bool GRAB_AccessErrCut(std::string_view selection, std::string& warning_OUT, std::string& frame_OUT) {
  warning_OUT.clear();
  frame_OUT.clear();
  const std::string open = std::string(kGrabAccessErr) + "=";
  const std::size_t s = selection.find(open);
  if (s == std::string_view::npos) return false;
  const std::size_t from = s + open.size();
  const std::string close = "." + std::string(kGrabAccessErr);
  std::size_t e = selection.find(close, from);
  // A mark with no closing part runs to the end of the selection.
  if (e == std::string_view::npos) e = selection.size();
  const std::string_view mark = selection.substr(from, e - from);
  const std::size_t bar = mark.find('|');
  const std::string_view text = bar == std::string_view::npos ? mark : mark.substr(0, bar);
  if (bar != std::string_view::npos) frame_OUT = std::string(mark.substr(bar + 1));
  warning_OUT = "***** WARNING. " + std::string(text) + " *****";
  return true;
}

// There are two sources: with selected_only the selected HTML is parsed here, up to the length
// limit; otherwise the tags and texts the page analysis already split are used. links_OUT is
// emptied first, its file names too, which GRAB_LinkFileNames must fill again.
void GRAB_CollectLinks(bool selected_only, const std::string& selection, const std::string& block,
                       const std::string& base,
                       const VbArray<std::string>& tag_names, const VbArray<std::string>& tag_texts,
                       const VbArray<std::string>& texts, bool images, bool add_attr_text, GrabLinks& links_OUT,
                       std::string& warnings_INOUT, std::string& problem_frame_OUT) {
  links_OUT = GrabLinks();
  const std::string_view tag = images ? "IMG" : "A";
  const std::string_view attr = images ? "SRC" : "HREF";
  const std::string sources =
      images ? std::string("ALT|TITLE") : std::string(kLinkTextAfter) + (add_attr_text ? "|TITLE|ALT" : "");
  // Attributes of inner tags are asked for only with links, and only when the user wants attribute
  // texts added.
  const bool inner = !images && add_attr_text;
  if (selected_only) {
    // 1. The access-error mark of a frame Velto could not read.
    warnings_INOUT.clear();
    problem_frame_OUT.clear();
    std::string warning;
    // The information block is searched only when the selection holds no mark, so a mark in the
    // selection wins.
    if (GRAB_AccessErrCut(selection, warning, problem_frame_OUT) ||
        GRAB_AccessErrCut(block, warning, problem_frame_OUT)) {
      warnings_INOUT = warning;
    }
    // 2. The links of the selected HTML, as far as the length limit.
    VbArray<std::string> chunks(1, {selection});
    const LinkListRequest req{.base = base,
                              .reserved1 = "",
                              .reserved2 = "",
                              .arr_limit = LCL_MaxLenHTML(),
                              .tag_name = std::string(tag),
                              .url_attr = std::string(attr),
                              .scope = !images,
                              .text_sources = sources,
                              .inner_attrs = inner};
    LinkListResult listed;
    HTML_GetLinkList(chunks, 1, req, listed);
    links_OUT.urls = std::move(listed.urls);
    links_OUT.texts = std::move(listed.link_texts);
    links_OUT.tags = std::move(listed.link_tags);
    links_OUT.sources = std::move(listed.sources);
    // Reaching the limit is no failure: the links found so far stay in the lists and the user is
    // told that the rest is left out.
    if (listed.cut) {
      AddWarning(warnings_INOUT, "WARNING. List of links will be incomplete. Total Length of HTML exceeds " +
                                     std::to_string(LCL_MaxLenHTML()) + gCRCR() +
                                     ". Only first bytes have been processed." +
                                     "Links from rest of page will be ignored.");
    }
  } else {
    HTML_LinkListFromChunks(base, tag_names, tag_texts, texts, links_OUT.urls, links_OUT.texts, links_OUT.tags,
                            links_OUT.sources, tag, attr, !images, sources, inner);
  }
  for (L_ListS* l : {&links_OUT.urls, &links_OUT.texts, &links_OUT.tags, &links_OUT.sources}) L_EnsureDimS(*l);
}

void GRAB_PrefixImgTxt(GrabLinks& links) {
  // An image without a text still gets "Image: ". As CollectAndFilter calls this before the scheme
  // check, the sample in that check's warning shows the prefix too.
  for (std::int32_t i = 1; i <= L_UbndS(links.texts, 0); ++i) links.texts(i) = "Image: " + links.texts(i);
}

// The class is looked for in both its plain and its quoted form. Links are only marked in the loop
// and removed in one go afterwards, so the indices stay valid while it runs.
void GRAB_DropCacheLinks(GrabLinks& links) {
  const std::int32_t n = links.Count();
  std::vector<char> keep(static_cast<std::size_t>(n) + 1, 1);
  bool any = false;
  for (std::int32_t i = n; i >= 1; --i) {
    const std::string tag = At(links.tags, i);
    if (tag.find(kGrabCacheClass) != std::string::npos || tag.find(kGrabCacheClassQuoted) != std::string::npos) {
      keep[static_cast<std::size_t>(i)] = 0, any = true;
    }
  }
  if (any) links.Keep(keep);
}

// GRAB_DropDupes compares these names, so this has to run before it. Two addresses that map to the
// same local file thereby count as one link. The other parts the call gives out are not needed.
void GRAB_LinkFileNames(GrabLinks& links) {
  const std::int32_t n = links.Count();
  links.files.ReDim(0, n);
  for (std::int32_t i = 1; i <= n; ++i) {
    std::string scheme, fragment, host, path, combined, params, query, fragment2, work, file_path;
    VbBool is_file = kFalse;
    links.files(i) = LCL_URLToFileName(links.urls(i), scheme, fragment, is_file, host, path, combined, params, query,
                                       fragment2, work, file_path);
  }
}

void GRAB_DropDupes(GrabLinks& links, SetWin* win, const std::string& folder_token) {
  const std::int32_t n = links.Count();
  std::vector<char> keep(static_cast<std::size_t>(n) + 1, 1);
  std::unordered_set<std::string> later;
  bool any = false;
  // Going from the end makes the last of several equal links the one that stays: for files a, b,
  // a, link 3 enters a, link 2 enters b, and link 1 finds a taken and goes.
  for (std::int32_t i = n; i >= 1; --i) {
    const std::string& file = links.files(i);
    // 1. A later link to the same local file stays; this one goes.
    bool drop = !later.insert(file).second;
    // 2. A page already listed on the set window goes too.
    if (!drop) {
      // Being in the page table is not enough to drop a link: the page must also have an item on
      // this set window. The lookup is skipped for links already dropped as repeats.
      const std::int32_t page = UAU_FindKeyInTable(folder_token, file);
      if (page > 0) {
        // The call takes the window by a variable of its own, so `win` stays the same for the next
        // link.
        SetWin* w = win;
        std::string item;
        std::int16_t colour = 0;
        std::int32_t at = 0;
        drop = LST_ItemsOfPage(page, w, item, colour, at, "");
      }
    }
    if (drop) keep[static_cast<std::size_t>(i)] = 0, any = true;
  }
  if (any) links.Keep(keep);
}

// Reads the condition and its column from the same section. A rule without a column entry gets
// type 0, which tests the link's text.
void GRAB_ApplyRule(const std::string& section, const std::string& ftr_file, FltrCond& cond_OUT,
                    std::int16_t& col_type_OUT) {
  FLT_GetCond(section, ftr_file, cond_OUT, INI_MissingMode::kEmpty);
  col_type_OUT = INI_GetInt(section, std::string(kFltColKey), ftr_file, INI_MissingMode::kZero);
}

// The column type picks what is tested: 0 the text, 1 the address, 2 either of the two, 3 the tag,
// 4 the text source. Any other number passes nothing, so such a rule empties the list.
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
      default: pass = false; break;
    }
    keep[static_cast<std::size_t>(i)] = pass ? 1 : 0;
  }
  // The URL and text lists keep step; tags and sources are done with.
  links.tags = EmptyList();
  links.sources = EmptyList();
  // The two lists emptied above end at element 0, so Keep passes over them; the file names are
  // still cut along with addresses and texts. A later step that needs tags or sources must come
  // before this one.
  links.Keep(keep);
}

// Keeps http links, and file links only when file_allowed is set; the scheme is compared in lower
// case. The warning names each dropped scheme once, with a sample of dropped links.
void GRAB_DropBadSchemes(GrabLinks& links, bool file_allowed, bool no_warning, std::string& warnings_INOUT) {
  const std::int32_t n = links.Count();
  std::vector<char> keep(static_cast<std::size_t>(n) + 1, 1);
  std::vector<std::string> schemes;
  std::string sample;
  bool any = false;
  for (std::int32_t i = n; i >= 1; --i) {
    std::string scheme, host, path, params, query, combined, fragment;
    H_SplitURL(At(links.urls, i), scheme, host, path, params, query, combined, fragment);
    scheme = runtime::LCase(scheme);
    if (scheme == "http" || (scheme == "file" && file_allowed)) continue;
    keep[static_cast<std::size_t>(i)] = 0;
    any = true;
    const std::string named = scheme + ":";
    if (std::find(schemes.begin(), schemes.end(), named) == schemes.end()) schemes.push_back(named);
    // The length is tested before an entry is added, so entries are never cut in the middle and
    // the sample can pass 300 by one entry. Text and address show at most 20 characters each, plus
    // the cut mark.
    if (sample.size() < 300) sample += gCR() + Cut20(At(links.texts, i)) + "[" + Cut20(At(links.urls, i)) + "]";
  }
  if (!any) return;
  // Comes before the no_warning test: switching the warning off silences the message but still
  // drops the links.
  links.Keep(keep);
  if (no_warning) return;
  std::string list;
  for (const std::string& s : schemes) list += (list.empty() ? "" : ", ") + s;
  AddWarning(warnings_INOUT, "WARNING. Only http: or file: addresses are accepted." + gCR() + "Other Links (" + list +
                                 ") will be ignored." + gCRCR() + "First links that will be ignored are:" + sample);
}

// A local copy is recorded under its cache file and nothing is moved. Any other saved page is
// renamed into the cache file's folder, so it is no longer under its old path afterwards. On
// failure the user gets a message and the request file gets no Pafn entry.
bool GRAB_KeepFromPage(const std::string& saved_page, const std::string& cache_file, bool is_local_copy,
                       const std::string& req_file) {
  std::string from_page;
  if (is_local_copy) {
    from_page = cache_file;
  } else {
    // A free name beside the cache file; the saved page moves there.
    bool ok = IgnoreErrors([&] {
      VbBool created = kFalse;
      FM_MakeDirs(FN_Dir(cache_file), 0, created, -1);
      std::string free_name;
      // No free name can show as kFalse, an empty name or one starting with "**". Leaving here
      // keeps from_page empty, which the test below treats like a raised error.
      if (FN_MakeUnusedName(cache_file, free_name, kFalse, kTrue) == kFalse || free_name.empty() ||
          free_name.starts_with("**")) {
        return;
      }
      // from_page is set only after the rename worked, so the request file does not name a place
      // the page never reached.
      if (FM_RenameFile(saved_page, free_name, -1) != kFalse) from_page = free_name;
    });
    if (!ok || from_page.empty()) {
      SET_RunMsgOK(std::string(kGrabFromPageErr));
      return false;
    }
  }
  INI_PutV("Main", "Pafn", from_page, req_file);
  return true;
}

// The total is written to the main INI at each call, so a grab that ends at a later page has
// already recorded the earlier ones.
void GRAB_AddTotal(std::int32_t n) {
  auto& s = GRAB_State();
  s.gTotalLinks += static_cast<float>(n);
  INI_PutV("Main", "TTLPg", runtime::CStr(s.gTotalLinks), MainIni());
}

namespace {

// What one grab keeps across its pages: the caller's switches (the user's
// answers may change SelectedOnly and SkipLimitConfirm), the kind of item,
// the request number and the set window.
struct GrabRun {
  GrabRun(bool selected_only, const std::string& folder_token, bool quiet_if_none, bool skip_limit_confirm,
          bool no_filter_rule, bool choose_from_list, bool images, const std::string& req_kind)
      : SelectedOnly(selected_only),
        FolderToken(folder_token),
        QuietIfNone(quiet_if_none),
        SkipLimitConfirm(skip_limit_confirm),
        NoFilterRule(no_filter_rule),
        ChooseFromList(choose_from_list),
        Images(images),
        ReqKind(req_kind) {}
  bool SelectedOnly;
  // A reference to the caller's string, as is ReqKind: a GrabRun must not outlive the arguments it
  // was made from.
  const std::string& FolderToken;
  bool QuietIfNone;
  bool SkipLimitConfirm;
  bool NoFilterRule;
  bool ChooseFromList;
  bool Images;
  const std::string& ReqKind;
  std::string kind;
  std::string size_note;
  std::int32_t min_bytes = 0;
  bool add_attr = false;
  std::string set_section;
  std::int32_t req_no = 0;
  // Not owned. GRAB_FromIEDoc sets it before the first page, and RequestAndList uses it without
  // asking for null.
  SetWin* win = nullptr;
  bool no_dupes = false;
};

// The links of one page as collected, filtered and confirmed.
struct GrabFound {
  GrabLinks links;
  std::string warnings, problem_frame, rule_section, rule_text, key;
  FltrCond cond;
  std::int16_t col_type = 0;
  bool rule_applied = false;
  // Links left after the duplicates went but before the rule ran; NoneFound gets it beside the
  // rule's name, so an empty list can be told from one the rule emptied.
  std::int32_t before_rule = 0;
};

// 1. Kind: the word, the size note and minimum of images, the text sources
// of links.
void ChooseKind(GrabRun& run) {
  run.kind = run.Images ? "Images" : "Links";
  if (run.Images) {
    const double kb = INI_GetNum("Main", "ImgMinSz", MainIni(), INI_MissingMode::kZero);
    if (kb > 0) {
      run.size_note = " Only images bigger than " + runtime::CStr(kb) + " kBytes will be added. ";
      // The setting is in kBytes and may have a fraction: 2.5 gives 2560 bytes. With 0 or less
      // there is no note and min_bytes stays 0.
      run.min_bytes = static_cast<std::int32_t>(kb * 1024);
    }
  } else {
    run.add_attr = MainBool("F7AddAttrTxt", INI_MissingMode::kEmpty);
  }
}

// B. to E.: the links of the page collected, duplicates dropped, the
// selected filter rule applied and unusable schemes dropped.
void CollectAndFilter(const GrabRun& run, const PageAnalysis& a, bool page_is_file, GrabFound& f) {
  // Each pass starts from the analysis, not from the lists of the pass before, and reads the
  // settings anew. A repeat after the user changed a setting can therefore bring back links that
  // were filtered out earlier.
  const INI_MissingMode dflt = INI_MissingMode::kCurrent;
  const auto& gs = GRAB_State();
  const VbArray<std::string> names = a.Arr(a.lists.TagNames()), tag_texts = a.Arr(a.lists.TagTexts()),
                             texts = a.Arr(a.lists.Texts());
  // B. Collection.
  f.warnings.clear();
  GRAB_CollectLinks(run.SelectedOnly, a.result.Selection, InfoBlock(a.lists), a.result.BaseURL, names, tag_texts, texts, run.Images,
                    run.add_attr, f.links, f.warnings, f.problem_frame);
  if (run.Images) {
    if (MainBool("ImgAddTxt", INI_MissingMode::kEmpty)) GRAB_PrefixImgTxt(f.links);
  } else {
    GRAB_DropCacheLinks(f.links);
  }
  // C. Duplicates.
  GRAB_LinkFileNames(f.links);
  // Runs before the count for before_rule is taken, so duplicates are not put down to the rule.
  if (run.no_dupes) GRAB_DropDupes(f.links, run.win, run.FolderToken);
  // D. The filter rule.
  f.before_rule = f.links.Count();
  f.rule_section.clear();
  f.rule_text.clear();
  f.rule_applied = false;
  if (!run.NoFilterRule && !run.Images && MainBool("EL", dflt)) {
    // Read by itself to tell two cases apart when no rule is found below: a name that is set but
    // has no rule gives a warning, no name at all stays silent.
    const std::string selected =
        INI_GetV(std::string(kFltSection), std::string(kFltSelKey), gs.FtrIni, INI_MissingMode::kEmpty);
    std::string name;
    FltrCond selected_cond;
    std::int16_t column = 0;
    if (FLT_SelectedRule(gs.FtrIni, name, selected_cond, column)) {
      f.rule_section = name;
      f.rule_text = gCRCR() + "Rule for Get Links Containing: " + gCR() + " " +
                    FLT_RuleText(name, FLT_LinkColumns(), gs.FtrIni);
      // The condition stays in `f` because RequestAndList later writes it into the request file.
      GRAB_ApplyRule(name, gs.FtrIni, f.cond, f.col_type);
      GRAB_FilterByRule(f.links, f.cond, f.col_type);
      f.rule_applied = true;
    } else if (!selected.empty()) {
      AddWarning(f.warnings, "WARNING. The link filter rule \"" + selected +
                                 "\" no longer exists. No rule has been applied.");
    }
  }
  // E. Schemes.
  GRAB_DropBadSchemes(f.links, page_is_file, MainBool("F7Wng4SchemeOff", INI_MissingMode::kEmpty), f.warnings);
}

// F. and G.: the user confirms what was found, asks to look again (repeat),
// or gives up (false).
bool Confirm(GrabRun& run, const PageAnalysis& a, GrabFound& f, bool& repeat) {
  const INI_MissingMode dflt = INI_MissingMode::kCurrent;
  // F. The confirmation key.
  f.key = run.ChooseFromList ? "NoneOrLmtGrabSel" : f.rule_applied ? "NoneOrLmt" : "NoneOrLmtESonly";
  // G. Confirmation.
  repeat = false;
  L_ListS tag_names(0, std::max<std::int32_t>(0, a.lists.Count()));
  for (std::int32_t t = 0; t <= a.lists.Count(); ++t) tag_names(t) = a.lists.TagName(t);
  if (!run.ChooseFromList) {
    if (run.SkipLimitConfirm) {
      // The caller's wish to skip the question holds once. A repeat, or the next page of the same
      // grab, asks again.
      run.SkipLimitConfirm = false;
    } else {
      const double count = L_UbndS(f.links.texts, 0);
      if (!Ui().ConfirmLimit(count, run.win, f.key, f.warnings, f.rule_text, repeat)) return false;
    }
    // The empty-list message is left out when the limit dialog already asked for a repeat. With
    // QuietIfNone an empty page ends the grab without a word, and pages after it are not looked
    // at.
    if (!repeat && f.links.Count() == 0) {
      if (run.QuietIfNone) return false;
      const std::string msg = "Add " + std::string(run.SelectedOnly ? "Selected" : "All") + " " + run.kind + ". No " +
                              (run.no_dupes ? "(new) " : "") + run.kind + " found.";
      if (!Ui().NoneFound(msg, f.rule_section, f.before_rule, f.problem_frame, tag_names, run.win, f.key,
                          f.warnings, f.rule_text)) {
        return false;
      }
      // A true answer from NoneFound means look again, as there is nothing to request.
      repeat = true;
    }
    // The next pass follows the setting as it stands after the dialog. Because `run` is shared,
    // the new value also applies to the pages that follow.
    if (repeat) run.SelectedOnly = MainBool("ES", dflt);
  } else {
    // When links are chosen from a list there is no limit question and QuietIfNone is not asked.
    // PickFromList may change the addresses and texts in place, without the file names; that is
    // enough, since RequestAndList takes only these two lists.
    if (f.links.Count() == 0) {
      const std::string msg = "Select " + run.kind + ". No " + run.kind + " Found.";
      if (!Ui().NoneFound(msg, f.rule_section, f.before_rule, f.problem_frame, tag_names, run.win, f.key,
                          f.warnings, f.rule_text)) {
        return false;
      }
      repeat = true;
    } else if (!Ui().PickFromList(f.links.urls, f.links.texts, f.warnings, repeat)) {
      return false;
    }
    // This way has its own setting for the selection, apart from the "ES" read above.
    if (repeat) run.SelectedOnly = MainBool("GrabListES", INI_MissingMode::kEmpty);
  }
  return true;
}

// 4.3 Collect, filter and confirm, again while the user asks; false when the
// user gives up the grab.
bool FindLinks(GrabRun& run, PageAnalysis& a, bool page_is_file, bool selection_done, GrabFound& f) {
  // There is no limit on the passes: the loop ends when Confirm gives up or returns without a
  // repeat.
  for (;;) {
    CollectAndFilter(run, a, page_is_file, f);
    bool repeat = false;
    if (!Confirm(run, a, f, repeat)) return false;
    if (!repeat) return true;
    // A repeat over a selection not yet extracted analyses again.
    if (run.SelectedOnly && !selection_done) {
      // If the grab began with all links and the user then turned to the selection, the first
      // analysis was not asked for one. This run fetches it, and the flag set next lets further
      // repeats reuse it.
      a.Run(false, true, -1);
      selection_done = true;
    }
  }
}

// 4.4 to 4.11: the request file written, the pages listed and requested, the
// saved page localised and kept; false when no request file could be written.
bool RequestAndList(GrabRun& run, const std::string& saved, const std::string& title, const std::string& page_url,
                    const std::string& sel_url, bool is_copy, const std::string& cache_file, PageAnalysis& a,
                    GrabFound& f) {
  // 4.4 The request file.
  ShowFlags flags;
  SET_GetShowFlags(*run.win, flags);
  std::string req_file;
  REQ_WriteFile(saved, run.set_section, run.req_no, title, page_url, sel_url, req_file, f.links.urls, f.links.texts,
                EmptyList(), flags, run.min_bytes, run.ReqKind);
  // Nothing has been listed or counted for this page yet, so leaving here needs no undoing.
  if (req_file.empty()) return false;
  // 4.5 The rule goes with the request.
  if (f.rule_applied) {
    // The rule is stored under the same section and column key as in the filter file, so
    // GRAB_ApplyRule could read it from either.
    FLT_PutCond(f.rule_section, req_file, f.cond);
    INI_PutV(f.rule_section, std::string(kFltColKey), f.col_type, req_file);
  }
  Step("requested");
  // 4.6 The status line.
  const std::int32_t n = L_UbndS(f.links.urls, 0);
  GRAB_PostStatus("Found " + std::to_string(n) + " " + run.kind + "." + run.size_note +
                  " Adding to Lists and Requesting pages.");
  // 4.7 Warnings not shown yet.
  if (!f.warnings.empty()) SET_RunMsgOK(f.warnings);
  // 4.8 The pages join the lists and are requested.
  std::string files = req_file;
  bool missing = false;
  // It gets `files`, a copy, so req_file still names this page's request file in 4.9 and 4.10
  // whatever the call does with its argument.
  GRAB_AddReqToLists(files, *run.win, nullptr, false, missing, false);
  Step("listed");
  // 4.9 The request file of this run.
  VbBool added = kFalse;
  // The window keeps its request files as one list parted by "|"; a grab of three pages that all
  // go through offers it three names.
  run.win->SetCDSPinis(CHUNK_AddItem(run.win->dCDSPinis(), req_file, "|", CHUNK_NoExclude, 0, kFalse, kFalse, added));
  // 4.10 The saved page is localised and kept as the From Page.
  if (!is_copy) a.Run(true, true, 100);
  // Must come after the localising run above: that run works on the page under its saved path, and
  // this call may rename it away. A failure has shown its own message and does not stop the grab,
  // as the pages are already requested.
  GRAB_KeepFromPage(saved, cache_file, is_copy, req_file);
  // 4.11 The running total.
  GRAB_AddTotal(n);
  Step("localised");
  return true;
}

// 4. One saved page grabbed; false when the grab ends here.
bool GrabPage(GrabRun& run, const std::string& saved) {
  // 4.1 Its information and cache file.
  std::string title, page_url, sel_url, local_path;
  VbBool is_copy = kFalse, frames = kFalse;
  GRAB_ResolvePage(saved, title, page_url, sel_url, is_copy, local_path, frames);
  std::string scheme, norm, fragment;
  VbBool is_file = kFalse;
  const std::string cache_file =
      LCL_LocalFileForURL(sel_url, scheme, is_file, norm, fragment, run.FolderToken, kFalse, kFalse);
  // A file link is only taken from a page that is itself a local file.
  const bool page_is_file = !local_path.empty();
  // 4.2 Analysis: the base address and, when asked, the selection.
  PageAnalysis a;
  a.path = saved;
  a.url = sel_url;
  a.folder = run.FolderToken;
  // The selection is asked for only when needed; FindLinks makes up for it if the user changes
  // over later.
  a.Run(false, run.SelectedOnly, -1);
  // Taken before FindLinks, because Confirm may change run.SelectedOnly and the flag must tell
  // what this first analysis did.
  const bool selection_done = run.SelectedOnly;
  Step("analysed");
  // Links are resolved against the base address, so a page without one cannot be used. The error
  // leaves the whole grab, not just this page.
  if (a.result.BaseURL.empty()) runtime::Raise(kErrGrabNoBase, "The page " + saved + " gives no base address");
  GrabFound f;
  if (!FindLinks(run, a, page_is_file, selection_done, f)) return false;
  Step("filtered");
  return RequestAndList(run, saved, title, page_url, sel_url, is_copy != kFalse, cache_file, a, f);
}

}  // namespace

void GRAB_FromIEDoc(const std::string& EntrySec, bool SelectedOnly, const std::string& FolderToken,
                    bool QuietIfNone, bool SkipLimitConfirm, bool NoFilterRule, bool ChooseFromList, bool Images,
                    const std::string& ReqKind) {
  GrabRun run(SelectedOnly, FolderToken, QuietIfNone, SkipLimitConfirm, NoFilterRule, ChooseFromList, Images, ReqKind);
  ChooseKind(run);
  // 2. One request number for the whole grab, taken before anything is found.
  REQ_NextNo(run.set_section, run.req_no);
  // 3. The saved pages.
  const auto& gs = GRAB_State();
  const std::string plist = INI_GetV(EntrySec, "PList", gs.DetlIni, INI_MissingMode::kEmpty);
  VbArray<std::string> pages;
  if (!plist.empty()) CHUNK_SplitX(plist, "|", CHUNK_NoExclude, pages, 1, CHUNK_EscMark);
  // An entry without a list and a list that splits into nothing get the same message. The request
  // number is already used up by then.
  if (plist.empty() || !pages.IsDimensioned()) {
    SET_RunMsgOK(std::string(kGrabNoIEText) + gCRCR() + std::string(kGrabNoIEReason));
    return;
  }
  run.win = SET_State().CurrentSetWin;
  // The window is taken once, so the grab stays with it even if another becomes current during a
  // dialog. The test comes before the pages because they use the pointer unasked.
  if (run.win == nullptr) runtime::Raise(runtime::kErrObjectVariableNotSet, "There is no current set window");
  // Each way has its own setting, and they differ when it is missing: adding straight to the set
  // then drops duplicates.
  run.no_dupes = ChooseFromList ? MainBool("GrabListNoDupes", INI_MissingMode::kEmpty)
                                : INI_GetBoolOr("Main", "AddToSet_NoDupes", MainIni(), true);
  // 4. Each saved page in list order.
  for (std::int32_t p = pages.LBound(); p <= pages.UBound(); ++p) {
    const std::string saved = pages(p);
    // An empty entry is skipped, while a false from GrabPage stops the rest of the list. Pages
    // finished before that stay listed and requested.
    if (!saved.empty() && !GrabPage(run, saved)) return;
  }
}

}  // namespace velto
