/*
 * Starts a program without a display by installing a forms backend that logs message boxes,
 * chooses nothing in the other dialogs and runs a nested loop for a modal form until that form
 * closes. RunHiddenProgram installs it before RunProgram, so dialogs opened from `start` already
 * reach it.
 */
#include "platform/hidden_program.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/forms/backend.h"
#include "platform/forms/font.h"
#include "platform/forms/form.h"
#include "platform/forms/msg_box.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "runtime/dev_log.h"

namespace velto::platform {

namespace {

class HiddenBackend final : public FormsBackend {
 public:
  // Lines of the developer log carry the hidden program's name.
  explicit HiddenBackend(std::string_view program) { runtime::DEV_SetProgram(program); }

  void RunModal(Form&, const std::function<bool()>& closed) override { RunNestedUntil(closed, 0); }
  std::int16_t ShowMessageBox(const MsgBoxRequest& request) override {
    std::string text = request.prompt;
    for (char& c : text) {
      if (c == '\r') c = '\n';
    }
    runtime::DEV_Log(runtime::DevLevel::kInfo, request.title + (request.title.empty() ? "" : ": ") + text);
    return request.default_answer;
  }
  Menu* ChoosePopupItem(Form&, Menu&, const std::vector<Menu*>&) override { return nullptr; }
  std::optional<std::string> ChooseFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<Font> ChooseFont(const Font&, std::int32_t) override { return std::nullopt; }
};

}  // namespace

int RunHiddenProgram(int argc, char** argv, std::string_view program, const std::function<void()>& start) {
  InitApp(argc, argv);
  SetAppTitle("Velto");
  // Static because SetFormsBackend is given its address, which has to stay valid while the program
  // runs. It is built once, so the name passed in the first call stays.
  static HiddenBackend backend(program);
  SetFormsBackend(&backend);
  return RunProgram(start);
}

}  // namespace velto::platform
