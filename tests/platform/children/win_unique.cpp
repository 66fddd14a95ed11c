// Races for a unique caption for window_test: waits for <go>, tries to take
// the caption, writes "won" or "lost" to <result>; a winner keeps the window
// until <stop> appears (at most 30 s).
// Arguments: prefix caption go-file result-file stop-file
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/loop.h"
#include "platform/process.h"
#include "platform/window.h"
#include "runtime/paths.h"

using namespace velto::platform;

namespace {
bool Exists(const char* path) { return ::access(path, F_OK) == 0; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  InitApp(argc, argv);
  velto::runtime::SetPrefix(argv[1]);
  for (int i = 0; i < 30000 && !Exists(argv[2 + 1]); ++i) ::usleep(1000);
  Hwnd h = CreateUniqueCaptionWindow("UniqueClass", argv[2]);
  {
    std::ofstream out(std::string(argv[4]) + ".tmp");
    out << (h != 0 ? "won" : "lost") << "\n";
  }
  ::rename((std::string(argv[4]) + ".tmp").c_str(), argv[4]);
  if (h == 0) return 0;
  LoopTimer look([] {});
  look.SetInterval(10);
  look.SetEnabled(true);
  const char* stop = argv[5];
  return RunNestedUntil([stop] { return Exists(stop); }, 30000) ? 0 : 5;
}
