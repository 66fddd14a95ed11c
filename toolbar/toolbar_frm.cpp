#include "toolbar/toolbar_frm.h"

#include <cctype>

#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "platform/process.h"
#include "platform/window.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "toolbar/tb_log.h"

namespace velto {

namespace {

using K = TbItemKind;

bool StartWithArgs(const std::string& exe, const std::vector<std::string>& args, int show,
                   std::string& reason_OUT) {
  try {
    platform::StartProcess(exe, args, show);
    return true;
  } catch (const runtime::VbError& e) {
    reason_OUT = e.Description();
    return false;
  }
}

ProgramStarter g_starter = StartWithArgs;

// True for an absolute URL: a scheme that begins with a letter, then ":".
// Only such an address is handed to another program: it can never begin
// with "-", so no program takes it for one of its options. A "--" before it
// would not do: the desktop opener refuses it as an unknown option, and the
// browser named in the settings may not know it either, so the address
// itself is what must never look like an option.
bool IsAbsoluteURL(const std::string& url) {
  std::string scheme, host, path, params, query, combined, fragment;
  H_SplitURL(url, scheme, host, path, params, query, combined, fragment);
  return !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0])) != 0;
}

std::string WithoutAmp(std::string_view caption) {
  std::string out;
  for (char c : caption) {
    if (c != '&') out += c;
  }
  return out;
}

bool MainBool(std::string_view key) {
  return INI_GetBool("Main", std::string(key), PAFN_State().gPAFN_MainIni, INI_MissingMode::kEmpty);
}

}  // namespace

const std::vector<TbTopMenu>& TB_TopMenus() {
  static const std::vector<TbTopMenu> menus = {
      {"fMnu_G", "Grab"}, {"fMnu_S", "Save"}, {"fMnu_L", "List"}, {"fMnu_T", "GoTo"}, {"fMnu_F", "FireFox"},
  };
  return menus;
}

