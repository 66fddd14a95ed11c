// velto: Velto's main program. It runs its start-up and then lives in its
// message loop, driven by the timers of its hidden scheduler window, until
// it is closed (SIGTERM, a close message, or its own end action).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/start_state.h"
#include "app/startup.h"
#include "app/velto_hooks.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "platform/forms.h"
#include "platform/loop.h"
#include "platform/process.h"

namespace {

std::string ForTerminal(std::string text) {
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  return text;
}

// Until the graphical backend comes, Velto runs headless: a message box goes
// to standard error and answers its default button; nothing modal waits for
// a user.
class HeadlessBackend final : public velto::platform::FormsBackend {
 public:
  void RunModal(velto::platform::Form&, const std::function<bool()>& closed) override {
    velto::platform::RunNestedUntil(closed, 0);
  }
  std::int16_t ShowMessageBox(const velto::platform::MsgBoxRequest& request) override {
    std::fprintf(stderr, "velto: %s%s%s\n", request.title.c_str(), request.title.empty() ? "" : ": ",
                 ForTerminal(request.prompt).c_str());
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
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(velto::START_HelpText().c_str(), stdout);
      return 0;
    }
  }
  velto::platform::InitApp(argc, argv);
  velto::platform::SetAppTitle("Velto");
  static HeadlessBackend backend;
  velto::platform::SetFormsBackend(&backend);
  if (std::getenv("DISPLAY") != nullptr) velto::START_NotAvailable(velto::PendingStep::kGraphicalDisplay);
  velto::ERR_InstallHooks();
  velto::VH_Install();
  // Messages of the shared library go to standard error until the dialog
  // engine installs its own message box here; they answer "no button".
  velto::HostHooks().MB_Msg = [](const std::string& msg, const std::string&, const std::string&,
                                 const std::string& title, std::string&, std::string&, std::string&, std::string&,
                                 std::string&, std::string&) -> std::int32_t {
    std::fprintf(stderr, "velto: %s%s%s\n", title.c_str(), title.empty() ? "" : ": ", ForTerminal(msg).c_str());
    return 0;
  };
  return velto::platform::RunProgram([] { velto::START_Main(velto::platform::App().Command); });
}
