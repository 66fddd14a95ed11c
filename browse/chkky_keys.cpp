#include "browse/chkky_keys.h"

#include <algorithm>

#include "browse/chkky_pages.h"
#include "browse/chkky_state.h"
#include "channel/fetcherr.h"
#include "common/core/host_hooks.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/act.h"
#include "common/ui/mse.h"
#include "platform/forms/screen.h"
#include "runtime/vb_error.h"
#include "web/ie_access.h"
#include "web/ie_forms.h"
#include "web/ie_objs.h"

namespace velto {

using web::BrowserRef;
using web::IE_Access;
using web::JsonValue;
using web::PageCall;

namespace {

// A browser call outside the regions that ignore failures: its failure ends
// the key request with the browser's error.
JsonValue Must(const PageCall& r) {
  if (!r.ok()) runtime::Raise(r.err, r.message.empty() ? "The browser call failed" : r.message, "ChkKySub");
  return r.result;
}
double GetNum(const BrowserRef& b, const char* m) { return Must(IE_Access().Get(b, m)).AsNumber(); }
bool GetBool(const BrowserRef& b, const char* m) { return Must(IE_Access().Get(b, m)).AsBool(); }
void SetNum(const BrowserRef& b, const char* m, double v) { Must(IE_Access().Set(b, m, JsonValue::Num(v))); }
void SetBool(const BrowserRef& b, const char* m, bool v) { Must(IE_Access().Set(b, m, JsonValue::Boolean(v))); }

// Reads that ignore failures: the value, or nothing.
bool TryNum(const BrowserRef& b, const char* m, double& v_OUT) {
  PageCall r = IE_Access().Get(b, m);
  if (r.ok()) v_OUT = r.result.AsNumber();
  return r.ok();
}

// The work area in pixels, read once per run of the key processor.
struct WorkArea {
  bool read = false;
  float left = 0, top = 0, width = 0, height = 0;
  void Read() {
    if (read) return;
    WRK_AreaSize(width, height, 0);
    left = WRK_AreaLeft(0);
    top = WRK_AreaTop(0);
    read = true;
  }
};

float ScreenPixels(bool width) {
  const platform::ScreenObject& s = platform::Screen();
  return width ? s.Width() / static_cast<float>(s.TwipsPerPixelX())
               : s.Height() / static_cast<float>(s.TwipsPerPixelY());
}

// Keeps the window inside the work area after a resize, failures ignored.
void KeepInWorkArea(const BrowserRef& b, const WorkArea& wa) {
  const double L = wa.left, T = wa.top, W = wa.width, H = wa.height;
  double left = 0, width = 0, top = 0, height = 0;
  const auto put = [&](const char* m, double v) { IE_Access().Set(b, m, JsonValue::Num(v)); };
  // 1. and 2. Across: move left, then narrow when still too wide.
  if (TryNum(b, "Left", left) && TryNum(b, "Width", width) && left - L > W - width) {
    put("Left", std::max(L + W - width, L));
    if (TryNum(b, "Left", left) && left - L > W - width && W - left + L > 0) put("Width", W - left + L);
  }
  // 3. and 4. Down: move up, then shorten when still too high.
  if (TryNum(b, "Top", top) && TryNum(b, "Height", height) && top - T > H - height) {
    put("Top", std::max(T + H - height, T));
    if (TryNum(b, "Top", top) && top - T > H - height && H - (top - T) > 0) put("Height", H - (top - T));
  }
}

// -13 and -14: one side times the factor, at most the screen's.
void Stretch(const BrowserRef& b, const std::string& param, bool across, WorkArea& wa) {
  const char* side = across ? "Width" : "Height";
  const double factor = CHUNK_GetN(2, param);
  SetNum(b, side, std::min(GetNum(b, side) * factor, static_cast<double>(ScreenPixels(across))));
  if (!CHUNK_GetB(3, param)) {
    wa.Read();
    KeepInWorkArea(b, wa);
  }
}

// -10: the item goes into the list kept in the entry; the files of an earlier
// -20 are named by a page section of their own.
void PostItem(const std::string& param, const std::string& files) {
  VbArray<std::string> parts;
  CHUNK_SplitX(param, "|", CHUNK_NoExclude, parts, 1, CHUNK_EscMark);
  const auto chunk = [&](std::int32_t i) { return i <= parts.UBound() ? parts(i) : std::string(); };
  const std::string section = chunk(1), key = chunk(2), file = chunk(3), item = chunk(4);
  // 1. The next section number.
  const std::int32_t n = INI_IncCounter(section, key + "MaxSecNo_", file, kFalse, INI_MissingMode::kEmpty);
  // 2. The page section that lists the saved files.
  std::string page_section;
  if (!files.empty()) {
    page_section = "PBSec" + std::to_string(n);
    INI_PutV(page_section, "PList", files, file);
  }
  // 3. The item, once.
  INI_State().INI_CurMode = INI_MissingMode::kEmpty;
  VbBool added = kFalse;
  CHUNK_IniAddItem(section, key, file, item + "|" + page_section, "|", "{}", kUqExact, kFalse, kFalse, added,
                   INI_MissingMode::kCurrent);
  // 4. The counter, written even when the item was there already.
  INI_PutV(section, key + "MaxSecNo_", n, file);
}

void WaitText() {
  if (MSE_State().MSE_ModalOpen) return;
  auto& show = CHKKY_Hooks().SET_ShowStatusInfo;
  if (show) show(std::string(kChkKyWaitText) + '\xA0' + std::string(4, '\r'));
}

}  // namespace

void CHKKY_RunKeyActions(const std::string& section, bool found, std::int32_t index,
                         const std::vector<BrowserRef>& list) {
  // 1. The window, and the codes in order.
  const BrowserRef b =
      index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : nullptr;
  const std::string& req = CHKKY_State().KeyReqIni;
  const std::string actions = INI_GetV(section, "Action", req, INI_MissingMode::kCurrent);
  VbArray<std::string> codes;
  CHUNK_SplitX(actions, "|", CHUNK_NoExclude, codes, 0, CHUNK_EscMark);
  // 2. The files of a -20 stay for every later -10 of this run.
  std::string files;
  WorkArea wa;
  for (std::int32_t k = 0; codes.IsDimensioned() && k <= codes.UBound(); ++k) {
    const std::string& code = codes(k);
    const auto param = [&] { return INI_GetV(section, "AcParm" + std::to_string(k), req, INI_MissingMode::kEmpty); };
    const auto answers = [&] { return web::IE_IsResponding(b); };
    if (code == "-21") {
      WaitText();
    } else if (code == "-10") {
      PostItem(param(), files);
    } else if (code == "-11") {
      CHKKY_CycleIE(found, index, list);
    } else if (code == "-12" && answers()) {
      wa.Read();
      SetNum(b, "Top", 0);
      SetNum(b, "Left", 0);
      SetNum(b, "Width", wa.width);
      SetNum(b, "Height", wa.height);
    } else if ((code == "-13" || code == "-14") && answers()) {
      Stretch(b, param(), code == "-13", wa);
    } else if (code == "-15" && answers()) {
      SetNum(b, "Top", 0);
      SetNum(b, "Left", 0);
    } else if ((code == "-17" || code == "-18") && answers()) {
      const char* bar = code == "-17" ? "ToolBar" : "StatusBar";
      SetBool(b, bar, !GetBool(b, bar));
    } else if (code == "-19" && answers()) {
      if (GetBool(b, "ToolBar") || GetBool(b, "StatusBar")) {
        SetBool(b, "ToolBar", false);
        SetBool(b, "StatusBar", false);
      } else {
        SetBool(b, "StatusBar", true);
        SetBool(b, "ToolBar", true);
        Must(IE_Access().Set(b, "ShowBrowserBar", JsonValue::Str(kChkKyBrowserBarId)));
      }
    } else if (code == "-20") {
      AcReqRec rec;
      DC_TextToAcRec(param(), rec);
      CHKKY_SavePages(rec, found, index, list, files);
    } else if (code == "-22") {
      CHKKY_ShowAddressBar(CHUNK_GetN(1, param()), b);
    }
  }
}

void CHKKY_CycleIE(bool found, std::int32_t index, const std::vector<BrowserRef>& list) {
  // 1. Help for the last function shows this one.
  if (auto& last = CHKKY_Hooks().SetLastFnCode) last("BY");
  // No browser window at all (the list then holds empty slots only): one is
  // opened, so the key always leads to a browser.
  if (std::none_of(list.begin(), list.end(), [](const BrowserRef& w) { return w != nullptr; })) {
    web::IE_OpenWindowIfNone();
    return;
  }
  // 2. Only a window found in front lets the windows out of sight be passed
  //    over; from anywhere else every window counts.
  const bool only_visible = found && INI_GetBoolOr("Main", "OnlyVisWin", CHKKY_State().OptIni, false);
  WorkArea wa;
  if (only_visible) wa.Read();
  // 3. The windows after the current one, wrapping, the current one last.
  const auto n = static_cast<std::int32_t>(list.size());
  std::int32_t i = std::clamp(index, 0, n - 1);
  for (std::int32_t k = 0; k < n; ++k) {
    i = (i + 1) % n;
    const BrowserRef& w = list[static_cast<std::size_t>(i)];
    if (!w) continue;
    if (only_visible) {
      PageCall visible = IE_Access().Get(w, "Visible");
      double top = 0, left = 0, height = 0, width = 0;
      TryNum(w, "Top", top);
      TryNum(w, "Left", left);
      TryNum(w, "Height", height);
      TryNum(w, "Width", width);
      const double W = wa.width, H = wa.height;
      const bool off = (top < 0 && top + height < 0) || (top + height > H && top > H) ||
                       (left < 0 && left + width < 0) || (left + width > W && left > W);
      if (!visible.ok() || !visible.result.AsBool() || off) continue;
    }
    web::IE_Focus(w);
    return;
  }
}

void CHKKY_ShowAddressBar(double number, const BrowserRef& browser) {
  if (number == 1 && browser) IE_Access().Set(browser, "AddressBar", JsonValue::Boolean(true));
}

void CHKKY_SubmitForm(const std::string& section, const std::string& key, const std::string& ini_file,
                      const BrowserRef& browser, bool submit, bool ask) {
  // 1. The given window, or the current one when it does not answer.
  const BrowserRef b = web::IE_IsResponding(browser) ? browser : CHKKY_State().CurrentIE;
  // 2. The page's fields and its forms with an action.
  L_ListS fields;
  L_ListL forms;
  web::IE_ReadFormFields(b, fields, forms);
  // 3. The saved record: its entry names, then each one's value.
  VbArray<std::string> names;
  CHUNK_SplitX(INI_GetV(section, key, ini_file, INI_MissingMode::kEmpty), "|", "{}", names, 1, CHUNK_EscMark);
  VbArray<std::string> values;
  if (names.IsDimensioned()) {
    values.ReDim(1, std::max<std::int32_t>(names.UBound(), 1));
    for (std::int32_t i = 1; i <= names.UBound(); ++i) {
      values(i) = INI_GetV(section, names(i), ini_file, INI_MissingMode::kEmpty);
    }
    std::string not_found, failed;
    web::IE_FillFormFields(b, fields, names, values, not_found, failed);
  }
  // 4. The first form with an action is submitted; with several, after a
  // question when asked for.
  const std::int32_t with_action = forms.HasStorage() ? forms.Ubound() : 0;
  if (!submit || with_action < 1) return;
  PageCall all = IE_Access().Elements(b);
  const std::int32_t first = forms(1);
  if (with_action > 1 && ask) {
    const std::string action =
        all.ok() && static_cast<std::size_t>(first) < all.result.Items().size()
            ? web::IE_FormAction(all.result.Items()[static_cast<std::size_t>(first)])
            : std::string();
    const std::int32_t answer = MB_Msg(
        "There is more than one form with an action on this page. The first form has action: " + action +
            gCRCR() + "Do you want to submit that form?",
        "&Yes|&No", "", "");
    if (answer != 1) return;
  }
  Must(IE_Access().SetElement(b, first, "submit", JsonValue()));
}

std::string CHKKY_CurIEHref() { return web::IE_DocHref(CHKKY_State().CurrentIE); }

}  // namespace velto
