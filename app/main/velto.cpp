// velto: Velto's main program. It runs its start-up and then lives in its
// message loop, driven by the timers of its hidden scheduler window, until
// it is closed (SIGTERM, a close message, or its own end action).
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/start_state.h"
#include "app/startup.h"
#include "app/velto_hooks.h"
#include "common/ui/err_handler.h"
#include "common/core/program_info.h"
#include "dialogs/mb_install.h"
#include "dialogs/msgbxform.h"
#include "platform/controls/command_button.h"
#include "platform/controls/menu.h"
#include "platform/forms/backend.h"
#include "platform/forms/control.h"
#include "platform/forms/font.h"
#include "platform/forms/form.h"
#include "platform/forms/msg_box.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "platform/user_input.h"
#include "runtime/dev_log.h"
#ifdef VELTO_WITH_QT
#include "platform/qt/qt_backend.h"
#endif

namespace {

std::string ForTerminal(std::string text) {
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  return text;
}

void Say(const std::string& title, const std::string& text) {
  velto::runtime::DEV_Log(velto::runtime::DevLevel::kInfo, title + (title.empty() ? "" : ": ") + ForTerminal(text));
}

// Without a display Velto runs headless: nothing waits for a user. A message
// box goes to standard error and answers its default button; a dialog of the
// dialog engine shows its message on standard error and is answered with its
// default button (or closed, when it has none), so a question such as
// "continue checking?" takes the answer offered first.
class HeadlessBackend final : public velto::platform::FormsBackend {
 public:
  void RunModal(velto::platform::Form& form, const std::function<bool()>& closed) override {
    auto* dialog = dynamic_cast<velto::Msgbxform*>(&form);
    Say(form.Caption(), dialog != nullptr ? dialog->fMsg.Caption() : std::string());
    for (velto::platform::Control* c : form.Controls()) {
      auto* button = dynamic_cast<velto::platform::CommandButton*>(c);
      if (button != nullptr && button->Default() && button->EffectiveVisible() && button->EffectiveEnabled()) {
        velto::platform::UserClick(*button);
        break;
      }
    }
    if (!closed()) form.Unload(velto::platform::vbFormControlMenu);
    if (!closed()) form.Hide();
  }
  std::int16_t ShowMessageBox(const velto::platform::MsgBoxRequest& request) override {
    Say(request.title, request.prompt);
    return request.default_answer;
  }
  velto::platform::Menu* ChoosePopupItem(velto::platform::Form&, velto::platform::Menu&,
                                         const std::vector<velto::platform::Menu*>&) override {
    return nullptr;
  }
  std::optional<std::string> ChooseFile(const velto::platform::FileDialogRequest&) override { return std::nullopt; }
  std::optional<velto::platform::Font> ChooseFont(const velto::platform::Font&, std::int32_t) override {
    return std::nullopt;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = velto::PI_AnswerInfoArgs(argc, argv, "velto", velto::START_HelpText())) return *code;
  velto::platform::InitApp(argc, argv);
  velto::platform::SetAppTitle("Velto");
  // Windows on a display (Qt) when one is there or VELTO_UI=qt; headless
  // when VELTO_UI=headless or no display can be reached. A graphical backend
  // also sets START_State().display, so that a failed start shows its
  // message in a box as well as on standard error.
  bool graphical = false;
#ifdef VELTO_WITH_QT
  graphical = velto::platform::qt::InstallBackendForEnvironment();
#endif
  velto::START_State().display = graphical;
  if (!graphical) {
    static HeadlessBackend backend;
    velto::platform::SetFormsBackend(&backend);
#ifndef VELTO_WITH_QT
    if (std::getenv("DISPLAY") != nullptr) velto::START_NotAvailable(velto::PendingStep::kGraphicalDisplay);
#endif
  }
  velto::ERR_InstallHooks();
  // Messages of the shared library are dialogs of the dialog engine.
  velto::MB_InstallHooks();
  velto::VH_Install();
  return velto::platform::RunProgram([] { velto::START_Main(velto::platform::App().Command); });
}
