// The forms toolkit: a retained model of forms and controls with the
// properties, methods and events the program uses, independent of what shows
// it. A backend (FormsBackend) is told about changes and is asked whenever
// the user must act (a modal form, a message box, a pop-up menu, a common
// dialog). The headless backend, used by tests and by programs without a
// display, takes the user's actions from TestUser (testing/test_user.h).
//
// Units: positions and sizes are twips (15 per pixel). Colours are 32-bit:
// &HBBGGRR or a system colour &H80000000 + index.
//
// Text metrics are deterministic, so layout code gives the same sizes on
// every machine: a character is round(FontSize x 0.75) pixels wide (one more
// when bold), a line is round(FontSize x 1.6) pixels high; widths and heights
// are whole pixels times 15 twips. 8.25 points: 6 pixels a character, 13
// pixels (195 twips) a line. Lines are split at CR LF, CR or LF.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/loop.h"
#include "runtime/variant.h"

namespace velto::platform {

class Form;
class Control;
class Menu;
class FormsBackend;

// ---- Constants -------------------------------------------------------------------

// Show styles.
inline constexpr std::int16_t vbModeless = 0;
inline constexpr std::int16_t vbModal = 1;

// Unload modes passed to QueryUnload.
inline constexpr std::int16_t vbFormControlMenu = 0;
inline constexpr std::int16_t vbFormCode = 1;
inline constexpr std::int16_t vbAppWindows = 2;
inline constexpr std::int16_t vbAppTaskManager = 3;
inline constexpr std::int16_t vbFormMDIForm = 4;
inline constexpr std::int16_t vbFormOwner = 5;

// Message box flags and answers.
inline constexpr std::int32_t vbOKOnly = 0;
inline constexpr std::int32_t vbOKCancel = 1;
inline constexpr std::int32_t vbAbortRetryIgnore = 2;
inline constexpr std::int32_t vbYesNoCancel = 3;
inline constexpr std::int32_t vbYesNo = 4;
inline constexpr std::int32_t vbRetryCancel = 5;
inline constexpr std::int32_t vbCritical = 16;
inline constexpr std::int32_t vbQuestion = 32;
inline constexpr std::int32_t vbExclamation = 48;
inline constexpr std::int32_t vbInformation = 64;
inline constexpr std::int32_t vbDefaultButton1 = 0;
inline constexpr std::int32_t vbDefaultButton2 = 256;
inline constexpr std::int32_t vbDefaultButton3 = 512;
inline constexpr std::int32_t vbDefaultButton4 = 768;
inline constexpr std::int16_t vbOK = 1;
inline constexpr std::int16_t vbCancel = 2;
inline constexpr std::int16_t vbAbort = 3;
inline constexpr std::int16_t vbRetry = 4;
inline constexpr std::int16_t vbIgnore = 5;
inline constexpr std::int16_t vbYes = 6;
inline constexpr std::int16_t vbNo = 7;

// Mouse pointers, buttons and shift states.
inline constexpr std::int16_t vbDefault = 0;
inline constexpr std::int16_t vbArrow = 1;
inline constexpr std::int16_t vbHourglass = 11;
inline constexpr std::int16_t vbLeftButton = 1;
inline constexpr std::int16_t vbRightButton = 2;
inline constexpr std::int16_t vbMiddleButton = 4;
inline constexpr std::int16_t vbShiftMask = 1;
inline constexpr std::int16_t vbCtrlMask = 2;
inline constexpr std::int16_t vbAltMask = 4;

// Key codes.
inline constexpr std::int16_t vbKeyBack = 8;
inline constexpr std::int16_t vbKeyTab = 9;
inline constexpr std::int16_t vbKeyReturn = 13;
inline constexpr std::int16_t vbKeyShift = 16;
inline constexpr std::int16_t vbKeyControl = 17;
inline constexpr std::int16_t vbKeyMenu = 18;
inline constexpr std::int16_t vbKeyEscape = 27;
inline constexpr std::int16_t vbKeySpace = 32;
inline constexpr std::int16_t vbKeyPageUp = 33;
inline constexpr std::int16_t vbKeyPageDown = 34;
inline constexpr std::int16_t vbKeyEnd = 35;
inline constexpr std::int16_t vbKeyHome = 36;
inline constexpr std::int16_t vbKeyLeft = 37;
inline constexpr std::int16_t vbKeyUp = 38;
inline constexpr std::int16_t vbKeyRight = 39;
inline constexpr std::int16_t vbKeyDown = 40;
inline constexpr std::int16_t vbKeyInsert = 45;
inline constexpr std::int16_t vbKeyDelete = 46;
inline constexpr std::int16_t vbKeyF1 = 112;

// Manual drag (Control::Drag) and the State of a DragOver event.
inline constexpr std::int16_t vbCancelDrag = 0;
inline constexpr std::int16_t vbBeginDrag = 1;
inline constexpr std::int16_t vbEndDrag = 2;
inline constexpr std::int16_t vbEnter = 0;
inline constexpr std::int16_t vbLeave = 1;
inline constexpr std::int16_t vbOver = 2;

// Window states.
inline constexpr std::int16_t vbNormal = 0;
inline constexpr std::int16_t vbMinimized = 1;
inline constexpr std::int16_t vbMaximized = 2;

// Error numbers of the toolkit.
inline constexpr std::int32_t kErrObjectAlreadyLoaded = 360;
inline constexpr std::int32_t kErrCantUnloadDesignControl = 362;
inline constexpr std::int32_t kErrObjectUnloaded = 364;
inline constexpr std::int32_t kErrInvalidPropertyValue = 380;
inline constexpr std::int32_t kErrInvalidPropertyIndex = 381;
inline constexpr std::int32_t kErrTextReadOnly = 383;
inline constexpr std::int32_t kErrFormAlreadyShown = 400;
inline constexpr std::int32_t kErrModelessWhileModal = 401;
inline constexpr std::int32_t kErrNotAnArray = 343;
inline constexpr std::int32_t kErrWrongArguments = 450;
inline constexpr std::int32_t kErrInvalidPicture = 481;
inline constexpr std::int32_t kErrCommonDialogCancel = 32755;

inline constexpr std::int32_t kTwipsPerPixel = 15;

// ---- Values read and written by name ------------------------------------------

// Property values are the runtime's Variant: numbers from numeric text,
// booleans as -1/0, a non-numeric text as a number raises 13. Forms and
// controls are objects a Variant can hold (Form::Ref, Control::Ref).
using Value = runtime::Variant;

// ---- Fonts and pictures -----------------------------------------------------------

struct Font {
  std::string name = "MS Sans Serif";
  float size = 8.25f;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
};

// Text metrics in twips: deterministic (see the file comment) unless the
// backend measures with real fonts (FormsBackend::LineWidthPixels).
double TextWidthTwips(const Font& font, std::string_view text);
double TextHeightTwips(const Font& font, std::string_view text);
double LineHeightTwips(const Font& font);
// Greedy word wrap of `text` into lines no wider than `width` twips (a word
// longer than a line is broken between characters).
std::vector<std::string> WrapText(const Font& font, std::string_view text, double width);

// A picture holder: handle 0 is no picture.
struct Picture {
  std::int32_t handle = 0;
  std::string path;   // the file it was loaded from, as given
  std::string kind;   // "bmp", "gif", "jpeg", "png", "ico" or "" for none
};
// Loads a picture file (a Windows path). A missing file raises 53, a file of
// no known picture kind 481. An empty path gives the empty picture.
Picture LoadPicture(std::string_view windows_path);

// ---- Events -------------------------------------------------------------------------

// An event slot. A handler takes the event's arguments; a handler that takes
// the control-array index first receives the index of the element that fired
// (as event procedures of control arrays do). Handlers are copied when a
// control-array element is loaded.
template <class... A>
class Event {
 public:
  Event() = default;
  template <class F>
    requires std::is_invocable_v<F&, A...> || std::is_invocable_v<F&, std::int16_t, A...>
  Event& operator=(F f) {
    if constexpr (std::is_invocable_v<F&, std::int16_t, A...>) {
      fn_ = [f = std::move(f)](std::int16_t index, A... a) mutable { f(index, a...); };
    } else {
      fn_ = [f = std::move(f)](std::int16_t, A... a) mutable { f(a...); };
    }
    return *this;
  }
  Event& operator=(std::nullptr_t) {
    fn_ = nullptr;
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  void Fire(std::int16_t index, A... a) const {
    if (fn_) {
      auto copy = fn_;  // a handler may replace itself
      copy(index, a...);
    }
  }

 private:
  std::function<void(std::int16_t, A...)> fn_;
};

// ---- Objects with properties by name --------------------------------------------

using PropArgs = std::span<const std::int32_t>;

class Object : public runtime::Object {
 public:
  // The type name as the language's TypeName reports it ("TextBox", or the
  // form's class name).
  std::string TypeName() const override = 0;

