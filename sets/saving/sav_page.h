// Saving the page shown in the browser (F2, codes EK and EK1): each capture
// the key-request server listed in [<entry section>] PList of Hoarddetl.ini
// becomes a page file in the folder the user chooses, with a request file
// that asks the localiser for its components, and joins the save set's
// lists (Blue until localised).
//
// A page saved under folder D (ending in "\") and name N:
//   D N "." ext      the page file (SAV_TargetPath; a taken name is stepped);
//   D N "\"          its component folder, the request's UseCacheDir;
//   D "~data\" B ".INI"  its request file, B the base name of the page's
//                    local file name in the component folder.
// The request file's [Main] also holds Save_Comments (the comment entered)
// and Pafn (the page file, or for a page that was itself a localised copy
// of a listed page the Pafn of that page's request).
//
// Guarantees:
// - The page and its frames are written as the browser held them; no
//   character reference is decoded, so escaped text stays text.
// - Every file is written whole (temporary file, then rename).
// - A page that cannot be read or written is reported through the error
//   handler; no success is posted and its request is withdrawn (the request
//   file deleted and taken off the set's list), so no item stands for a page
//   that is not there. The capture file then stays.
// - Proposed names come from the title (or the URL) with every character a
//   file name refuses blanked and are cut to kSavMaxNameLen characters, so a
//   title with "/", "..", line breaks or of any length gives one plain name
//   inside the chosen folder.
// - The request is recorded in the set the options dialog chose, the same
//   set whose lists receive the page.
//
// The options dialog is asked through the SaveUi installed with
// SAV_InstallUi (the dialog itself unless a test installed its own); its
// messages go through SET_RunMsgOK (sets/window/run_msg.h). Runs on the
// program's window thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "channel/lcl_result_path.h"
#include "pages/set_win.h"

namespace velto {

inline constexpr std::string_view kSavNoIEText =
    "Start IE, go to web page to save and then press F2 to save. Use \"Enter URL ...\" to fetch a web page "
    "address with Velto.";
inline constexpr std::string_view kSavNoIEReason = "Cannot Save Page because there is no IE window";
inline constexpr std::string_view kSavSavedText = "Page saved & added to set: ";
inline constexpr std::string_view kSavBlueText =
    "Added to Blue List until localise and check for components complete.";
inline constexpr std::string_view kSavDataFolder = kLclSaveReqFolder;
// The longest proposed name (date prefix included).
inline constexpr std::size_t kSavMaxNameLen = 120;
// Errors: no free name for the page file; a file that cannot be written or
// read.
inline constexpr std::int32_t kErrSavNoFreeName = 8822;
inline constexpr std::int32_t kErrSavCannotWrite = 8823;
inline constexpr std::int32_t kErrSavCannotRead = 8824;

// The options dialog's answer (Save Page Options).
struct SavOptions {
  std::string dir;      // in/out: the folder, ending in "\"
  std::string name;     // in/out: the proposed name, then the chosen one
  bool html_only = false, text = false, complete = false;
  std::string comment;
  SetWin* set_win = nullptr;  // in/out: the set receiving the page
  std::string set_sec;        // out: that set's section
};

// The question a save asks the user: folder, name, format, comment and set.
// SavePageDialogs, the program's own, shows the Save Page Options dialog; a
// test or benchmark answers itself.
class SaveUi {
 public:
  virtual ~SaveUi() = default;
  // as_flag: "Save Page As"; dlg_id names the caller. False when cancelled.
  virtual bool OptionsDlg(bool as_flag, const std::string& dlg_id, SavOptions& opts) = 0;
};

// The program's own: the Save Page Options dialog (SAV_OptionsDlg).
class SavePageDialogs : public SaveUi {
 public:
  bool OptionsDlg(bool as_flag, const std::string& dlg_id, SavOptions& opts) override;
};

// Installs the question every save asks from now on (not owned; it must
// outlive its installation); nullptr: SavePageDialogs. Returns the one it
// replaces (nullptr for SavePageDialogs).
SaveUi* SAV_InstallUi(SaveUi* ui);

// Saves every capture listed in [entry_sec] PList of Hoarddetl.ini (the
// grab's GRAB_State().DetlIni). as_flag: "Save Page As" (EK1).
void SAV_SavePage(const std::string& entry_sec, bool as_flag);

// A written save request joins the receiving set's lists at once, Blue (the
// current set window when `win` is null), and is remembered among the
// requests of this run (the window's dCDSPinis).
void SAV_ListSavedReq(SetWin* win, const std::string& req_file);

// What a save asks for, in the order the save takes it: the page's title,
// its address and the saved URL, the request number, "Save Page As", the
// caller's dialog ("SvPg" for pages, "SvFile" for items), the page file's
// default extension ("html", "qimg"), the link's text (empty for pages: the
// title) and the request kind REQ_WriteFile records (empty for pages).
struct MakeSaveReqRequest {
  std::string title;
  std::string page_url;
  std::string url;
  std::int32_t req_no = 0;
  bool as_flag = false;
  std::string dlg_id;
  std::string dflt_ext;
  std::string link_text;
  std::string req_kind;
};

// What the save made: the receiving set's window, the page file's path, the
// request file (empty unless written), the user's comment, the set's section
// and the component folder. The request's name, first URL and frame URL are
// in and out: empty ones become the title, the page URL and the URL, and the
// request file may give its own frame URL back.
struct MakeSaveReqResult {
  SetWin* set_win = nullptr;
  std::string target;
  std::string req_file;
  std::string comment;
  std::string name;
  std::string orig_url;
  std::string frame_url;
  std::string set_sec;
  std::string comp_dir;
  // Why the request file could not be written; "" when it was, or when the
  // user cancelled.
  std::string failure;
};

// Tells the user who asked for a save that it failed: "<what> not saved."
// ("Page", "Item"), then the reason, with the paths in it shown as Linux
// paths (the error log keeps the record).
void SAV_TellNotSaved(std::string_view what, const std::string& why);

// Asks for folder, name and format and writes the request file of one saved
// page or item; see the file comment for the layout. True when the request
// file was written (result.req_file); false when the user cancelled or the
// request could not be written (result.req_file empty; the error is
// reported).
bool SAV_MakeSaveReq(const MakeSaveReqRequest& req, MakeSaveReqResult& result);

// The proposed name: "yyyy.mm.dd hh-nn." and the trimmed title (or the name
// made from the URL, at most 50 characters), refused characters, quotes and
// "=" blanked, blanks single, at most kSavMaxNameLen characters.
std::string SAV_DfltName(const std::string& title, const std::string& url);
// A name from a URL: after "://", its folders and last segment without
// extension, "/" as "-", cut to max_len with "---" at the end.
std::string SAV_NameFromURL(const std::string& url, std::int32_t max_len);

// The request behind a page Velto showed: the request file of its list item
// and that file's locationurl, locationname and frame URL; all empty when no
// list item holds the page.
void LST_ReqInfoForURL(const std::string& url, std::string& req_file_OUT, std::string& name_OUT,
                       std::string& loc_url_OUT, std::string& frame_url_OUT);

}  // namespace velto
