/*
 * Drives forms without a screen: scripted answers and simulated input stand in for a person. The
 * TestUser answer calls push entries onto one queue in the single HeadlessBackend, and each modal
 * form, message box, pop-up menu or dialog takes the oldest entry of a kind it can use, or falls
 * back to a default and logs a notice. Keys and clicks first check that the target can be reached,
 * then raise events in a fixed order. Handlers may unload the form or destroy the control at each
 * step, so the code holds the form by a shared pointer and tests life tokens between events.
 */
#include "platform/test_user.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/forms_internal.h"
#include "platform/loop.h"
#include "runtime/text.h"

namespace velto::platform {

using forms_detail::StripAccessMarks;
using Kind = HeadlessBackend::Answer::Kind;

namespace {

// Marks are stripped from both sides, so a test may write "OK" or "&OK" for the same button.
bool CaptionMatches(std::string_view caption, std::string_view wanted) {
  return runtime::TextEquals(StripAccessMarks(caption), StripAccessMarks(wanted));
}

// "mnuX" or "mnuX(3)".
bool NameMatches(const Control& c, std::string_view wanted) {
  // For "mnuX(3)" the bracket is at 4 and the size is 7, so the digits are the 7 - 4 - 2 = 1
  // character from position 5: "3".
  auto open = wanted.find('(');
  if (open != std::string_view::npos && wanted.back() == ')') {
    std::string_view name = wanted.substr(0, open);
    std::string digits(wanted.substr(open + 1, wanted.size() - open - 2));
    if (!c.IsArrayElement() || !runtime::TextEquals(c.Name(), name)) return false;
    // The index is compared as text, so "mnuX(03)" does not match element 3.
    return !digits.empty() && std::to_string(c.Index()) == digits;
  }
  // Without brackets the index is ignored: a plain name matches every element of a control array,
  // and callers take the first one they meet.
  return runtime::TextEquals(c.Name(), wanted);
}

std::string Describe(const Form& form) {
  return form.TypeName() + " \"" + form.Caption() + "\"";
}

// Disabled buttons stay in the list, so they count when a button is chosen by position. Picking
// one then fails in the reachability check of Click.
std::vector<CommandButton*> VisibleButtons(Form& form) {
  std::vector<CommandButton*> out;
  for (Control* c : form.Controls()) {
    auto* b = dynamic_cast<CommandButton*>(c);
    if (b != nullptr && b->EffectiveVisible()) out.push_back(b);
  }
  // The stable sort keeps buttons with equal TabIndex in the order of Controls(), so choosing by
  // position is repeatable.
  std::stable_sort(out.begin(), out.end(),
                   [](CommandButton* a, CommandButton* b) { return a->TabIndex() < b->TabIndex(); });
  return out;
}

// The form must take input: loaded, shown, enabled, and not behind a modal form.
void CheckReachable(Form& form) {
  if (!form.IsLoaded() || !form.Visible()) {
    throw TestUserError("form " + Describe(form) + " is not shown");
  }
  if (!form.Enabled()) throw TestUserError("form " + Describe(form) + " is disabled");
  // Only the topmost modal form takes input. A null result means no modal form is open, and then
  // any shown, enabled form will do.
  Form* top = TopModalForm();
  if (top != nullptr && top != &form) {
    throw TestUserError("form " + Describe(form) + " is behind the modal form " + Describe(*top));
  }
}

void CheckReachable(Control& control) {
  // The form is checked first, so a control on a blocked form reports the form as the reason.
  CheckReachable(control.Parent());
  if (!control.EffectiveVisible() || !control.EffectiveEnabled()) {
    throw TestUserError("control " + control.Name() + " is hidden or disabled");
  }
}

struct KeyName {
  const char* name;
  std::int16_t code;
};

// Names accepted inside braces by Keys, which upper-cases the text before comparing, so entries
// here must be upper case. Several names may share a code; the F keys are computed in Keys
// instead.
constexpr KeyName kKeyNames[] = {
    {"ENTER", vbKeyReturn}, {"TAB", vbKeyTab},         {"ESC", vbKeyEscape},
    {"ESCAPE", vbKeyEscape}, {"BACKSPACE", vbKeyBack}, {"BS", vbKeyBack},
    {"BKSP", vbKeyBack},    {"DELETE", vbKeyDelete},   {"DEL", vbKeyDelete},
    {"HOME", vbKeyHome},    {"END", vbKeyEnd},         {"LEFT", vbKeyLeft},
    {"RIGHT", vbKeyRight},  {"UP", vbKeyUp},           {"DOWN", vbKeyDown},
    {"PGUP", vbKeyPageUp},  {"PGDN", vbKeyPageDown},   {"INSERT", vbKeyInsert},
    {"INS", vbKeyInsert},   {"SPACE", vbKeySpace},
};

// Key code and shift needed for a typed character (US layout).
std::pair<std::int16_t, std::int16_t> KeyForChar(unsigned char c) {
  // Letter key codes are the upper-case characters: 'a' (97) gives 65 without shift, 'A' gives 65
  // with it.
  if (c >= 'a' && c <= 'z') return {static_cast<std::int16_t>(c - 32), 0};
  if (c >= 'A' && c <= 'Z') return {static_cast<std::int16_t>(c), vbShiftMask};
  if (c >= '0' && c <= '9') return {static_cast<std::int16_t>(c), 0};
  if (c == ' ') return {vbKeySpace, 0};
  // Each entry gives the key code and the shift state for one character. CharForKey holds the
  // reverse mapping, so a change here needs the matching change there.
  static const std::map<char, std::pair<std::int16_t, std::int16_t>> table = {
      {';', {186, 0}}, {'=', {187, 0}}, {',', {188, 0}}, {'-', {189, 0}}, {'.', {190, 0}},
      {'/', {191, 0}}, {'`', {192, 0}}, {'[', {219, 0}}, {'\\', {220, 0}}, {']', {221, 0}},
      {'\'', {222, 0}}, {':', {186, 1}}, {'+', {187, 1}}, {'<', {188, 1}}, {'_', {189, 1}},
      {'>', {190, 1}}, {'?', {191, 1}}, {'~', {192, 1}}, {'{', {219, 1}}, {'|', {220, 1}},
      {'}', {221, 1}}, {'"', {222, 1}}, {'!', {49, 1}}, {'@', {50, 1}}, {'#', {51, 1}},
      {'$', {52, 1}}, {'%', {53, 1}}, {'^', {54, 1}}, {'&', {55, 1}}, {'*', {56, 1}},
      {'(', {57, 1}}, {')', {48, 1}}};
  auto it = table.find(static_cast<char>(c));
  if (it != table.end()) return it->second;
  // Code 0 tells Press that no key is known: it skips KeyDown and KeyUp and delivers just the
  // typed character.
  return {0, 0};
}

// The character a key gives, 0 for none.
std::int16_t CharForKey(std::int16_t code, std::int16_t shift) {
  const bool sh = (shift & vbShiftMask) != 0;
  // Alt is tested first, so Ctrl+Alt combinations give no character either.
  if ((shift & vbAltMask) != 0) return 0;
  if ((shift & vbCtrlMask) != 0) {
    // Ctrl with a letter gives a control character: Ctrl+C is 67 - 65 + 1 = 3.
    if (code >= 'A' && code <= 'Z') return static_cast<std::int16_t>(code - 'A' + 1);
    return 0;
  }
  if (code >= 'A' && code <= 'Z') return sh ? code : static_cast<std::int16_t>(code + 32);
  if (code == vbKeyReturn || code == vbKeyEscape || code == vbKeyBack || code == vbKeySpace) {
    return code;
  }
  if (code >= '0' && code <= '9') {
    // Indexed by the digit, so the string starts with the shifted 0: Shift+1 has code 49 and picks
    // entry 1, '!'.
    static const char shifted[] = ")!@#$%^&*(";
    return sh ? static_cast<std::int16_t>(shifted[code - '0']) : code;
  }
  static const std::map<std::int16_t, std::pair<char, char>> punct = {
      {186, {';', ':'}}, {187, {'=', '+'}}, {188, {',', '<'}}, {189, {'-', '_'}},
      {190, {'.', '>'}}, {191, {'/', '?'}}, {192, {'`', '~'}}, {219, {'[', '{'}},
      {220, {'\\', '|'}}, {221, {']', '}'}}, {222, {'\'', '"'}}};
  auto it = punct.find(code);
  if (it != punct.end()) return static_cast<std::int16_t>(sh ? it->second.second : it->second.first);
  return 0;
}

// The access key of a caption: the letter after a single "&", lower case; 0 for none.
unsigned char AccessKey(std::string_view caption) {
  // Stopping one short of the end makes a trailing "&" count as no access key. In "Save && E&xit"
  // the doubled mark is skipped whole and the result is 'x'.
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

// Control types not listed give an empty caption, hence access key 0, which no pressed letter
// equals.
std::string CaptionOf(Control& c) {
  if (auto* b = dynamic_cast<CommandButton*>(&c)) return b->Caption();
  if (auto* b = dynamic_cast<CheckBox*>(&c)) return b->Caption();
  if (auto* b = dynamic_cast<OptionButton*>(&c)) return b->Caption();
  if (auto* b = dynamic_cast<Label*>(&c)) return b->Caption();
  if (auto* b = dynamic_cast<Frame*>(&c)) return b->Caption();
  return {};
}

// Alt+letter: the control whose caption has that access key acts as clicked;
// a label or frame passes the focus to the next control in tab order.
void Accelerate(Form& form, std::int16_t code) {
  // Key codes for digits and letters equal their characters, so this range keeps function and
  // arrow keys from being read as letters.
  if (code < '0' || code > 'Z') return;
  // Lower case on this side too, because AccessKey returns lower case.
  unsigned char letter = runtime::LowerChar(static_cast<unsigned char>(code));
  for (Control* c : form.Controls()) {
    // Hidden or disabled controls are passed over, so another control with the same access key can
    // still react. The first usable match in Controls() order wins.
    if (!c->IsLoaded() || !c->EffectiveVisible() || !c->EffectiveEnabled()) continue;
    if (AccessKey(CaptionOf(*c)) != letter) continue;
    if (dynamic_cast<Label*>(c) != nullptr || dynamic_cast<Frame*>(c) != nullptr) {
      // The search runs forward from the label's own TabIndex and does not wrap round; if nothing
      // after it can take the focus, the focus stays where it is.
      for (Control* next : form.TabOrder()) {
        if (next->TabIndex() > c->TabIndex() && next->CanTakeFocus()) {
          next->SetFocus();
          return;
        }
      }
      return;
    }
    TestUser().Click(*c);
    return;
  }
}

// Presses the key for `code`; `typed` is the character when the key came
// from a typed character (it may lie outside the key table, as 1252 letters do).
void Press(std::int16_t code, std::int16_t shift, std::int16_t typed);

void ClickButton(CommandButton& button) { TestUser().Click(button); }

}  // namespace

// ---- Headless backend --------------------------------------------------------------

HeadlessBackend& HeadlessBackend::Instance() {
  // One instance for the whole process: answers queued through any TestUser object end up here.
  // Tests that must not see each other's answers need Reset between them.
  static HeadlessBackend backend;
  return backend;
}

// The quiet setting is kept; answers, logs and notices go.
void HeadlessBackend::Reset() {
  answers_.clear();
  message_boxes_.clear();
  file_dialogs_.clear();
  notices_.clear();
}

void HeadlessBackend::Notice(std::string text) {
  // Printing comes first because the next statement moves the text away.
  if (!quiet_) std::fprintf(stderr, "[headless forms] %s\n", text.c_str());
  notices_.push_back(std::move(text));
}

// Removes and returns the oldest answer of one of the given kinds; answers of other kinds keep
// their place. With a file answer queued before a button answer, a message box takes the button
// answer and the file answer waits for a dialog.
std::optional<HeadlessBackend::Answer> HeadlessBackend::Take(std::initializer_list<Kind> kinds) {
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (std::find(kinds.begin(), kinds.end(), it->kind) != kinds.end()) {
      // The answer is moved out before the erase, which ends the life of the queue element.
      Answer a = std::move(*it);
      answers_.erase(it);
      return a;
    }
  }
  return std::nullopt;
}

void HeadlessBackend::RunModal(Form& form, const std::function<bool()>& closed) {
  // One answer need not close the form, so answers are taken until `closed` reports true. A test
  // can thus queue several steps for the same form.
  while (!closed()) {
    auto answer = Take({Kind::kButtonCaption, Kind::kButtonNumber, Kind::kAct, Kind::kWait});
    if (!answer) {
      Notice("modal form " + Describe(form) + " has no answer: closed with the close box");
      // The close box may be refused by the form, so `closed` is asked again before falling back
      // to Hide. Either way the loop ends here, and an unanswered form cannot hang a test.
      form.Unload(vbFormControlMenu);
      if (!closed()) {
        Notice("modal form " + Describe(form) + " refused to close: hidden");
        form.Hide();
      }
      return;
    }
    switch (answer->kind) {
      case Kind::kButtonCaption: {
        CommandButton* found = nullptr;
        for (CommandButton* b : VisibleButtons(form)) {
          if (CaptionMatches(b->Caption(), answer->text)) {
            found = b;
            break;
          }
        }
        // The answer has already left the queue when this is thrown, so a later display does not
        // see it.
        if (found == nullptr) {
          throw TestUserError("modal form " + Describe(form) + " has no button \"" +
                              answer->text + "\"");
        }
        ClickButton(*found);
        break;
      }
      case Kind::kButtonNumber: {
        auto buttons = VisibleButtons(form);
        CommandButton* found = nullptr;
        for (CommandButton* b : buttons) {
          // A control-array Index takes precedence over position. With buttons indexed 0, 1 and 2
          // in tab order, the number 1 clicks the one with Index 1, not the first button.
          if (b->IsArrayElement() && b->Index() == answer->number) found = b;
        }
        // Otherwise the number counts visible buttons from 1, so 2 picks buttons[1]. The lower
        // bound is tested before the cast, which would turn a negative number into a huge one.
        if (found == nullptr && answer->number >= 1 &&
            static_cast<std::size_t>(answer->number) <= buttons.size()) {
          found = buttons[static_cast<std::size_t>(answer->number - 1)];
        }
        if (found == nullptr) {
          throw TestUserError("modal form " + Describe(form) + " has no button " +
                              std::to_string(answer->number));
        }
        ClickButton(*found);
        break;
      }
      case Kind::kAct:
        // The action may open further modal forms or message boxes. They draw from the same queue,
        // and this answer is already out of it.
        answer->act(form);
        break;
      case Kind::kWait:
        // The number is the time limit in milliseconds. If it runs out with the form still open,
        // the loop goes on to the next answer, or to the close box when there is none.
        RunNestedUntil(closed, answer->number);
        break;
      default:
        break;
    }
  }
}

std::int16_t HeadlessBackend::ShowMessageBox(const MsgBoxRequest& request) {
  // Logged before an answer is sought, so MessageBoxes() also shows a box whose answer was wrong.
  message_boxes_.push_back(request);
  auto answer = Take({Kind::kButtonCaption, Kind::kButtonNumber});
  if (!answer) {
    std::string caption;
    for (const auto& [c, code] : request.buttons) {
      // The default button's caption is looked up just for the notice; the result is the code
      // itself.
      if (code == request.default_answer) caption = c;
    }
    Notice("message box \"" + request.title + "\": \"" + request.prompt + "\" has no answer: " +
           caption);
    return request.default_answer;
  }
  for (const auto& [caption, code] : request.buttons) {
    // A number here is compared with the button's answer code, not with its position as on a modal
    // form.
    if (answer->kind == Kind::kButtonCaption ? CaptionMatches(caption, answer->text)
                                             : code == answer->number) {
      return code;
    }
  }
  throw TestUserError("message box \"" + request.prompt + "\" offers no button " +
                      (answer->kind == Kind::kButtonCaption ? answer->text
                                                            : std::to_string(answer->number)));
}

Menu* HeadlessBackend::ChoosePopupItem(Form& form, Menu& menu, const std::vector<Menu*>& items) {
  auto answer = Take({Kind::kPopup});
  if (!answer) {
    Notice("pop-up menu " + menu.Name() + " of " + Describe(form) + " has no answer: closed");
    return nullptr;
  }
  // An empty text is the queued way to close the menu without a choice, and unlike a missing
  // answer it logs no notice.
  if (answer->text.empty()) return nullptr;
  for (Menu* m : items) {
    // The first item matching by name or caption decides. If it cannot be picked, the call throws
    // and does not look for another match.
    if (NameMatches(*m, answer->text) || CaptionMatches(m->Caption(), answer->text)) {
      // The popped menu itself is usually hidden from the menu bar; only the
      // item has to be visible and enabled.
      if (!m->Visible() || !m->Enabled() || m->IsSeparator()) {
        throw TestUserError("pop-up item " + answer->text + " cannot be picked");
      }
      return m;
    }
  }
  throw TestUserError("pop-up menu " + menu.Name() + " has no item " + answer->text);
}

std::optional<std::string> HeadlessBackend::ChooseFile(const FileDialogRequest& request) {
  file_dialogs_.push_back(request);
  // Cancel is shared by file and font dialogs: whichever opens first takes it. A queued font
  // answer is left alone here.
  auto answer = Take({Kind::kFile, Kind::kCancel});
  if (!answer) {
    Notice(std::string(request.save ? "save" : "open") + " file dialog has no answer: Cancel");
    return std::nullopt;
  }
  if (answer->kind == Kind::kCancel) return std::nullopt;
  return answer->text;
}

std::optional<Font> HeadlessBackend::ChooseFont(const Font& current, std::int32_t flags) {
  auto answer = Take({Kind::kFont, Kind::kCancel});
  if (!answer) {
    Notice("font dialog has no answer: Cancel");
    return std::nullopt;
  }
  if (answer->kind == Kind::kCancel) return std::nullopt;
  return answer->font;
}

// ---- TestUser: answers ------------------------------------------------------------------

namespace {
HeadlessBackend& H() { return HeadlessBackend::Instance(); }
}  // namespace

// Returns the object so that answers can be chained in the order they will be needed.
TestUser& TestUser::Answer(std::string_view caption) {
  HeadlessBackend::Answer a;
  a.kind = Kind::kButtonCaption;
  a.text = std::string(caption);
  H().Queue(std::move(a));
  return *this;
}

TestUser& TestUser::Answer(std::int32_t number) {
  HeadlessBackend::Answer a;
  a.kind = Kind::kButtonNumber;
  a.number = number;
  H().Queue(std::move(a));
  return *this;
}

TestUser& TestUser::AnswerWith(std::function<void(Form&)> act) {
  HeadlessBackend::Answer a;
  a.kind = Kind::kAct;
  a.act = std::move(act);
  H().Queue(std::move(a));
  return *this;
}

TestUser& TestUser::AnswerWait(std::int64_t ms) {
  HeadlessBackend::Answer a;
  a.kind = Kind::kWait;
  // The wait is stored in the 32-bit number field, so it is clamped first: -5 becomes 0, and
  // 3000000000 becomes 2147483647.
  a.number = static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, 0x7FFFFFFF));
  H().Queue(std::move(a));
  return *this;
}

