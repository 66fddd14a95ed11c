// The extra options of a key definition: whether the key's action shows its
// message when it runs on a browser window. The option's controls come from
// the options definition [KeyDef] "XBot" of the main settings file; its
// binding 61 is pointed, each time the controls are built, at keydef.ini
// [IEMsg] under the definition's option key name (KEY_OptKeyName), which the
// key map reads back when it is built.
//
// Three modes: 1 tells the dialog that no force option and no single/multi
// switch are offered; 2 appends the controls to the dialog's table and loads
// their values; 3 saves them (after the entry under the name the controls
// were built with is erased), and switches the option off again, with a
// warning, for the codes whose action may show no message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/core/arr.h"
#include "dialogs/xctl.h"

namespace velto {

struct KdefOptsState {
  // The option key name the controls were built with.
  std::string BuiltName;
  XctlBindList Binds;
  void reset() { *this = KdefOptsState(); }
};
KdefOptsState& OPT_KeyDefOptsState();

// Mode 1: force_OUT and no_switch_OUT true. Mode 2: the controls appended to
// the table and loaded. Mode 3: the values saved.
void OPT_KeyDefOpts(std::int32_t mode, std::int32_t key_code, const std::vector<std::int32_t>& screens,
                    const std::vector<std::int32_t>& shifts, VbArray<std::string>& CtlDefs,
                    VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists, const std::string& action, bool& force_OUT,
                    bool& no_switch_OUT);

// Sets field 3 of a definition's action text to "True" when keydef.ini
// [IEMsg] holds true under its option key name (screens and shift states as
// written in the definition); a missing or false entry leaves it as it was.
void OPT_GetIEMsgFlag(std::int32_t key_code, std::string& action_INOUT, const std::string& screens_text,
                      const std::string& shifts_text);

}  // namespace velto
