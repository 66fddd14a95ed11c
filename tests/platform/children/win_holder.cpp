// Holds a captioned window for window_test: writes <ready> once the window is
// published; WM_USER+1 renames it to "<caption> renamed"; WM_USER+2 flips the
// caption between "<caption> a" and "<caption> b" until the file <ready>.stop
// exists, then gives it back its own caption; WM_CLOSE writes
// <closed> and ends the program. Gives up after 30 s so it never lingers.
// Arguments: prefix caption ready-file closed-file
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
  const std::string caption = argv[2];
  const std::string closed = argv[4];
  return RunProgram([&] {
    Hwnd h = CreateWindow("HolderClass", caption, [&](Hwnd hwnd, std::uint32_t msg, WParam, LParam) -> LResult {
      if (msg == WM_USER + 1) SetWindowText(hwnd, caption + " renamed");
      if (msg == WM_USER + 2) {
        const std::string stop = std::string(argv[3]) + ".stop";
        for (int i = 0; !std::ifstream(stop); ++i) SetWindowText(hwnd, caption + (i % 2 ? " a" : " b"));
        SetWindowText(hwnd, caption);
      }
      if (msg == WM_CLOSE) {
        std::ofstream(closed) << "closed\n";
        DestroyWindow(hwnd);
        QuitLoop(0);
      }
      return 0;
    });
    if (h == 0) EndProgram(3);
    std::ofstream(argv[3]) << CurrentProcessId() << "\n";
    static LoopTimer give_up([] { EndProgram(4); });
    give_up.SetInterval(30000);
    give_up.SetEnabled(true);
  });
}
