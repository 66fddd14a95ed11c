// Grabbing the links or images of the page shown in the browser.
//
// The key-request server saves the browser's page (and, for a selection, its
// selected HTML) to page files and lists them in [<entry section>] PList of
// Hoarddetl.ini. GRAB_FromIEDoc takes each saved page in turn: it reads its
// information block, collects the page's links (A HREF) or images (IMG SRC),
// drops what the user does not want (links into Velto's own cache,
// duplicates, the link filter rule, schemes other than http and file), asks
// where the settings require it, writes a request file, posts the one-line
// result to the browser's status bar, adds the pages to the current set's
// lists, localises the saved page and keeps it as the request's From Page.
//
// Every grab takes one request number before anything is found; all request
// files of the grab carry it.
//
// Outside input: the saved page is the web's text. A "file" link is kept only
// when the captured page is itself a local file; from a web page it is
// dropped with the other unusable schemes, so a web page cannot pull local
// files into the cache. A selected filter rule whose section is gone applies
// no rule (the user is warned), never "keep no link".
//
// The link lists are 1-based and parallel; a removal takes the same index out
// of every list still in use. Removals are gathered in one walk and applied
// in one pass, and duplicates are found through a hash set, so a grab costs
// time in proportion to the number of links.
//
// The questions asked go to the GrabUi installed with GRAB_InstallUi (the
// grab dialogs unless a test or benchmark installed its own).
// Its messages go through SET_RunMsgOK (sets/window/run_msg.h).
// Runs on the main program's window thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/llist.h"
#include "pages/set_win.h"
#include "web/flt_rules.h"

