// Writes what it was started with for process_test and exits with code 3:
// line 1 the window state variable, line 2 App().Command, line 3 the working
// folder, then each argument after the output file as its length, a blank
// and its bytes. Arguments: output-file args...
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/process.h"

using namespace velto::platform;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  InitApp(argc, argv);
  const char* state = std::getenv(kWindowStateEnv);
  char cwd[4096];
  std::ofstream out(argv[1], std::ios::binary);
  out << (state ? state : "-") << "\n" << App().Command << "\n" << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    out << a.size() << " " << a << "\n";
  }
  return 3;
}
