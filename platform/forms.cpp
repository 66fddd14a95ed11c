/*
 * Implements the forms model: controls, control arrays, forms, the screen object and the message
 * box, around one static Toolkit that holds the loaded forms, their stacking order, the active
 * form and the modal stack. A form goes through Load, which makes its window and runs Form_Load,
 * then Show and Activate, and ends in Unload, after which it cannot be loaded again. Changes are
 * stored first and then reported to the backend, if the form is loaded. Event handlers can hide,
 * unload or activate forms, so state is checked again after they run.
 */
#include "platform/forms/backend.h"
#include "platform/forms/control.h"
#include "platform/forms/control_array.h"
#include "platform/forms/errors.h"
#include "platform/forms/font.h"
#include "platform/forms/form.h"
#include "platform/forms/msg_box.h"
#include "platform/forms/object.h"
#include "platform/forms/picture.h"
#include "platform/forms/screen.h"
#include "platform/forms/units.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/dialog_focus.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "platform/headless.h"
#include "platform/loop.h"
#include "platform/window.h"
#include "runtime/convert.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;

namespace {

// State shared by all forms of the process. The Form pointers in z_order, active and modal_stack
// do not own anything; ~Form removes itself from each of them.
struct Toolkit {
  // Forms still loaded when the program exits go first, while the lists
  // their destructors leave are still there.
  ~Toolkit() {
    // Moved to a local list first, because ~Form erases from loaded and must not do so while that
    // same vector is being cleared.
    std::vector<std::shared_ptr<Form>> last = std::move(loaded);
    loaded.clear();
    last.clear();
  }
  std::vector<std::shared_ptr<Form>> loaded;  // load order
  std::vector<Form*> z_order;                 // visible forms, front last
  Form* active = nullptr;
  std::vector<Form*> modal_stack;
  // Ticks only while a modal form is shown (SetModalWatch). Never freed: a
  // timer must not outlive the loop it is registered with at exit.
  LoopTimer* modal_watch = nullptr;
  std::string app_title;
  ScreenObject screen;
  FormsBackend* backend = nullptr;
  std::int32_t next_picture = 1;
  bool close_handler_installed = false;
};

Toolkit& T() {
  static Toolkit toolkit;
  return toolkit;
}


}  // namespace

namespace forms_detail {

void NeedArgs(PropArgs args, std::size_t n) {
  if (args.size() != n) Raise(kErrWrongArguments);
}

// Finds the character after the first single "&", in lower case; "&&" is a literal ampersand and
// is stepped over. "A&&B&C" gives 'c'. An "&" at the very end marks nothing, and 0 means there is
// no access key.
unsigned char AccessKey(std::string_view caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return runtime::LowerChar(static_cast<unsigned char>(caption[i + 1]));
  }
  return 0;
}

// Gives the caption as it is displayed: "A&&B &Cut" becomes "A&B Cut". A single "&" is dropped
// even at the end of the text.
std::string StripAccessMarks(std::string_view caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

}  // namespace forms_detail

using forms_detail::NeedArgs;
using runtime::LCase;

// ---- Text metrics ---------------------------------------------------------------

namespace {

// Estimated width of a character for when the backend cannot measure: size 8 gives 6 pixels, or 7
// in bold. At least 1, so that WrapText never divides by zero.
std::int32_t CharPixels(const Font& font) {
  auto px = static_cast<std::int32_t>(runtime::RoundHalfEven(font.size * 0.75));
  if (px < 1) px = 1;
  return px + (font.bold ? 1 : 0);
}

// Estimated line height for when the backend gives none: size 10 gives 16 pixels.
std::int32_t LinePixels(const Font& font) {
  auto px = static_cast<std::int32_t>(runtime::RoundHalfEven(font.size * 1.6));
  return px < 1 ? 1 : px;
}

// CR, LF and the pair CR LF each end one line. There is always at least one line, and a break at
// the end adds an empty one: "a\r\n" gives "a" and "". The views point into the caller's text,
// which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

// The widest line decides. The backend's measurement is used where it has one, and otherwise the
// character count times CharPixels, chosen line by line.
double TextWidthTwips(const Font& font, std::string_view text) {
  FormsBackend& backend = Backend();
  std::int64_t widest = 0;
  for (auto line : SplitLines(text)) {
    const std::int64_t px = backend.LineWidthPixels(font, line).value_or(
        static_cast<std::int64_t>(line.size()) * CharPixels(font));
    widest = std::max(widest, px);
  }
  return static_cast<double>(widest) * kTwipsPerPixel;
}

double LineHeightTwips(const Font& font) {
  const int px = Backend().LineHeightPixels(font).value_or(LinePixels(font));
  return static_cast<double>(px) * kTwipsPerPixel;
}

// Empty text still counts as one line, so its height is never 0 lines.
double TextHeightTwips(const Font& font, std::string_view text) {
  return static_cast<double>(SplitLines(text).size()) * LineHeightTwips(font);
}

// Fills each row with as many words as fit, counting characters by the CharPixels estimate and not
// by the backend's measurement. With room for 10 characters, "the quick brown" gives "the quick"
// (3 + 1 + 5 = 9) and "brown", since adding it would need 15. Line breaks in the text always start
// a new row.
std::vector<std::string> WrapText(const Font& font, std::string_view text, double width) {
  const double char_w = static_cast<double>(CharPixels(font)) * kTwipsPerPixel;
  // At least one character per row; with 0 the loop that cuts long words would never end.
  std::size_t max_chars = width <= char_w ? 1 : static_cast<std::size_t>(width / char_w);
  std::vector<std::string> out;
  for (auto line : SplitLines(text)) {
    std::string current;
    std::size_t i = 0;
    bool any = false;
    while (i < line.size()) {
      std::size_t j = line.find(' ', i);
      if (j == std::string_view::npos) j = line.size();
      std::string_view word = line.substr(i, j - i);
      std::size_t need = current.empty() ? word.size() : current.size() + 1 + word.size();
      if (need <= max_chars) {
        if (!current.empty()) current += ' ';
        current += word;
      } else {
        if (!current.empty() || any) {
          out.push_back(current);
          current.clear();
        }
        // A word longer than a row is cut into full rows, and its rest stays open for the words
        // that follow: at 4 characters, "abcdefghij" puts out "abcd" and "efgh" and keeps "ij".
        while (word.size() > max_chars) {
          out.emplace_back(word.substr(0, max_chars));
          word.remove_prefix(max_chars);
        }
        current = std::string(word);
      }
      any = true;
      i = j + 1;
    }
    // Also pushed when empty, so that a blank line in the text keeps its row.
    out.push_back(current);
  }
  return out;
}

// ---- Pictures --------------------------------------------------------------------

Picture LoadPicture(std::string_view windows_path) {
  Picture picture;
  // An empty path is no error: it gives a default picture and uses up no handle.
  if (windows_path.empty()) return picture;
  std::string native = runtime::ToNative(windows_path);
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Raise(runtime::VbErrorFromErrno(errno, runtime::kErrFileNotFound));
  unsigned char head[8] = {};
  ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  std::string kind;
  // The kind comes from the first bytes, never from the file's extension. Each test checks n
  // first, so a short file cannot match on the zeros in head, and a failed read (n = -1) ends in
  // the invalid picture error.
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') {
    kind = "bmp";
  } else if (n >= 4 && head[0] == 'G' && head[1] == 'I' && head[2] == 'F' && head[3] == '8') {
    kind = "gif";
  } else if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    kind = "jpeg";
  } else if (n >= 8 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') {
    kind = "png";
  } else if (n >= 4 && head[0] == 0 && head[1] == 0 && (head[2] == 1 || head[2] == 2) &&
             head[3] == 0) {
    kind = "ico";
  } else {
    Raise(kErrInvalidPicture);
  }
  // Numbered only once the file is recognised, so a refused file leaves no gap. ResetFormsForTest
  // does not restart the numbers.
  picture.handle = T().next_picture++;
  picture.path = std::string(windows_path);
  picture.kind = kind;
  return picture;
}

