// Reading a delimited text file into a table between an optional start line
// and an end line, with a progress report; and the date check that accepts a
// date or a number in the range of date serials.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/core/arr.h"
#include "common/core/vbtypes.h"
#include "runtime/variant.h"

namespace velto {

// CSV status values.
inline constexpr std::int32_t kCsvNothingOrDone = -1;  // end line found, or nothing read
inline constexpr std::int32_t kCsvNoStartLine = -4;
inline constexpr std::int32_t kCsvNoEndLine = -5;

// Date serials strictly between these count as dates (the upper end is the
// last moment of 31 December 9999).
inline constexpr double kValiDateLow = -657433;
inline constexpr double kValiDateHigh = 2958466;

// True when `value` is a date (or text that reads as one; left unchanged) or
// a number strictly inside the date range (converted to a date in place).
// A failure gives false, or with `reraise` set passes on as the same error.
bool VALI_Date(runtime::Variant& value_INOUT, VbBool reraise);

// Reads `file` line by line. With a start text, lines up to and including the
// first line that begins with it (or with a double quote and it) are skipped.
// Every following line until one that begins with `end_text` (or a double
// quote and it) is split into fields at `separator` (one character; empty
// never splits); a double quote toggles an in-quotes state that runs across
// lines and is dropped, unless `plain_quotes` is set. Field k of row r goes to
// (first_row + r, first_col + k), or transposed. The table starts as one empty
// cell and grows through ARR_Put2D. True only when the end line was reached;
// status_OUT is -1, -4 (no start line) or -5 (the file ended first).
bool CSV_Load(std::string_view file, std::string_view start_text, std::string_view end_text,
              ARR_Tbl& table_OUT, std::int32_t& status_OUT, VbBool transpose, VbBool plain_quotes,
              std::string_view separator, std::int32_t first_row, std::int32_t first_col);

}  // namespace velto
