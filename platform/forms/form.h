// The forms toolkit: a retained model of forms and controls with the
// properties, methods and events the program uses, independent of what shows
// it. A backend (platform/forms/backend.h) is told about changes and is asked
// whenever the user must act (a modal form, a message box, a pop-up menu, a
// common dialog). The headless backend, used by tests and by programs without
// a display, takes the user's actions from TestUser (testing/test_user.h).
//
// This header holds the form itself: loading, showing, hiding and unloading
// with their events, its properties and its controls, and the collection of
// loaded forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/control_array.h"
#include "platform/forms/font.h"
#include "platform/forms/object.h"
#include "platform/forms/picture.h"
#include "platform/loop.h"
#include "runtime/variant.h"

namespace velto::platform {

class Menu;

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

// Window states.
inline constexpr std::int16_t vbNormal = 0;
inline constexpr std::int16_t vbMinimized = 1;
inline constexpr std::int16_t vbMaximized = 2;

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

  // For a form whose Form_Load sets its title (called in the constructor):
  // its window reaches the window registry (platform/window.h) only once
  // Form_Load is done, with the title it has then, so other programs never
  // see the design title and the entry is written once.
  void TitleSetInLoad() { title_set_in_load_ = true; }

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
  bool title_set_in_load_ = false;
  // While true the window keeps its empty title (unpublished) and Caption
  // changes wait for the end of Form_Load.
  bool title_held_ = false;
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
// Brings the modal form on top to the front with the focus (see
// FormsBackend::BringModalForward); false when no modal form is shown.
bool BringTopModalForward();
// `watch` runs every `interval_ms` while a modal form is shown, and not at
// all otherwise (an idle program wakes for nothing); replaces the watch
// set before.
void SetModalWatch(std::function<void()> watch, std::int32_t interval_ms);

// The statements Load and Unload for forms.
void Load(Form& form);
bool Unload(Form& form);

// ---- Tests -------------------------------------------------------------------------------

// Unloads every form without events, forgets the collection and restores the
// screen and the program title.
void ResetFormsForTest();

}  // namespace velto::platform