// ---- Objects ------------------------------------------------------------------------

Value Object::GetProperty(std::string_view name, std::initializer_list<std::int32_t> args) const {
  CheckAlive();
  Value out;
  std::vector<std::int32_t> a(args);
  // The name is put in lower case here, which is why property tables and DefineMember keep
  // lower-case names. False from GetProp means no class in the chain knows the property.
  if (!GetProp(LCase(name), PropArgs(a.data(), a.size()), out)) {
    Raise(runtime::kErrPropertyNotSupported);
  }
  return out;
}

void Object::SetProperty(std::string_view name, std::initializer_list<std::int32_t> args,
                         const Value& value) {
  CheckAlive();
  std::vector<std::int32_t> a(args);
  if (!SetProp(LCase(name), PropArgs(a.data(), a.size()), value)) {
    Raise(runtime::kErrPropertyNotSupported);
  }
}

// ---- Controls ------------------------------------------------------------------------

Control::Control() = default;

// Copies what a new array element takes over from element 0, event handlers included. The window
// handle and the loaded state are left out on purpose: two controls with one hwnd_ would both
// destroy it. Form::Adopt fills in form, name, index and array. A new field that elements should
// inherit has to be added to this list.
Control::Control(const Control& other)
    : Object(other),
      Click(other.Click),
      DblClick(other.DblClick),
      GotFocus(other.GotFocus),
      LostFocus(other.LostFocus),
      KeyDown(other.KeyDown),
      KeyUp(other.KeyUp),
      KeyPress(other.KeyPress),
      MouseDown(other.MouseDown),
      MouseUp(other.MouseUp),
      MouseMove(other.MouseMove),
      tag_(other.tag_),
      visible_(other.visible_),
      enabled_(other.enabled_),
      left_(other.left_),
      top_(other.top_),
      width_(other.width_),
      height_(other.height_),
      tab_stop_(other.tab_stop_),
      font_(other.font_),
      fore_color_(other.fore_color_),
      back_color_(other.back_color_),
      tooltip_(other.tooltip_),
      mouse_pointer_(other.mouse_pointer_),
      container_(other.container_) {}

Control::~Control() {
  if (hwnd_ != 0) DestroyWindow(hwnd_);
}

// Before the form is loaded, a control changes silently; the backend hears only of changes made
// while it is.
void Control::Changed(std::string_view property) {
  if (form_ != nullptr && form_->IsLoaded()) Backend().PropertyChanged(*this, property);
}

void Control::CheckAlive() const {
  if (!loaded_) Raise(kErrObjectUnloaded);
}

void Control::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  Changed("Visible");
  // Runs after visible_ is stored, because the form asks CanTakeFocus, which reads it, to decide
  // whether the focus must move.
  if (!v && form_ != nullptr) form_->ControlVisibilityChanged(this);
}

// Visible only if each container up the chain is too. The flag counts only for controls with
// kCapVisible, as ControlArrayBase::Load clears it on every copy it makes, whatever its type.
bool Control::EffectiveVisible() const {
  for (const Control* c = this; c != nullptr; c = c->container_) {
    if (c->Has(kCapVisible) && !c->visible_) return false;
  }
  return true;
}

void Control::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  Changed("Enabled");
  EnabledChanged();
  if (!v && form_ != nullptr) form_->ControlVisibilityChanged(this);
}

// One disabled container disables everything inside it, while the inner controls keep their own
// flag.
bool Control::EffectiveEnabled() const {
  for (const Control* c = this; c != nullptr; c = c->container_) {
    if (!c->enabled_) return false;
  }
  return true;
}

void Control::SetLeft(float v) {
  left_ = v;
  Changed("Left");
}
void Control::SetTop(float v) {
  top_ = v;
  Changed("Top");
}
void Control::SetWidth(float v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  width_ = v;
  Changed("Width");
}
void Control::SetHeight(float v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  height_ = v;
  Changed("Height");
}

// Each given part goes through its own setter, so the backend is told of each separately, and left
// and top are already changed when a negative width raises.
void Control::Move(float left, std::optional<float> top, std::optional<float> width,
                   std::optional<float> height) {
  SetLeft(left);
  if (top) SetTop(*top);
  if (width) SetWidth(*width);
  if (height) SetHeight(*height);
}

// The index is not stored but is the position in the form's tab_order_, so moving one control
// renumbers the others. A control outside that list reads as 0.
std::int16_t Control::TabIndex() const {
  if (form_ == nullptr) return 0;
  const auto& order = form_->tab_order_;
  auto it = std::find(order.begin(), order.end(), this);
  return it == order.end() ? 0 : static_cast<std::int16_t>(it - order.begin());
}

void Control::SetTabIndex(std::int16_t v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  auto& order = form_->tab_order_;
  auto it = std::find(order.begin(), order.end(), this);
  if (it == order.end()) return;
  order.erase(it);
  // Measured after the control was taken out, so a large value means last. With A, B, C and A set
  // to 2, the list is B, C after the erase and becomes B, C, A; 9 gives the same.
  std::size_t pos = std::min<std::size_t>(static_cast<std::size_t>(v), order.size());
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(pos), this);
}

void Control::SetFont(const Font& font) {
  font_ = font;
  Changed("Font");
}

// Changes a copy and passes it to SetFont, so that each font setter reports a single "Font"
// change.
void Control::SetFontName(std::string_view v) {
  Font f = font_;
  f.name = std::string(v);
  SetFont(f);
}

void Control::SetFontSize(float v) {
  // Written as !(v > 0) so that NaN is refused too; v <= 0 would let it through.
  if (!(v > 0) || v > 2048) Raise(kErrInvalidPropertyValue);
  Font f = font_;
  f.size = v;
  SetFont(f);
}

void Control::SetFontBold(bool v) {
  Font f = font_;
  f.bold = v;
  SetFont(f);
}
void Control::SetFontItalic(bool v) {
  Font f = font_;
  f.italic = v;
  SetFont(f);
}
void Control::SetFontUnderline(bool v) {
  Font f = font_;
  f.underline = v;
  SetFont(f);
}