  // Properties read and set by name, ignoring case. Indexed properties
  // (List(i), TextMatrix(r, c) ...) take their indexes. A name the object
  // does not have raises 438; a wrong number of indexes raises 450.
  Value GetProperty(std::string_view name) const { return GetProperty(name, {}); }
  Value GetProperty(std::string_view name, std::initializer_list<std::int32_t> args) const;
  void SetProperty(std::string_view name, const Value& value) { SetProperty(name, {}, value); }
  void SetProperty(std::string_view name, std::initializer_list<std::int32_t> args,
                   const Value& value);

 protected:
  // Overrides handle the lower-case name and return false for names they do
  // not know, after asking their base class.
  virtual bool GetProp(std::string_view name, PropArgs args, Value& out) const = 0;
  virtual bool SetProp(std::string_view name, PropArgs args, const Value& value) = 0;
  virtual void CheckAlive() const {}
};

// ---- Controls -------------------------------------------------------------------------

class ControlArrayBase;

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

// ---- Control arrays ------------------------------------------------------------------

class ControlArrayBase {
 public:
  virtual ~ControlArrayBase() = default;
  const std::string& Name() const { return name_; }
  // Element i; raises 340 when it does not exist.
  Control& Element(std::int32_t index) const;
  bool Exists(std::int32_t index) const;
  // Creates element i as a copy of element 0 (Visible False, at the end of
  // the tab order). Raises 360 when it exists, 340 without element 0.
  Control& Load(std::int32_t index);
  // Removes a run-time element; raises 362 for a design-time one, 340 for a
  // missing one.
  void Unload(std::int32_t index);
  std::int32_t LBound() const;  // raises 340... when empty: never (element 0 stays)
  std::int32_t UBound() const;
  std::int32_t Count() const { return static_cast<std::int32_t>(elements_.size()); }
  // The existing indexes in ascending order.
  std::vector<std::int32_t> Indexes() const;

