#include "pages/pg_show.h"

#include <array>

#include "common/core/host_hooks.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/fo.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/system/dosjob.h"
#include "common/text/chunk.h"
#include "common/text/url.h"
#include "pages/pg_showcopy.h"
#include "pages/req_add.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "web/html_entities.h"
#include "web/ie_access.h"
#include "web/ie_objs.h"
#include "web/ie_status.h"

namespace velto {

namespace {

// Lower case and without a dot, because PG_IsTextType compares exactly.
constexpr std::array<std::string_view, 14> kTextTypes = {"txt", "text", "log", "csv", "tsv", "ini", "xml",
                                                         "svg", "css", "js",  "json", "md", "xsl", "rss"};
// The load wait after a navigation: polled every 0.1 s, at most 4 s.
constexpr float kShowPollSeconds = 0.1f;
constexpr float kShowWaitSeconds = 4.0f;

std::string Lower(std::string_view s) { return runtime::LCase(std::string(s)); }

bool NeedsPage(const std::string& file, const std::string& ext, const std::string& url) {
  const PgShowState& st = PG_ShowState();
  if (url.find('#') != std::string::npos) return true;
  // The bars on both sides make this a whole-entry match: in "|docx|pdf|", "pdf" is found but
  // "doc" is not. `ext` must already be lower case.
  if (Lower(st.CDSFTypRename2Show).find("|" + ext + "|") != std::string::npos) return true;
  if (!st.Rename2ShowIfWinAsso) return false;
  const std::string exe = SYS_FindAssocExe(file);
  // A file with no associated program, or one whose program path contains "iexplore", goes to the
  // browser directly.
  return !exe.empty() && Lower(exe).find("iexplore") == std::string::npos;
}

// The browser is given file URLs: a drive path ("C:/x/y.htm#f") becomes the
// file URL of its native location with the fragment kept.
std::string NavAddress(const std::string& url) {
  if (url.size() < 2 || url[1] != ':') return url;
  std::string fragment;
  const std::string path = H_CutFragment(url, fragment);
  // The test looks for '#' in the address, not for a non-empty fragment, so a bare trailing '#' is
  // kept too.
  return H_PathToFileURL(runtime::Replace(path, "/", "\\")) +
         (url.find('#') != std::string::npos ? "#" + fragment : "");
}

}  // namespace

PgShowState& PG_ShowState() { return runtime::ModuleState<PgShowState>(); }

bool PG_IsTextType(const std::string& ext) {
  for (std::string_view t : kTextTypes) {
    if (ext == t) return true;
  }
  return false;
}

std::string PG_ShowPageText(const std::string& file_name, const std::string& file_url, bool text_type,
                            const std::string& text) {
  std::string page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"windows-1252\"><title>" +
                     HTML_EscText(file_name) + "</title></head>\r\n";
  if (text_type) {
    // The cut is made before escaping, so no entity is split and the limit counts the file's own
    // characters. A text of exactly the limit is shown whole, without the note.
    const bool cut = text.size() > kPgTextShowLimit;
    page += "<body><pre>" + HTML_EscText(cut ? text.substr(0, kPgTextShowLimit) : text) + "</pre>";
    if (cut) page += "<p>(The file is longer; only its start is shown.)</p>";
    page += "</body></html>\r\n";
  } else {
    page += "<body style=\"margin:0\"><embed src=\"" + HTML_SafeHref(file_url) +
            "\" style=\"width:100%;height:100vh;border:0\"></body></html>\r\n";
  }
  return page;
}

std::string PG_ShowAddress(const std::string& file, const std::string& url) {
  // 2. Pages are shown as they are.
  const std::string ext = Lower(FN_Ext(file));
  if (ext == "htm" || ext == "html" || !NeedsPage(file, ext, url)) return url;
  // 4. The page beside the file, in place of the file in the address.
  std::string folder = FN_Dir(file);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  const std::string name = FN_FileName(file);
  // The full name stays in, so a.pdf and a.txt in one folder get separate pages:
  // "~.temp.a.pdf.htm" and "~.temp.a.txt.htm".
  const std::string temp = folder + std::string(kPgTempPrefix) + name + ".htm";
  std::string fragment;
  H_CutFragment(url, fragment);
  const std::string file_url = H_PathToFileURL(file) + (url.find('#') != std::string::npos ? "#" + fragment : "");
  std::string text, reason, details;
  // Stays true for embedded types, whose contents are not read here; for them only the write below
  // can fail.
  bool ok = true;
  if (PG_IsTextType(ext)) {
    VbBool cut = kFalse, past_end = kFalse;
    std::int32_t to_read = 0;
    ok = FO_ReadText(file, 1, 0, kFalse, text, cut, to_read, reason, past_end, details) != kFalse;
  }
  if (ok) {
    FM_DeleteFile(temp, -1, kTrue);
    ok = FO_WriteString(temp, PG_ShowPageText(name, file_url, PG_IsTextType(ext), text), reason, "D") != kFalse;
  }
  if (!ok) {
    MB_Msg(std::string(kPgCopyFailed), "0", "", "");
    return url;
  }
  // `url` must hold the file's path with "/" separators, in whatever letter case, for the
  // replacement to find it. What follows the path survives: "C:/c/a.pdf#page=3" becomes
  // "C:/c/~.temp.a.pdf.htm#page=3".
  return runtime::Replace(url, runtime::Replace(file, "\\", "/"), runtime::Replace(temp, "\\", "/"), 1, -1,
                          runtime::vbTextCompare);
}

bool IE_OpenURL(const std::string& url, bool new_win, bool address_bar, web::BrowserRef& used_OUT) {
  PgShowState& st = PG_ShowState();
  web::BrowserRef browser = st.OwnIE;
  web::BrowserRef result;
  const std::string address = NavAddress(url);
  // An own window that no longer responds is handled like a request for a new one. On failure
  // used_OUT and the shown-page records keep their values.
  if (!web::IE_OpenWindow(address, st.OwnIECreated, st.OwnIE, new_win || !web::IE_IsResponding(browser), address_bar,
                          result, browser, "", -1, -1, -1, -1)) {
    return false;
  }
  // A status text still queued would land on the page just shown.
  web::IE_CancelStatusMsg();
  used_OUT = result;
  st.LastShownPage = ShownPageRec{-1, -1, -1, address};
  // When another window was used, the own window's record still describes what that window showed
  // last.
  if (result == st.OwnIE) st.OwnIEShownPage = st.LastShownPage;
  return true;
}

bool PG_ShowCached(const std::string& file, const std::string& url, bool new_win, std::int32_t page,
                   const std::string& cache_folder) {
  // 1. The display copies of the file and its frames.
  bool missing = false;
  const std::string& main_ini = PAFN_State().gPAFN_MainIni;
  const bool apply = IsTrueTxt(INI_GetV("Main", "EY", main_ini, INI_MissingMode::kEmpty)) != kFalse;
  // This must precede the navigation, since it rewrites the files the browser is about to load.
  // With EY off the call still brings the link labels in line, because link_info is passed as
  // true.
  PG_PrepShowCopies(file, REQ_ShowFlags(main_ini, missing), page, cache_folder, apply, true);
  // 2.-4. The address, through Velto's own page when the file needs one.
  const std::string address = PG_ShowAddress(file, url);
  // 5. The navigation.
  web::BrowserRef used;
  if (!IE_OpenURL(address, new_win, false, used)) return false;
  // 6. The load wait, then the shown page's index.
  web::IE_WaitNotBusy(used, kShowPollSeconds, kShowWaitSeconds);
  web::IE_Access().Set(used, "AddressBar", web::JsonValue::Boolean(false));  // failures ignored
  PgShowState& st = PG_ShowState();
  if (page >= 0) {
    st.LastShownPage.page = page;
    // The own window's record is a copy taken inside IE_OpenURL, before the index was known, so it
    // is copied again.
    if (used == st.OwnIE) st.OwnIEShownPage = st.LastShownPage;
  }
  return true;
}

}  // namespace velto
