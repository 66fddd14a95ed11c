#include "keys/kdef_store.h"

#include "common/core/vbtypes.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "keys/keys_map.h"

namespace velto {

namespace {

const std::string kHostFile(INI_HostFile);

std::string EntryName(std::int32_t key_code) { return "KC" + std::to_string(key_code); }

bool HasDefSeparators(const std::string& def) { return def.find_first_of("~<>") != std::string::npos; }

// Every definition enclosed in "<" ">", escaped as the chunk joiner needs.
std::string JoinDefs(const std::vector<std::string>& defs) {
  VbArray<std::string> items;
  items.Assign(0, defs);
  return CHUNK_JoinX(items, "~", "<>", 0, false, CHUNK_EscMark);
}

}  // namespace

std::string KDEF_DefText(const std::string& action, const std::vector<std::int32_t>& screens,
                         const std::vector<std::int32_t>& shifts) {
  VbArray<std::string> parts(0, 2);
  parts(0) = action;
  parts(1) = KEYS_NumberListText(screens);
  parts(2) = KEYS_NumberListText(shifts);
  return CHUNK_JoinX(parts, ";", "[]", 0, false, CHUNK_EscMark);
}

void KDEF_PutDef(std::int32_t key_code, const std::string& action, const std::vector<std::int32_t>& screens,
                 const std::vector<std::int32_t>& shifts) {
  // 1. The definition's text: the action, then its screens and shift states.
  const std::string def = KDEF_DefText(action, screens, shifts);
  // 2. A key without definitions takes this one alone; one that has some gets it added at the end,
  // through the joiner when either text needs escapes.
  const std::string old =
      INI_GetV(kKeysSection, EntryName(key_code), kHostFile, INI_MissingMode::kMarker);
  const bool exists = old.rfind(INI_NotFound, 0) != 0 && !old.empty();
  std::string value;
  if (!exists) {
    value = HasDefSeparators(def) ? JoinDefs({def}) : def;
  } else {
    std::string t1, t2, body;
    const bool old_escaped = CHUNK_TakeBrTrailer(old, '<', t1, t2, body);
    if (!old_escaped && !HasDefSeparators(def)) {
      value = old + "~<" + def + ">";
    } else {
      // A definition that holds "~", "<" or ">" (or an entry that already
      // carries escapes) is stored through the joiner, so its text survives.
      std::vector<std::string> defs = KEYS_ReadDefs(key_code);
      defs.erase(defs.begin());
      defs.push_back(def);
      value = JoinDefs(defs);
    }
  }
  // 3. The key's entry is written back to keydef.ini.
  INI_PutV(kKeysSection, EntryName(key_code), value, kHostFile, kIniWriteDefault);
}

bool KDEF_DeleteDef(std::int32_t key_code, const std::string& action) {
  // 1. The key's definitions, the one for this action left out.
  std::vector<std::string> defs = KEYS_ReadDefs(key_code);
  defs.erase(defs.begin());
  bool removed = false;
  for (auto it = defs.begin(); it != defs.end(); ++it) {
    if (KEYS_ParseDef(*it).action == action) {
      defs.erase(it);
      removed = true;
      break;
    }
  }
  if (!removed) return false;
  // 2., 3. A key left without definitions loses its entry; otherwise the rest is written back.
  if (defs.empty()) {
    INI_EraseEntry(kKeysSection, EntryName(key_code), kHostFile);
  } else {
    INI_PutV(kKeysSection, EntryName(key_code), JoinDefs(defs), kHostFile, kIniWriteDefault);
  }
  return true;
}

}  // namespace velto