TestUser& TestUser::AnswerPopup(std::string_view item) {
  HeadlessBackend::Answer a;
  a.kind = Kind::kPopup;
  a.text = std::string(item);
  H().Queue(std::move(a));
  return *this;
}

TestUser& TestUser::AnswerFile(std::string_view path) {
  HeadlessBackend::Answer a;
  a.kind = Kind::kFile;
  a.text = std::string(path);
  H().Queue(std::move(a));
  return *this;
}

TestUser& TestUser::AnswerFont(const Font& font) {
  HeadlessBackend::Answer a;
  a.kind = Kind::kFont;
  a.font = font;
  H().Queue(std::move(a));
  return *this;
}

TestUser& TestUser::AnswerCancel() {
  HeadlessBackend::Answer a;
  a.kind = Kind::kCancel;
  H().Queue(std::move(a));
  return *this;
}

// TestUser has no fields of its own and forwards to the backend, which is why a temporary
// TestUser() works as well as a lasting one.
std::size_t TestUser::PendingAnswers() const { return H().Pending(); }
const std::vector<MsgBoxRequest>& TestUser::MessageBoxes() const { return H().MessageBoxes(); }
const std::vector<std::string>& TestUser::Notices() const { return H().Notices(); }
void TestUser::Reset() { H().Reset(); }

