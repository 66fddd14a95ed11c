#include "options/opt_fetcher.h"

#include <cmath>
#include <memory>
#include <vector>

#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/mb_restart.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "options/opt_files.h"
#include "options/opt_hooks.h"
#include "options/opt_proxy.h"
#include "runtime/convert.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr const char* kDefSection = "Options";
constexpr std::int32_t kGeneralInlineButtons = 3;
using runtime::kErrTypeMismatch;

std::string ReadMain(const std::string& key) { return INI_GetV("Main", key, OPT_MainIni(), INI_MissingMode::kMarker); }

// A "|" list of plain names.
std::string JoinList(const std::vector<std::string>& items) {
  if (items.empty()) return {};
  VbArray<std::string> arr(0, static_cast<std::int32_t>(items.size()) - 1);
  for (std::size_t i = 0; i < items.size(); ++i) arr(static_cast<std::int32_t>(i)) = items[i];
  return CHUNK_Join(arr, 0);
}

void Note(std::string& lines, const std::string& line) { lines += line + gCR(); }

// The frame the three dialogs share: message, buttons after the inline ones,
// values in Hoardix.ini under each binding's own section.
std::int32_t ShowOptions(const std::string& buttons, const std::string& options, const std::string& title,
                         const std::string& def_key, const std::string& def_file) {
  std::string notice, val_file = OPT_MainIni(), val_section, details;
  std::int32_t validate = -1;
  std::shared_ptr<Msgbxform> dialog;
  return MB_DialogValidated("Enter Options and press OK to save." + gCR(), runtime::Variant(buttons),
                            runtime::Variant(options), title, kDefSection, def_key, def_file, notice, val_file,
                            val_section, validate, details, dialog);
}

std::string FrameOptions(std::int32_t width, std::int32_t ok, std::int32_t cancel) {
  return MBO_FixedWidth(static_cast<float>(width)) + MBO_DfltButton(ok) + MBO_Esc(cancel);
}

// The number of inline buttons of the page-fetcher definition: a whole number
// or a type mismatch.
std::int32_t InlineButtonCount() {
  const std::string text = INI_GetV(kDefSection, "PgFetchCntInlineButts", OPT_ScreensIni(), INI_MissingMode::kMarker);
  const std::string trimmed = runtime::Trim(text);
  if (OPT_IsMissing(text) || !runtime::IsNumeric(trimmed) || TXT_Val(trimmed) != std::floor(TXT_Val(trimmed))) {
    runtime::Raise(kErrTypeMismatch, "[Options] PgFetchCntInlineButts of screens.ini is not a whole number: \"" +
                                         text + "\"");
  }
  return static_cast<std::int32_t>(TXT_Val(trimmed));
}

// The version-check buttons shared by the page-fetcher and general dialogs.
void VersionButton(std::int32_t which) {
  OptHooks& h = OPT_Hooks();
  if (which == 1) {
    if (!h.RequestVersionCheck) return SET_NotAvailable("version check request");
    h.RequestVersionCheck();
    MB_MsgOK("Latest Version Check Info Requested. It will be displayed as soon as it is received.");
  } else if (which == 2) {
    const bool shown = h.ShowVersionInfo && h.ShowVersionInfo();
    if (!h.ShowVersionInfo) SET_NotAvailable("version check information");
    if (!shown) {
      MB_MsgOK("No Version Check Info Available");
    }
  } else {
    INI_PutV("Main", "CodesV4", true, OPT_MainIni());
    if (h.ClearPendingNotice) {
      h.ClearPendingNotice();
    } else {
      SET_NotAvailable("version notice");
    }
  }
}

void MediaTypesStep(const std::string& before, std::string& lines) {
  if (OPT_MediaTypesState() == before) return;
  OPT_ApplyMediaTypes();
  Note(lines, "You have changed the options for download of media type application.");
}

