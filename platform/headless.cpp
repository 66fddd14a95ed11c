/*
 * Plays the user when there is no display: a dialog request takes a fitting answer from one shared
 * queue and turns it into a click, a chosen item or a value, or falls back to a fixed default with
 * a notice. An answer that names something not on offer raises UserActionError. Answers must be
 * queued before the code that opens the dialog runs, and a modal form and the dialogs opened from
 * it draw on the same queue. Recorded requests and notices pile up in the singleton until Reset.
 */
#include "platform/headless.h"

#include <algorithm>

#include "platform/controls/command_button.h"
#include "platform/controls/menu.h"
#include "platform/forms_internal.h"
#include "platform/loop.h"
#include "platform/user_input.h"
#include "runtime/text.h"
#include "runtime/dev_log.h"

namespace velto::platform {

using forms_detail::StripAccessMarks;
using Kind = HeadlessBackend::Answer::Kind;

// Both sides are stripped, so "&Save" matches "save"; a literal ampersand has to be doubled in
// `wanted` just as it is in the caption.
bool CaptionMatches(std::string_view caption, std::string_view wanted) {
  return runtime::TextEquals(StripAccessMarks(caption), StripAccessMarks(wanted));
}

// A plain name matches every element of a control array, whereas "cmd(3)" needs the element with
// index 3. The index is compared as text, so "cmd(03)" and "cmd()" match nothing.
bool NameMatches(const Control& c, std::string_view wanted) {
  auto open = wanted.find('(');
  if (open != std::string_view::npos && wanted.back() == ')') {
    std::string_view name = wanted.substr(0, open);
    std::string digits(wanted.substr(open + 1, wanted.size() - open - 2));
    if (!c.IsArrayElement() || !runtime::TextEquals(c.Name(), name)) return false;
    return !digits.empty() && std::to_string(c.Index()) == digits;
  }
  return runtime::TextEquals(c.Name(), wanted);
}

std::string DescribeForm(const Form& form) {
  return form.TypeName() + " \"" + form.Caption() + "\"";
}

void CheckReachable(Form& form) {
  if (!form.IsLoaded() || !form.Visible()) {
    throw UserActionError("form " + DescribeForm(form) + " is not shown");
  }
  if (!form.Enabled()) throw UserActionError("form " + DescribeForm(form) + " is disabled");
  Form* top = TopModalForm();
  if (top != nullptr && top != &form) {
    throw UserActionError("form " + DescribeForm(form) + " is behind the modal form " + DescribeForm(*top));
  }
}

void CheckReachable(Control& control) {
  CheckReachable(control.Parent());
  if (!control.EffectiveVisible() || !control.EffectiveEnabled()) {
    throw UserActionError("control " + control.Name() + " is hidden or disabled");
  }
}

namespace {

// The visible command buttons of a form in tab order.
std::vector<CommandButton*> VisibleButtons(Form& form) {
  std::vector<CommandButton*> out;
  for (Control* c : form.Controls()) {
    auto* b = dynamic_cast<CommandButton*>(c);
    // Disabled buttons stay in the list, so they count in the positions used by kButtonNumber and
    // are turned down later by CheckReachable.
    if (b != nullptr && b->EffectiveVisible()) out.push_back(b);
  }
  // Stable, so buttons with equal tab indexes keep their order from Controls().
  std::stable_sort(out.begin(), out.end(),
                   [](CommandButton* a, CommandButton* b) { return a->TabIndex() < b->TabIndex(); });
  return out;
}

}  // namespace

HeadlessBackend& HeadlessBackend::Instance() {
  static HeadlessBackend backend;
  return backend;
}

void HeadlessBackend::Reset() {
  answers_.clear();
  message_boxes_.clear();
  file_dialogs_.clear();
  notices_.clear();
  brought_forward_.clear();
}

void HeadlessBackend::Notice(std::string text) {
  if (!quiet_) runtime::DEV_Log(runtime::DevLevel::kInfo, "[headless forms] " + text);
  notices_.push_back(std::move(text));
}

// Takes the oldest answer of a wanted kind and leaves the others queued in order: with a kFile and
// then a kButtonCaption queued, a message box gets the caption and the file name waits for a file
// dialog.
std::optional<HeadlessBackend::Answer> HeadlessBackend::Take(std::initializer_list<Kind> kinds) {
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (std::find(kinds.begin(), kinds.end(), it->kind) != kinds.end()) {
      Answer a = std::move(*it);
      answers_.erase(it);
      return a;
    }
  }
  return std::nullopt;
}