// ---- TestUser: keys -----------------------------------------------------------------------

namespace {

void Press(std::int16_t code, std::int16_t shift, std::int16_t typed) {
  Form* form = Screen().ActiveForm();
  if (form == nullptr) throw TestUserError("no active form to type into");
  CheckReachable(*form);
  // Handlers may unload the form; this reference keeps the object alive so that IsLoaded can still
  // be asked afterwards.
  std::shared_ptr<Form> keep = form->weak_from_this().lock();
  Control* control = form->ActiveControl();
  // Tab moves the focus with or without Shift; with Ctrl or Alt it goes through the ordinary key
  // events below.
  const bool plain = (shift & (vbCtrlMask | vbAltMask)) == 0;

  // Keys the form handles itself.
  if (code == vbKeyTab && plain) {
    form->TabToNext((shift & vbShiftMask) != 0);
    return;
  }
  if (code == vbKeyReturn && shift == 0) {
    // The focused command button goes before the form's default button. With neither, Enter
    // continues as an ordinary key, for example into a text control.
    Control* target = dynamic_cast<CommandButton*>(control);
    if (target == nullptr) target = form->DefaultButton();
    if (target != nullptr) {
      TestUser().Click(*target);
      return;
    }
  }
  if (code == vbKeyEscape && shift == 0) {
    if (Control* cancel = form->CancelButton()) {
      TestUser().Click(*cancel);
      return;
    }
  }

  // The control is fixed here for the whole key stroke, so KeyUp goes to it even if a handler
  // moves the focus. The token shows when it has been destroyed and its pointer must not be used.
  std::weak_ptr<int> life = control != nullptr ? control->LifeToken() : std::weak_ptr<int>();
  auto control_alive = [&] { return control != nullptr && !life.expired() && form->IsLoaded(); };

  // KeyDown.
  std::int16_t key_code = code;
  if (code != 0) {
    // The form gets the key first with KeyPreview, or when no control has the focus. A handler
    // that sets key_code to 0 stops the steps that follow in this group.
    if (control == nullptr || form->KeyPreview()) form->Form_KeyDown(key_code, shift);
    if (key_code != 0 && control_alive()) control->KeyDown.Fire(control->Index(), key_code, shift);
    if (key_code != 0 && control_alive()) control->DefaultKeyDown(key_code, shift);
    if (key_code != 0 && (shift & vbAltMask) != 0 && form->IsLoaded()) Accelerate(*form, key_code);
  }
  // KeyPress, for keys that give a character.
  std::int16_t ascii = typed != 0 ? typed : CharForKey(code, shift);
  if (ascii != 0 && form->IsLoaded()) {
    if (control == nullptr || form->KeyPreview()) form->Form_KeyPress(ascii);
    if (ascii != 0 && control_alive()) control->KeyPress.Fire(control->Index(), ascii);
    // The default action receives the character as the handlers left it: changed, or not at all
    // when set to 0.
    if (ascii != 0 && control_alive()) control->DefaultKeyPress(ascii);
  }
  // KeyUp.
  key_code = code;
  if (code != 0 && form->IsLoaded()) {
    if (control == nullptr || form->KeyPreview()) form->Form_KeyUp(key_code, shift);
    if (key_code != 0 && control_alive()) control->KeyUp.Fire(control->Index(), key_code, shift);
  }
}

}  // namespace

