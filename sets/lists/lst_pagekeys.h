// Keys that act on the page the browser shows when that page is one of
// Velto's list pages (a local copy of a listed page): open its web address,
// send it back to Blue, list what it still needs, show its link's source,
// delete it from its list, hand its item to Edit Link, show it again with the
// current show options, or browse it by numbers.
//
// Contract:
// - The page is the one in the browser window in front. Its address (without
//   fragment) names a list page when it is a file of the pages folder or a
//   file the page table knows; web addresses never do.
// - Its item is the one Show Next showed last when that is this page (the
//   item was "shown by F8"), else the first item of the page in the current
//   set window.
// - While the scheduler's action 4 (the browser's status text) is queued, a
//   code is queued again behind it as action "6|<code>|<status>" and runs
//   after it: a code is postponed, never lost.
// - Codes with messages tell the user why nothing happened (no browser in
//   front, no list page, no item); silent codes end quietly.
// - "-E" deletes only an item shown by F8; on a page opened otherwise it asks
//   whether to show the item's list instead.
// - "-GrabByNmr" on a page that is no list page asks the key-request channel
//   to save it (EK) and waits, with events running, until the browser shows a
//   list page or the wait ends; nothing is held on a box the user must close,
//   and a save still running is never reported as failed before the wait
//   ends.
// - Browsing by numbers: digits typed select a link of the page's block
//   ("L~<n>"); Enter (the dialog's OK) or F6 grabs it, F8 opens its local
//   copy, Page Up and Page Down scroll the browser, Backspace or Delete drops
//   the last digit, Esc (the dialog's Cancel) ends. Keys other than digits
//   are not typed into the number.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "common/core/llist.h"

namespace velto {

// The options text comes from the options library, which Velto installs at
// start.
struct PageKeyHooks {
  // "New options -" with the current show options (the options dialog's
  // text); empty: nothing is put into the status bar.
  std::function<std::string()> NewOptsText;
  void reset() { *this = PageKeyHooks(); }
};
PageKeyHooks& LST_PageKeyHooks();

// What "-GrabByNmr" and the numbers dialog do beyond the page itself.
// VeltoPageKeyActions, the program's own, asks the key-request channel to
// save (EK), grabs with GRAB_URL and waits 60 seconds; a test installs its
// own with LST_InstallPageKeyActions.
class PageKeyActions {
 public:
  virtual ~PageKeyActions() = default;
  // Asks for the browser's current page to be saved into the save set.
  virtual void RequestSave() = 0;
  // Grabs one link of the page.
  virtual void Grab(const std::string& url, const std::string& comment) = 0;
  // How long "-GrabByNmr" waits for that save (seconds).
  virtual float SaveWaitSeconds() = 0;
};

class VeltoPageKeyActions : public PageKeyActions {
 public:
  void RequestSave() override;
  void Grab(const std::string& url, const std::string& comment) override;
  float SaveWaitSeconds() override { return 60.0f; }
};

// Installs the actions the page keys take from now on (not owned; it must
// outlive its installation); nullptr: VeltoPageKeyActions. Returns the one
// it replaces (nullptr for VeltoPageKeyActions).
PageKeyActions* LST_InstallPageKeyActions(PageKeyActions* actions);

inline constexpr std::string_view kPkNoBrowser = "This key only works from an IE window";
inline constexpr std::string_view kPkNoSave = "Could not save page. Use F7 or F2 first to grab and then try again";
inline constexpr std::string_view kPkNoItem = "Cannot find that page in any list in the current set.";
inline constexpr std::string_view kPkDeleted = "Page deleted from list.";
inline constexpr std::string_view kPkLinkSourceDone = "Done. Show Link Source.";

// Runs a page key code. `status` is "<after>|<before>" for the browser's
// status bar (empty: nothing shown); item_OUT is set by "-K" only.
void LST_DoPageKeyAc(const std::string& code, const std::string& unused, const std::string& status,
                     std::string& item_OUT);
// LST_DoPageKeyAc, then for "-K" with an item found the Edit Link dialog on it.
void LST_DoPageKeyAcK(const std::string& code, const L_ListS& links, L_ListS& link_srcs, const std::string& unused,
                      const std::string& status);
// Browsing by numbers over the saved page `page_file` shown from `page_url`.
void LST_GrabByNumber(const std::string& page_file, const std::string& page_url);

}  // namespace velto
