// Stands in for a running Velto in the uninstall tests: holds the window
// "Velto MainTmrFrm" and writes <ready> once it is published. "polite": a
// close request writes <saved> (its sets saved) and ends the program in
// order; "stubborn": close requests are ignored. Gives up after 60 s so it
// never lingers.
// Arguments: prefix ready-file saved-file polite|stubborn
#include <fstream>
#include <string>

#include "platform/loop.h"
#include "platform/process.h"
#include "platform/window.h"
#include "runtime/paths.h"

using namespace velto::platform;

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  InitApp(argc, argv);
  velto::runtime::SetPrefix(argv[1]);
  const std::string saved = argv[3];
  const bool polite = std::string(argv[4]) == "polite";
  return RunProgram([&] {
    Hwnd h = CreateUniqueCaptionWindow("ThunderRT6FormDC", "Velto MainTmrFrm",
                                       [&](Hwnd hwnd, std::uint32_t msg, WParam, LParam) -> LResult {
                                         if (msg == WM_CLOSE && polite) {
                                           std::ofstream(saved) << "sets saved\n";
                                           DestroyWindow(hwnd);
                                           QuitLoop(0);
                                         }
                                         return 0;
                                       });
    if (h == 0) EndProgram(3);
    std::ofstream(argv[2]) << CurrentProcessId() << "\n";
    static LoopTimer give_up([] { EndProgram(4); });
    give_up.SetInterval(60000);
    give_up.SetEnabled(true);
  });
}
