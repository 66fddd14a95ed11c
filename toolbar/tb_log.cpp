#include "toolbar/tb_log.h"

#include <cstdio>
#include <string>


namespace velto {

void TB_Log(std::string_view what) {
  // Control characters of outside input never reach the log as such.
  std::string line(what.substr(0, 400));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  std::fprintf(stderr, "velto-ietoolbar: %s\n", line.c_str());
}

}  // namespace velto
