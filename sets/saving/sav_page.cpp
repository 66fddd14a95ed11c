// Saving the page shown in the browser into a folder the user chooses.
#include "sets/saving/sav_page.h"

#include <utility>

#include "channel/lcl_names.h"
#include "common/core/installed_seam.h"
#include "common/core/err.h"
#include "common/core/showflags.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/fo.h"
#include "common/files/pafn.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "keys/kreq_client.h"
#include "pages/lst_items.h"
#include "pages/pg_saved.h"
#include "pages/pg_show.h"
#include "pages/req_add.h"
#include "pages/req_files.h"
#include "pages/sav_copy.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "platform/profile.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "sets/grab/grab_links.h"
#include "sets/window/run_msg.h"
#include "sets/saving/sav_frames.h"
#include "sets/saving/sav_options.h"

namespace velto {

namespace {

InstalledSeam<SaveUi, SavePageDialogs>& UiSeam() {
  static InstalledSeam<SaveUi, SavePageDialogs> seam;
  return seam;
}

bool OptionsDlg(bool as_flag, const std::string& dlg_id, SavOptions& opts) {
  return UiSeam().Get().OptionsDlg(as_flag, dlg_id, opts);
}

// Cuts a UTF-8 text to at most n bytes without splitting a character.
std::string CutUtf8(const std::string& text, std::size_t n) {
  if (text.size() <= n) return text;
  std::size_t end = n;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Takes a request back: off the set's list, then the file itself.
void WithdrawRequest(const std::string& req_file, const std::string& set_sec) {
  if (req_file.empty()) return;
  IgnoreErrors([&] {
    const std::string ini = SET_SetsIni();
    platform::ProfileLock lock(ini);
    std::string positions;
    CHUNK_IniRemoveItem(set_sec, "SrcPAFNs4Hoardix", ini, req_file, "|", CHUNK_NoExclude, kFalse, positions,
                        INI_MissingMode::kEmpty);
  });
  FM_DeleteFile(req_file, -1, kTrue);
}

// The page's text as captured: its frames written beside it when it has any.
std::string ReadPage(const std::string& source, bool frames, const std::string& comp_dir) {
  std::string text, reason;
  if (frames) {
    if (!SAV_SaveFrames(source, comp_dir, text)) {
      runtime::Raise(kErrSavCannotRead, "The captured page " + source + " could not be read.");
    }
  } else if (!SAV_ReadWhole(source, text, reason)) {
    runtime::Raise(kErrSavCannotRead, "The captured page " + source + " could not be read. " + reason);
  }
  return text;
}

}  // namespace

bool SavePageDialogs::OptionsDlg(bool as_flag, const std::string& dlg_id, SavOptions& opts) {
  return SAV_OptionsDlg(as_flag, opts.dir, opts.name, opts.html_only, opts.text, opts.complete, opts.comment,
                        opts.set_win, dlg_id, opts.set_sec);
}

SaveUi* SAV_InstallUi(SaveUi* ui) { return UiSeam().Install(ui); }

std::string SAV_NameFromURL(const std::string& url, std::int32_t max_len) {
  // 1. After the scheme; folders and the last segment without extension.
  const std::size_t scheme = url.rfind("://");
  std::string rest = scheme == std::string::npos ? url : url.substr(scheme + 3);
  const std::size_t slash = rest.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : rest.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? rest : rest.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot != std::string::npos) last.resize(dot);
  // 2. "/" as "-", cut with "---".
  std::string name = runtime::Replace(dir + last, "/", "-");
  if (max_len > 0 && static_cast<std::int32_t>(name.size()) > max_len) name = TXT_LeftN(name, max_len, "---");
  return name;
}

std::string SAV_DfltName(const std::string& title, const std::string& url) {
  // 1. The title, or a name from the URL.
  std::string name = runtime::Trim(title);
  if (name.empty()) name = SAV_NameFromURL(url, 50);
  // 2. Date first.
  name = runtime::Format(runtime::Variant::FromDate(runtime::Now()), "yyyy.mm.dd hh-nn") + "." + name;
  // 3. Characters a file name refuses, quotes and "=" become blanks.
  PAFN_ReplaceBadChars(name, " ", kTrue);
  for (char& c : name) {
    if (c == '\'' || c == '"' || c == '=') c = ' ';
  }
  // 4. Single blanks, trimmed, and a length every file system takes.
  name = runtime::Trim(name);
  std::string single;
  for (char c : name) {
    if (c == ' ' && !single.empty() && single.back() == ' ') continue;
    single += c;
  }
  return runtime::Trim(CutUtf8(single, kSavMaxNameLen));
}

void SAV_TellNotSaved(std::string_view what, const std::string& why) {
  SET_RunMsgOK(std::string(what) + " not saved." + gCRCR() + PAFN_ShownText(why));
}

bool SAV_MakeSaveReq(const MakeSaveReqRequest& req, MakeSaveReqResult& result) {
  const std::string& title = req.title;
  const std::string& page_url = req.page_url;
  const std::string& url = req.url;
  result.req_file.clear();
  result.target.clear();
  // 1. The request's own name and addresses default to the page's.
  if (result.name.empty()) result.name = title;
  if (result.orig_url.empty()) result.orig_url = page_url;
  if (result.frame_url.empty()) result.frame_url = url;
  // 2. The save set and its window.
  SavOptions opts;
  opts.set_sec = SET_SaveSetSecName(opts.set_win);
  // 3, 4. The proposed name in an empty folder, then the user's choice.
  opts.name = SAV_DfltName(title, page_url);
  if (!OptionsDlg(req.as_flag, req.dlg_id, opts)) return false;
  result.set_win = opts.set_win;
  result.set_sec = opts.set_sec;
  result.comment = opts.comment;
  // 7. The request folder, made first: it also makes a typed folder that
  // does not exist yet, in which free names are then looked for.
  const std::string req_dir = opts.dir + std::string(kSavDataFolder) + "\\";
  VbBool made = kFalse;
  FM_MakeDirs(req_dir, 0, made, -1);
  // 5. The component folder.
  result.comp_dir = SAV_ComponentDir(opts.dir, opts.name, false, false);
  // 6. The single link: the URL with its page file.
  result.target = SAV_TargetPath(url, opts.dir, opts.name, req.dflt_ext, false);
  L_ListS urls(0, 0), texts(0, 0), overrides(0, 0);
  L_PutS(urls, -1, url);
  L_PutS(texts, -1, req.link_text.empty() ? title : req.link_text);
  L_PutS(overrides, -1, result.target);
  // 8. Show flags from the format, else from the set window's check marks.
  ShowFlags flags;
  if (opts.html_only || opts.text) {
    flags.EM = flags.EN = flags.EP = kFalse;
  } else if (opts.complete) {
    flags.EM = flags.EN = flags.EP = kTrue;
  } else if (opts.set_win != nullptr) {
    SET_GetShowFlags(*opts.set_win, flags);
  }
  // 9. The request file, named after the page's local file, recorded in
  // the chosen set.
  std::string scheme, norm, fragment;
  VbBool is_file = kFalse;
  const std::string local = LCL_LocalFileForURL(url, scheme, is_file, norm, fragment, result.comp_dir, kFalse, kFalse);
  const std::string base = req_dir + FN_BaseName(local) + ".htm";
  REQ_WriteFile(base, opts.set_sec, req.req_no, result.name, result.orig_url, result.frame_url, result.req_file,
                urls, texts, overrides, flags, 0, req.req_kind);
  if (result.req_file.empty()) {
    result.failure = PAFN_WriteProblem(req_dir);
    if (result.failure.empty()) result.failure = "The request file could not be written in " + req_dir + ".";
    return false;
  }
  // 10. The component folder and the comment.
  ErrTrap t("SAV_MakeSaveReq");
  t([&] {
    std::vector<IniEntry> entries = {{"Main", "UseCacheDir", IniValue(result.comp_dir)},
                                     {"Main", "Save_Comments", IniValue(result.comment)}};
    platform::ProfileLock lock(result.req_file);
    std::int16_t mode = kIniWriteDefault;
    if (!INI_PutEntries(result.req_file, entries, mode)) {
      runtime::Raise(kErrSavCannotWrite, "The request file " + result.req_file + " could not be completed.");
    }
  });
  if (t.Failed()) {
    WithdrawRequest(result.req_file, result.set_sec);
    result.failure = "The request file " + result.req_file + " could not be completed.";
    result.req_file.clear();
    return false;
  }
  return true;
}

void LST_ReqInfoForURL(const std::string& url, std::string& req_file_OUT, std::string& name_OUT,
                       std::string& loc_url_OUT, std::string& frame_url_OUT) {
  req_file_OUT.clear();
  name_OUT.clear();
  loc_url_OUT.clear();
  frame_url_OUT.clear();
  // The URL of a page key: the text after the cache folder token.
  auto key_url = [](std::int32_t page) {
    const std::string key = UAU_GetKey(page);
    const std::size_t bar = key.find('|');
    return bar == std::string::npos ? std::string() : key.substr(bar + 1);
  };
  SetWin* win = SET_State().CurrentSetWin;
  std::string item;
  // 1. The page shown last, by its list position.
  const ShownPageRec& shown = PG_ShowState().LastShownPage;
  if (win != nullptr && shown.page > 0 && shown.colour >= 0 && key_url(shown.page) == url) {
    item = win->ListItem(shown.colour, shown.item);
  }
  // 2. Else the first page of that URL and an item of it.
  if (item.empty()) {
    const std::int32_t n = UAU_Count();
    for (std::int32_t p = 1; p <= n; ++p) {
      if (!runtime::TextEquals(key_url(p), url)) continue;
      std::int16_t colour = -1;
      std::int32_t index = -1;
      SetWin* in = win;
      if (!LST_ItemsOfPage(p, in, item, colour, index, "")) item.clear();
      break;
    }
  }
  if (item.empty()) return;
  // 3. The request behind the item.
  std::string link_no;
  req_file_OUT = LST_ItemReqFile(item, link_no);
  if (req_file_OUT.empty()) return;
  loc_url_OUT = INI_GetV("Main", "locationurl", req_file_OUT, INI_MissingMode::kEmpty);
  name_OUT = INI_GetV("Main", "locationname", req_file_OUT, INI_MissingMode::kEmpty);
  frame_url_OUT = INI_GetV("Main", "SelFromFramDoc.location.href", req_file_OUT, INI_MissingMode::kEmpty);
}

void SAV_SavePage(const std::string& entry_sec, bool as_flag) {
  // 1. The request number is taken first.
  std::string current_sec;
  std::int32_t req_no = 0;
  REQ_NextNo(current_sec, req_no);
  // 2. The captures; none means no browser window.
  const std::string plist = INI_GetV(entry_sec, "PList", GRAB_State().DetlIni, INI_MissingMode::kEmpty);
  VbArray<std::string> captures;
  if (!plist.empty()) CHUNK_SplitX(plist, "|", CHUNK_NoExclude, captures, 1, CHUNK_EscMark);
  if (plist.empty() || !captures.IsDimensioned()) {
    SET_RunMsgOK(std::string(kSavNoIEText) + gCRCR() + std::string(kSavNoIEReason));
    return;
  }
  // 3. Each capture in list order.
  for (std::int32_t c = captures.LBound(); c <= captures.UBound(); ++c) {
    const std::string capture = captures(c);
    if (capture.empty()) continue;
    // 3.1 Its information, followed to a localised copy Velto showed.
    std::string title, page_url, url, local_path;
    VbBool localised = kFalse, frames = kFalse;
    GRAB_ResolvePage(capture, title, page_url, url, localised, local_path, frames);
    // 3.2 The listed page's request when the page is such a copy.
    std::string req0, name0, url0, frame0;
    if (localised) LST_ReqInfoForURL(url, req0, name0, url0, frame0);
    // 3.3 Options and the request file; cancelled: no later capture either.
    const MakeSaveReqRequest save_req{.title = title,
                                      .page_url = page_url,
                                      .url = url,
                                      .req_no = req_no,
                                      .as_flag = as_flag,
                                      .dlg_id = "SvPg",
                                      .dflt_ext = "html",
                                      .link_text = "",
                                      .req_kind = ""};
    MakeSaveReqResult made;
    made.name = name0;
    made.orig_url = url0;
    made.frame_url = frame0;
    if (!SAV_MakeSaveReq(save_req, made)) {
      if (!made.failure.empty()) SAV_TellNotSaved("Page", made.failure);
      return;
    }
    SetWin* win = made.set_win;
    std::string& target = made.target;
    const std::string& req_file = made.req_file;
    const std::string& set_sec = made.set_sec;
    const std::string& comp_dir = made.comp_dir;
    // 3.4 - 3.7 The page file, written whole as captured; any failure
    // withdraws the request and posts no success.
    ErrTrap t("SAV_SavePage");
    t.SetExtra(capture);
    std::string why;  // what the user is told when the page is not saved
    t([&] {
      try {
        std::string free;
        if (target.empty() || !FN_MakeUnusedName(target, free, kFalse, kTrue) || free.empty()) {
          runtime::Raise(kErrSavNoFreeName, "No free name for the page file " + target);
        }
        target = free;
        const std::string source = localised ? local_path : capture;
        const std::string text = ReadPage(source, frames != kFalse, comp_dir);
        std::string reason;
        if (!FO_WriteString(target, text, reason, "D")) {
          runtime::Raise(kErrSavCannotWrite, "The page file " + target + " could not be written. " + reason);
        }
      } catch (const runtime::VbError& e) {
        why = e.Description().empty() ? runtime::ErrorDescription(e.Number()) : e.Description();
        throw;
      }
    });
    if (t.Failed()) {
      WithdrawRequest(req_file, set_sec);
      SAV_TellNotSaved("Page", why);
      continue;
    }
    FM_DeleteFile(capture, -1, kFalse);
    // 3.8 The page file of the request.
    const std::string pafn =
        req0.empty() ? target : INI_GetV("Main", "Pafn", req0, INI_MissingMode::kEmpty);
    INI_PutV("Main", "Pafn", pafn, req_file);
    // 3.9 Success in the browser's status bar.
    bool generated = false;
    KREQ_PostStatusNow(std::string(kSavSavedText) + SET_DisplayName(set_sec, generated) + ". " + std::string(kSavBlueText));
    MSE_HideInfoMsg();
    // 3.10, 3.11 The page joins the lists at once, Blue.
    SAV_ListSavedReq(win, req_file);
  }
}

void SAV_ListSavedReq(SetWin* win, const std::string& req_file) {
  if (win == nullptr) win = SET_State().CurrentSetWin;
  if (win == nullptr) return;
  std::string files = req_file;
  bool missing = false;
  GRAB_AddReqToLists(files, *win, nullptr, true, missing, false);
  // The requests of this run.
  VbBool added = kFalse;
  win->SetCDSPinis(CHUNK_AddItem(win->dCDSPinis(), req_file, "|", CHUNK_NoExclude, 0, kFalse, kFalse, added));
}

}  // namespace velto
