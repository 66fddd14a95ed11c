// velto-backgroundlocalise: the hidden localiser. It takes no command line; its
// start form does everything from its timers until a quit request, a close
// request or a fatal error ends it.
#include <memory>

#include "common/core/err.h"
#include "localiser/mainloclfrm.h"
#include "platform/forms.h"
#include "platform/hidden_program.h"

int main(int argc, char** argv) {
  std::shared_ptr<velto::MainLoclFrm> form;
  return velto::platform::RunHiddenProgram(argc, argv, "velto-backgroundlocalise", [&] {
    velto::ERR_InstallHooks();
    velto::ERR_State().Err_Silent = true;
    velto::ERR_State().Err_ResumeNext = true;
    form = velto::platform::NewForm<velto::MainLoclFrm>();
    form->Load();
  });
}
