/*
 * Moves, finds and recolours forms for the rest of the user interface, working in twips
 * throughout. The placement functions work out a target from the form's size and the screen or
 * work area, then write Left and Top. The helpers that take a held reference cast it to a form
 * first and treat a failed cast like a missing form. Property reads and writes that a control may
 * refuse run inside IgnoreErrors, so the value set beforehand stands as the fallback. FrmState
 * keeps the grey-out colour lists and the attachment count between calls.
 */
#include "common/ui/frm.h"

#include <algorithm>

#include "common/ui/act.h"
#include "common/text/chunk.h"
#include "common/ui/ctl.h"
#include "common/core/err.h"
#include "common/ui/mse.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/object.h"
#include "platform/forms/screen.h"
#include "platform/window.h"
#include "runtime/convert.h"
#include "runtime/module_state.h"

namespace velto {

FrmState& FRM_State() { return runtime::ModuleState<FrmState>(); }

namespace {

std::int32_t Whole(double v) { return runtime::CLng(v); }

// Compared in double precision: as a float, -2147483647 is the sentinel itself.
bool NotGiven(float position) { return static_cast<double>(position) < -2147483647.0; }

// An empty reference and an object that is no form both give nullptr, which FRM_GetTag and
// FRM_IsLoaded accept.
platform::Form* AsForm(const runtime::ObjectRef& ref) {
  return dynamic_cast<platform::Form*>(ref.get());
}

// Our form that owns the window, nullptr for none.
platform::Form* FormOfWindow(platform::Hwnd hwnd) {
  for (platform::Form& f : platform::Forms()) {
    if (f.hWnd() == hwnd) return &f;
  }
  return nullptr;
}

// The foreground window: the active form's window.
platform::Hwnd ForegroundWindow() {
  platform::Form* f = platform::Screen().ActiveForm();
  return f != nullptr ? f->hWnd() : 0;
}

// A handle that belongs to none of our forms, or to a hidden one, is passed over without an error.
void SetForegroundWindow(platform::Hwnd hwnd) {
  platform::Form* f = FormOfWindow(hwnd);
  if (f != nullptr && f->Visible()) f->ZOrder(0);
}

// The search starts at the second item because the first is the replacement colour, not one to be
// replaced. The list must hold at least one item, or begin() + 1 is out of range; FRM_Recolour
// tests HasStorage() before it gets here.
bool ColourIn(std::int32_t colour, const L_ListL& list) {
  const auto& items = list.Items();
  return std::find(items.begin() + 1, items.end(), colour) != items.end();
}

}  // namespace

// ---- placement -------------------------------------------------------------------

void POS_KeepInArea(platform::Form& form, float area_width, float area_height, float, float,
                    std::int32_t pct, float left, float top) {
  const float mw = static_cast<float>(100 - pct) / 100.0f * form.Width();
  const float mh = static_cast<float>(100 - pct) / 100.0f * form.Height();
  const float l = NotGiven(left) ? form.Left() : left;
  const float t = NotGiven(top) ? form.Top() : top;
  const std::int32_t new_left = std::min(Whole(area_width - mw), std::max(Whole(-mw), Whole(l)));
  const std::int32_t new_top = std::min(Whole(area_height - mh), std::max(Whole(-mh), Whole(t)));
  form.SetLeft(static_cast<float>(new_left));
  form.SetTop(static_cast<float>(new_top));
}

void POS_KeepOnScreen(platform::Form& form, std::int32_t pct, float left, float top) {
  POS_KeepInArea(form, platform::Screen().Width(), platform::Screen().Height(), 0, 0, pct, left, top);
}

void POS_CenterInWorkArea(platform::Form& form) {
  // The work area comes in pixels and is converted to twips before it is compared with the form's
  // size.
  const platform::WorkArea wa = platform::Screen().GetWorkArea();
  const double tx = platform::Screen().TwipsPerPixelX(), ty = platform::Screen().TwipsPerPixelY();
  const double w = (wa.right - wa.left) * tx;
  const double h = (wa.bottom - wa.top) * ty;
  std::int32_t left = std::max(0, Whole((w - form.Width()) / 2));
  std::int32_t top = std::max(0, Whole((h - form.Height()) / 2));
  // The origin is added after the clamp to 0, so a form larger than the work area starts at the
  // area's own corner. With 15 twips per pixel, a work area from 40 to 1080 pixels and a form 6000
  // high, top is (15600 - 6000) / 2 = 4800, plus 600 = 5400.
  top += static_cast<std::int32_t>(ty * wa.top);
  left += static_cast<std::int32_t>(tx * wa.left);
  form.SetLeft(static_cast<float>(left));
  form.SetTop(static_cast<float>(top));
}

void POS_NextCorner(platform::Form& form) {
  float w = 0, h = 0;
  WRK_AreaSize(w, h, 1);
  // Only exact zeros tell the corners apart, and most steps change one coordinate and rely on the
  // other. In an area of 12000 x 9000 a form of 4000 x 3000 goes (0,0), (8000,0), (8000,6000),
  // (0,6000), (0,0). A form on the top edge at left 500 keeps its left and goes to (500,6000).
  const bool at_top = form.Top() == 0, at_left = form.Left() == 0;
  if (at_top && at_left) {
    form.SetLeft(w - form.Width());
  } else if (at_top) {
    form.SetTop(h - form.Height());
  } else if (at_left) {
    form.SetTop(0);
  } else {
    form.SetLeft(0);
    form.SetTop(h - form.Height());
  }
}

// ---- cursor, windows, foreground -------------------------------------------------

std::int32_t WIN_CursorPos(WinPoint& point_OUT, std::int16_t unit) {
  const auto& screen = platform::Screen();
  point_OUT.x = screen.CursorX();
  point_OUT.y = screen.CursorY();
  if (unit == 1) {
    // The product goes back into a 32-bit integer, so any fraction of a twip is dropped.
    point_OUT.x *= screen.TwipsPerPixelX();
    point_OUT.y *= screen.TwipsPerPixelY();
  }
  return 1;
}

bool HvWinWithCap(const std::string& caption, platform::Hwnd& hwnd_OUT) {
  hwnd_OUT = platform::FindWindow("", caption);
  return hwnd_OUT != 0;
}

void WIN_ToForeground(platform::Hwnd hwnd) {
  const platform::Hwnd fg = ForegroundWindow();
  const std::int32_t t_fg = platform::GetWindowThreadProcessId(fg);
  const std::int32_t t_win = platform::GetWindowThreadProcessId(hwnd);
  // Both branches raise the window in the same way; they differ only in the count.
  if (t_fg == t_win) {
    SetForegroundWindow(hwnd);
  } else {
    // The two input queues are joined for the switch only.
    ++FRM_State().attach_calls;
    SetForegroundWindow(hwnd);
  }
}

void WIN_AttachByCaption(platform::Hwnd, const std::string& caption) {
  platform::Hwnd found = 0;
  if (HvWinWithCap(caption, found)) ++FRM_State().attach_calls;
}

// ---- form helpers ------------------------------------------------------------------

void FRM_FindByTag(const std::string& kind, L_ListO& forms_OUT) {
  // Matches start at element 1, so an upper bound of 0 means that none was found and two matches
  // give bounds 0..2.
  forms_OUT.ReDim(0, 0);
  std::int32_t n = 0;
  for (platform::Form& f : platform::Forms()) {
    if (CHUNK_Get(1, f.Tag()) == kind) {
      forms_OUT.ReDimPreserve(++n);
      forms_OUT(n) = f.Ref();
    }
  }
}

std::string FRM_GetTag(const platform::Form* form) {
  if (form == nullptr) return {};
  std::string tag;
  // A failed read leaves the tag empty, just like a form without a tag; use FRM_IsLoaded to tell
  // the two apart.
  IgnoreErrors([&] { tag = runtime::VarCStr(form->GetProperty("Tag")); });
  return tag;
}

std::string FRM_GetTag(const runtime::ObjectRef& form) { return FRM_GetTag(AsForm(form)); }

bool FRM_IsLoaded(const platform::Form* form) {
  if (form == nullptr || !form->IsLoaded()) return false;
  bool ok = false;
  IgnoreErrors([&] {
    (void)form->GetProperty("Tag");
    // Reached only when the read above did not raise, so this must stay after it.
    ok = true;
  });
  return ok;
}

bool FRM_IsLoaded(const runtime::ObjectRef& form) { return FRM_IsLoaded(AsForm(form)); }

std::int32_t OBJ_HWnd(const runtime::ObjectRef& object, std::int32_t default_handle) {
  auto* o = dynamic_cast<platform::Object*>(object.get());
  if (o == nullptr) return default_handle;
  std::int32_t h = default_handle;
  // The default survives a failure of either the property read or the conversion to a number.
  IgnoreErrors([&] { h = runtime::VarCLng(o->GetProperty("hWnd")); });
  return h;
}

runtime::Variant FRM_GetMsgCtl(const runtime::ObjectRef& form, const runtime::Variant& default_value) {
  platform::Form* f = AsForm(form);
  // This also turns away nullptr, so f can be dereferenced below.
  if (!FRM_IsLoaded(f)) return default_value;
  platform::Control& msg = f->ControlByName("fMsg");
  runtime::Variant out;
  if (!OBJ_TryToVar(msg.Ref(), out)) return default_value;
  return out;
}

bool FRM_IsMouseOutside(const platform::Form& form, std::int32_t& x_OUT, std::int32_t& y_OUT) {
  WinPoint p;
  // Unit 1 gives twips, the unit of the form's position. Both outputs are filled whatever the
  // result.
  WIN_CursorPos(p, 1);
  x_OUT = p.x;
  y_OUT = p.y;
  return x_OUT < form.Left() || x_OUT > form.Left() + form.Width() || y_OUT < form.Top() ||
         y_OUT > form.Top() + form.Height();
}

double FRM_TextWidth(const platform::Form& form, const std::string& text) {
  // The fallback is set first, so it stands when measuring raises.
  double w = WRK_AreaWidth(1);
  IgnoreErrors([&] { w = form.TextWidth(text); });
  return w;
}

void FRM_SetBackColorAll(platform::Form& form, std::int32_t colour) {
  // Setting the form's own colour is not guarded, so an error here reaches the caller. Each
  // control below has its own guard, so one without the property does not stop the rest.
  form.SetProperty("BackColor", colour);
  for (platform::Control* c : form.Controls()) {
    IgnoreErrors([&] { c->SetProperty("BackColor", colour); });
  }
}

void FRM_SetForeColorAll(platform::Form& form, std::int32_t colour) {
  form.SetProperty("ForeColor", colour);
  for (platform::Control* c : form.Controls()) {
    IgnoreErrors([&] { c->SetProperty("ForeColor", colour); });
  }
}

void FRM_Recolour(platform::Form& form, const L_ListL& back_colours, const L_ListL& fore_colours,
                  std::string& exclusion_INOUT, VbBool include_form) {
  // The outer bars make only whole type names match: "|TextBox|" is found in
  // "|TextBox|CommandButton|", "|Text|" is not. The caller's string is changed even when the lists
  // turn out to have no storage.
  if (!exclusion_INOUT.empty()) exclusion_INOUT = "|" + exclusion_INOUT + "|";
  if (!back_colours.HasStorage() || !fore_colours.HasStorage()) return;
  const std::int32_t new_back = back_colours(back_colours.Lbound());
  const std::int32_t new_fore = fore_colours(fore_colours.Lbound());
  // The form's background is replaced without testing its present colour, unlike the controls.
  if (include_form) IgnoreErrors([&] { form.SetProperty("BackColor", new_back); });
  for (platform::Control* c : form.Controls()) {
    if (!exclusion_INOUT.empty() &&
        exclusion_INOUT.find("|" + CTL_TypeName(*c) + "|") != std::string::npos) {
      continue;
    }
    // Both start as true, so a control lacking one of the colours is judged by the other alone.
    // With the lists of FRM_GreyOut, fore 0x80000008 on back 0x8000000F becomes 0xC0C0C0 on
    // 0x808080; a second pass leaves it alone, since 0xC0C0C0 is not among the fore colours to
    // replace.
    bool fore_match = true, back_match = true;
    IgnoreErrors([&] { fore_match = ColourIn(runtime::VarCLng(c->GetProperty("ForeColor")), fore_colours); });
    IgnoreErrors([&] { back_match = ColourIn(runtime::VarCLng(c->GetProperty("BackColor")), back_colours); });
    if (fore_match && back_match) {
      IgnoreErrors([&] { c->SetProperty("ForeColor", new_fore); });
      IgnoreErrors([&] { c->SetProperty("BackColor", new_back); });
    }
  }
}

void FRM_GreyOut(platform::Form& form, VbBool recolour, VbBool disable) {
  FrmState& s = FRM_State();
  // One guard covers the whole recolouring, so an error there does not keep the controls from
  // being disabled below.
  IgnoreErrors([&] {
    if (recolour) {
      if (!s.grey_back.HasStorage()) {
        s.grey_back.ReDim(0, 2);
        s.grey_back(0) = kColorDarkGrey;
        s.grey_back(1) = kColorLightGrey;
        s.grey_back(2) = static_cast<std::int32_t>(0x8000000Fu);
        s.grey_fore.ReDim(0, 1);
        s.grey_fore(0) = kColorLightGrey;
        s.grey_fore(1) = static_cast<std::int32_t>(0x80000008u);
      }
      std::string none;
      FRM_Recolour(form, s.grey_back, s.grey_fore, none, kTrue);
    }
  });
  if (disable) {
    for (platform::Control* c : form.Controls()) {
      const std::string type = c->TypeName();
      // Controls of other types, labels for instance, stay enabled.
      if (type == "CommandButton" || type == "TextBox" || type == "CheckBox" || type == "ComboBox") {
        IgnoreErrors([&] { c->SetEnabled(false); });
      }
    }
  }
  // Lets pending window events, painting among them, run before the caller goes on. MSE_DoEvents
  // holds off the handlers that honour MSE_EventsOff meanwhile, except in plain mode.
  IgnoreErrors([] { MSE_DoEvents(); });
}

}  // namespace velto
