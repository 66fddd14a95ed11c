/*
 * Plays the user in front of the headless platform: it queues answers for dialogs and types,
 * clicks, picks menus and closes windows. The answers go to the single HeadlessBackend instance,
 * so all TestUser objects share one queue. Direct actions first put the form or control through
 * CheckReachable and then hand over to the platform's input functions, with MouseUp calling the
 * form's handler itself. Keys breaks a text in SendKeys notation into single presses on the active
 * form. An action refused here is thrown as UserActionError.
 */
#include "testing/test_user.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/controls/menu.h"
#include "platform/forms/screen.h"
#include "platform/forms_internal.h"
#include "platform/headless.h"
#include "platform/user_input.h"
#include "runtime/text.h"

namespace velto::platform {

using forms_detail::StripAccessMarks;
using Kind = HeadlessBackend::Answer::Kind;

namespace {

struct KeyName {
  const char* name;
  std::int16_t code;
};

// Keys compares these with the upper-cased name, so entries must be in upper case. A one-character
// name would never be looked up, because Keys treats such a body as a typed character.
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
  // A letter's key code is its upper-case ASCII code: 'a' is 97, less 32 gives 65, the same key as
  // 'A' without the shift.
  if (c >= 'a' && c <= 'z') return {static_cast<std::int16_t>(c - 32), 0};
  if (c >= 'A' && c <= 'Z') return {static_cast<std::int16_t>(c), vbShiftMask};
  if (c >= '0' && c <= '9') return {static_cast<std::int16_t>(c), 0};
  if (c == ' ') return {vbKeySpace, 0};
  // Each entry holds the key code and the shift: '!' is key 49, the key of '1', with shift 1.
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
  // Not an error: Keys still passes the character itself along as `typed`.
  return {0, 0};
}

}  // namespace

// ---- TestUser: answers ------------------------------------------------------------------

namespace {
HeadlessBackend& H() { return HeadlessBackend::Instance(); }
}  // namespace

// Like the other Answer functions, this queues one entry and returns the user, so calls can be
// chained. The kind decides which field of the entry is filled.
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
  // The function is only stored here, not run.
  a.act = std::move(act);
  H().Queue(std::move(a));
  return *this;
}