const std::vector<TbMenuItem>& TB_MenuItems() {
  static const std::vector<TbMenuItem> items = {
      {"fMnu_GS", "fMnu_G", "Grab &Selected Links", K::kSend, "-GrabSel"},
      {"fMnu_GA", "fMnu_G", "Grab &All Links", K::kSend, "-GrabAll"},
      {"fMnu_GI", "fMnu_G", "Grab All &Images", K::kSend, "-GrabImgs"},
      {"fMnu_G_1", "fMnu_G", "-", K::kSeparator, ""},
      {"fMnu_GZ", "fMnu_G", "[F7]  &Z  Grab using chosen \"Selected / Get Links Containing\" Options  [F7]", K::kSend,
       "EZ"},
      {"fMnu_GO", "fMnu_G",
       "Change F7 &Options - Selected|All &Links. Filtered|No Filter. No Duplicates|Duplicates Allowed.",
       K::kSendOptions, "EOXX7"},
      {"fMnu_GL", "fMnu_G", "F7 Options - Selected / Get &Links Containing", K::kSubmenu, ""},
      {"fMnu_GLS", "fMnu_GL", "&Selected Only", K::kOption, "ES"},
      {"fMnu_GLL", "fMnu_GL", "Get Only &Links Containing", K::kOption, "EL"},
      {"fMnu_GLG", "fMnu_GL", "Never add same Pa&ge more than once", K::kOption, "AddToSet_NoDupes"},
      {"fMnu_G_2", "fMnu_G", "-", K::kSeparator, ""},
      {"fMnu_GK", "fMnu_G", "Select Lin&ks to Grab from a list", K::kSend, "-GrabList"},
      {"fMnu_SK", "fMnu_S", "[F2]  &V Save Page  [F2]", K::kSend, "EK"},
      {"fMnu_SG", "fMnu_S", "V Save Pa&ge As ... [Ctrl+F2] ", K::kSend, "EG"},
      {"fMnu_S_1", "fMnu_S", "-", K::kSeparator, ""},
      {"fMnu_SI", "fMnu_S", "Save all &Images from Page", K::kSend, "-GrabImgs"},
      {"fMnu_LP", "fMnu_L", "&Purple (viewed) Pages, URLs, Images [Shift+Ctrl+P]", K::kSend, "EIP"},
      {"fMnu_LG", "fMnu_L", "&Green (complete)         ..          ..         [Shift+Ctrl+G]", K::kSend, "EIG"},
      {"fMnu_LA", "fMnu_L", "&Amber (partial)            ..           ..         [Shift+Ctrl+A]", K::kSend, "EIA"},
      {"fMnu_LJ", "fMnu_L", "Red (re&jected)             ..          ..          [Shift+Ctrl+J]", K::kSend, "EIJ"},
      {"fMnu_LB", "fMnu_L", "&Blue (requested) Pages, URLs, Images [Shift+Ctrl+B]", K::kSend, "EIB"},
      {"fMnu_L_1", "fMnu_L", "-", K::kSeparator, ""},
      {"fMnu_LS", "fMnu_L", "Velto &Sets [Shift+Ctrl+2]", K::kSend, "EIS"},
      {"fMnu_T8", "fMnu_T", "[F&8]  Next Item in Current List  [F8]", K::kSend, "-ShwNxt"},
      {"fMnu_T1", "fMnu_T", "Switch Selected List Colour [Ctrl+Shift+&1]", K::kSend, "-SwtchColr"},
      {"fMnu_TY", "fMnu_T", "Switch to Next Set of Links [Ctrl+Shift+&Y]", K::kSend, "EIL"},
      {"fMnu_T_1", "fMnu_T", "-", K::kSeparator, ""},
      {"fMnu_T9", "fMnu_T", "[F&9]  Next IE Window (cycle IE windows)  [F9]", K::kSend, "BY"},
      {"fMnu_T_2", "fMnu_T", "-", K::kSeparator, ""},
      {"fMnu_TS", "fMnu_T", "&Source for this Page [Ctrl+Shift+S]", K::kSend, "-S"},
      {"fMnu_TU", "fMnu_T", "Online version of this Page [Ctrl+Shift+&U]", K::kSend, "-U"},
      {"fMnu_TL", "fMnu_T", "&List Components Requested/Errors for this page [Ctrl+Shift+L]", K::kSend, "-L"},
      {"fMnu_FO", "fMnu_F", "&Open in FireFox (Online)", K::kOtherBrowser, ""},
      {"fMnu_F_1", "fMnu_F", "-", K::kSeparator, ""},
      {"fMnu_FG", "fMnu_F", "Open all of &Green List in Firefox Tabs", K::kSend, "-FFGr"},
      {"fMnu_FP", "fMnu_F", "Open all of &Purple List in Firefox Tabs", K::kSend, "-FFPu"},
      {"fMnu_FA", "fMnu_F", "Open all of &Amber List in Firefox Tabs", K::kSend, "-FFAm"},
  };
  return items;
}

