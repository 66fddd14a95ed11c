// velto-pagegrabber: the hidden page fetcher. Its start form does everything
// from its timers until a quit request, a close request or a fatal error ends
// it. It takes no command line but --help; anything else is ignored.
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "common/core/err.h"
#include "fetcher/wwwget.h"
#include "platform/forms.h"
#include "platform/loop.h"
#include "platform/process.h"

namespace {

// The fetcher has no display: a message box that a shared routine would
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
    std::fprintf(stderr, "velto-pagegrabber: %s%s%s\n", request.title.c_str(),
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
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf(
          "velto-pagegrabber: the page fetcher of Velto. It runs hidden, takes page requests\n"
          "from the queue files of the data folder (param\\DC_ReqURL.ini), fetches them and\n"
          "posts the results to each client's reply queue; one copy runs at a time.\n"
          "\n"
          "Environment:\n"
          "  VELTO_PREFIX  the folder that stands for drive C: and holds the run folder\n"
          "                (default: ~/.velto); scripts/install lays it out.\n"
          "\n"
          "Exit codes: 0 when asked to quit or when another copy is already running,\n"
          "1 when it cannot start (the reason is printed on standard error).\n");
      return 0;
    }
  }
  velto::platform::InitApp(argc, argv);
  velto::platform::SetAppTitle("Velto");
  static HiddenBackend backend;
  velto::platform::SetFormsBackend(&backend);
  velto::ERR_InstallHooks();
  velto::ERR_State().Err_Silent = true;
  velto::ERR_State().Err_ResumeNext = false;
  std::shared_ptr<velto::WwwGetfrm> form;
  return velto::platform::RunProgram([&] {
    form = velto::platform::NewForm<velto::WwwGetfrm>();
    form->Load();
  });
}
