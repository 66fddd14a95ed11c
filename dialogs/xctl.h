// The options-control data engine: an options dialog is a definition kept in
// INI entries, turned into a control table, preset from the settings it
// binds, validated against its rules and written back.
//
// Definition (all in the definition file):
//   [DefSection] DefKey = "<ListSection>|<ListKey>"
//   [ListSection] ListKey = bracket list of "{type|spec key|value key|binding|kind}"
//   [DefSection] <n>  = "<section>|<key>|<missing mode>"  (binding n)
//   [DefSection] C<n> = bracket list of rules for binding n
// kind "oparr": the value is "<marked caption>|<caption>|..." of a list;
// kind "opctldta...": the value of that key of ListSection is appended to the
// spec. The first control of a binding number is the one loaded, checked and
// saved. A values file and section given by the caller replace the
// definition's file and each binding's section.
//
// Rules (first character of field 1): "N" numeric, "+" not below 0, "<lim"
// below lim, "s-instr" forbidden texts (fields 4 on; field 3 true: exact),
// "PD" a valid folder name, "PDe" an existing folder ("Sv" in the rule keeps
// the normalised path), "PDw" a folder that exists and takes new files,
// where an empty value passes and a relative name lies in the data folder
// (field 3 names the field in its message), "R" a value that is not empty
// (field 3 names the field); any other raises 10203. A folder
// typed as a Linux path ("~/x", "/x/y") is checked, and kept, in its drive
// form. A control whose first rule is a "P" rule (the folder rules, or one
// that checks nothing such as "Pfolder") shows its stored drive path as the
// Linux path it stands for, and saves what it holds in the drive form. Field 2 replaces the
// built-in message. A value that is still the missing-entry marker passes
// (it is never saved).
//
// A value that is still the missing-entry marker ("*** not found ***") is
// never written back, so an entry missing when the dialog opened stays
// missing unless the user typed a value; XCTL_KeepMissing does the same for
// controls that cannot hold the marker (check boxes, lists).
#pragma once

#include <cstdint>
#include <string>

#include "common/core/arr.h"
#include "common/core/vbtypes.h"

namespace velto {

using XctlBindList = VbArray<std::int16_t>;

void XCTL_BuildCtls(const std::string& def_section, const std::string& def_key,
                    const std::string& def_file, bool reset, VbArray<std::string>& CtlDefs,
                    VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists, XctlBindList& bind_nums,
                    std::string& list_section_OUT, bool redim_bind_list, std::int32_t index_base,
                    bool& no_inline_buttons_INOUT, std::int32_t& inline_button_count_INOUT);
void XCTL_LoadVals(const std::string& def_section, const std::string& def_file,
                   VbArray<std::string>& CtlDefs, VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists,
                   const XctlBindList& bind_nums, std::string& values_file_INOUT,
                   const std::string& values_section);
void XCTL_Validate(const std::string& def_section, const std::string& def_file,
                   VbArray<std::string>& CtlDefs, VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists,
                   const XctlBindList& bind_nums, std::string& message_OUT,
                   std::int32_t& control_index_OUT);
void XCTL_SaveVals(const std::string& def_section, const std::string& def_file,
                   VbArray<std::string>& CtlDefs, VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists,
                   const XctlBindList& bind_nums, std::string& values_file_INOUT,
                   const std::string& values_section);

// After a dialog, before XCTL_SaveVals: every binding whose entry is missing
// from the values file and whose control still holds what it showed when the
// dialog opened (shown_vals, shown_lists: copies taken after XCTL_LoadVals)
// is dropped from bind_nums_INOUT (its number becomes 0), so an untouched
// check box or list leaves a missing setting missing.
void XCTL_KeepMissing(const std::string& def_section, const std::string& def_file,
                      const VbArray<std::string>& CtlDefs, const VbArray<std::string>& CtlVals,
                      const ARR_Tbl& CtlLists, const VbArray<std::string>& shown_vals,
                      const ARR_Tbl& shown_lists, XctlBindList& bind_nums_INOUT,
                      const std::string& values_file, const std::string& values_section);

std::string XCTL_CtlType(const std::string& definition);
std::int32_t XCTL_CtlOfBinding(std::int16_t n, const XctlBindList& bind_nums);
std::string XCTL_ReadBoundVal(const std::string& type, const std::string& binding,
                              const std::string& values_file, const std::string& values_section);
void XCTL_WriteBoundVal(const std::string& type, const std::string& value, const std::string& binding,
                        const std::string& values_file, const std::string& values_section);

}  // namespace velto