int TB_ItemIndex(std::string_view name) {
  const auto& items = TB_MenuItems();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> GTOOLBAR_VeltoArgs(std::string_view code) {
  return {std::string(kVeltoSwitch) + std::string(code)};
}

std::string GTOOLBAR_StatusText(std::string_view caption) { return std::string(kSentPrefix) + WithoutAmp(caption); }

std::string GTOOLBAR_GrabOptionsCaption(bool selected_only, bool links_containing, bool no_dupes) {
  return "Change F7 &Options - " + TXT_FmtBool(ToVbBool(selected_only), "", "Selected|All") + " &Links. " +
         TXT_FmtBool(ToVbBool(links_containing), "", "Filtered. |No Filter. ") +
         TXT_FmtBool(ToVbBool(no_dupes), "", "Skip|Allow") + " Duplicates.";
}

void ToolbarFrm::SetProgramStarter(ProgramStarter starter) { g_starter = starter ? starter : StartWithArgs; }

ToolbarFrm::ToolbarFrm() {
  for (const auto& item : TB_MenuItems()) {
    captions_.emplace_back(item.caption);
    checked_.push_back(false);
  }
  // A chosen item arrives as WM_COMMAND with its command identifier; the
  // buttons' own identifiers (below kFirstItemCommandId) raise nothing.
  hwnd_ = platform::CreateWindow(
      "ToolbarFrm", "",
      [this](platform::Hwnd hwnd, std::uint32_t msg, platform::WParam wparam, platform::LParam lparam) {
        if (msg == WM_COMMAND) {
          const std::int64_t id = static_cast<std::int64_t>(wparam & 0xFFFF);
          const std::int64_t row = id - kFirstItemCommandId;
          if (row >= 0 && row < static_cast<std::int64_t>(TB_MenuItems().size())) ClickItem(static_cast<int>(row));
          return platform::LResult{0};
        }
        return platform::DefWindowProc(hwnd, msg, wparam, lparam);
      });
}

ToolbarFrm::~ToolbarFrm() { platform::DestroyWindow(hwnd_); }

void ToolbarFrm::Init(ToolbarBrowser* browser) { browser_ = browser; }

std::string ToolbarFrm::ItemCaption(int index) const { return captions_.at(static_cast<std::size_t>(index)); }
bool ToolbarFrm::ItemChecked(int index) const { return checked_.at(static_cast<std::size_t>(index)); }

void ToolbarFrm::GTOOLBAR_DoVeltoMnu(std::string_view code, std::string_view caption) {
  // 1. Velto's program: the toolbar's component location, else velto.exe in
  //    the data folder.
  std::string exe = CLOC_GetExePath("IEtoolbar");
  if (exe.empty()) exe = PAFN_DataPath("velto.exe", "", kFalse);
  // 2. The switch and the code travel as one argument: nothing in a code or a
  //    record can become a second argument or a shell word.
  std::string reason;
  if (!g_starter(exe, GTOOLBAR_VeltoArgs(code), platform::SW_SHOWMINIMIZED, reason)) {
    TB_Log("cannot start \"" + exe + "\": " + reason);
    if (browser_) browser_->SetStatusText("Velto could not be started: " + reason);
    return;
  }
  // 3. The status line tells what was sent.
  if (browser_) browser_->SetStatusText(GTOOLBAR_StatusText(caption));
}

void ToolbarFrm::ClickItem(int index) {
  const TbMenuItem& item = TB_MenuItems().at(static_cast<std::size_t>(index));
  switch (item.kind) {
    case K::kSend:
      GTOOLBAR_DoVeltoMnu(item.code, captions_[static_cast<std::size_t>(index)]);
      break;
    case K::kSendOptions:
      GTOOLBAR_DoVeltoMnu(item.code, captions_[static_cast<std::size_t>(TB_ItemIndex("fMnu_GL"))]);
      break;
    case K::kOption:
      SwitchOption(index);
      break;
    case K::kOtherBrowser:
      OpenInOtherBrowser();
      break;
    case K::kSeparator:
    case K::kSubmenu:
      break;
  }
}

void ToolbarFrm::RefreshGrabMenu() {
  // 1. Check marks from the main settings INI (a missing entry reads False).
  for (std::string_view name : {"fMnu_GLS", "fMnu_GLL", "fMnu_GLG"}) {
    const int row = TB_ItemIndex(name);
    checked_[static_cast<std::size_t>(row)] = MainBool(TB_MenuItems()[static_cast<std::size_t>(row)].code);
  }
  // 2. The options item's caption from the same values, read again.
  captions_[static_cast<std::size_t>(TB_ItemIndex("fMnu_GO"))] =
      GTOOLBAR_GrabOptionsCaption(MainBool("ES"), MainBool("EL"), MainBool("AddToSet_NoDupes"));
}

void ToolbarFrm::SwitchOption(int index) {
  // The opposite of the current check mark is stored; the mark itself follows
  // at the next opening of the Grab menu.
  const TbMenuItem& item = TB_MenuItems()[static_cast<std::size_t>(index)];
  INI_PutV("Main", std::string(item.code), IniValue(!checked_[static_cast<std::size_t>(index)]),
           PAFN_State().gPAFN_MainIni);
}

void ToolbarFrm::OpenInOtherBrowser() {
  const std::string caption = captions_[static_cast<std::size_t>(TB_ItemIndex("fMnu_FO"))];
  // 1. The other browser: the program the main settings INI names, else the
  //    desktop's default browser through its opener when one is installed.
  std::string exe = INI_GetV("Main", "FireFox", PAFN_State().gPAFN_MainIni, INI_MissingMode::kEmpty);
  std::string msg;
  if (exe.empty() || PAFN_FileThere(exe, 0, msg) == kFalse) {
    exe.clear();
    if (const auto opener = platform::FindInPath(kDesktopOpener)) exe = runtime::ToWindows(*opener);
  }
  if (!exe.empty()) {
    // 2. The page's address, only an absolute URL, goes to it as one argument.
    std::string url;
    try {
      if (browser_) url = browser_->LocationHref();
    } catch (const std::exception& e) {
      TB_Log(std::string("page address not readable: ") + e.what());
      url.clear();
    }
    if (!url.empty() && !IsAbsoluteURL(url)) {
      TB_Log("page address is not an absolute URL: \"" + url + "\"");
      url.clear();
    }
    if (url.empty()) {
      if (browser_) browser_->Message("Cannot access URL page", false);
      return;
    }
    std::string reason;
    if (!g_starter(exe, {url}, platform::SW_SHOWMAXIMIZED, reason)) TB_Log("cannot start \"" + exe + "\": " + reason);
    return;
  }
  // 3. No program: offer Velto's setting of its location.
  const bool yes = browser_ && browser_->Message(
                                   "Program EXE not found. Enter location of exe for " + std::string("FireFox") + " now?",
                                   true);
  if (yes) GTOOLBAR_DoVeltoMnu("EOXXT", caption);
}

void ToolbarFrm::SetSignalCaption(const std::string& caption) {
  signal_caption_ = caption;
  OnSignalChange();
}

void ToolbarFrm::OnSignalChange() {
  if (signal_caption_.empty()) return;
  // Chunk 2 of the signal is the pressed button's index in the table.
  if (static_cast<int>(CHUNK_GetN(2, signal_caption_)) == velto_button_index_) GTOOLBAR_DoVeltoMnu("", "Start Velto");
  SetSignalCaption("");
}

bool ToolbarFrm::ShowMenuByCaption(const std::string& caption) {
  const TbTopMenu* menu = nullptr;
  for (const auto& top : TB_TopMenus()) {
    if (top.caption == caption) menu = &top;
  }
  if (!menu) return false;
  // Opening a top-level menu raises its Click first: the Grab menu refreshes.
  if (menu->name == "fMnu_G") RefreshGrabMenu();
  std::vector<ToolbarBrowser::ShownItem> shown;
  const auto& items = TB_MenuItems();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool direct = items[i].menu == menu->name;
    const bool sub = !direct && TB_ItemIndex(items[i].menu) >= 0 &&
                     items[static_cast<std::size_t>(TB_ItemIndex(items[i].menu))].menu == menu->name;
    if (!direct && !sub) continue;
    shown.push_back({kFirstItemCommandId + static_cast<std::int32_t>(i), captions_[i], checked_[i],
                     items[i].kind == K::kSeparator, sub ? 1 : 0});
  }
  if (browser_) browser_->ShowPopupMenu(caption, shown);
  return true;
}

}  // namespace velto
