// Number and date readers on arbitrary text: they may raise run-time errors
// (overflow, type mismatch) but must never crash, and a text that the tests
// accept must convert.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/convert.h"
#include "runtime/date.h"
#include "runtime/format.h"
#include "runtime/vb_error.h"

using namespace velto::runtime;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Val(text);
  } catch (const VbError& e) {
    if (e.Number() != kErrOverflow) std::abort();
  }
  if (IsNumeric(text)) {
    CDbl(text);  // must not raise
  }
  if (IsDate(text)) {
    const double serial = CDate(text);
    if (!(serial >= kMinDateSerial && serial < kMaxDateSerial + 1)) std::abort();
    FormatDate(serial, "yyyy-mm-dd hh:nn:ss");
  }
  try {
    CDate(text);
  } catch (const VbError& e) {
    if (e.Number() != kErrTypeMismatch) std::abort();
  }
  // The text as a value and as a pattern.
  try {
    Format(Variant(text), "#,##0.00;(0.0);\"zero\"");
    Format(Variant(text), "dd mmm yyyy hh:mm:ss");
    Format(Variant(text), "!@@@@@@@@");
    Format(Variant(45292.5), text);
    Format(Variant(-1234.5678), text);
    Format(Variant("abc"), text);
  } catch (const VbError&) {
  }
  return 0;
}
