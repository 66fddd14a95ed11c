#include "sets/grab/grab_url.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "channel/lcl_state.h"
#include "common/core/arr.h"
#include "common/core/showflags.h"
#include "common/files/fn.h"
#include "common/files/fo.h"
#include "common/files/pafn.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/files/csv.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_select.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "pages/req_add.h"
#include "pages/req_files.h"
#include "pages/sets_settings.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/vb_error.h"
#include "runtime/text.h"
#include "web/html_entities.h"
#include "sets/window/blockssetfrm.h"
#include "sets/grab/grab_links.h"
#include "sets/lists/lst_editlink.h"
#include "sets/window/set_menu_handlers.h"

namespace velto {

namespace {

std::string MainIni() { return PAFN_State().gPAFN_MainIni; }

SetWin& CurrentWin() {
  SetWin* win = SET_State().CurrentSetWin;
  if (win == nullptr) runtime::Raise(runtime::kErrObjectVariableNotSet, "no current set window");
  return *win;
}

std::string CurrentSetName() {
  bool generated = false;
  return SET_DisplayName(CurrentWin().dSetSecName(), generated);
}

// A host of an http address: a name or an IPv4 address (letters, digits, "-",
// "_" and "." ), an IPv6 address in brackets, each with an optional port and
// user information before "@".
bool IsHostName(std::string host) {
  if (const std::size_t at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  std::string name = host;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos || close == 1) return false;
    for (std::size_t i = 1; i < close; ++i) {
      const char c = host[i];
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    name = "x" + host.substr(close + 1);
  }
  if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
    const std::string port = name.substr(colon + 1);
    if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    name.resize(colon);
  }
  if (name.empty() || name.front() == '.' || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
  });
}

}  // namespace

bool GRAB_EnteredURL(const std::string& entered, std::string& url_OUT) {
  url_OUT.clear();
  // 1. No scheme: an http address.
  const std::string text = entered.find(':') == std::string::npos ? "http://" + entered : entered;
  // 2. Only http and file.
  std::string combined;
  const H_URLParts parts = H_SplitURL(text, combined);
  const std::string scheme = runtime::LCase(parts.Scheme);
  if (scheme != "http" && scheme != "file") return false;
  if (scheme == "http" && !IsHostName(parts.Host)) return false;
  // 3. Normalised.
  url_OUT = H_JoinURL(parts);
  return true;
}

std::string GRAB_StubPage(const std::string& entered, const std::string& url, double when) {
  // Both texts escaped, nothing decoded: the page shows what was typed.
  return "<HTML><BODY>URL entered: <SPAN style='background-color: yellow;'>" + HTML_EscText(entered) + "</SPAN> [" +
         HTML_EscText(url) + "]<BR><BR>on " +
         runtime::Format(runtime::Variant::FromDate(when), "ddd. dd mmm yyyy, hh:nn") + "</BODY>";
}

void GRAB_URL(const std::string& entered_text, const std::string& comment_text) {
  // 0. Settings lines hold no line breaks: an address loses its tabs and line
  //    breaks (as browsers drop them from addresses), a comment has them as
  //    blanks. Otherwise the writer would drop the whole value.
  std::string entered, comment;
  for (const char c : entered_text) {
    if (c != '\r' && c != '\n' && c != '\t') entered += c;
  }
  for (const char c : comment_text) {
    if (c == '\n' && !comment.empty() && comment.back() == ' ') continue;
    comment += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
  }
  // 1.-2. The address, or the refusal.
  std::string url;
  if (!GRAB_EnteredURL(entered, url)) {
    MB_MsgOK("URL: " + entered + " cannot be grabbed." + gCRCR() +
             "Only http: or file: addresses are accepted. An http: address needs a host name "
             "(letters, digits, \"-\" and \".\", no blanks), such as www.example.com.");
    return;
  }
  // 3.-4. The stub page under a free name derived from the day's request page.
  const std::string dated = LCL_State().DatedReqPath;
  std::string stub_file;
  if (dated.empty() || FN_MakeUnusedName(dated, stub_file, kFalse, kTrue) == kFalse || stub_file.empty()) {
    runtime::Raise(kErrNoStubName, "no free name for the page of an entered URL beside \"" + dated + "\"");
  }
  std::string reason;
  if (FO_WriteString(stub_file, GRAB_StubPage(entered, url, runtime::Now()), reason, "D") == kFalse) {
    MB_MsgOK("Cannot save entered URL" + gCRCR() + reason);
    return;
  }
  // 5. The request: one link, the stub page as its From Page.
  std::string section;
  std::int32_t req_no = 0;
  REQ_NextNo(section, req_no);
  SetWin& win = CurrentWin();
  ShowFlags flags;
  SET_GetShowFlags(win, flags);
  L_ListS urls(0, 0), texts(0, 0), overrides(0, 0);
  L_PutS(urls, -1, url);
  L_PutS(texts, -1, "Grab URL: " + entered);
  std::string req_file;
  REQ_WriteFile(dated, section, req_no, "URL entered: " + entered, url, url, req_file, urls, texts, overrides,
                flags, 0, "");
  if (req_file.empty()) return;  // 8201, reported by the writer
  INI_PutV("Main", "Pafn", stub_file, req_file);
  INI_PutV("Main", "Save_Comments", comment, req_file);
  // 6. The status bar.
  GRAB_PostStatus("Page requested & added to current set [" + CurrentSetName() + "]. ");
  // 7. Into the lists at once.
  std::string files = req_file;
  bool missing = false;
  GRAB_AddReqToLists(files, win, nullptr, true, missing, false);
  // 8. Listed among the window's request files of this run; one more link.
  VbBool added = kFalse;
  win.SetCDSPinis(CHUNK_AddItem(win.dCDSPinis(), req_file, "|", CHUNK_NoExclude, kUqNone, kFalse, kFalse, added));
  GRAB_AddTotal(1);
}