TestUser& TestUser::AnswerWait(std::int64_t ms) {
  HeadlessBackend::Answer a;
  a.kind = Kind::kWait;
  // Limited before the narrowing to 32 bits: -5 becomes 0 and 5000000000 becomes 2147483647.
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

std::size_t TestUser::PendingAnswers() const { return H().Pending(); }
const std::vector<MsgBoxRequest>& TestUser::MessageBoxes() const { return H().MessageBoxes(); }
const std::vector<std::string>& TestUser::Notices() const { return H().Notices(); }
void TestUser::Reset() { H().Reset(); }

// ---- TestUser: keys -----------------------------------------------------------------------

namespace {

// Presses the key for `code` on the active form; `typed` is the character
// when the key came from a typed character (it may lie outside the key
// table, as 1252 letters do).
void Press(std::int16_t code, std::int16_t shift, std::int16_t typed) {
  // Looked up anew for each key, so when a key opens or closes a form, the rest of the text goes
  // to the form active by then.
  Form* form = Screen().ActiveForm();
  if (form == nullptr) throw UserActionError("no active form to type into");
  CheckReachable(*form);
  UserPressKey(*form, code, shift, typed);
}

}  // namespace

// Sends a bare key without a typed character, hence the 0.
void TestUser::PressKey(std::int16_t key_code, std::int16_t shift) { Press(key_code, shift, 0); }

void TestUser::Keys(std::string_view keys) {
  std::int16_t shift = 0;
  auto send = [&](std::int16_t code, std::int16_t extra_shift, std::int16_t typed) {
    // A character is passed only when no modifier is pending: "^c" presses key 67 with Ctrl and
    // typed 0, while a plain "c" also carries its character. The modifiers serve one key and are
    // then dropped.
    Press(code, static_cast<std::int16_t>(shift | extra_shift), shift == 0 ? typed : 0);
    shift = 0;
  };
  // Taken as unsigned so that characters above 127 stay positive: 0xE9 is passed as 233, not -23.
  auto send_char = [&](unsigned char c) {
    auto [code, sh] = KeyForChar(c);
    send(code, sh, static_cast<std::int16_t>(c));
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    char c = keys[i];
    if (c == '+') {
      // Modifiers add up until the next key, so "+^a" presses A with both Shift and Ctrl.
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
      if (close == std::string_view::npos) throw UserActionError("unclosed { in keys");
      // For "{}}" the search starts at the third character, so the body is "}" and not empty.
      std::string_view body = keys.substr(i + 1, close - i - 1);
      // The loop's own step then goes on behind the closing brace.
      i = close;
      int repeat = 1;
      auto blank = body.find(' ');
      // "{TAB 3}" splits into "TAB" and 3 presses. A blank in first place is no separator, so "{
      // }" types a space. A count that is not a number reads as 0 and presses nothing.
      if (blank != std::string_view::npos && blank > 0) {
        repeat = std::atoi(std::string(body.substr(blank + 1)).c_str());
        body = body.substr(0, blank);
      }
      for (int r = 0; r < repeat; ++r) {
        // Sending a key clears the modifiers, so they are put back before each repeat but not
        // after the last: "+{TAB 2}" presses Shift+Tab twice and leaves the next key plain.
        std::int16_t saved = shift;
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
            // "F5" gives vbKeyF1 + 4; "F17" is out of range and ends as an unknown key.
            if (n >= 1 && n <= 16) code = static_cast<std::int16_t>(vbKeyF1 + n - 1);
          }
          if (code == 0) throw UserActionError("unknown key {" + std::string(body) + "}");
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
    // A menu goes through PickMenu, so it meets the same hidden and disabled tests as a pick by
    // name. An element of a menu array is named with its index, such as "name(2)".
    PickMenu(menu->Parent(), menu->IsArrayElement()
                                 ? menu->Name() + "(" + std::to_string(menu->Index()) + ")"
                                 : menu->Name());
    return;
  }
  CheckReachable(control);
  UserClick(control, shift);
}

void TestUser::DblClick(Control& control) {
  CheckReachable(control);
  UserDblClick(control);
}

void TestUser::ClickItem(ListBox& list, std::int32_t index, std::int16_t shift) {
  CheckReachable(list);
  UserClickItem(list, index, shift);
}

void TestUser::ClickForm(Form& form) {
  CheckReachable(form);
  UserClickForm(form);
}

void TestUser::MouseUp(Form& form, std::int16_t button, std::int16_t shift, float x, float y) {
  CheckReachable(form);
  // The handler may unload the form; this reference keeps the object alive until the handler has
  // returned. It is empty when no shared pointer owns the form.
  std::shared_ptr<Form> keep = form.weak_from_this().lock();
  form.Form_MouseUp(button, shift, x, y);
}

void TestUser::PressMouse(Control& control, std::int16_t button, std::int16_t shift, float x, float y) {
  CheckReachable(control);
  UserPress(control, button, shift, x, y);
}

void TestUser::PressForm(Form& form, std::int16_t button, std::int16_t shift, float x, float y) {
  CheckReachable(form);
  // A form can have a shaped window region, and a press outside it is refused rather than
  // delivered.
  if (!form.RegionContains(x, y)) {
    throw UserActionError("the press lies outside the window region of " + DescribeForm(form));
  }
  UserPressForm(form, button, shift, x, y);
}

void TestUser::MoveOver(Form& form, float x, float y, Control* over) {
  CheckReachable(form);
  UserMoveOver(form, over, x, y);
}

void TestUser::Release(Form& form, float x, float y, Control* over, std::int16_t button) {
  CheckReachable(form);
  // The platform function takes the control and button before the position, unlike this method.
  UserRelease(form, over, button, x, y);
}

void TestUser::PickMenu(Form& form, std::string_view item) {
  CheckReachable(form);
  Menu* found = nullptr;
  // Names are searched through the whole form before any caption, so a caption that equals another
  // item's name cannot win. Within each search the first match counts.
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
  if (found == nullptr) {
    throw UserActionError("form " + DescribeForm(form) + " has no menu " + std::string(item));
  }
  // A separator is skipped in the caption search but can still be found by name, so it is refused
  // here.
  if (!found->CanBePicked() || found->IsSeparator()) {
    throw UserActionError("menu " + std::string(item) + " is hidden or disabled");
  }
  UserPickMenu(*found);
}

bool TestUser::CloseBox(Form& form) {
  CheckReachable(form);
  // Without a control box a user has nothing to click, so the action throws and the form stays
  // open.
  if (!form.ControlBox()) {
    throw UserActionError("form " + DescribeForm(form) + " has no close box");
  }
  return UserCloseBox(form);
}

}  // namespace velto::platform
