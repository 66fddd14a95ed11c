// The only writer and deleter of key definitions in keydef.ini [Keys].
//
// A definition is written as "[action];[screens];[shift states]", the lists
// in the signed-number form (" 0| 4"). The first definition of a key stands
// alone; each further one is appended as "~<definition>"; after a deletion
// every remaining definition stands in "<" ">". Parts or definitions that
// hold the brackets or separators of their level are escaped by the chunk
// joiner's bracket trailer, and the value goes through the INI layer's
// escapes, so any text ("|", "~", "=", brackets) survives the round trip.
// The key map changes only when it is rebuilt (KEYS_BuildMap).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velto {

// The definition text of one binding.
std::string KDEF_DefText(const std::string& action, const std::vector<std::int32_t>& screens,
                         const std::vector<std::int32_t>& shifts);
// Adds one definition to the key's "KC" entry.
void KDEF_PutDef(std::int32_t key_code, const std::string& action, const std::vector<std::int32_t>& screens,
                 const std::vector<std::int32_t>& shifts);
// Removes the first definition whose whole action text equals `action`
// ("EZ|True" differs from "EZ"); the entry is erased when none remains.
// False (and nothing written) when no definition matched.
bool KDEF_DeleteDef(std::int32_t key_code, const std::string& action);

}  // namespace velto
