// The base of every control kind (one kind per file under platform/controls/):
// its place on the form, the properties every kind shares, the focus, the
// events most kinds raise and manual drag. A control belongs to one form
// (platform/forms/form.h), which creates it and owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/forms/event.h"
#include "platform/forms/font.h"
#include "platform/forms/object.h"
#include "platform/loop.h"
#include "runtime/variant.h"

namespace velto::platform {

class Form;
class ControlArrayBase;

// Manual drag (Control::Drag) and the State of a DragOver event.
inline constexpr std::int16_t vbCancelDrag = 0;
inline constexpr std::int16_t vbBeginDrag = 1;
inline constexpr std::int16_t vbEndDrag = 2;
inline constexpr std::int16_t vbEnter = 0;
inline constexpr std::int16_t vbLeave = 1;
inline constexpr std::int16_t vbOver = 2;

// What a control type has, beyond Name, Tag and Index.
enum ControlCaps : unsigned {
  kCapVisible = 1u << 0,    // Visible
  kCapEnabled = 1u << 1,    // Enabled
  kCapPosition = 1u << 2,   // Left, Top
  kCapSize = 1u << 3,       // Width, Height, Move
  kCapFont = 1u << 4,       // Font*
  kCapColors = 1u << 5,     // ForeColor, BackColor
  kCapFocus = 1u << 6,      // can take the focus; TabIndex, TabStop
  kCapTabIndex = 1u << 7,   // TabIndex without taking the focus (labels, frames)
  kCapToolTip = 1u << 8,    // ToolTipText
  kCapWindow = 1u << 9,     // has a window handle
  kCapMouse = 1u << 10,     // MousePointer
};

class Control : public Object {
 public:
  ~Control() override;

  Form& Parent() const { return *form_; }
  const std::string& Name() const { return name_; }
  // The control-array index, -1 for a control outside an array.
  std::int16_t Index() const { return index_; }
  bool IsArrayElement() const { return array_ != nullptr; }
  // Still part of its form (false after Unload of the element or the form).
  bool IsLoaded() const { return loaded_; }
  virtual unsigned Caps() const = 0;
  bool Has(unsigned caps) const { return (Caps() & caps) == caps; }