 protected:
  ControlArrayBase(Form& form, std::string name) : form_(&form), name_(std::move(name)) {}

 private:
  friend class Form;
  Form* form_;
  std::string name_;
  std::map<std::int32_t, Control*> elements_;
};

template <class T>
class ControlArray : public ControlArrayBase {
 public:
  ControlArray(Form& form, std::string name) : ControlArrayBase(form, std::move(name)) {}
  T& operator()(std::int32_t index) const { return static_cast<T&>(Element(index)); }
  T& operator[](std::int32_t index) const { return static_cast<T&>(Element(index)); }
  T& Load(std::int32_t index) { return static_cast<T&>(ControlArrayBase::Load(index)); }
};

// ---- Forms ------------------------------------------------------------------------------

class Form : public Object, public std::enable_shared_from_this<Form> {
 public:
  explicit Form(std::string class_name);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  std::string TypeName() const override { return class_name_; }
  const std::string& Name() const { return class_name_; }
  bool IsLoaded() const { return state_ == State::kLoaded; }
  // True once the form was unloaded: the instance is gone for good.
  bool IsGone() const { return state_ == State::kGone; }

  // Loads the form (Form_Load) unless it is loaded. A gone form raises 364.
  void Load();
  // Loads when needed and shows; vbModal runs a nested loop until the form
  // is hidden or unloaded. Modeless show while another modal form is shown
  // raises 401; modal show of a visible form raises 400.
  void Show(std::int16_t modal = vbModeless);
  void Hide();
  // Unloads with QueryUnload (mode) and Unload; false when either cancelled.
  bool Unload(std::int16_t mode = vbFormCode);
  // The close box (QueryUnload mode 0); false when the form stays.
  bool CloseBox() { return Unload(vbFormControlMenu); }
  bool IsModal() const { return modal_depth_ > 0; }