void Control::SetForeColor(std::int32_t v) {
  fore_color_ = v;
  Changed("ForeColor");
}
void Control::SetBackColor(std::int32_t v) {
  back_color_ = v;
  Changed("BackColor");
}

void Control::SetContainer(Control* container) {
  if (container == this) Raise(kErrInvalidPropertyValue);
  // Walks up from the new container. A cycle would make EffectiveVisible and the other loops over
  // container_ run forever. Null is accepted and puts the control directly on the form.
  for (Control* c = container; c != nullptr; c = c->container_) {
    if (c == this) Raise(kErrInvalidPropertyValue);  // no cycles
  }
  container_ = container;
}

// A control has no shared owner of its own, so the reference is built on the form's shared_ptr. It
// is empty while the control has no form or the form is not held by one.
runtime::ObjectRef Control::Ref() {
  if (form_ == nullptr) return {};
  std::shared_ptr<Form> owner = form_->weak_from_this().lock();
  if (!owner) return {};
  return runtime::ObjectRef(owner, static_cast<runtime::Object*>(this));
}

// The window is made the first time it is asked for, as a child of the form's window, so merely
// reading the "hwnd" property can create it. Until the form is loaded the result is 0. The class
// name follows the type: a TextBox gets "ThunderTextBox".
Hwnd Control::hWnd() {
  if (!Has(kCapWindow)) Raise(runtime::kErrPropertyNotSupported);
  if (hwnd_ == 0 && form_ != nullptr && form_->IsLoaded()) {
    std::weak_ptr<int> life = life_;
    hwnd_ = CreateWindow("Thunder" + TypeName(), {},
                         [this, life](Hwnd h, std::uint32_t msg, WParam w, LParam l) -> LResult {
                           // A message that arrives once the control is destroyed must not go
                           // through the dead this pointer.
                           if (life.expired()) return DefWindowProc(h, msg, w, l);
                           // ~Control destroys the window when the derived part is already gone
                           // but life_ still holds, so a destroy message must not reach the
                           // virtual WindowMessage.
                           if (msg == WM_CLOSE || msg == WM_DESTROY) return DefWindowProc(h, msg, w, l);
                           return WindowMessage(msg, w, l);
                         },
                         form_->hWnd());
  }
  return hwnd_;
}

bool Control::CanTakeFocus() const {
  if (!Has(kCapFocus) || !loaded_ || form_ == nullptr) return false;
  if (!form_->IsLoaded() || !form_->Visible() || !form_->Enabled()) return false;
  return EffectiveVisible() && EffectiveEnabled();
}

void Control::SetFocus() {
  if (!CanTakeFocus()) Raise(runtime::kErrInvalidCall);
  // The form comes first. If it had no active control, Activate focuses the first one that can
  // take it, so that control may see GotFocus and LostFocus before this one gets the focus.
  if (T().active != form_) form_->Activate();
  form_->SetActiveControl(this);
}

void Control::Refresh() {
  if (form_ != nullptr && form_->IsLoaded()) Backend().Refresh(*this);
}

// Only this control gets a new number, one beyond the highest or lowest on the form. With 0, 0 and
// 3 in use, position 0 gives 4 and any other position gives -1.
void Control::ZOrder(std::int16_t position) {
  if (form_ == nullptr) return;
  std::int64_t lo = 0, hi = 0;
  for (const auto& c : form_->controls_) {
    lo = std::min(lo, c->z_);
    hi = std::max(hi, c->z_);
  }
  z_ = position == 0 ? hi + 1 : lo - 1;
  Changed("ZOrder");
}

// ---- Control properties by name ---------------------------------------------------

struct Control::SharedProperties {
  using Entry = forms_detail::Property<Control>;
  template <auto Get>
  static constexpr auto Getter = forms_detail::Getter<Get>;
  template <auto Set>
  static constexpr auto Setter = forms_detail::Setter<Set>;
  template <bool Font::*Flag>
  static Value FontFlag(const Control& c, PropArgs) {
    return c.font_.*Flag;
  }

  static constexpr unsigned kTabIndexCaps = kCapFocus | kCapTabIndex;
  static const Entry kTable[];
};

// The properties that controls share, each tied where needed to the capability that a control must
// have to offer it. Names must be in lower case to match what GetProperty and SetProperty pass on.
// Entries without a setter, such as "name", "index" and "parent", can only be read.
const Control::SharedProperties::Entry Control::SharedProperties::kTable[] = {
    {"name", 0, Getter<&Control::Name>, nullptr},
    {"index", 0,
     [](const Control& c, PropArgs) -> Value {
       // A control outside an array raises here instead of reporting its stored index_, which
       // would look like a real element number.
       if (c.array_ == nullptr) Raise(kErrNotAnArray);
       return c.index_;
     }},
    {"tag", 0, Getter<&Control::Tag>, Setter<&Control::SetTag>},
    {"visible", 0, Getter<&Control::Visible>, Setter<&Control::SetVisible>, kCapVisible},
    {"enabled", 0, Getter<&Control::Enabled>, Setter<&Control::SetEnabled>, kCapEnabled},
    {"left", 0, Getter<&Control::Left>, Setter<&Control::SetLeft>, kCapPosition},
    {"top", 0, Getter<&Control::Top>, Setter<&Control::SetTop>, kCapPosition},
    {"width", 0, Getter<&Control::Width>, Setter<&Control::SetWidth>, kCapSize},
    {"height", 0, Getter<&Control::Height>, Setter<&Control::SetHeight>, kCapSize},
    {"tabindex", 0, Getter<&Control::TabIndex>, Setter<&Control::SetTabIndex>, kTabIndexCaps},
    {"tabstop", 0, Getter<&Control::TabStop>, Setter<&Control::SetTabStop>, kCapFocus},
    {"fontname", 0, [](const Control& c, PropArgs) -> Value { return c.font_.name; },
     Setter<&Control::SetFontName>, kCapFont},
    {"fontsize", 0, [](const Control& c, PropArgs) -> Value { return c.font_.size; },
     Setter<&Control::SetFontSize>, kCapFont},
    {"fontbold", 0, FontFlag<&Font::bold>, Setter<&Control::SetFontBold>, kCapFont},
    {"fontitalic", 0, FontFlag<&Font::italic>, Setter<&Control::SetFontItalic>, kCapFont},
    {"fontunderline", 0, FontFlag<&Font::underline>, Setter<&Control::SetFontUnderline>,
     kCapFont},
    {"fontstrikethru", 0, FontFlag<&Font::strikethrough>,
     [](Control& c, PropArgs, const Value& v) {
       Font f = c.font_;
       f.strikethrough = runtime::VarCBool(v);
       c.SetFont(f);
     },
     kCapFont},
    {"forecolor", 0, Getter<&Control::ForeColor>, Setter<&Control::SetForeColor>, kCapColors},
    {"backcolor", 0, Getter<&Control::BackColor>, Setter<&Control::SetBackColor>, kCapColors},
    {"tooltiptext", 0, Getter<&Control::ToolTipText>, Setter<&Control::SetToolTipText>,
     kCapToolTip},
    {"mousepointer", 0, Getter<&Control::MousePointer>, Setter<&Control::SetMousePointer>,
     kCapMouse},
    {"hwnd", 0, [](const Control& c, PropArgs) -> Value { return const_cast<Control&>(c).hWnd(); },
     nullptr, kCapWindow},
    {"parent", 0,
     [](const Control& c, PropArgs) -> Value {
       return c.form_ != nullptr ? c.form_->Ref() : runtime::ObjectRef();
     }},
    {"container", 0,
     [](const Control& c, PropArgs) -> Value {
       // A control placed directly on the form has no container_, and then the form itself is the
       // answer.
       if (c.container_ != nullptr) return c.container_->Ref();
       return c.form_ != nullptr ? c.form_->Ref() : runtime::ObjectRef();
     },
     nullptr, kCapPosition},
};

