// velto-backgroundlocalise: the hidden localiser. It takes no command line; its
// start form does everything from its timers until a quit request, a close
// request or a fatal error ends it.
#include <cstdio>
#include <memory>
#include <optional>

#include "common/core/err.h"
#include "localiser/mainloclfrm.h"
#include "platform/forms.h"
#include "platform/loop.h"
#include "platform/process.h"

namespace {

// The localiser has no display: a message box that a shared routine would
// show goes to standard error and answers its default button; nothing
// modal ever waits for a user.
class HiddenBackend final : public velto::platform::FormsBackend {
 public:
  void RunModal(velto::platform::Form&, const std::function<bool()>& closed) override {
    velto::platform::RunNestedUntil(closed, 0);
  }
  std::int16_t ShowMessageBox(const velto::platform::MsgBoxRequest& request) override {
    std::string text = request.prompt;
    for (char& c : text) {
      if (c == '\r') c = '\n';
    }
    std::fprintf(stderr, "velto-backgroundlocalise: %s%s%s\n", request.title.c_str(),
                 request.title.empty() ? "" : ": ", text.c_str());
    return request.default_answer;
  }
  velto::platform::Menu* ChoosePopupItem(velto::platform::Form&, velto::platform::Menu&,
                                         const std::vector<velto::platform::Menu*>&) override {
    return nullptr;
  }
  std::optional<std::string> ChooseFile(const velto::platform::FileDialogRequest&) override {
    return std::nullopt;
  }
  std::optional<velto::platform::Font> ChooseFont(const velto::platform::Font&, std::int32_t) override {
    return std::nullopt;
  }
};

}  // namespace

int main(int argc, char** argv) {
  velto::platform::InitApp(argc, argv);
  velto::platform::SetAppTitle("Velto");
  static HiddenBackend backend;
  velto::platform::SetFormsBackend(&backend);
  velto::ERR_InstallHooks();
  velto::ERR_State().Err_Silent = true;
  velto::ERR_State().Err_ResumeNext = true;
  std::shared_ptr<velto::MainLoclFrm> form;
  return velto::platform::RunProgram([&] {
    form = velto::platform::NewForm<velto::MainLoclFrm>();
    form->Load();
  });
}
