// velto-backgroundlocalise: the hidden localiser. It takes no command line but
// --help and --version; its start form does everything from its timers until
// a quit request, a close request or a fatal error ends it.
#include <malloc.h>

#include <memory>

#include "common/ui/err_handler.h"
#include "common/core/program_info.h"
#include "common/ini/ini.h"
#include "localiser/mainloclfrm.h"
#include "platform/forms/form.h"
#include "platform/hidden_program.h"

int main(int argc, char** argv) {
  if (const auto code = velto::PI_AnswerInfoArgs(
          argc, argv, "velto-backgroundlocalise",
          velto::PI_BackgroundHelpText(
              "velto-backgroundlocalise: the localiser of Velto. It runs hidden, takes the pages the\n"
              "page fetcher has fetched from its input queue (param\\DC_get2locl.ini), rewrites\n"
              "their links to the local copies, asks for their images, frames and style sheets,\n"
              "and reports each page to Velto; one copy runs at a time.\n"))) {
    return *code;
  }
  // The split lists, the rewritten pieces and the output of a big page are
  // large blocks, freed when the page is done. glibc raises its mmap
  // threshold to the largest such block freed, after which they come from
  // the heap and the next big page's blocks fragment it, so the process
  // grows with each big page. Fixed thresholds keep big blocks mapped (given
  // back when freed) and the heap's free top given back.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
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