// Each pass uses up one answer and then asks `closed` again, so a form may take several answers
// before it goes away. Once no fitting answer is left, the form is unloaded, or hidden if it
// refuses, and the function returns, so an unanswered form cannot keep the loop spinning.
void HeadlessBackend::RunModal(Form& form, const std::function<bool()>& closed) {
  while (!closed()) {
    auto answer = Take({Kind::kButtonCaption, Kind::kButtonNumber, Kind::kAct, Kind::kWait});
    if (!answer) {
      Notice("modal form " + DescribeForm(form) + " has no answer: closed with the close box");
      form.Unload(vbFormControlMenu);
      if (!closed()) {
        Notice("modal form " + DescribeForm(form) + " refused to close: hidden");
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
        if (found == nullptr) {
          throw UserActionError("modal form " + DescribeForm(form) + " has no button \"" +
                              answer->text + "\"");
        }
        CheckReachable(*found);
        UserClick(*found);
        break;
      }
      case Kind::kButtonNumber: {
        auto buttons = VisibleButtons(form);
        CommandButton* found = nullptr;
        for (CommandButton* b : buttons) {
          // An array index wins over a position: with array elements 0, 1 and 2, number 2 picks
          // element 2. When no index matches, number 2 means the second visible button in tab
          // order.
          if (b->IsArrayElement() && b->Index() == answer->number) found = b;
        }
        if (found == nullptr && answer->number >= 1 &&
            static_cast<std::size_t>(answer->number) <= buttons.size()) {
          found = buttons[static_cast<std::size_t>(answer->number - 1)];
        }
        if (found == nullptr) {
          throw UserActionError("modal form " + DescribeForm(form) + " has no button " +
                              std::to_string(answer->number));
        }
        CheckReachable(*found);
        UserClick(*found);
        break;
      }
      case Kind::kAct:
        answer->act(form);
        break;
      case Kind::kWait:
        RunNestedUntil(closed, answer->number);
        break;
      default:
        break;
    }
  }
}

// The request is recorded before an answer is looked for, so it can be inspected even when the
// answer fits no button and this throws.
std::int16_t HeadlessBackend::ShowMessageBox(const MsgBoxRequest& request) {
  message_boxes_.push_back(request);
  auto answer = Take({Kind::kButtonCaption, Kind::kButtonNumber});
  if (!answer) {
    std::string caption;
    for (const auto& [c, code] : request.buttons) {
      if (code == request.default_answer) caption = c;
    }
    Notice("message box \"" + request.title + "\": \"" + request.prompt + "\" has no answer: " +
           caption);
    return request.default_answer;
  }
  for (const auto& [caption, code] : request.buttons) {
    // A number is an answer code here, not a position as in RunModal: 6 picks the button that
    // returns vbYes, wherever it stands.
    if (answer->kind == Kind::kButtonCaption ? CaptionMatches(caption, answer->text)
                                             : code == answer->number) {
      return code;
    }
  }
  throw UserActionError("message box \"" + request.prompt + "\" offers no button " +
                      (answer->kind == Kind::kButtonCaption ? answer->text
                                                            : std::to_string(answer->number)));
}

Menu* HeadlessBackend::ChoosePopupItem(Form& form, Menu& menu, const std::vector<Menu*>& items) {
  auto answer = Take({Kind::kPopup});
  if (!answer) {
    Notice("pop-up menu " + menu.Name() + " of " + DescribeForm(form) + " has no answer: closed");
    return nullptr;
  }
  // An empty text is a queued answer for closing the menu without a choice, so no notice is
  // logged.
  if (answer->text.empty()) return nullptr;
  for (Menu* m : items) {
    // The first match decides: if it cannot be picked, this throws instead of trying later items.
    if (NameMatches(*m, answer->text) || CaptionMatches(m->Caption(), answer->text)) {
      // The popped menu itself is usually hidden from the menu bar; only the
      // item has to be visible and enabled.
      if (!m->Visible() || !m->Enabled() || m->IsSeparator()) {
        throw UserActionError("pop-up item " + answer->text + " cannot be picked");
      }
      return m;
    }
  }
  throw UserActionError("pop-up menu " + menu.Name() + " has no item " + answer->text);
}

// A kCancel answer names no dialog, so whichever of the file and font dialogs asks first takes it.
std::optional<std::string> HeadlessBackend::ChooseFile(const FileDialogRequest& request) {
  file_dialogs_.push_back(request);
  auto answer = Take({Kind::kFile, Kind::kCancel});
  if (!answer) {
    Notice(std::string(request.save ? "save" : "open") + " file dialog has no answer: Cancel");
    return std::nullopt;
  }
  if (answer->kind == Kind::kCancel) return std::nullopt;
  return answer->text;
}

std::optional<Font> HeadlessBackend::ChooseFont(const Font& /*current*/, std::int32_t /*flags*/) {
  auto answer = Take({Kind::kFont, Kind::kCancel});
  if (!answer) {
    Notice("font dialog has no answer: Cancel");
    return std::nullopt;
  }
  if (answer->kind == Kind::kCancel) return std::nullopt;
  return answer->font;
}

}  // namespace velto::platform