void TestUser::PressKey(std::int16_t key_code, std::int16_t shift) { Press(key_code, shift, 0); }

void TestUser::Keys(std::string_view keys) {
  // Holds the modifiers gathered from "+", "^" and "%" until the next key uses them.
  std::int16_t shift = 0;
  auto send = [&](std::int16_t code, std::int16_t extra_shift, std::int16_t typed) {
    // With a pending modifier the typed character is dropped and worked out from the key instead:
    // "^c" must give character 3, not 'c', and "+a" gives 'A'.
    Press(code, static_cast<std::int16_t>(shift | extra_shift), shift == 0 ? typed : 0);
    // A modifier applies to one key: in "+ab" the b is typed without Shift.
    shift = 0;
  };
  auto send_char = [&](unsigned char c) {
    auto [code, sh] = KeyForChar(c);
    send(code, sh, static_cast<std::int16_t>(c));
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    char c = keys[i];
    if (c == '+') {
      shift |= vbShiftMask;
    } else if (c == '^') {
      shift |= vbCtrlMask;
    } else if (c == '%') {
      shift |= vbAltMask;
    } else if (c == '~') {
      send(vbKeyReturn, 0, 0);
    } else if (c == '{') {
      // "{}}" and "{{}" name the braces themselves.
      std::size_t close = keys.find('}', i + 2);
      if (close == std::string_view::npos) throw TestUserError("unclosed { in keys");
      std::string_view body = keys.substr(i + 1, close - i - 1);
      i = close;
      int repeat = 1;
      auto blank = body.find(' ');
      // A blank at the very start is the character itself, as in "{ }", not a separator. "{DOWN
      // 3}" splits at 4 into the name DOWN and a count of 3.
      if (blank != std::string_view::npos && blank > 0) {
        repeat = std::atoi(std::string(body.substr(blank + 1)).c_str());
        body = body.substr(0, blank);
      }
      for (int r = 0; r < repeat; ++r) {
        // Sending a key clears the modifiers, so they are put back before each further repeat:
        // "+{TAB 2}" presses Shift+Tab twice. After the last one they are cleared.
        std::int16_t saved = shift;
        // A single character in braces is typed literally, which is how "{+}" avoids being read as
        // Shift.
        if (body.size() == 1) {
          send_char(static_cast<unsigned char>(body[0]));
        } else {
          std::string upper = runtime::UCase(body);
          std::int16_t code = 0;
          for (const auto& k : kKeyNames) {
            if (upper == k.name) code = k.code;
          }
          if (code == 0 && upper.size() >= 2 && upper[0] == 'F') {
            int n = std::atoi(upper.c_str() + 1);
            // F keys are counted up from vbKeyF1: "F5" gives vbKeyF1 + 4. A number outside 1 to 16
            // leaves the code 0 and is reported as an unknown key.
            if (n >= 1 && n <= 16) code = static_cast<std::int16_t>(vbKeyF1 + n - 1);
          }
          if (code == 0) throw TestUserError("unknown key {" + std::string(body) + "}");
          send(code, 0, 0);
        }
        shift = r + 1 < repeat ? saved : 0;
      }
    } else {
      send_char(static_cast<unsigned char>(c));
    }
  }
}

