// Lives until it is ended, for process_test. Mode "obey": SIGTERM closes it
// through the loop's close request (exit code 9); mode "ignore": SIGTERM is
// ignored. Writes <ready> once set up; gives up after 30 s.
// Arguments: mode ready-file
#include <signal.h>

#include <fstream>
#include <string>

#include "platform/loop.h"

using namespace velto::platform;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string mode = argv[1];
  return RunProgram([&] {
    if (mode == "ignore") ::signal(SIGTERM, SIG_IGN);
    SetCloseRequestHandler([] { EndProgram(9); });
    std::ofstream(argv[2]) << "ready\n";
    static LoopTimer give_up([] { EndProgram(4); });
    give_up.SetInterval(30000);
    give_up.SetEnabled(true);
  });
}
