/*
 * Ties the extra option of a key definition to its stored value, both for the definition dialog
 * and for reading it back. OPT_KeyDefOpts must run in mode 2 before mode 3: the first builds the
 * controls and keeps their bindings and the option name in module state, the second saves through
 * them. The name is made from the key code, screens and shift states, so it changes whenever one
 * of these is edited. OPT_GetIEMsgFlag later puts a stored true value into the action text.
 */
#include "keys/kdef_opts.h"

#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/mb_wrappers.h"
#include "keys/keys_map.h"
#include "runtime/module_state.h"
#include "runtime/text.h"

namespace velto {

namespace {

constexpr const char* kDefSection = "KeyDef";
constexpr const char* kDefKey = "XBot";
constexpr const char* kBinding = "61";
// Codes whose action shows no message on a browser window ("EFL", the check
// of which links are available, is one of them).
constexpr const char* kNoMessageCodes = "|by|efk|efl|-u|-r|-l|-s|-e|-k|";

std::string DefFile() { return PAFN_State().gPAFN_MainIni; }
std::string ValuesFile() { return INI_SectFile(kKeysIEMsgSection, ""); }

std::string OptName(std::int32_t key_code, const std::vector<std::int32_t>& screens,
                    const std::vector<std::int32_t>& shifts) {
  return KEY_OptKeyName(key_code, KEYS_NumberListText(screens), KEYS_NumberListText(shifts));
}

}  // namespace

KdefOptsState& OPT_KeyDefOptsState() { return runtime::ModuleState<KdefOptsState>(); }

void OPT_KeyDefOpts(std::int32_t mode, std::int32_t key_code, const std::vector<std::int32_t>& screens,
                    const std::vector<std::int32_t>& shifts, VbArray<std::string>& CtlDefs,
                    VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists, const std::string& action, bool& force_OUT,
                    bool& no_switch_OUT) {
  KdefOptsState& st = OPT_KeyDefOptsState();
  const std::string name = OptName(key_code, screens, shifts);
  std::string values_file = ValuesFile();
  // Answered before any file is read, so it holds even when no options definition exists; the
  // other modes leave both flags untouched.
  if (mode == 1) {
    force_OUT = true;
    no_switch_OUT = true;
    return;
  }
  // Without the options definition there are no controls to build or save.
  if (INI_GetV(kDefSection, kDefKey, DefFile(), INI_MissingMode::kEmpty).empty()) return;
  if (mode == 2) {
    std::string list_section;
    bool no_inline = true;
    std::int32_t inline_count = 0;
    XCTL_BuildCtls(kDefSection, kDefKey, DefFile(), false, CtlDefs, CtlVals, CtlLists, st.Binds, list_section, true,
                   1, no_inline, inline_count);
    // Kept as it was at load time, because the screens and shift states passed to mode 3 may
    // differ.
    st.BuiltName = name;
    INI_PutV(kDefSection, kBinding, std::string(kKeysIEMsgSection) + "|" + name + "|3", DefFile());
    XCTL_LoadVals(kDefSection, DefFile(), CtlDefs, CtlVals, CtlLists, st.Binds, values_file, "");
    return;
  }
  if (mode != 3 || st.BuiltName.empty()) return;
  // If a shift state was added in the dialog, the new name differs, and without this erase the old
  // name's value would stay in the file.
  INI_EraseEntry(kKeysIEMsgSection, st.BuiltName, values_file);
  INI_PutV(kDefSection, kBinding, std::string(kKeysIEMsgSection) + "|" + name, DefFile());
  XCTL_SaveVals(kDefSection, DefFile(), CtlDefs, CtlVals, CtlLists, st.Binds, values_file, "");
  const std::string code = runtime::LCase(CHUNK_Get(1, action));
  // The bars make only whole codes match: "EFL|True" gives "efl", found as "|efl|", while "ef" is
  // not found.
  if (code.empty() || std::string(kNoMessageCodes).find("|" + code + "|") == std::string::npos) return;
  if (!INI_GetBool(kKeysIEMsgSection, name, values_file, INI_MissingMode::kEmpty)) return;
  INI_PutV(kKeysIEMsgSection, name, false, values_file);
  MB_MsgOK("Warning. Show Message is not allowed for this menu item." + gCRCR() + "Option has been switched off.");
}

void OPT_GetIEMsgFlag(std::int32_t key_code, std::string& action_INOUT, const std::string& screens_text,
                      const std::string& shifts_text) {
  const std::string v =
      INI_GetV(kKeysIEMsgSection, KEY_OptKeyName(key_code, screens_text, shifts_text), ValuesFile(),
               INI_MissingMode::kEmpty);
  // Field 2 of an action is its force flag, so this flag goes into field 3.
  if (!v.empty() && IsTrueTxt(v) != kFalse) CHUNK_Put(3, action_INOUT, "True");
}

}  // namespace velto