bool Control::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return forms_detail::ReadProperty(SharedProperties::kTable, *this, n, args, out);
}

bool Control::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return forms_detail::WriteProperty(SharedProperties::kTable, *this, n, args, v);
}

// ---- Control arrays --------------------------------------------------------------------

Control& ControlArrayBase::Element(std::int32_t index) const {
  auto it = elements_.find(index);
  if (it == elements_.end()) Raise(runtime::kErrControlArrayElement);
  return *it->second;
}

bool ControlArrayBase::Exists(std::int32_t index) const { return elements_.count(index) != 0; }

// Element 0 is the template, so it must exist even when other elements do. The limit of 32767 is
// what index_, a 16-bit integer, can hold.
Control& ControlArrayBase::Load(std::int32_t index) {
  if (index < 0 || index > 32767) Raise(runtime::kErrControlArrayElement);
  if (Exists(index)) Raise(kErrObjectAlreadyLoaded);
  auto first = elements_.find(0);
  if (first == elements_.end()) Raise(runtime::kErrControlArrayElement);
  auto copy = first->second->CloneForArray();
  copy->ResetRuntimeContent();
  // Both flags are set before Adopt. With design_ still on, Adopt would replace the font copied
  // from element 0 with the form's font, and Unload would refuse the element later. The new
  // element stays hidden until the program shows it.
  copy->visible_ = false;
  copy->design_ = false;
  Control& made = form_->Adopt(std::move(copy), name_, index, this);
  return made;
}

// Only elements made by Load can go. The entry leaves elements_ before RemoveControl frees the
// control, so the array never holds a dangling pointer.
void ControlArrayBase::Unload(std::int32_t index) {
  auto it = elements_.find(index);
  if (it == elements_.end()) Raise(runtime::kErrControlArrayElement);
  if (it->second->design_) Raise(kErrCantUnloadDesignControl);
  Control* control = it->second;
  elements_.erase(it);
  form_->RemoveControl(control);
}

// elements_ is ordered by index, so its first key is the lowest. Gaps are possible: with 0, 2 and
// 7 loaded, LBound is 0 and UBound is 7. Both raise on an empty array.
std::int32_t ControlArrayBase::LBound() const {
  if (elements_.empty()) Raise(runtime::kErrControlArrayElement);
  return elements_.begin()->first;
}

std::int32_t ControlArrayBase::UBound() const {
  if (elements_.empty()) Raise(runtime::kErrControlArrayElement);
  return elements_.rbegin()->first;
}

std::vector<std::int32_t> ControlArrayBase::Indexes() const {
  std::vector<std::int32_t> out;
  for (const auto& [i, c] : elements_) out.push_back(i);
  return out;
}

// ---- Forms ------------------------------------------------------------------------------

Form::Form(std::string class_name) : class_name_(std::move(class_name)) {}

Form::~Form() {
  if (hwnd_ != 0) DestroyWindow(hwnd_);
  // A loaded form that was not made by NewForm may go without Unload: it
  // leaves the collection so that nothing refers to it afterwards.
  Toolkit& t = T();
  // An entry found here does not own the form, since an owning one would have kept it from being
  // destroyed. Erasing it therefore cannot start this destructor a second time.
  t.loaded.erase(std::remove_if(t.loaded.begin(), t.loaded.end(),
                                [this](const auto& p) { return p.get() == this; }),
                 t.loaded.end());
  t.z_order.erase(std::remove(t.z_order.begin(), t.z_order.end(), this), t.z_order.end());
  t.modal_stack.erase(std::remove(t.modal_stack.begin(), t.modal_stack.end(), this),
                      t.modal_stack.end());
  if (t.active == this) t.active = nullptr;
}

// Only an unloaded form is refused. One that is not loaded yet may still have its properties read
// and set, unlike a control, which needs loaded_.
void Form::CheckAlive() const {
  if (state_ == State::kGone) Raise(kErrObjectUnloaded);
}

// Takes ownership and returns a reference that stays valid while the list grows, because controls_
// holds pointers. The fields are filled in before Adopted and EnabledChanged run, as these may
// rely on them.
Control& Form::Adopt(std::unique_ptr<Control> control, std::string name, std::int32_t index,
                     ControlArrayBase* array) {
  Control* c = control.get();
  c->form_ = this;
  c->name_ = std::move(name);
  c->index_ = static_cast<std::int16_t>(index);
  c->array_ = array;
  c->loaded_ = true;
  // A design-time control starts with the form's font as it is now; later changes to the form's
  // font do not reach it.
  if (c->design_) c->font_ = font_;
  c->Adopted(array);
  controls_.push_back(std::move(control));
  if (c->Caps() & (kCapFocus | kCapTabIndex)) tab_order_.push_back(c);
  if (array != nullptr) array->elements_[index] = c;
  if (IsLoaded()) c->EnabledChanged();  // a loaded timer element starts
  return *c;
}

// The order matters: the focus is dropped first, OnUnload runs while the control still counts as
// loaded, and every list forgets it before the last erase frees it. The pointer must not be used
// afterwards.
void Form::RemoveControl(Control* control) {
  ControlLeaving(control);
  control->OnUnload();
  control->loaded_ = false;
  tab_order_.erase(std::remove(tab_order_.begin(), tab_order_.end(), control), tab_order_.end());
  for (auto& other : controls_) {
    // Controls inside the removed one move up to its container; otherwise their container_ would
    // point at freed memory.
    if (other->container_ == control) other->container_ = control->container_;
  }
  auto it = std::find_if(controls_.begin(), controls_.end(),
                         [&](const auto& p) { return p.get() == control; });
  if (it != controls_.end()) controls_.erase(it);
}

void Form::ControlLeaving(Control* control) {
  // LostFocus is not raised for a control that is being removed.
  if (active_control_ == control) active_control_ = nullptr;
}

