// The headless forms backend: what shows the forms model when there is no
// display (unit tests, the hidden programs, VELTO_UI=headless). Nothing is
// drawn; whenever the user must act, the backend takes the next queued answer
// (tests queue them through TestUser, testing/test_user.h). What it shows
// without an answer gets a deterministic default and a logged notice:
// - a modal form: the close box (QueryUnload mode 0), then Hide when the
//   form refused to close;
// - a message box: its default button;
// - a pop-up menu: closed without a choice;
// - a file or font dialog: Cancel.
// The loop's wait stays the default poll.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms/backend.h"
#include "platform/forms/control.h"
#include "platform/forms/font.h"
#include "platform/forms/form.h"
#include "platform/forms/msg_box.h"

namespace velto::platform {

// A test asked the user for something the screen does not offer (a button
// that is not there, a disabled control, a form behind a modal one).
class UserActionError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class HeadlessBackend final : public FormsBackend {
 public:
  struct Answer {
    enum class Kind { kButtonCaption, kButtonNumber, kAct, kWait, kPopup, kFile, kFont, kCancel };
    Kind kind = Kind::kButtonNumber;
    std::string text;
    std::int32_t number = 0;
    std::function<void(Form&)> act;
    Font font;
  };

  static HeadlessBackend& Instance();

  void RunModal(Form& form, const std::function<bool()>& closed) override;
  std::int16_t ShowMessageBox(const MsgBoxRequest& request) override;
  Menu* ChoosePopupItem(Form& form, Menu& menu, const std::vector<Menu*>& items) override;
  std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
  std::optional<Font> ChooseFont(const Font& current, std::int32_t flags) override;
  // Nothing to raise without a screen: the request is recorded for tests.
  void BringModalForward(Form& form) override { brought_forward_.push_back(form.Name()); }

  void Queue(Answer answer) { answers_.push_back(std::move(answer)); }
  std::size_t Pending() const { return answers_.size(); }
  const std::vector<MsgBoxRequest>& MessageBoxes() const { return message_boxes_; }
  const std::vector<FileDialogRequest>& FileDialogs() const { return file_dialogs_; }
  const std::vector<std::string>& Notices() const { return notices_; }
  // The forms asked to come forward, by class name, oldest first.
  const std::vector<std::string>& BroughtForward() const { return brought_forward_; }
  // Notices also go to standard error unless quiet.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  void Reset();

 private:
  std::optional<Answer> Take(std::initializer_list<Answer::Kind> kinds);
  void Notice(std::string text);
  std::deque<Answer> answers_;
  std::vector<MsgBoxRequest> message_boxes_;
  std::vector<FileDialogRequest> file_dialogs_;
  std::vector<std::string> notices_;
  std::vector<std::string> brought_forward_;
  bool quiet_ = false;
};

// Matching what a test names against what the screen shows: a caption
// ignoring "&" marks and letter case; a control by "name" or "name(3)".
bool CaptionMatches(std::string_view caption, std::string_view wanted);
bool NameMatches(const Control& control, std::string_view wanted);
// Throws UserActionError unless the user could act on the form (loaded, shown,
// enabled, not behind a modal form) or the control (and visible and enabled).
void CheckReachable(Form& form);
void CheckReachable(Control& control);
// "FormClass \"Caption\"", for notices and test failures.
std::string DescribeForm(const Form& form);

}  // namespace velto::platform