void TimeOutStep(std::string& lines) {
  const std::string mine = ReadMain("TimeOutSecs");
  if (OPT_IsMissing(mine)) return;
  if (mine == INI_GetV("Main", "TimeOutSecs", OPT_ReqQueue(), INI_MissingMode::kMarker)) return;
  OPT_CopyTimeOut();
  Note(lines, "You have changed the std timeout seconds for all page requests.");
}

// The main cache folder: ends in "\" (written back only after a button that
// saved), and a folder other than the one in use needs a restart.
void CacheFolderCheck(bool saved, std::string& lines) {
  const std::string dir = ReadMain("DirPages");
  if (OPT_IsMissing(dir)) return;
  // 1. The full path, lower case.
  std::string folder = runtime::LowerAscii(PAFN_DataPath(dir, "", kFalse));
  // 2. The trailing "\" written back.
  if (saved && (folder.empty() || folder.back() != '\\')) {
    std::string fixed = runtime::Trim(dir);
    if (fixed.empty() || fixed.back() != '\\') fixed += '\\';
    INI_PutV("Main", "DirPages", fixed, OPT_MainIni());
    folder = runtime::LowerAscii(PAFN_DataPath(fixed, "", kFalse));
  }
  // 3. Compared with the folder in use, both with their trailing "\".
  std::string in_use = runtime::LowerAscii(LCL_PagesDir());
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  if (!in_use.empty() && in_use.back() != '\\') in_use += '\\';
  if (folder != in_use) {
    Note(lines, "You have changed the main directory for the " + std::string(kProductName) + " Cache.");
  }
}

void RestartPrompt(const std::string& lines) {
  if (lines.empty()) return;
  const std::string product(kProductName);
  const std::string text = "Changes Require restart." + gCR() + lines + gCR() +
                           "This change will only take effect after " + product + " is restarted.";
  std::int16_t use_restart_exe = 0;
  std::string args = "/RSTRT";
  std::shared_ptr<platform::Form> form = OPT_Hooks().SchedulerForm ? OPT_Hooks().SchedulerForm() : nullptr;
  MB_AskRestart(text, product, use_restart_exe, args, form);
}

// Shared by the page-fetcher and general dialogs: the buttons after OK and
// Cancel and what the inline buttons do.
struct Frame {
  std::int32_t inline_count;
  std::int32_t ok() const { return inline_count + 1; }
  std::int32_t cancel() const { return inline_count + 2; }
  std::int32_t proxy() const { return inline_count + 3; }
};

bool InlineAction(const Frame& f, std::int32_t r, std::string& lines) {
  if (r == 1 || r == 2) {
    VersionButton(r);
  } else if (r == f.inline_count) {
    VersionButton(3);
  } else if (r == f.proxy()) {
    OPT_ProxyDlg(0);
    Note(lines, "You may have changed the Proxy Options.");
  }
  return r != f.cancel();
}

}  // namespace

std::string OPT_AutoRereqState() {
  const std::string max_no = ReadMain("AutoRereqMaxNo");
  const std::string number =
      OPT_IsMissing(max_no) ? std::to_string(kIniMissingNumber) : runtime::CStr(TXT_Val(max_no));
  const bool on = INI_GetBool("Main", "AutoRereq", OPT_MainIni(), INI_MissingMode::kEmpty);
  return number + "|" + (on ? "True" : "False");
}

std::string OPT_MediaTypesState() { return ReadMain("18") + "|" + ReadMain("17"); }

void OPT_CopyTimeOut() {
  const std::string value = ReadMain("TimeOutSecs");
  if (OPT_IsMissing(value)) return;
  INI_PutV("Main", "TimeOutSecs", value, OPT_ReqQueue());
}