// Called after a control was hidden or disabled. It matters only if that control is the active one
// or contains it, hence the walk up from the active control. The focus then goes to the next tab
// stop, and if none can take it the form is left without an active control.
void Form::ControlVisibilityChanged(Control* control) {
  if (active_control_ == nullptr) return;
  for (Control* c = active_control_; c != nullptr; c = c->container_) {
    if (c == control) {
      if (!active_control_->CanTakeFocus()) {
        TabToNext(false);
        if (active_control_ != nullptr && !active_control_->CanTakeFocus()) {
          active_control_ = nullptr;
        }
      }
      return;
    }
  }
}

void Form::Load() {
  if (state_ == State::kGone) Raise(kErrObjectUnloaded);
  if (state_ == State::kLoaded) return;
  // Set before any handler runs, so that Form_Load can call Show or Load on its own form without
  // loading it again.
  state_ = State::kLoaded;
  std::shared_ptr<Form> self = weak_from_this().lock();
  // The empty deleter lets the form stand in the collection without being owned by it; ~Form then
  // takes the entry out.
  if (!self) self = std::shared_ptr<Form>(this, [](Form*) {});  // not owned by a shared_ptr
  T().loaded.push_back(self);
  title_held_ = title_set_in_load_;
  hwnd_ = CreateWindow("ThunderRT6FormDC", title_held_ ? std::string() : caption_,
                       [this](Hwnd h, std::uint32_t msg, WParam w, LParam l) -> LResult {
                         if (msg == WM_CLOSE) {
                           // A close request from outside: like the close box.
                           if (IsLoaded()) Unload(vbFormControlMenu);
                           // Answered as handled even when the unload was cancelled, so that
                           // DefWindowProc never acts on the request.
                           return 0;
                         }
                         return DefWindowProc(h, msg, w, l);
                       });
  if (!T().close_handler_installed) {
    T().close_handler_installed = true;
    SetCloseRequestHandler([] {
      // Termination request: the main form (the first loaded) is closed as
      // by the task manager.
      auto& loaded = T().loaded;
      if (!loaded.empty()) {
        // Held here because Unload removes the form from loaded, which may be its last owner.
        std::shared_ptr<Form> main = loaded.front();
        main->Unload(vbAppTaskManager);
      }
    });
  }
  // Timers start with the form.
  for (Control* c : Controls()) c->EnabledChanged();
  // A held title goes to the window once Form_Load has set it, however
  // Form_Load ends.
  struct TitleRelease {
    Form& form;
    ~TitleRelease() {
      if (!form.title_held_) return;
      form.title_held_ = false;
      // hwnd_ is 0 when Form_Load has unloaded its own form.
      if (form.hwnd_ != 0) SetWindowText(form.hwnd_, form.caption_);
    }
  } release{*this};
  Form_Load();
}

// All refusals come before Load, so a refused form is not loaded by the attempt. A visible form
// cannot be shown modally, and a hidden one cannot be shown modeless while another visible form is
// modal. Showing a visible form modeless only brings it to the front. A modal Show returns once
// the form is hidden or unloaded.
void Form::Show(std::int16_t modal) {
  if (state_ == State::kGone) Raise(kErrObjectUnloaded);
  if (modal != vbModeless && visible_) Raise(kErrFormAlreadyShown);
  if (modal == vbModeless && !visible_) {
    for (Form* m : T().modal_stack) {
      if (m != this && m->visible_) Raise(kErrModelessWhileModal);
    }
  }
  Load();
  if (!IsLoaded()) return;  // unloaded by its own Form_Load
  // Handlers called from here on may unload the form; this keeps the object in place until Show
  // returns.
  std::shared_ptr<Form> keep = weak_from_this().lock();
  if (!visible_) {
    visible_ = true;
    T().z_order.push_back(this);
    Backend().FormShown(*this);
    if (!shown_once_) {
      // The first show sizes the form: Resize comes before Activate.
      shown_once_ = true;
      Form_Resize();
      // Form_Resize may have hidden or unloaded the form, and then there is nothing to activate.
      if (!IsLoaded() || !visible_) return;
    }
  } else {
    ZOrder(0);
  }
  Activate();
  if (modal == vbModeless) return;

  // A guard, so that the stack and the watch timer are put right even when a handler's error
  // leaves the modal loop. The watch stops only when the last modal form is gone. NoteDialogClosed
  // runs after the loop has ended, so the depth it notes is that of the code that called Show.
  struct ModalGuard {
    Form* form;
    explicit ModalGuard(Form* f) : form(f) {
      ++form->modal_depth_;
      T().modal_stack.push_back(form);
      if (T().modal_watch != nullptr) T().modal_watch->SetEnabled(true);
    }
    ~ModalGuard() {
      --form->modal_depth_;
      auto& stack = T().modal_stack;
      stack.erase(std::remove(stack.begin(), stack.end(), form), stack.end());
      if (stack.empty() && T().modal_watch != nullptr) T().modal_watch->SetEnabled(false);
      NoteDialogClosed();
    }
  } guard(this);
  // The count is compared instead of visible_ because a handler may hide the form and show it
  // again before the loop looks. With 3 noted here, the hide makes it 4, and this Show still ends
  // although the form is visible.
  const std::uint64_t shown_at = hide_count_;
  Backend().RunModal(*this, [this, shown_at] { return !IsLoaded() || hide_count_ != shown_at; });
}

void Form::Hide() {
  if (state_ == State::kGone) Raise(kErrObjectUnloaded);
  // Hiding a form that was never loaded loads it, so Form_Load runs without the form being shown.
  Load();
  SetVisible(false);
}

void Form::SetVisible(bool v) {
  if (v) {
    if (!visible_) Show(vbModeless);
    return;
  }
  if (!visible_) return;
  visible_ = false;
  // This is what ends the modal loop of a form shown modally.
  ++hide_count_;
  auto& z = T().z_order;
  z.erase(std::remove(z.begin(), z.end(), this), z.end());
  Backend().FormHidden(*this);
  // By now the form is out of z_order, so the last entry is the next form behind it and not the
  // form itself. active_control_ is kept, so the form comes back with the same control active.
  if (T().active == this) {
    T().active = nullptr;
    Form_Deactivate();
    if (!T().z_order.empty()) T().z_order.back()->Activate();
  }
}

