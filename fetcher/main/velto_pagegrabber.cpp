// velto-pagegrabber: the hidden page fetcher. Its start form does everything
// from its timers until a quit request, a close request or a fatal error ends
// it. It takes no command line but --help and --version; anything else is
// ignored.
#include <memory>

#include "common/ui/err_handler.h"
#include "common/core/program_info.h"
#include "common/ini/ini.h"
#include "fetcher/wwwget.h"
#include "platform/forms/form.h"
#include "platform/hidden_program.h"

int main(int argc, char** argv) {
  if (const auto code = velto::PI_AnswerInfoArgs(
          argc, argv, "velto-pagegrabber",
          velto::PI_BackgroundHelpText(
              "velto-pagegrabber: the page fetcher of Velto. It runs hidden, takes page requests\n"
              "from the queue files of the data folder (param\\DC_ReqURL.ini), fetches them and\n"
              "posts the results to each client's reply queue; one copy runs at a time.\n"))) {
    return *code;
  }
  std::shared_ptr<velto::WwwGetfrm> form;
  return velto::platform::RunHiddenProgram(argc, argv, "velto-pagegrabber", [&] {
    velto::ERR_InstallHooks();
    velto::ERR_State().Err_Silent = true;
    velto::ERR_State().Err_ResumeNext = false;
    // No one could answer the INI layer's message boxes: a failed write of a
    // queue file (a full disk, an immutable or read-only file) goes to the
    // error log instead of vanishing.
    velto::INI_State().IniHideMsgs = true;
    form = velto::platform::NewForm<velto::WwwGetfrm>();
    form->Load();
  });
}
