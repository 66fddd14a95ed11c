// Reads entries of one file as INI_GetV reads them, with one look at the
// file for all of them: an entry the file holds as a plain value (no count
// of parts, not answered by the host) is taken from the parsed copy that one
// look gave; any other entry (missing, stored in parts, the host's, or a
// file argument that is redirected or names the host's file) is read by
// INI_GetV itself, and the next read looks at the file again, as a message
// shown for a missing entry lets other code run. For a caller that reads
// many entries of one file in a row, under a ProfileReadScope: other
// processes' changes are then seen as that scope sees them. A write of the
// file made by this process while the reader lasts is not seen by its later
// reads of plain values: read through a new reader after writing.
#pragma once

#include <memory>
#include <string>

#include "common/ini/ini.h"

namespace velto {

namespace platform {
class IniDocument;
}

class IniFileReader {
 public:
  explicit IniFileReader(std::string file);
  ~IniFileReader();
  IniFileReader(const IniFileReader&) = delete;
  IniFileReader& operator=(const IniFileReader&) = delete;
  std::string GetV(const std::string& section, const std::string& key, INI_MissingMode mode);
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  bool direct_ = false;  // a plain file argument: entries may come from the copy
  std::shared_ptr<const platform::IniDocument> copy_;  // null: look at the file at the next read
  std::string count_key_;  // the count's key of the entry read, its room kept from read to read
};

}  // namespace velto