// Returns true when the form is not loaded afterwards, also when it was not loaded to begin with.
// Form_QueryUnload and then Form_Unload can each cancel by setting a nonzero value, and then
// nothing has changed and the result is false.
bool Form::Unload(std::int16_t mode) {
  if (state_ != State::kLoaded) return true;
  // A handler that unloads its own form again gets false here instead of endless recursion.
  if (in_unload_) return false;
  std::shared_ptr<Form> keep = weak_from_this().lock();
  in_unload_ = true;
  std::int16_t cancel = 0;
  try {
    Form_QueryUnload(cancel, mode);
    if (cancel == 0) Form_Unload(cancel);
  } catch (...) {
    // Without this, an error in a handler would leave the form impossible to unload.
    in_unload_ = false;
    throw;
  }
  in_unload_ = false;
  if (cancel != 0) return false;

  // Hidden without Deactivate, then every control leaves.
  ++hide_count_;
  if (visible_) {
    visible_ = false;
    auto& z = T().z_order;
    z.erase(std::remove(z.begin(), z.end(), this), z.end());
    Backend().FormHidden(*this);
  }
  active_control_ = nullptr;
  // The controls stay in controls_ until the form is destroyed, but with loaded_ off their
  // CheckAlive raises. Child windows go before the form's window, and each handle is cleared so
  // that the destructor does not destroy it again.
  for (auto& c : controls_) {
    c->OnUnload();
    c->loaded_ = false;
    if (c->hwnd_ != 0) {
      DestroyWindow(c->hwnd_);
      c->hwnd_ = 0;
    }
  }
  // Final: from here on Load, Show and Hide raise.
  state_ = State::kGone;
  if (hwnd_ != 0) {
    DestroyWindow(hwnd_);
    hwnd_ = 0;
  }
  auto& loaded = T().loaded;
  std::shared_ptr<Form> held;
  for (auto it = loaded.begin(); it != loaded.end(); ++it) {
    if (it->get() == this) {
      // Copied before the erase, so that dropping the collection's reference cannot free the form
      // while the lines below still use it.
      held = *it;
      loaded.erase(it);
      break;
    }
  }
  Backend().FormUnloaded(*this);
  if (T().active == this) {
    T().active = nullptr;
    if (!T().z_order.empty()) T().z_order.back()->Activate();
  }
  return true;
}

// Makes the form active and puts it last in z_order, which is the front. active is switched before
// the old form's Form_Deactivate runs, so that handler already sees the new state.
void Form::Activate() {
  Toolkit& t = T();
  if (t.active == this || !visible_ || !IsLoaded()) return;
  Form* old = t.active;
  t.active = this;
  auto& z = t.z_order;
  z.erase(std::remove(z.begin(), z.end(), this), z.end());
  z.push_back(this);
  if (old != nullptr && old->IsLoaded()) old->Form_Deactivate();
  // Form_Deactivate may have activated another form, and then this one must not get Form_Activate.
  if (t.active != this) return;
  Form_Activate();
  if (t.active == this && active_control_ == nullptr) FocusFirst();
}

// Follows tab order but ignores TabStop, unlike TabToNext, so a control that Tab would skip can
// still get the first focus.
void Form::FocusFirst() {
  for (Control* c : tab_order_) {
    if (c->CanTakeFocus()) {
      SetActiveControl(c);
      return;
    }
  }
}

// The new control is stored before LostFocus fires, so a handler that asks for the active control
// sees the new one.
void Form::SetActiveControl(Control* control) {
  if (active_control_ == control) return;
  Control* old = active_control_;
  active_control_ = control;
  if (old != nullptr && old->loaded_) old->LostFocus.Fire(old->index_);
  // The LostFocus handler may have moved the focus on or removed the control. Comparing the
  // pointers first means a removed control is not touched.
  if (control != nullptr && active_control_ == control && control->loaded_) {
    control->GotFocus.Fire(control->index_);
  }
}

void Form::SetFocus() {
  if (!IsLoaded() || !visible_ || !enabled_) Raise(runtime::kErrInvalidCall);
  Activate();
}

void Form::TabToNext(bool backwards) {
  std::vector<Control*> order = tab_order_;
  if (order.empty()) return;
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  auto it = std::find(order.begin(), order.end(), active_control_);
  // With no active control, -1 makes the first step forwards land on 0, and 0 makes the first step
  // backwards land on the last control.
  std::ptrdiff_t start = it == order.end() ? (backwards ? 0 : -1) : it - order.begin();
  for (std::ptrdiff_t step = 1; step <= n; ++step) {
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // from 0 backwards with n = 4, -1 becomes 3. The last of the n steps is the starting control
    // itself.
    std::ptrdiff_t i = backwards ? ((start - step) % n + n) % n : (start + step) % n;
    Control* c = order[static_cast<std::size_t>(i)];
    if (c->TabStop() && c->CanTakeFocus()) {
      SetActiveControl(c);
      return;
    }
  }
}

// tab_order_ also holds controls that have a TabIndex but cannot take the focus. They are left out
// here, so positions in this list can differ from TabIndex.
std::vector<Control*> Form::TabOrder() const {
  std::vector<Control*> out;
  for (Control* c : tab_order_) {
    if (c->Has(kCapFocus)) out.push_back(c);
  }
  return out;
}

// The first match in the order the controls were added wins. A hidden or disabled button is passed
// over, so a later one can take its place.
Control* Form::DefaultButton() const {
  for (const auto& c : controls_) {
    if (c->IsDefaultButton() && c->EffectiveVisible() && c->EffectiveEnabled()) return c.get();
  }
  return nullptr;
}

Control* Form::CancelButton() const {
  for (const auto& c : controls_) {
    if (c->IsCancelButton() && c->EffectiveVisible() && c->EffectiveEnabled()) return c.get();
  }
  return nullptr;
}

// A copy of the list, so that adding a control during the caller's loop does not upset it. The
// pointers themselves are valid only while their controls exist.
std::vector<Control*> Form::Controls() const {
  std::vector<Control*> out;
  out.reserve(controls_.size());
  for (const auto& c : controls_) out.push_back(c.get());
  return out;
}

// A negative index means that none was given. An array name needs an index and a plain control
// must not have one; either mistake raises its own error. Elements are found only through their
// array, never by the shared name alone.
Control& Form::ControlByName(std::string_view name, std::int32_t index) const {
  if (ControlArrayBase* array = ArrayByName(name)) {
    if (index < 0) Raise(runtime::kErrControlArrayElement);
    return array->Element(index);
  }
  for (const auto& c : controls_) {
    if (c->array_ == nullptr && runtime::TextEquals(c->name_, name)) {
      if (index >= 0) Raise(kErrNotAnArray);
      return *c;
    }
  }
  Raise(runtime::kErrPropertyNotSupported);
}

ControlArrayBase* Form::ArrayByName(std::string_view name) const {
  for (const auto& a : arrays_) {
    if (runtime::TextEquals(a->Name(), name)) return a.get();
  }
  return nullptr;
}

// The name is stored in lower case because GetProp and SetProp compare it exactly with a
// lower-case name. An empty set makes the member read-only.
void Form::DefineMember(std::string name, std::function<Value()> get,
                        std::function<void(const Value&)> set) {
  members_.emplace_back(LCase(name), MemberAccess{std::move(get), std::move(set)});
}

runtime::ObjectRef Form::Ref() {
  std::shared_ptr<Form> self = weak_from_this().lock();
  return self ? runtime::ObjectRef(self, static_cast<runtime::Object*>(this)) : runtime::ObjectRef();
}

void Form::SetCaption(std::string_view v) {
  caption_ = std::string(v);
  // During Form_Load a held title is only stored; TitleRelease then sends the last one to the
  // window.
  if (hwnd_ != 0 && !title_held_) SetWindowText(hwnd_, caption_);
  if (IsLoaded()) Backend().PropertyChanged(*this, "Caption");
}