// ---- TestUser: mouse, menus, close box ------------------------------------------------------

void TestUser::Click(Control& control, std::int16_t shift) {
  if (auto* menu = dynamic_cast<Menu*>(&control)) {
    // Menus have no mouse events here; PickMenu raises the Clicks of the parents as well. The
    // index is added to the name so that the right array element is found, not the first one.
    PickMenu(menu->Parent(), menu->IsArrayElement()
                                 ? menu->Name() + "(" + std::to_string(menu->Index()) + ")"
                                 : menu->Name());
    return;
  }
  CheckReachable(control);
  std::shared_ptr<Form> keep = control.Parent().weak_from_this().lock();
  auto life = control.LifeToken();
  const float x = control.Width() / 2, y = control.Height() / 2;
  // Moving the focus can run handlers, as can each event below, so the life token is tested after
  // every step before the control is touched again.
  if (control.CanTakeFocus()) control.SetFocus();
  if (life.expired()) return;
  control.MouseDown.Fire(control.Index(), vbLeftButton, shift, x, y);
  if (life.expired()) return;
  control.MouseUp.Fire(control.Index(), vbLeftButton, shift, x, y);
  if (life.expired()) return;
  // UserClick acts before the event is raised, and Click follows only when it returns true and the
  // control still exists.
  if (control.UserClick(shift) && !life.expired()) control.FireClick();
}