void OPT_ApplyMediaTypes() {
  const std::string queue = OPT_ReqQueue();
  // 1. Every application type, or only the listed subtypes; a missing switch
  //    restricts nothing.
  const std::string all = ReadMain("18");
  const bool all_types = OPT_IsMissing(all) || IsTrueTxt(all) != kFalse;
  VbArray<std::string> types;
  const std::string types_text = INI_GetV("Media Types Dflt", "CDSTypes", queue, INI_MissingMode::kEmpty);
  std::vector<std::string> kept;
  bool listed = false;
  if (!types_text.empty()) {
    CHUNK_Split(types_text, types, 0);
    for (const std::string& t : types.Items()) {
      if (runtime::TextEquals(t, "application")) {
        listed = true;
      } else {
        kept.push_back(t);
      }
    }
  }
  // 2. All: "application" leaves the list of types with rules of their own.
  if (all_types) {
    if (listed) INI_PutV("Media Types Dflt", "CDSTypes", JoinList(kept), queue);
    return;
  }
  // 3a. Only listed subtypes: "application" gets a rule of its own.
  if (!listed) {
    kept.push_back("application");
    INI_PutV("Media Types Dflt", "CDSTypes", JoinList(kept), queue);
  }
  // 3b. Off by default ...
  INI_PutV("application", "download", false, queue);
  // 3c. ... but for each listed subtype, once, in lower case.
  const std::string sub_text = ReadMain("17");
  std::vector<std::string> subtypes;
  VbArray<std::string> parts;
  CHUNK_Split(OPT_IsMissing(sub_text) ? std::string() : sub_text, parts, 0);
  for (const std::string& part : parts.Items()) {
    const std::string sub = runtime::LowerAscii(part);
    bool seen = false;
    for (const std::string& s : subtypes) seen = seen || runtime::TextEquals(s, sub);
    if (seen) continue;
    subtypes.push_back(sub);
    INI_PutV("application/" + sub, "download", true, queue);
  }
  // 3d. The exceptions list.
  INI_PutV("application", "CDSSubTypeExcpns", JoinList(subtypes), queue);
}

void OPT_PgFetchDlg() {
  // 1. What decides the restart lines.
  const std::string media_before = OPT_MediaTypesState();
  const std::string rereq_before = OPT_AutoRereqState();
  // 2. The dialog.
  const Frame f{InlineButtonCount()};
  const std::int32_t r = ShowOptions("&OK|&Cancel|Pro&xy Setup", FrameOptions(9000, f.ok(), f.cancel()),
                                     "- Options. Page Fetcher n Version Check.", "PgFetch", OPT_ScreensIni());
  // 3. The button's own action.
  std::string lines;
  InlineAction(f, r, lines);
  // 4. The page fetcher's copies and the restart lines.
  MediaTypesStep(media_before, lines);
  TimeOutStep(lines);
  LCL_SkipWhenRefresh();
  if (OPT_AutoRereqState() != rereq_before) Note(lines, "You have changed the auto-rerequest options.");
  // 5. The restart prompt.
  RestartPrompt(lines);
}

void OPT_GeneralDlg() {
  const std::string media_before = OPT_MediaTypesState();
  const Frame f{kGeneralInlineButtons};
  const std::int32_t r = ShowOptions("&OK|&Cancel|Pro&xy Setup", FrameOptions(9000, f.ok(), f.cancel()), "- Options",
                                     "EnterOpt", OPT_MainIni());
  std::string lines;
  const bool saved = InlineAction(f, r, lines);
  MediaTypesStep(media_before, lines);
  CacheFolderCheck(saved, lines);
  TimeOutStep(lines);
  LCL_SkipWhenRefresh();
  RestartPrompt(lines);
}

void OPT_CacheDirDlg() {
  const std::int32_t r = ShowOptions("&OK|&Cancel", FrameOptions(10000, 1, 2), "- Options. Hoardix [F7 etc.]", "Hoard",
                                     OPT_ScreensIni());
  std::string lines;
  CacheFolderCheck(r != 2, lines);
  RestartPrompt(lines);
}

}  // namespace velto
