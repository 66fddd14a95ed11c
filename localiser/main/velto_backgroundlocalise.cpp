// velto-backgroundlocalise: the hidden localiser. It takes no command line; its
// start form does everything from its timers until a quit request, a close
// request or a fatal error ends it.
#include <memory>

#include "common/core/err.h"
#include "common/ini/ini.h"
#include "localiser/mainloclfrm.h"
#include "platform/forms.h"
#include "platform/hidden_program.h"

int main(int argc, char** argv) {
  std::shared_ptr<velto::MainLoclFrm> form;
  return velto::platform::RunHiddenProgram(argc, argv, "velto-backgroundlocalise", [&] {
    velto::ERR_InstallHooks();
    velto::ERR_State().Err_Silent = true;
    velto::ERR_State().Err_ResumeNext = true;
    // No one could answer the INI layer's message boxes: a failed write (a
    // full disk) goes to the error log, once per spell, with its reason.
    velto::INI_State().IniHideMsgs = true;
    form = velto::platform::NewForm<velto::MainLoclFrm>();
    form->Load();
  });
}
