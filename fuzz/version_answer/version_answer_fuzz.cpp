// The version-check answer comes from the network: any bytes must either be
// refused with a reason or give a notice whose date is a real day, whose
// repeat interval is in range and whose text came from the answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "options/vchk.h"
#include "runtime/date.h"

using namespace velto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view info(reinterpret_cast<const char*>(data), size);
  VchkAnswer a;
  const VchkParse r = VCHK_ParseAnswer(info, a);
  if (r != VchkParse::kOk) {
    if (VCHK_ParseFailureText(r).empty()) std::abort();
    return 0;
  }
  if (a.kind != 'U' && a.kind != 'O') std::abort();
  if (a.until_day < runtime::DateSerial(1930, 1, 1) || a.until_day > runtime::DateSerial(2029, 12, 31)) std::abort();
  if (a.repeat_mins < 0 || a.repeat_mins > 7 * 24 * 60) std::abort();
  if (a.rec.size() + 6 != info.size() || a.text.size() > a.rec.size()) std::abort();
  return 0;
}