void GRAB_RecentToTop(const std::string& key, const std::string& item) {
  std::string positions;
  CHUNK_IniRemoveItem("Main", key, MainIni(), item, "|", CHUNK_NoExclude, kFalse, positions, INI_MissingMode::kEmpty);
  VbBool added = kFalse;
  CHUNK_IniAddItem("Main", key, MainIni(), item, "|", CHUNK_NoExclude, kUqIgnoreCase, kFalse, kTrue, added,
                   INI_MissingMode::kEmpty);
}

bool GRAB_URLPickRecent(std::string& url_OUT) {
  MbSelectArgs a;
  a.ini_file = MainIni();
  a.section = "Main";
  a.key = "LastUrl2Grab";
  a.item_word = "URL to grab";
  a.caption_suffix = "URL";
  a.ok = true;
  MB_ListButtons(a);
  a.message = "Select from the list and press OK or press Cancel to enter URL." + gCR() +
              "URL selected will always be moved to the top of the list." + gCRCR() +
              "Use Sort and Move buttons to change the list sequence." + gCR() +
              "The new list sequence will be used next time this list is displayed." + gCR();
  const std::int16_t r = MB_SelectFromList(a);
  MB_UnloadDialogs("");
  if (r != 2 || a.selected.empty()) return false;
  url_OUT = a.selected;
  return true;
}

void GRAB_URLsFromFile() {
  std::string details;
  const std::string file = MB_InputBox("Enter PAFN with List of URLs", "", "", details);
  if (file.empty()) return;
  ARR_Tbl table;
  std::int32_t status = 0;
  CSV_Load(file, "", "eof", table, status, kFalse, kFalse, ",", 1, 1);
  if (!table.HasStorage() || table.Lbound(2) > 1 || table.Ubound(2) < 1) return;
  for (std::int32_t r = std::max(table.Lbound(1), 1); r <= table.Ubound(1); ++r) {
    const std::string first = runtime::Trim(runtime::VarCStr(table(r, 1)));
    if (!first.empty()) GRAB_URL(first, "From " + file);
  }
}

bool GRAB_URLDlg(std::string& url_OUT, std::string& comment_OUT) {
  // 1. The definition's own button (the recent list) comes first: OK is 2,
  //    Cancel 3, "Load from &List" 4.
  constexpr std::int32_t kRecent = 1, kOK = 2, kCancel = 3, kFromList = 4;
  const std::string sets = SET_SetsIni();
  for (;;) {
    // 2. The dialog over [Main] of HoardSets.ini.
    std::string notice, val_file = sets, val_section, details;
    std::int32_t validate = -1;
    std::shared_ptr<Msgbxform> dialog;
    const std::int32_t r = MB_DialogValidated(
        "Enter URL to grab. It will be saved to the Velto cache and added to Velto set " + CurrentSetName() + gCR(),
        runtime::Variant(std::string("&OK|&Cancel|Load from &List")),
        runtime::Variant(MBO_FixedWidth(9000) + MBO_DfltButton(kOK) + MBO_Esc(kCancel)), "- Grab URL", "Options",
        "GrabURL", LST_ScreensIni(), notice, val_file, val_section, validate, details, dialog);
    std::string url;
    if (r == kRecent) {
      // 3. A recent URL, or the dialog again.
      if (!GRAB_URLPickRecent(url)) continue;
    } else if (r == kCancel || r <= 0) {
      // 4. Cancelled (also a dialog that gave no button).
      GRAB_PostStatus("Grab URL Cancelled.");
      return false;
    } else if (r == kOK) {
      // 5. The URL typed; an empty one asks again.
      url = INI_GetV("Main", "URL", sets, INI_MissingMode::kEmpty);
      if (runtime::Trim(url).empty()) continue;
    } else if (r == kFromList) {
      // 6. The addresses come from a file the user picks.
      GRAB_URLsFromFile();
      return false;
    } else {
      continue;
    }
    // 7. The address heads the recent list; the comment comes with it.
    GRAB_RecentURLToTop(url);
    url_OUT = url;
    comment_OUT = INI_GetV("Main", "comment", sets, INI_MissingMode::kEmpty);
    return true;
  }
}

void GRAB_URLFromDlg() {
  std::string url, comment;
  if (GRAB_URLDlg(url, comment)) GRAB_URL(url, comment);
}

void fMnu_U_Click(BlocksSetfrm&, std::int16_t) { GRAB_URLFromDlg(); }

}  // namespace velto
