/*
 * Each function here reads an INI entry as one text, hands it to the chunk engine to split, join
 * or edit, and writes back through INI_PutV, so no list is kept in memory between calls.
 */
#include "common/ini/chunk_ini.h"

#include "common/text/chunk.h"
#include "common/ini/ini.h"
#include "runtime/text.h"

namespace velto {

namespace {
// A value that stands for "no list": missing or blank.
bool NoList(const std::string& value) {
  return value == INI_NotFound || runtime::IsBlank(value);
}
}  // namespace

void CHUNK_IniGetArr(const std::string& section, const std::string& key, const std::string& file,
                     std::string_view sep, std::string_view exclude, VbArray<std::string>& arr_OUT,
                     std::int32_t lbound, INI_MissingMode mode) {
  // Reset before the read, so a mode that raises on a missing entry still leaves none of the
  // caller's old items.
  arr_OUT.ReDim(0, 0);
  std::string value;
  INI_GetEntry(section, key, value, file, mode);
  // With kZero a missing entry reads as "0", which passes this test and is split like a stored
  // list.
  if (!NoList(value)) CHUNK_SplitX(value, sep, exclude, arr_OUT, lbound);
}

void CHUNK_IniPutArr(const std::string& section, const std::string& key, const std::string& file,
                     const VbArray<std::string>& arr, std::string_view sep, std::string_view exclude,
                     std::int32_t first, bool skip_blank) {
  // Written even when the join gives an empty text; -1 is kIniWriteDefault.
  INI_PutV(section, key, IniValue(CHUNK_JoinX(arr, sep, exclude, first, skip_blank)), file, -1);
}

void CHUNK_IniRemoveItem(const std::string& section, const std::string& key, const std::string& file,
                         std::string_view item, std::string_view sep, std::string_view exclude,
                         VbBool case_flag, std::string& positions_OUT, INI_MissingMode mode) {
  std::string list;
  INI_GetEntry(section, key, list, file, mode);
  VbBool found = kFalse;
  // Edits the list in place, so the same variable is written back below.
  CHUNK_RemoveItem(list, item, sep, exclude, case_flag, found, positions_OUT);
  if (found != kFalse) INI_PutV(section, key, IniValue(list), file, kIniWriteDefault);
}

void CHUNK_IniAddItem(const std::string& section, const std::string& key, const std::string& file,
                      std::string_view item, std::string_view sep, std::string_view exclude,
                      std::int16_t uq_opt, VbBool msg_flag, VbBool first_flag, VbBool& added_OUT,
                      INI_MissingMode mode) {
  std::string list;
  // With kEmpty a missing entry starts as an empty list.
  INI_GetEntry(section, key, list, file, mode);
  const std::string new_list =
      CHUNK_AddItem(list, item, sep, exclude, uq_opt, msg_flag, first_flag, added_OUT, CHUNK_EscMark);
  // added_OUT reports the change to the list, not the success of this write.
  if (added_OUT != kFalse) INI_PutV(section, key, IniValue(new_list), file, kIniWriteDefault);
}

}  // namespace velto