  // Properties.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string_view v) { tag_ = std::string(v); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  float Left() const { return left_; }
  float Top() const { return top_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetLeft(float v);
  void SetTop(float v);
  void SetWidth(float v);
  void SetHeight(float v);
  void Move(float left, std::optional<float> top = {}, std::optional<float> width = {},
            std::optional<float> height = {});
  // Inside size: Width less two 4-pixel borders; Height less the borders, a
  // 20-pixel caption bar (when the form has a border) and a 20-pixel menu bar
  // when a top-level menu is visible.
  float ScaleWidth() const;
  float ScaleHeight() const;
  std::int16_t WindowState() const { return window_state_; }
  void SetWindowState(std::int16_t v);
  std::int16_t BorderStyle() const { return border_style_; }
  void SetBorderStyle(std::int16_t v);
  bool KeyPreview() const { return key_preview_; }
  void SetKeyPreview(bool v) { key_preview_ = v; }
  bool ControlBox() const { return control_box_; }
  void SetControlBox(bool v) { control_box_ = v; }
  // Kept above every window that is not topmost (SetWindowPos with
  // HWND_TOPMOST / HWND_NOTOPMOST); a display shows it at its next pass.
  bool TopMost() const { return top_most_; }
  void SetTopMost(bool v) { top_most_ = v; }
  // The window region (SetWindowRgn): only the part inside it is shown and
  // takes the mouse. An ellipse given by its bounding box in window pixels;
  // nothing: the whole window.
  struct Region {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  const std::optional<Region>& WindowRegion() const { return region_; }
  void SetWindowRegion(std::optional<Region> region);
  // True when the point (twips from the window's top-left corner) lies in
  // the window region (always without one).
  bool RegionContains(float x, float y) const;
  const Picture& Icon() const { return icon_; }
  void SetIcon(const Picture& p) { icon_ = p; }
  std::int16_t MousePointer() const { return mouse_pointer_; }
  void SetMousePointer(std::int16_t v) { mouse_pointer_ = v; }
  std::int32_t BackColor() const { return back_color_; }
  void SetBackColor(std::int32_t v);
  std::int32_t ForeColor() const { return fore_color_; }
  void SetForeColor(std::int32_t v);
  const Font& GetFont() const { return font_; }
  void SetFont(const Font& f) { font_ = f; }
  void SetFontName(std::string_view v);
  void SetFontSize(float v);
  void SetFontBold(bool v) { font_.bold = v; }
  void SetFontItalic(bool v) { font_.italic = v; }
  void SetFontUnderline(bool v) { font_.underline = v; }
  double TextWidth(std::string_view text) const { return TextWidthTwips(font_, text); }
  double TextHeight(std::string_view text) const { return TextHeightTwips(font_, text); }
  void Refresh();
  // 0: to the front (and active when shown), 1: to the back.
  void ZOrder(std::int16_t position = 0);
  // Activates the form and gives the focus to its active control (or the
  // first control in tab order). Raises 5 when the form is not shown.
  void SetFocus();
  // The control with the focus on this form; nullptr for none.
  Control* ActiveControl() const { return active_control_; }
  // Window handle of the form (created at load; its caption is published).
  Hwnd hWnd() const { return hwnd_; }
  // A reference a Variant can hold (Nothing for a form not held by a shared_ptr).
  runtime::ObjectRef Ref();

  // Pops up `menu`'s items and returns when the menu closes; the chosen
  // item's Click runs before it returns. flags/x/y as the language's
  // PopupMenu (x, y in twips; NaN: at the cursor).
  void PopupMenu(Menu& menu, std::int32_t flags = 0, std::optional<float> x = {},
                 std::optional<float> y = {});

  // The Controls collection, in load order (menus included).
  std::vector<Control*> Controls() const;
  std::int32_t ControlCount() const { return static_cast<std::int32_t>(controls_.size()); }
  // A single control or array element by name (index -1: not an array).
  // Raises 340 for a missing array element, 438 for an unknown name.
  Control& ControlByName(std::string_view name, std::int32_t index = -1) const;
  ControlArrayBase* ArrayByName(std::string_view name) const;
  // Controls that take the focus in TabIndex order.
  std::vector<Control*> TabOrder() const;
  // The visible, enabled command button with Default (or Cancel) set.
  Control* DefaultButton() const;
  Control* CancelButton() const;

  // Moves the focus to the next (or previous) control in tab order.
  void TabToNext(bool backwards);

  // Members a form class makes readable and writable by name (public
  // variables of the form module).
  void DefineMember(std::string name, std::function<Value()> get,
                    std::function<void(const Value&)> set = {});

  // Form events; form classes override what they handle.
  virtual void Form_Load() {}
  virtual void Form_Activate() {}
  virtual void Form_Deactivate() {}
  virtual void Form_QueryUnload(std::int16_t& /*cancel*/, std::int16_t /*unload_mode*/) {}
  virtual void Form_Unload(std::int16_t& /*cancel*/) {}
  virtual void Form_Resize() {}
  virtual void Form_Click() {}
  virtual void Form_DblClick() {}
  virtual void Form_KeyDown(std::int16_t& /*key_code*/, std::int16_t /*shift*/) {}
  virtual void Form_KeyUp(std::int16_t& /*key_code*/, std::int16_t /*shift*/) {}
  virtual void Form_KeyPress(std::int16_t& /*key_ascii*/) {}
  virtual void Form_MouseDown(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/, float /*y*/) {}
  virtual void Form_MouseUp(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/, float /*y*/) {}
  virtual void Form_MouseMove(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/, float /*y*/) {}
  virtual void Form_DragOver(Control& /*source*/, float /*x*/, float /*y*/, std::int16_t /*state*/) {}
  virtual void Form_DragDrop(Control& /*source*/, float /*x*/, float /*y*/) {}

  // Internal: focus bookkeeping used by controls.
  void SetActiveControl(Control* control);
  void ControlLeaving(Control* control);
  void ControlVisibilityChanged(Control* control);

 protected:
  // Design-time controls, created in the form class's constructor.
  template <class T>
  T& Add(std::string name) {
    auto control = std::make_unique<T>();
    T& ref = *control;
    Adopt(std::move(control), std::move(name), -1, nullptr);
    return ref;
  }
  template <class T>
  ControlArray<T>& AddArray(std::string name) {
    auto array = std::make_unique<ControlArray<T>>(*this, name);
    ControlArray<T>& ref = *array;
    arrays_.push_back(std::move(array));
    auto control = std::make_unique<T>();
    Adopt(std::move(control), std::move(name), 0, &ref);
    return ref;
  }

  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;
  void CheckAlive() const override;

 private:
  friend class ControlArrayBase;
  friend class Control;
  friend class Menu;
  friend void ResetFormsForTest();
  enum class State { kNew, kLoaded, kGone };
  struct MemberAccess {
    std::function<Value()> get;
    std::function<void(const Value&)> set;
  };

  Control& Adopt(std::unique_ptr<Control> control, std::string name, std::int32_t index,
                 ControlArrayBase* array);
  void RemoveControl(Control* control);
  void Activate();
  void Deactivate();
  void FocusFirst();
  void Resized();
  bool HasVisibleMenuBar() const;

  std::string class_name_;
  State state_ = State::kNew;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<std::unique_ptr<ControlArrayBase>> arrays_;
  std::vector<std::pair<std::string, MemberAccess>> members_;
  std::vector<Control*> tab_order_;
  Control* active_control_ = nullptr;
  std::string caption_;
  std::string tag_;
  bool visible_ = false;
  bool enabled_ = true;
  float left_ = 0, top_ = 0, width_ = 4800, height_ = 3600;
  std::int16_t window_state_ = vbNormal;
  std::int16_t border_style_ = 2;
  bool key_preview_ = false;
  bool control_box_ = true;
  bool top_most_ = false;
  std::optional<Region> region_;
  Picture icon_;
  std::int16_t mouse_pointer_ = 0;
  std::int32_t back_color_ = static_cast<std::int32_t>(0x8000000Fu);
  std::int32_t fore_color_ = static_cast<std::int32_t>(0x80000012u);
  Font font_;
  Hwnd hwnd_ = 0;
  int modal_depth_ = 0;
  // Counts hides and unloads: a modal display ends at the next one, even
  // when the form is shown again at once (modeless) in the same handler.
  std::uint64_t hide_count_ = 0;
  bool shown_once_ = false;
  bool in_unload_ = false;
};

// ---- Loading, the Forms collection -------------------------------------------------

// A new, not yet loaded instance of a form class.
template <class T, class... A>
std::shared_ptr<T> NewForm(A&&... args) {
  return std::make_shared<T>(std::forward<A>(args)...);
}

// The default instance of a form class: the one loaded instance reached by
// the class's name, created anew once the previous one was unloaded.
template <class T>
std::shared_ptr<T> DefaultInstance() {
  static std::weak_ptr<T> instance;
  auto current = instance.lock();
  if (!current || current->IsGone()) {
    current = std::make_shared<T>();
    instance = current;
  }
  return current;
}

// The loaded forms in load order. Walking it while unloading forms is safe:
// the walk runs over a snapshot and skips forms unloaded meanwhile.
class FormsCollection {
 public:
  class Iterator {
   public:
    Iterator(const std::vector<std::shared_ptr<Form>>* v, std::size_t i) : v_(v), i_(i) { Skip(); }
    Form& operator*() const { return *(*v_)[i_]; }
    Form* operator->() const { return (*v_)[i_].get(); }
    Iterator& operator++() {
      ++i_;
      Skip();
      return *this;
    }
    bool operator!=(const Iterator& o) const { return i_ != o.i_; }

   private:
    void Skip() {
      while (i_ < v_->size() && !(*v_)[i_]->IsLoaded()) ++i_;
    }
    const std::vector<std::shared_ptr<Form>>* v_;
    std::size_t i_;
  };
  FormsCollection();
  std::int32_t Count() const;
  // Form i (0-based, load order) of the live collection; raises 9 out of range.
  Form& Item(std::int32_t index) const;
  Iterator begin() const { return Iterator(&snapshot_, 0); }
  Iterator end() const { return Iterator(&snapshot_, snapshot_.size()); }

 private:
  std::vector<std::shared_ptr<Form>> snapshot_;
};
FormsCollection Forms();

// The modal form on top (input reaches only it), nullptr when none is shown.
Form* TopModalForm();

// The statements Load and Unload for forms.
void Load(Form& form);
bool Unload(Form& form);

// ---- Manual drag ----------------------------------------------------------------------

// The control being dragged (Control::Drag), nullptr when none.
Control* DragSource();

// ---- Screen --------------------------------------------------------------------------

struct WorkArea {
  std::int32_t left = 0, top = 0, right = 1024, bottom = 738;  // pixels
};

class ScreenObject {
 public:
  std::int32_t TwipsPerPixelX() const { return kTwipsPerPixel; }
  std::int32_t TwipsPerPixelY() const { return kTwipsPerPixel; }
  // Size in twips.
  float Width() const { return static_cast<float>(width_px_ * kTwipsPerPixel); }
  float Height() const { return static_cast<float>(height_px_ * kTwipsPerPixel); }
  void SetSizePixels(std::int32_t w, std::int32_t h);
  // The work area (the screen less task bars), pixels.
  WorkArea GetWorkArea() const { return work_area_; }
  void SetWorkArea(const WorkArea& area) { work_area_ = area; }
  std::int16_t MousePointer() const { return mouse_pointer_; }
  void SetMousePointer(std::int16_t v) {
    mouse_pointer_ = v;
    ++pointer_writes_;
  }
  // How often the pointer was written (tests check that no needless write happened).
  std::int32_t MousePointerWrites() const { return pointer_writes_; }
  // Cursor position, pixels.
  std::int32_t CursorX() const { return cursor_x_; }
  std::int32_t CursorY() const { return cursor_y_; }
  void SetCursorPos(std::int32_t x, std::int32_t y) {
    cursor_x_ = x;
    cursor_y_ = y;
  }
  // Mouse buttons held (vbLeftButton | vbRightButton | vbMiddleButton).
  std::int16_t MouseButtons() const { return buttons_; }
  void SetMouseButtons(std::int16_t b) { buttons_ = b; }
  // The active form and its active control; nullptr for none.
  Form* ActiveForm() const;
  Control* ActiveControl() const;
  // Restores the defaults: 1024 x 768 pixels, a 30-pixel task bar at the bottom.
  void Reset();

 private:
  std::int32_t width_px_ = 1024, height_px_ = 768;
  WorkArea work_area_;
  std::int16_t mouse_pointer_ = 0;
  std::int32_t pointer_writes_ = 0;
  std::int32_t cursor_x_ = 0, cursor_y_ = 0;
  std::int16_t buttons_ = 0;
};
ScreenObject& Screen();

// ---- Message box, program title -----------------------------------------------------

// The program title used by message boxes without a title.
void SetAppTitle(std::string_view title);
const std::string& AppTitle();

// The system message box: returns vbOK .. vbNo.
std::int16_t MsgBox(std::string_view prompt, std::int32_t buttons = vbOKOnly,
                    std::string_view title = {});

// The button captions of a message-box style ("OK", "Cancel" ...) and the
// answer codes they return, in display order.
std::vector<std::pair<std::string, std::int16_t>> MsgBoxButtons(std::int32_t buttons);

// ---- Backend ---------------------------------------------------------------------------

struct MsgBoxRequest {
  std::string prompt;
  std::string title;
  std::int32_t flags = 0;
  std::vector<std::pair<std::string, std::int16_t>> buttons;
  std::int16_t default_answer = vbOK;
};

struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::string filter;
  std::int16_t filter_index = 1;
  std::string init_dir;
  std::string file_name;
  std::string default_ext;
  std::int32_t flags = 0;
};

class FormsBackend {
 public:
  virtual ~FormsBackend() = default;
  // Model changes a display would draw.
  virtual void FormShown(Form& /*form*/) {}
  virtual void FormHidden(Form& /*form*/) {}
  virtual void FormUnloaded(Form& /*form*/) {}
  virtual void PropertyChanged(Object& /*object*/, std::string_view /*property*/) {}
  virtual void Refresh(Object& /*object*/) {}
  // Runs the user's part of a modal display: returns once `closed` answers
  // true (a real display runs the loop until then).
  virtual void RunModal(Form& form, const std::function<bool()>& closed) = 0;
  virtual std::int16_t ShowMessageBox(const MsgBoxRequest& request) = 0;
  // The item chosen from a pop-up menu (an element of `items`), or nullptr.
  virtual Menu* ChoosePopupItem(Form& form, Menu& menu, const std::vector<Menu*>& items) = 0;
  // The chosen file, or nullopt for Cancel.
  virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;
  virtual std::optional<Font> ChooseFont(const Font& current, std::int32_t flags) = 0;
  // The loop's wait, when the display needs its own (nullptr: the loop's default).
  virtual LoopBackend* LoopPart() { return nullptr; }
  // Text metrics of a display's real fonts, in pixels: the width of one line
  // of text and the height of a line. Nothing: the deterministic metrics of
  // the file comment.
  virtual std::optional<int> LineWidthPixels(const Font& /*font*/, std::string_view /*line*/) {
    return std::nullopt;
  }
  virtual std::optional<int> LineHeightPixels(const Font& /*font*/) { return std::nullopt; }
};

// The backend in use (the headless one unless another was installed).
FormsBackend& Backend();
// Installs `backend` (not owned) and its loop part; nullptr restores the
// headless backend.
void SetFormsBackend(FormsBackend* backend);

// ---- Tests -------------------------------------------------------------------------------

// Unloads every form without events, forgets the collection and restores the
// screen and the program title.
void ResetFormsForTest();

}  // namespace velto::platform
