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
  // The page read, its split lists and its rewritten output are large
  // blocks, freed when the page is done, and the next page asks for blocks
  // of about the same sizes. Those of up to 1 MB (nearly every page's) come
  // from the heap and are used again page after page: mapping each afresh
  // cost a page fault for every 4 KB touched and a TLB flush on every unmap,
  // most of the localiser's system time. Bigger blocks stay mapped and are
  // given back when freed, and the heap's free top is given back beyond
  // 4 MB. The thresholds are fixed: left to itself, glibc raises its mmap
  // threshold to the largest block freed, and after one very big page its
  // blocks came from the heap and fragmented it, so the process grew with
  // each big page.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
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