void Form::Resized() {
  if (IsLoaded()) {
    Backend().PropertyChanged(*this, "Size");
    Form_Resize();
  }
}

void Form::SetLeft(float v) { left_ = v; }
void Form::SetTop(float v) { top_ = v; }
// Size can change only in the normal window state. An equal width returns early and raises no
// Form_Resize, which also stops a resize handler that sets the same width again from recursing.
void Form::SetWidth(float v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  if (window_state_ != vbNormal) Raise(kErrInvalidPropertyValue);
  if (width_ == v) return;
  width_ = v;
  Resized();
}
void Form::SetHeight(float v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  if (window_state_ != vbNormal) Raise(kErrInvalidPropertyValue);
  if (height_ == v) return;
  height_ = v;
  Resized();
}

void Form::Move(float left, std::optional<float> top, std::optional<float> width,
                std::optional<float> height) {
  if (window_state_ != vbNormal) Raise(kErrInvalidPropertyValue);
  left_ = left;
  if (top) top_ = *top;
  bool resized = false;
  if (width && *width != width_) {
    if (*width < 0) Raise(kErrInvalidPropertyValue);
    width_ = *width;
    resized = true;
  }
  if (height && *height != height_) {
    if (*height < 0) Raise(kErrInvalidPropertyValue);
    height_ = *height;
    resized = true;
  }
  // One Form_Resize covers both changes, and the handler sees the new width and height together.
  // Moving alone raises none.
  if (resized) Resized();
}

bool Form::HasVisibleMenuBar() const {
  for (const auto& c : controls_) {
    if (c->OnMenuBar()) return true;
  }
  return false;
}

// The width inside the borders, taken as 8 pixels in total, or none for border style 0. Never
// below 0, however narrow the form.
float Form::ScaleWidth() const {
  float border = border_style_ == 0 ? 0.0f : 8.0f * kTwipsPerPixel;
  return std::max(0.0f, width_ - border);
}

// Takes off 8 pixels of border and 20 of title bar, and 20 more with a visible menu bar: 48 pixels
// for a bordered form with a menu. Without a border only the menu bar counts.
float Form::ScaleHeight() const {
  float chrome = border_style_ == 0 ? 0.0f : (8.0f + 20.0f) * kTwipsPerPixel;
  if (HasVisibleMenuBar()) chrome += 20.0f * kTwipsPerPixel;
  return std::max(0.0f, height_ - chrome);
}

void Form::SetWindowState(std::int16_t v) {
  if (v < 0 || v > 2) Raise(kErrInvalidPropertyValue);
  if (window_state_ == v) return;
  window_state_ = v;
  Resized();
}

void Form::SetBorderStyle(std::int16_t v) {
  if (v < 0 || v > 5) Raise(kErrInvalidPropertyValue);
  border_style_ = v;
}

void Form::SetBackColor(std::int32_t v) {
  back_color_ = v;
  if (IsLoaded()) Backend().PropertyChanged(*this, "BackColor");
}

void Form::SetForeColor(std::int32_t v) {
  fore_color_ = v;
  if (IsLoaded()) Backend().PropertyChanged(*this, "ForeColor");
}

// Changes only what controls adopted later start with; existing controls keep the font they have.
void Form::SetFontName(std::string_view v) { font_.name = std::string(v); }

void Form::SetFontSize(float v) {
  if (!(v > 0) || v > 2048) Raise(kErrInvalidPropertyValue);
  font_.size = v;
}

void Form::Refresh() {
  if (IsLoaded()) Backend().Refresh(*this);
}

void Form::ZOrder(std::int16_t position) {
  auto& z = T().z_order;
  // A hidden form has no place in z_order. Show puts it at the front when it appears.
  if (!visible_) return;
  z.erase(std::remove(z.begin(), z.end(), this), z.end());
  if (position == 0) {
    // Placed here because Activate returns at once for the form that is already active. Sending a
    // form to the back, in the other branch, leaves the active form as it is.
    z.push_back(this);
    Activate();
  } else {
    z.insert(z.begin(), this);
  }
}

bool Form::GetProp(std::string_view n, PropArgs args, Value& out) const {
  // Members defined by the program come first, so one that shares its name with a built-in
  // property hides it.
  for (const auto& [name, access] : members_) {
    if (name == n) {
      NeedArgs(args, 0);
      out = access.get();
      return true;
    }
  }
  if (args.size() != 0) return false;
  if (n == "caption") out = caption_;
  else if (n == "tag") out = tag_;
  else if (n == "name") out = class_name_;
  else if (n == "visible") out = visible_;
  else if (n == "enabled") out = enabled_;
  else if (n == "left") out = left_;
  else if (n == "top") out = top_;
  else if (n == "width") out = width_;
  else if (n == "height") out = height_;
  else if (n == "scalewidth") out = ScaleWidth();
  else if (n == "scaleheight") out = ScaleHeight();
  else if (n == "windowstate") out = window_state_;
  else if (n == "borderstyle") out = border_style_;
  else if (n == "keypreview") out = key_preview_;
  else if (n == "controlbox") out = control_box_;
  else if (n == "mousepointer") out = mouse_pointer_;
  else if (n == "backcolor") out = back_color_;
  else if (n == "forecolor") out = fore_color_;
  else if (n == "fontname") out = font_.name;
  else if (n == "fontsize") out = font_.size;
  else if (n == "fontbold") out = font_.bold;
  else if (n == "fontitalic") out = font_.italic;
  else if (n == "fontunderline") out = font_.underline;
  else if (n == "hwnd") out = hwnd_;
  else if (n == "icon") out = icon_.handle;
  else if (n == "activecontrol") {
    // No active control: error 91, as reading Nothing's properties would give.
    if (active_control_ == nullptr) Raise(runtime::kErrObjectVariableNotSet);
    out = active_control_->Ref();
  } else return false;
  return true;
}

bool Form::SetProp(std::string_view n, PropArgs args, const Value& v) {
  for (const auto& [name, access] : members_) {
    if (name == n) {
      NeedArgs(args, 0);
      // A member without a setter raises here, while a built-in property missing below, such as
      // "hwnd" or "scalewidth", returns false and ends in the "not supported" error of
      // SetProperty.
      if (!access.set) Raise(kErrInvalidPropertyValue);
      access.set(v);
      return true;
    }
  }
  if (args.size() != 0) return false;
  if (n == "caption") SetCaption(runtime::VarCStr(v));
  else if (n == "tag") SetTag(runtime::VarCStr(v));
  else if (n == "visible") SetVisible(runtime::VarCBool(v));
  else if (n == "enabled") SetEnabled(runtime::VarCBool(v));
  else if (n == "left") SetLeft(runtime::VarCSng(v));
  else if (n == "top") SetTop(runtime::VarCSng(v));
  else if (n == "width") SetWidth(runtime::VarCSng(v));
  else if (n == "height") SetHeight(runtime::VarCSng(v));
  else if (n == "windowstate") SetWindowState(runtime::VarCInt(v));
  else if (n == "borderstyle") SetBorderStyle(runtime::VarCInt(v));
  else if (n == "keypreview") SetKeyPreview(runtime::VarCBool(v));
  else if (n == "controlbox") SetControlBox(runtime::VarCBool(v));
  else if (n == "mousepointer") SetMousePointer(runtime::VarCInt(v));
  else if (n == "backcolor") SetBackColor(runtime::VarCLng(v));
  else if (n == "forecolor") SetForeColor(runtime::VarCLng(v));
  else if (n == "fontname") SetFontName(runtime::VarCStr(v));
  else if (n == "fontsize") SetFontSize(runtime::VarCSng(v));
  else if (n == "fontbold") SetFontBold(runtime::VarCBool(v));
  else if (n == "fontitalic") SetFontItalic(runtime::VarCBool(v));
  else if (n == "fontunderline") SetFontUnderline(runtime::VarCBool(v));
  else return false;
  return true;
}