  const std::string& Tag() const { return tag_; }
  void SetTag(std::string_view tag) { tag_ = std::string(tag); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  // Visible and every container visible (the form's own visibility aside).
  bool EffectiveVisible() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool EffectiveEnabled() const;
  float Left() const { return left_; }
  float Top() const { return top_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetLeft(float v);
  void SetTop(float v);
  virtual void SetWidth(float v);
  virtual void SetHeight(float v);
  void Move(float left, std::optional<float> top = {}, std::optional<float> width = {},
            std::optional<float> height = {});
  std::int16_t TabIndex() const;
  void SetTabIndex(std::int16_t v);
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool v) { tab_stop_ = v; }
  const Font& GetFont() const { return font_; }
  virtual void SetFont(const Font& font);
  void SetFontName(std::string_view v);
  void SetFontSize(float v);
  void SetFontBold(bool v);
  void SetFontItalic(bool v);
  void SetFontUnderline(bool v);
  std::int32_t ForeColor() const { return fore_color_; }
  void SetForeColor(std::int32_t v);
  std::int32_t BackColor() const { return back_color_; }
  void SetBackColor(std::int32_t v);
  const std::string& ToolTipText() const { return tooltip_; }
  void SetToolTipText(std::string_view v) { tooltip_ = std::string(v); }
  std::int16_t MousePointer() const { return mouse_pointer_; }
  void SetMousePointer(std::int16_t v) { mouse_pointer_ = v; }
  // The frame or picture box holding the control; nullptr: the form.
  Control* Container() const { return container_; }
  void SetContainer(Control* container);
  // Window handle (created on first use), 0 for windowless controls.
  Hwnd hWnd();
  // A reference a Variant can hold; it keeps the form object alive.
  runtime::ObjectRef Ref();

  // Gives the control the focus. Raises 5 when it cannot take it (invisible,
  // disabled, a windowless control, or its form not shown).
  void SetFocus();
  bool CanTakeFocus() const;
  void Refresh();
  // 0: to the front, 1: to the back. The Controls collection keeps its order;
  // the stacking order is ZPosition (higher is nearer the front).
  void ZOrder(std::int16_t position = 0);
  std::int64_t ZPosition() const { return z_; }

  // Events shared by most controls.
  Event<> Click;
  Event<> DblClick;
  Event<> GotFocus;
  Event<> LostFocus;
  Event<std::int16_t&, std::int16_t> KeyDown;  // KeyCode (0 swallows), Shift
  Event<std::int16_t&, std::int16_t> KeyUp;
  Event<std::int16_t&> KeyPress;                // KeyAscii (0 swallows)
  Event<std::int16_t, std::int16_t, float, float> MouseDown;  // Button, Shift, X, Y
  Event<std::int16_t, std::int16_t, float, float> MouseUp;
  Event<std::int16_t, std::int16_t, float, float> MouseMove;

  // Manual drag: vbBeginDrag makes this control the one being dragged until
  // the mouse button is released over a target (its DragDrop) or the drag
  // is ended (vbEndDrag drops where the pointer is, vbCancelDrag drops
  // nowhere). While it lasts, pointer moves raise DragOver on the form or
  // control under the pointer instead of MouseMove.
  void Drag(std::int16_t action = vbBeginDrag);
  // DragOver(source, X, Y, State) and DragDrop(source, X, Y) of a target.
  Event<Control*, float, float, std::int16_t> DragOver;
  Event<Control*, float, float> DragDrop;

  // Raising events (used by the toolkit, the backends and TestUser).
  void FireClick() { Click.Fire(index_); }
  void FireDblClick() { DblClick.Fire(index_); }

  // What a key does to the control after its events ran (typing into a text
  // box, moving in a list, pressing a button); returns true when it used it.
  virtual bool DefaultKeyDown(std::int16_t /*key_code*/, std::int16_t /*shift*/) { return false; }
  virtual void DefaultKeyPress(std::int16_t /*key_ascii*/) {}
  // Messages sent to the control's window (SendMessage on hWnd).
  virtual LResult WindowMessage(std::uint32_t /*msg*/, WParam /*wparam*/, LParam /*lparam*/) { return 0; }

  // What a user's click does to the control (a check box toggles ...);
  // true when the caller still has to raise Click, false when the control
  // raised it itself (or raises none).
  virtual bool UserClick(std::int16_t /*shift*/) { return true; }

 protected:
  Control();
  Control(const Control& other);  // copies properties, not identity
  Control& operator=(const Control&) = delete;

  // The fresh copy a control-array Load makes of element 0.
  virtual std::unique_ptr<Control> CloneForArray() const = 0;
  // Clears what a loaded element does not copy (list items, cell texts).
  virtual void ResetRuntimeContent() {}
  // Called when the control leaves its form.
  virtual void OnUnload() {}
  // Called when Enabled changed, and when the form is loaded.
  virtual void EnabledChanged() {}
  // Called when the form adopts the control, before it joins the Controls
  // collection; `array` is its control array (nullptr outside one).
  virtual void Adopted(ControlArrayBase* /*array*/) {}
  // What the form asks of its controls without knowing their kinds: the
  // button Enter presses (Default), the one Esc presses (Cancel), and
  // whether the control is a visible item of the menu bar.
  virtual bool IsDefaultButton() const { return false; }
  virtual bool IsCancelButton() const { return false; }
  virtual bool OnMenuBar() const { return false; }
  void Changed(std::string_view property);
  // Deterministic text metrics in this control's font.
  double TextWidthOf(std::string_view text) const { return TextWidthTwips(font_, text); }

  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;
  void CheckAlive() const override;

 private:
  friend class Form;
  friend class ControlArrayBase;
  friend void ResetFormsForTest();
  // The properties every control kind shares, read and written by name.
  struct SharedProperties;

  Form* form_ = nullptr;
  std::string name_;
  std::int16_t index_ = -1;
  ControlArrayBase* array_ = nullptr;
  bool loaded_ = true;
  bool design_ = true;
  std::string tag_;
  bool visible_ = true;
  bool enabled_ = true;
  float left_ = 0, top_ = 0, width_ = 1215, height_ = 375;
  bool tab_stop_ = true;
  Font font_;
  std::int32_t fore_color_ = static_cast<std::int32_t>(0x80000012u);
  std::int32_t back_color_ = static_cast<std::int32_t>(0x8000000Fu);
  std::string tooltip_;
  std::int16_t mouse_pointer_ = 0;
  Control* container_ = nullptr;
  Hwnd hwnd_ = 0;
  std::int64_t z_ = 0;
  // Expires when the control is destroyed: event sequences check it between
  // events, since a handler may unload the control.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);

 public:
  std::weak_ptr<int> LifeToken() const { return life_; }

 protected:
  // Used by concrete controls for their defaults.
  void InitColors(std::int32_t fore, std::int32_t back) {
    fore_color_ = fore;
    back_color_ = back;
  }
  void InitSize(float w, float h) {
    width_ = w;
    height_ = h;
  }
};

// ---- Manual drag ----------------------------------------------------------------------

// The control being dragged (Control::Drag), nullptr when none.
Control* DragSource();

}  // namespace velto::platform