// A complete click comes first, then DblClick and a closing MouseUp; no second MouseDown or Click
// is raised.
void TestUser::DblClick(Control& control) {
  auto life = control.LifeToken();
  Click(control);
  if (life.expired()) return;
  control.FireDblClick();
  if (life.expired()) return;
  control.MouseUp.Fire(control.Index(), vbLeftButton, 0, control.Width() / 2, control.Height() / 2);
}

void TestUser::ClickItem(ListBox& list, std::int32_t index, std::int16_t shift) {
  CheckReachable(list);
  auto life = list.LifeToken();
  if (list.CanTakeFocus()) list.SetFocus();
  if (life.expired()) return;
  list.MouseDown.Fire(list.Index(), vbLeftButton, shift, 0, 0);
  if (life.expired()) return;
  list.MouseUp.Fire(list.Index(), vbLeftButton, shift, 0, 0);
  if (life.expired()) return;
  // The item is handled after the mouse events, so handlers of MouseDown and MouseUp still see the
  // list as it was before.
  list.ClickItem(index, shift);
}

void TestUser::ClickForm(Form& form) {
  CheckReachable(form);
  // Keeps the form object alive so that IsLoaded can be asked after a handler has unloaded it; the
  // remaining events are then skipped.
  std::shared_ptr<Form> keep = form.weak_from_this().lock();
  form.Form_MouseDown(vbLeftButton, 0, 0, 0);
  if (form.IsLoaded()) form.Form_MouseUp(vbLeftButton, 0, 0, 0);
  if (form.IsLoaded()) form.Form_Click();
}