namespace velto {

inline constexpr std::string_view kGrabNoIEText =
    "Start IE, go to web site and select some links to grab.";
inline constexpr std::string_view kGrabNoIEReason = "Cannot Grab Links because there is no IE window";
inline constexpr std::string_view kGrabCacheClass = "class=velto_cache ";
// The same mark as the browser writes it back when it serialises a capture.
inline constexpr std::string_view kGrabCacheClassQuoted = "class=\"velto_cache\"";
inline constexpr std::string_view kGrabAccessErr = "<<AccessErr>>";
inline constexpr std::string_view kGrabFromPageErr =
    "Error when try to save From Page. From Page will not be available.";
// Error raised when the analysed page gives no base address.
inline constexpr std::int32_t kErrGrabNoBase = 8812;

// The parallel link lists of one saved page (1-based; element 0 blank).
struct GrabLinks {
  L_ListS urls;
  L_ListS texts;
  L_ListS tags;
  L_ListS sources;
  // The local file name (normalised URL) of every URL, for duplicates.
  L_ListS files;
  std::int32_t Count() const;
  // Keeps the links whose flag (index 1..Count) is set, in order, in every
  // list that holds elements.
  void Keep(const std::vector<char>& keep);
};

// Files and program-wide values a grab reads; the host fills the paths.
struct GrabState {
  std::string DetlIni;    // Hoarddetl.ini
  std::string FtrIni;     // HoardixFtr.ini
  float gTotalLinks = 0;  // mirrored in [Main] TTLPg of the main INI
  void reset() { *this = GrabState(); }
};
GrabState& GRAB_State();

// The questions a grab asks the user and the ends of its steps. GrabDialogs,
// the program's own, shows the grab dialogs (pages/grab_dialogs.h) and notes
// no step; a test answers the questions itself, a benchmark times the steps.
class GrabUi {
 public:
  virtual ~GrabUi() = default;
  // More links than [Main] WngNoLinks: go on? (GRAB_ConfirmLimit).
  virtual bool ConfirmLimit(double count, SetWin* win, const std::string& key, std::string& warnings,
                            const std::string& rule_text, bool& repeat) = 0;
  // No link left: what now? (GRAB_NoneFoundDlg).
  virtual bool NoneFound(const std::string& message, const std::string& rule_section, std::int32_t count_before,
                         const std::string& problem_frame, const L_ListS& tag_names, SetWin* win,
                         const std::string& key, std::string& warnings, std::string& rule_text) = 0;
  // The user's choice of links (GRAB_PickFromList).
  virtual bool PickFromList(L_ListS& urls, L_ListS& texts, std::string& warnings, bool& repeat) = 0;
  // Told when a step of the grab ends ("analysed", "collected", "filtered",
  // "requested", "listed", "localised").
  virtual void StepDone(const char* step) = 0;
};

// The program's own: the grab dialogs, no step noted.
class GrabDialogs : public GrabUi {
 public:
  bool ConfirmLimit(double count, SetWin* win, const std::string& key, std::string& warnings,
                    const std::string& rule_text, bool& repeat) override;
  bool NoneFound(const std::string& message, const std::string& rule_section, std::int32_t count_before,
                 const std::string& problem_frame, const L_ListS& tag_names, SetWin* win, const std::string& key,
                 std::string& warnings, std::string& rule_text) override;
  bool PickFromList(L_ListS& urls, L_ListS& texts, std::string& warnings, bool& repeat) override;
  void StepDone(const char*) override {}
};

// Installs the questions every grab asks from now on (not owned; it must
// outlive its installation); nullptr: GrabDialogs. Returns the one it
// replaces (nullptr for GrabDialogs).
GrabUi* GRAB_InstallUi(GrabUi* ui);

// Puts a grab's status line into the browser's status bar (KREQ_PostStatusNow),
// then hides the info window.
void GRAB_PostStatus(const std::string& text);

// The grab. Arguments as the queued-action runner passes them; all are
// inputs (the user's answers change the grab's own copies of SelectedOnly
// and SkipLimitConfirm).
void GRAB_FromIEDoc(const std::string& EntrySec, bool SelectedOnly, const std::string& FolderToken,
                    bool QuietIfNone, bool SkipLimitConfirm, bool NoFilterRule, bool ChooseFromList, bool Images,
                    const std::string& ReqKind);

// The access-error mark of a selection: when it holds "<<AccessErr>>=" the
// text up to the next ".<<AccessErr>>" is cut at its first "|" into the
// warning ("***** WARNING. " text " *****") and the problem frame URL.
// False (outs empty) when there is no mark.
bool GRAB_AccessErrCut(std::string_view selection, std::string& warning_OUT, std::string& frame_OUT);

// Collection over the analysed page or its selection. Images: tag IMG, SRC.
// Links: tag A, HREF, with TITLE and ALT texts when add_attr_text. The
// access-error mark is looked for in the selection, then in the capture's
// information block (`block`), where the capture writes it.
void GRAB_CollectLinks(bool selected_only, const std::string& selection, const std::string& block,
                       const std::string& base,
                       const VbArray<std::string>& tag_names, const VbArray<std::string>& tag_texts,
                       const VbArray<std::string>& texts, bool images, bool add_attr_text, GrabLinks& links_OUT,
                       std::string& warnings_INOUT, std::string& problem_frame_OUT);
// "Image: " before every text.
void GRAB_PrefixImgTxt(GrabLinks& links);
// Drops every link whose tag carries "class=velto_cache " (exact case), or
// class="velto_cache" as a browser's capture writes the same tag.
void GRAB_DropCacheLinks(GrabLinks& links);
// The local file name of every URL.
void GRAB_LinkFileNames(GrabLinks& links);
// Drops link i when a later link has the same local file name, or when its
// page is already in the table with items on the set window's lists.
void GRAB_DropDupes(GrabLinks& links, SetWin* win, const std::string& folder_token);
// The rule of the section: its condition and its column (ColType).
void GRAB_ApplyRule(const std::string& section, const std::string& ftr_file, FltrCond& cond_OUT,
                    std::int16_t& col_type_OUT);
// Keeps the links whose column passes the condition; the tag and source
// lists are emptied afterwards.
void GRAB_FilterByRule(GrabLinks& links, const FltrCond& cond, std::int16_t col_type);
// Drops links whose scheme is neither http nor file ("file" only when
// file_allowed) and adds the warning unless no_warning.
void GRAB_DropBadSchemes(GrabLinks& links, bool file_allowed, bool no_warning, std::string& warnings_INOUT);
// Keeps the From Page of the request: the cache file for a localised copy,
// else the saved page moved to a free name beside the cache file; [Main]
// Pafn of the request file names it. False (message shown) when it cannot.
bool GRAB_KeepFromPage(const std::string& saved_page, const std::string& cache_file, bool is_local_copy,
                       const std::string& req_file);
// Adds n to the running total and writes [Main] TTLPg.
void GRAB_AddTotal(std::int32_t n);

}  // namespace velto
