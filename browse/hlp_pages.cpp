#include "browse/hlp_pages.h"

#include "browse/chkky_state.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/files/shell.h"
#include "common/ini/ini.h"
#include "common/system/sysinfo.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "common/ui/mse.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_wrappers.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "web/html_split.h"
#include "web/ie_access.h"
#include "web/ie_objs.h"

namespace velto {

namespace {

constexpr const char* kBrowserSection = "Browser For Help";
constexpr const char* kShortName = "<shortname<";

const std::string& MainIni() { return PAFN_State().gPAFN_MainIni; }

bool FileExists(const std::string& path) {
  std::string msg;
  return !path.empty() && PAFN_FileExists(path, kFalse, msg);
}

bool StartsWithNoCase(const std::string& text, const std::string& start) {
  return runtime::LCase(text.substr(0, start.size())) == runtime::LCase(start);
}

// The page through its association; true when that worked.
bool ByAssociation(platform::Form* owner, const std::string& target) {
  std::string file = target;
  VbBool skip = kTrue;
  return SHL_ShellExecute(owner, file, "", skip) != kFalse;
}

// The set window's "Show Same Help Again" item is made visible, when the
// window has it.
void ShowHelpAgainItem(platform::Form& set_window) {
  for (platform::Control* control : set_window.Controls()) {
    if (control->Name() == kHlpAgainMenu) control->SetVisible(true);
  }
}

// The help browser, and the "Show Same Help Again" item once it was used.
bool InHelpBrowser(platform::Form* owner, platform::Form* set_window, const std::string& address) {
  if (!HLP_OpenHelpIE(owner, address)) return false;
  if (set_window) ShowHelpAgainItem(*set_window);
  return true;
}

// The popup of step 5: by the display state, the topic's text or a notice
// that a popup is already open.
void Popup(const std::string& page, const std::string& topic) {
  HlpState& st = HLP_State();
  if (st.Display == 3) return;
  if (st.Display == 2) {
    st.Display = 3;
    MB_MsgOK("Help already displayed." + gCRCR() +
             "If the help displayed does not answer your question, try looking at Help contents or Send an email to "
             "Velto support.");
    st.Display = 2;
    return;
  }
  st.Display = 2;
  const std::string text = HLP_TopicText(page, topic);
  VbArray<std::string> defs, vals;
  ARR_Tbl lists;
  MB_AddCtl("TextBox", MB_CtlSpec("7000|6000||||||||-1"), text, defs, vals, lists, true);
  std::string details;
  std::shared_ptr<Msgbxform> dialog;
  MB_Dialog("", runtime::Variant(std::string("&OK")), runtime::Variant(std::string()), "Velto Help.", defs, vals,
            lists, details, dialog);
  st.Display = 0;
}

}  // namespace

HlpState& HLP_State() { return runtime::ModuleState<HlpState>(); }

std::string HLP_TopicText(const std::string& page, const std::string& topic) {
  // 6. The topic: after its quoted anchor, else its bare anchor, up to the
  // section end.
  std::string text;
  bool found = false;
  for (const std::string& anchor : {"<a name=\"" + topic + "\">", "<a name=" + topic + ">"}) {
    const FindInFileRequest req{.file = page,
                                .start_text = anchor,
                                .end_text = kHlpSectionEnd,
                                .start_byte = 1,
                                .case_flag = kFalse,
                                .show = kFalse};
    FindInFileResult result;
    if (FN_FindInFile(req, result)) {
      text = std::move(result.text);
      found = true;
      break;
    }
  }
  if (!found) text = "<BODY>No Help Available for menu item: " + topic + "</BODY>";
  // 7. Line breaks of the page become real ones; the text pieces of the HTML
  // are joined with at most two breaks in a row.
  text = runtime::Replace(text, "<br>", "\r\n", 1, -1, runtime::vbTextCompare);
  VbArray<std::string> chunks, texts, tag_names, tag_texts;
  chunks.Assign(1, {text});
  HtmlSplitOpts opts;
  opts.TextArrOn = kTrue;
  opts.ArrCap = 2147483647;
  HtmlSplitFlags flags;
  const bool ok = HTML_SplitArrays(chunks, 1, opts, flags, texts, tag_names, tag_texts);
  std::string shown = ok ? "" : "** Error when reading Help Text. **" + gCRCR();
  if (texts.IsDimensioned()) {
    for (std::int32_t i = 1; i <= texts.UBound(); ++i) shown += TXT_JoinLines(texts(i), 2, "", kTrue, kFalse);
  }
  return shown;
}

void HLP_ShowTopic(platform::Form* owner, platform::Form* set_window, const std::string& page_in,
                   const std::string& topic_in) {
  HlpState& st = HLP_State();
  // 1. Any failure leaves the help idle and reaches the caller.
  try {
    // 2. The page and topic, or the last ones again.
    std::string page = page_in, topic = topic_in;
    if (page == kHlpAgain) {
      page = st.LastPage;
      topic = st.LastTopic;
    } else {
      if (page.empty()) page = st.HelpFolder + kHlpDefaultPage;
      st.LastPage = page;
      st.LastTopic = topic;
    }
    // 3. A page that is gone is reported once.
    if (!FileExists(page)) {
      if (st.Display != -1) {
        st.Display = -1;
        if (auto& last = CHKKY_Hooks().SetLastFnCode) last("");
        MB_MsgOK("Help File has been deleted or moved. Reinstall Velto will usually fix this problem." + gCRCR() +
                 "File that cannot be found:" + gCR() + page);
        st.Display = 0;
      }
      return;
    }
    // 4. The help browser first, when the user wants it.
    if (st.Display == 0 && INI_GetBoolOr("Main", "Try IE when show help", MainIni(), true)) {
      const std::string action = INI_GetV(kBrowserSection, "Ac", MainIni(), INI_MissingMode::kMarker);
      if (HLP_OpenPage(action, owner, set_window, page, topic)) {
        st.Display = 0;
        return;
      }
      std::string suffix;
      // A warning never switched off has no entry yet.
      INI_State().INI_CurMode = INI_MissingMode::kEmpty;
      const std::int32_t answer = MB_MsgOnce(
          "Error when try to open help using your Browser or LinkedIE. If you have specified a link to a browser "
          "(default) this link can be changed using Define From the Edit menu. If you are using LinkedIE, IE may not "
          "be installed or working correctly on your system. " +
              gCRCR() +
              "Velto will now display help requested on a popup. Help text is formatted and has links available when "
              "shown with IE." +
              gCRCR() + "Press OK to continue." + gCR() +
              "Press \"Always use popup\" to skip attempt to load IE next time help is used.",
          runtime::Variant(std::string("&OK|&Always use popup")), runtime::Variant(std::string("Esc=1")), "",
          "Main", "Show Warning when IE 4 help fails", MainIni(), suffix);
      if (answer == 2) INI_PutV("Main", "Try IE when show help", false, MainIni());
    }
    // 5. The popup.
    Popup(page, topic);
  } catch (...) {
    st.Display = 0;
    throw;
  }
}

bool HLP_OpenPage(const std::string& action_in, platform::Form* owner, platform::Form* set_window,
                  const std::string& page_in, const std::string& topic) {
  // 1. The short path, when asked for.
  std::string action = action_in, page = page_in;
  if (action.find(kShortName) != std::string::npos) {
    page = SYS_ShortPathName(page);
    action = runtime::Replace(action, kShortName, "");
  }
  // 2. The address with the topic, and the target of an association.
  std::string address = H_PathToFileURL(page);
  if (!topic.empty()) address += "#" + topic;
  const std::string target =
      INI_GetBoolOr(kBrowserSection, "PassURLWithFragment", MainIni(), false) ? address : page;
  // 3. The help browser, else the association.
  if (action == kHlpNotFound || StartsWithNoCase(action, "LinkedIE")) {
    if (InHelpBrowser(owner, set_window, address)) return true;
    return ByAssociation(owner, target);
  }
  // 4. The association, else the help browser.
  if (runtime::Trim(action) == ".") {
    return ByAssociation(owner, target) || InHelpBrowser(owner, set_window, address);
  }
  // 5. A file action of the section.
  std::string section = kBrowserSection;
  VbBool skip = kTrue;
  return SHL_DoFileAction(owner, action, section, target, skip) != kFalse;
}

bool HLP_OpenHelpIE(platform::Form* /*owner*/, const std::string& address) {
  HlpState& st = HLP_State();
  MSE_DoEvents();
  web::BrowserRef result, browser;
  const bool ok = web::IE_OpenWindow(address, st.HelpIECreated, st.HelpIE, false, false, result, browser, "", -1, -1,
                                     -1, -1);
  if (ok) {
    for (const char* bar : {"AddressBar", "StatusBar", "ToolBar", "MenuBar"}) {
      web::IE_Access().Set(st.HelpIE, bar, web::JsonValue::Boolean(false));
    }
  }
  return ok;
}

void HLP_ShowAgain(platform::Form* owner, platform::Form* set_window) {
  HlpState& st = HLP_State();
  const web::PageCall shown =
      st.HelpIE ? web::IE_Access().Set(st.HelpIE, "Visible", web::JsonValue::Boolean(true))
                : web::PageCall{web::kErrBrowserGone, "no help window", {}};
  if (!shown.ok()) {
    HLP_ShowTopic(owner, set_window, kHlpAgain, "");
    return;
  }
  // Out of theater mode and to the front, failures ignored.
  const web::PageCall theater = web::IE_Access().Get(st.HelpIE, "TheaterMode");
  if (theater.ok() && theater.result.AsBool()) {
    web::IE_Access().Set(st.HelpIE, "TheaterMode", web::JsonValue::Boolean(false));
  }
  web::IE_Focus(st.HelpIE);
}

}  // namespace velto
