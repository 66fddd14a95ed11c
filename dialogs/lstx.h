// Key lists and array sorting.
//
// LSTX_ReadKeyVals copies the values of a group of settings, named by a key
// list of an options definition, from one place to another (a missing source
// entry writes an empty value).
//
// The sorts: numbers are ordered by value, stably (equal values keep their
// order), and come back unchanged; texts are ordered as the sorted list box
// fSortList of Ifrm orders them (ignoring case, equal texts in their former
// order), formatted first when a format is given. fSortList is empty between
// calls.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/vbtypes.h"

namespace velto {

void LSTX_ReadKeyVals(const std::string& def_section, const std::string& list_key,
                      const std::string& def_file, const std::string& source_file,
                      const std::string& source_section, const std::string& target_file,
                      const std::string& target_section);
// Count -1: every value; a larger Count than there are values is taken as all.
void LSTX_SortIdx(const VbArray<std::int32_t>& values, VbArray<std::int32_t>& sorted_OUT,
                  VbArray<std::int32_t>& order_OUT, bool descending, std::int32_t count,
                  const std::string& format);
void LSTX_SortArr(VbArray<float>& values_INOUT, const std::string& format);
void LSTX_SortStr(VbArray<std::string>& values_INOUT, const std::string& format);
inline void LSTX_SortStrings(VbArray<std::string>& values_INOUT, const std::string& format) {
  LSTX_SortStr(values_INOUT, format);
}

}  // namespace velto
