#include "toolbar/tb_log.h"
#include "runtime/dev_log.h"

#include <string>


namespace velto {

void TB_Log(std::string_view what) {
  // Control characters of outside input never reach the log as such.
  std::string line(what.substr(0, 400));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  runtime::DEV_Log(runtime::DevLevel::kInfo, line);
}

}  // namespace velto
