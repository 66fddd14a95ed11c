// Item lists kept in INI entries: read, written and changed through the INI
// layer with the chunk engine's splitter and joiner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/vbtypes.h"
#include "common/ini/ini.h"

namespace velto {

// The array becomes 0..0 holding "", then, when the entry is neither missing
// ("*** not found ***") nor blank, the entry split from `lbound`.
void CHUNK_IniGetArr(const std::string& section, const std::string& key, const std::string& file,
                     std::string_view sep, std::string_view exclude, VbArray<std::string>& arr_OUT,
                     std::int32_t lbound, INI_MissingMode mode);
// The array from `first` to its upper bound joined and written to the entry.
void CHUNK_IniPutArr(const std::string& section, const std::string& key, const std::string& file,
                     const VbArray<std::string>& arr, std::string_view sep, std::string_view exclude,
                     std::int32_t first, bool skip_blank);
// Removes every chunk equal to the item; writes back only when one was removed.
void CHUNK_IniRemoveItem(const std::string& section, const std::string& key, const std::string& file,
                         std::string_view item, std::string_view sep, std::string_view exclude,
                         VbBool case_flag, std::string& positions_OUT, INI_MissingMode mode);
// Adds the item; writes back only when it was added.
void CHUNK_IniAddItem(const std::string& section, const std::string& key, const std::string& file,
                      std::string_view item, std::string_view sep, std::string_view exclude,
                      std::int16_t uq_opt, VbBool msg_flag, VbBool first_flag, VbBool& added_OUT,
                      INI_MissingMode mode);

}  // namespace velto
