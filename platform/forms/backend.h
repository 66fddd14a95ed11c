// The backend of the forms toolkit: told about model changes a display would
// draw, and asked whenever the user must act (a modal form, a message box, a
// pop-up menu, a common dialog). The headless backend is in use unless another
// was installed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/font.h"
#include "platform/forms/msg_box.h"
#include "platform/loop.h"

namespace velto::platform {

class Form;
class Menu;
class Object;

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
  // A user action aimed at the program came while `form` holds it in its
  // modal display (a hot key pressed in another program's window, a command
  // from the browser): the form's window comes to the front and takes the
  // focus, so the user sees what the program waits for.
  virtual void BringModalForward(Form& /*form*/) {}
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

}  // namespace velto::platform
