#include "fetcher/w_inetgetsub.h"

namespace velto {

std::string WIG_TakeLine(std::string& text_INOUT) {
  const std::size_t lf = text_INOUT.find('\n');
  if (lf == std::string::npos) {
    std::string whole = std::move(text_INOUT);
    text_INOUT.clear();
    return whole;
  }
  const std::size_t end = lf > 0 && text_INOUT[lf - 1] == '\r' ? lf - 1 : lf;
  std::string line = text_INOUT.substr(0, end);
  text_INOUT.erase(0, lf + 1);
  return line;
}

}  // namespace velto