// ---- Forms collection ----------------------------------------------------------------------

FormsCollection::FormsCollection() : snapshot_(T().loaded) {}

// Count and Item read the live list and not snapshot_, so both change as forms load and unload. A
// loop over Item that unloads forms has to allow for the shift.
std::int32_t FormsCollection::Count() const { return static_cast<std::int32_t>(T().loaded.size()); }

Form& FormsCollection::Item(std::int32_t index) const {
  const auto& loaded = T().loaded;
  if (index < 0 || static_cast<std::size_t>(index) >= loaded.size()) {
    Raise(runtime::kErrSubscript);
  }
  return *loaded[static_cast<std::size_t>(index)];
}

FormsCollection Forms() { return FormsCollection(); }

Form* TopModalForm() {
  const auto& stack = T().modal_stack;
  return stack.empty() ? nullptr : stack.back();
}

// One timer is reused for every call and stopped while its function and interval change. It runs
// at once only if a modal form is already up; otherwise the next modal Show starts it.
void SetModalWatch(std::function<void()> watch, std::int32_t interval_ms) {
  Toolkit& t = T();
  if (t.modal_watch == nullptr) t.modal_watch = new LoopTimer();
  t.modal_watch->SetEnabled(false);
  t.modal_watch->SetOnTick(std::move(watch));
  t.modal_watch->SetInterval(interval_ms);
  t.modal_watch->SetEnabled(!t.modal_stack.empty());
}

bool BringTopModalForward() {
  Form* top = TopModalForm();
  if (top == nullptr) return false;
  Backend().BringModalForward(*top);
  return true;
}

void Load(Form& form) { form.Load(); }
bool Unload(Form& form) { return form.Unload(vbFormCode); }

// ---- Screen ---------------------------------------------------------------------------------

void ScreenObject::SetSizePixels(std::int32_t w, std::int32_t h) {
  width_px_ = w;
  height_px_ = h;
}

Form* ScreenObject::ActiveForm() const { return T().active; }

Control* ScreenObject::ActiveControl() const {
  Form* f = T().active;
  return f == nullptr ? nullptr : f->ActiveControl();
}

void ScreenObject::Reset() { *this = ScreenObject(); }

ScreenObject& Screen() { return T().screen; }

// ---- Message box -----------------------------------------------------------------------------

void SetAppTitle(std::string_view title) { T().app_title = std::string(title); }

const std::string& AppTitle() {
  // An empty title means the default, so SetAppTitle with an empty text brings it back on the next
  // read.
  if (T().app_title.empty()) T().app_title = "Velto";
  return T().app_title;
}

std::vector<std::pair<std::string, std::int16_t>> MsgBoxButtons(std::int32_t buttons) {
  // The low three bits choose the set of buttons; the other flags are ignored here. A value
  // without a case gives OK alone.
  switch (buttons & 7) {
    case vbOKCancel:
      return {{"OK", vbOK}, {"Cancel", vbCancel}};
    case vbAbortRetryIgnore:
      return {{"Abort", vbAbort}, {"Retry", vbRetry}, {"Ignore", vbIgnore}};
    case vbYesNoCancel:
      return {{"Yes", vbYes}, {"No", vbNo}, {"Cancel", vbCancel}};
    case vbYesNo:
      return {{"Yes", vbYes}, {"No", vbNo}};
    case vbRetryCancel:
      return {{"Retry", vbRetry}, {"Cancel", vbCancel}};
    default:
      return {{"OK", vbOK}};
  }
}

std::int16_t MsgBox(std::string_view prompt, std::int32_t buttons, std::string_view title) {
  MsgBoxRequest request;
  request.prompt = std::string(prompt);
  request.title = title.empty() ? AppTitle() : std::string(title);
  request.flags = buttons;
  request.buttons = MsgBoxButtons(buttons);
  // Bits 8 and 9 give the position of the default button. 256 + vbYesNo picks position 1, "No".
  // 512 + vbYesNo asks for position 2, which two buttons do not have, so it falls back to "Yes".
  std::size_t def = static_cast<std::size_t>((buttons >> 8) & 3);
  if (def >= request.buttons.size()) def = 0;
  request.default_answer = request.buttons[def].second;
  const std::int16_t answer = Backend().ShowMessageBox(request);
  // Noted after the box has returned, so that the loop depth is that of the code that asked.
  NoteDialogClosed();
  return answer;
}

// ---- Backend -------------------------------------------------------------------------------

FormsBackend& Backend() {
  FormsBackend* b = T().backend;
  // Falls back to the headless backend, so callers never have to test for null.
  return b != nullptr ? *b : HeadlessBackend::Instance();
}

void SetFormsBackend(FormsBackend* backend) {
  T().backend = backend;
  // The message loop is switched together with the forms, so the two never belong to different
  // backends.
  SetLoopBackend(backend != nullptr ? backend->LoopPart() : nullptr);
}

// ---- Tests ---------------------------------------------------------------------------------

void ResetFormsForTest() {
  Toolkit& t = T();
  std::vector<std::shared_ptr<Form>> loaded;
  // Swapped into a local list, because ~Form erases from t.loaded and must not change the vector
  // being walked. Form_QueryUnload and Form_Unload are not raised, so no handler can cancel the
  // reset.
  loaded.swap(t.loaded);
  for (auto& f : loaded) {
    f->visible_ = false;
    f->active_control_ = nullptr;
    for (auto& c : f->controls_) {
      c->OnUnload();
      c->loaded_ = false;
    }
    f->state_ = Form::State::kGone;
    if (f->hwnd_ != 0) {
      DestroyWindow(f->hwnd_);
      f->hwnd_ = 0;
    }
  }
  // Frees the forms that nobody else holds. One still held elsewhere stays as an object, but in
  // the kGone state.
  loaded.clear();
  t.z_order.clear();
  t.active = nullptr;
  t.modal_stack.clear();
  t.app_title.clear();
  t.screen.Reset();
  if (t.backend != nullptr) SetFormsBackend(nullptr);
  t.close_handler_installed = false;
  forms_detail::DragResetForTest();
  HeadlessBackend::Instance().Reset();
}

}  // namespace velto::platform