void TestUser::MouseUp(Form& form, std::int16_t button, std::int16_t shift, float x, float y) {
  CheckReachable(form);
  std::shared_ptr<Form> keep = form.weak_from_this().lock();
  form.Form_MouseUp(button, shift, x, y);
}

void TestUser::PickMenu(Form& form, std::string_view item) {
  CheckReachable(form);
  Menu* found = nullptr;
  // Names are searched over the whole form before any caption, so an item whose name matches wins
  // over an earlier one whose caption does.
  for (Control* c : form.Controls()) {
    auto* m = dynamic_cast<Menu*>(c);
    if (m != nullptr && NameMatches(*m, item)) {
      found = m;
      break;
    }
  }
  if (found == nullptr) {
    for (Control* c : form.Controls()) {
      auto* m = dynamic_cast<Menu*>(c);
      if (m != nullptr && !m->IsSeparator() && CaptionMatches(m->Caption(), item)) {
        found = m;
        break;
      }
    }
  }
  if (found == nullptr) throw TestUserError("form " + Describe(form) + " has no menu " + std::string(item));
  if (!found->CanBePicked() || found->IsSeparator()) {
    throw TestUserError("menu " + std::string(item) + " is hidden or disabled");
  }
  std::vector<Menu*> path;
  // Walks from the item up to its top menu, inserting at the front, so the path runs from the top
  // down, such as mnuFile, then mnuOpen.
  for (Menu* m = found; m != nullptr; m = m->ParentMenu()) path.insert(path.begin(), m);
  std::shared_ptr<Form> keep = form.weak_from_this().lock();
  // Tokens are taken for the whole path before the first Click, since a parent's handler may
  // destroy items further down and their pointers could then not be asked.
  std::vector<std::weak_ptr<int>> lives;
  for (Menu* m : path) lives.push_back(m->LifeToken());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Ends quietly when a handler unloads the form or removes the next item.
    if (!form.IsLoaded() || lives[i].expired()) return;
    path[i]->FireClick();
  }
}

bool TestUser::CloseBox(Form& form) {
  CheckReachable(form);
  if (!form.ControlBox()) throw TestUserError("form " + Describe(form) + " has no close box");
  // Held during the call because a successful close unloads the form.
  std::shared_ptr<Form> keep = form.weak_from_this().lock();
  return form.CloseBox();
}

}  // namespace velto::platform
