#include "common/files/csv.h"

#include <string>
#include <vector>

#include "common/files/fo.h"
#include "common/core/host_hooks.h"
#include "runtime/filesys.h"
#include "runtime/vbfile.h"
#include "runtime/vb_error.h"

namespace velto {

using runtime::Variant;

namespace {

// The progress report is redrawn at most once per this many characters.
constexpr std::int32_t kUpdateEvery = 2000;

bool BeginsWith(const std::string& line, std::string_view text) {
  if (line.compare(0, text.size(), text) == 0) return true;
  return !line.empty() && line[0] == '"' && line.compare(1, text.size(), text) == 0;
}

std::int16_t TableIndex(std::int64_t i) {
  if (i < -32768 || i > 32767) runtime::Raise(runtime::kErrOverflow);
  return static_cast<std::int16_t>(i);
}

// Closes the file and ends the report however the reading ends.
struct Reading {
  std::int16_t fnum = 0;
  std::int32_t report = 0;
  bool report_open = false;
  void Done() {
    if (report_open) PIS_Done(report, kFalse);
    report_open = false;
  }
  ~Reading() {
    if (fnum != 0) runtime::Close(fnum);
    if (report_open) {
      try {
        PIS_Done(report, kFalse);
      } catch (...) {
      }
    }
  }
};

// One line's fields; the in-quotes state carries over between lines.
std::vector<std::string> SplitFields(const std::string& line, char sep, bool has_sep, bool plain_quotes,
                                     bool& in_quotes) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == '"' && !plain_quotes) {
      in_quotes = !in_quotes;
    } else if (has_sep && c == sep && !in_quotes) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace

bool VALI_Date(Variant& value_INOUT, VbBool reraise) {
  try {
    // 1. A date is valid as it is.
    if (runtime::VarIsDate(value_INOUT)) return true;
    // 2. A number inside the valid date range becomes that date.
    if (runtime::VarIsNumeric(value_INOUT)) {
      const double serial = value_INOUT.ToDouble();
      if (serial > kValiDateLow && serial < kValiDateHigh) {
        value_INOUT = Variant::FromDate(serial);
        return true;
      }
    }
  } catch (const runtime::VbError&) {
    // 4. A failed conversion raises again only when asked.
    if (reraise != kFalse) throw;
  }
  // 3. Anything else is no date.
  return false;
}

bool CSV_Load(std::string_view file, std::string_view start_text, std::string_view end_text,
              ARR_Tbl& table_OUT, std::int32_t& status_OUT, VbBool transpose, VbBool plain_quotes,
              std::string_view separator, std::int32_t first_row, std::int32_t first_col) {
  // 1. Empty table; the file must open (a missing one is reported) and hold bytes.
  status_OUT = kCsvNothingOrDone;
  table_OUT.ReDim(0, 0, 0, 0);
  Reading r;
  // The opener checks the name and tells the user about a missing file; the
  // lines are then read through a line-mode open of the same file.
  FO_State().FO_MissingMode = "E";
  std::int16_t probe = 0;
  VbBool check = kFalse;
  std::string reason, details;
  if (FO_Open(std::string(file), "I", probe, check, reason, details) == kFalse) return false;
  runtime::Close(probe);
  std::int32_t length = 0;
  try {
    length = runtime::FileLen(file);
    const std::int16_t fnum = runtime::FreeFile();
    runtime::Open(file, runtime::OpenMode::Input, fnum);
    r.fnum = fnum;
  } catch (const runtime::VbError&) {
    return false;
  }
  if (length == 0) return false;
  // 2. A progress report over the file's length.
  PIS_Start("Reading CSV file " + std::string(file) + ". Please wait ....", "bytes", length, "", r.report);
  r.report_open = true;
  double count = 0;
  auto read_line = [&] {
    std::string line = runtime::LineInput(r.fnum);
    count += static_cast<double>(line.size());
    return line;
  };
  // 3. With a start text, skip to the line that begins with it.
  if (!start_text.empty()) {
    for (;;) {
      if (runtime::Eof(r.fnum)) {
        status_OUT = kCsvNoStartLine;
        r.Done();
        return false;
      }
      const std::string line = read_line();
      PIS_Update(count, "Looking for start text", r.report, kFalse, kFalse);
      if (BeginsWith(line, start_text)) break;
    }
  }
  // 4. Read the lines into the table, field by field, up to the end text.
  const bool has_sep = !separator.empty();
  const char sep = has_sep ? separator[0] : '\0';
  bool in_quotes = false;
  bool use_second = false;
  std::vector<std::string> last_fields;
  double last_update = count;
  std::int64_t row = first_row;
  // The file may end right after the start line: that is a missing end line.
  while (!runtime::Eof(r.fnum)) {
    const std::string line = read_line();
    if (count - last_update > kUpdateEvery) {
      std::string shown;
      if (!last_fields.empty()) shown = use_second && last_fields.size() > 1 ? last_fields[1] : last_fields[0];
      PIS_Update(count, "Loading data. Last data loaded: " + shown, r.report, kFalse, kFalse);
      last_update = count;
    }
    if (BeginsWith(line, end_text)) {
      r.Done();
      return true;
    }
    std::vector<std::string> fields = SplitFields(line, sep, has_sep, plain_quotes != kFalse, in_quotes);
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const std::int64_t col = static_cast<std::int64_t>(first_col) + static_cast<std::int64_t>(k);
      if (transpose != kFalse) {
        ARR_Put2D(table_OUT, TableIndex(col), TableIndex(row), Variant(fields[k]));
      } else {
        ARR_Put2D(table_OUT, TableIndex(row), TableIndex(col), Variant(fields[k]));
      }
    }
    if (fields.size() > 1 && !fields[1].empty()) use_second = true;
    last_fields = std::move(fields);
    ++row;
  }
  status_OUT = kCsvNoEndLine;
  r.Done();
  return false;
}

}  // namespace velto
