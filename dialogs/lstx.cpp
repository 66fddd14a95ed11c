/*
 * Copies a listed group of settings from one file and section to another, and sorts VbArray
 * contents. The integer sort orders positions instead of values, so it can return both the values
 * and their source indexes, while the float sort works in place. The text sort borrows a list box
 * shared through MB_Ifrm and needs it to itself from the first Clear to the last.
 */
#include "dialogs/lstx.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/msgbxform.h"

namespace velto {

// Each name in the list is itself a key in def_section, and its value holds a section in chunk 1
// and a key in chunk 2.
void LSTX_ReadKeyVals(const std::string& def_section, const std::string& list_key,
                      const std::string& def_file, const std::string& source_file,
                      const std::string& source_section, const std::string& target_file,
                      const std::string& target_section) {
  // 1. The names of the settings in the key list.
  VbArray<std::string> names;
  CHUNK_Split(INI_GetV(def_section, list_key, def_file, INI_MissingMode::kCurrent), names, 1, CHUNK_EscMark);
  // 2. Each setting's section and key, the target's section unless one is given.
  for (std::int32_t k = names.LBound(); k <= names.UBound(); ++k) {
    const std::string binding = INI_GetV(def_section, names(k), def_file, INI_MissingMode::kCurrent);
    const std::string src_section = !source_section.empty() ? source_section : CHUNK_Get(1, binding);
    // With source_section "S" and no target_section, both sides use "S"; chunk 1 decides only when
    // both are empty.
    const std::string tgt_section = !target_section.empty()   ? target_section
                                    : !source_section.empty() ? source_section
                                                              : CHUNK_Get(1, binding);
    const std::string key = CHUNK_Get(2, binding);
    // 3. The value copied across; a missing one is written empty.
    const std::string value = INI_GetV(src_section, key, source_file, INI_MissingMode::kEmpty);
    INI_PutV(tgt_section, key, value, target_file.empty() ? source_file : target_file);
  }
}

namespace {

// Returns positions from 0, not values: keys 30, 10, 20 in ascending order give 1, 2, 0.
template <class T, class Less>
std::vector<std::int32_t> StableOrder(const std::vector<T>& keys, Less less) {
  std::vector<std::int32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int32_t a, std::int32_t b) { return less(keys[a], keys[b]); });
  return order;
}

}  // namespace

void LSTX_SortIdx(const VbArray<std::int32_t>& values, VbArray<std::int32_t>& sorted_OUT,
                  VbArray<std::int32_t>& order_OUT, bool descending, std::int32_t count,
                  const std::string& /*format: the value decides, not its text*/) {
  const std::vector<std::int32_t>& keys = values.Items();
  // Descending order has its own comparison because reversing an ascending result would also
  // reverse equal values: 5, 7, 5 must give 1, 0, 2, not 1, 2, 0.
  const auto order = descending ? StableOrder(keys, [](auto a, auto b) { return a > b; })
                                : StableOrder(keys, [](auto a, auto b) { return a < b; });
  const std::int32_t all = static_cast<std::int32_t>(keys.size());
  // Any negative count means all, and zero leaves both outputs erased.
  const std::int32_t n = (count < 0 || count > all) ? all : count;
  if (n == 0) {
    sorted_OUT.Erase();
    order_OUT.Erase();
    return;
  }
  sorted_OUT.ReDim(0, n - 1);
  order_OUT.ReDim(0, n - 1);
  for (std::int32_t j = 0; j < n; ++j) {
    // Positions are shifted to the caller's bounds: values(1 To 3) = 30, 10, 20 gives order 2, 3,
    // 1, though both outputs start at 0.
    order_OUT(j) = values.LBound() + order[static_cast<std::size_t>(j)];
    sorted_OUT(j) = keys[static_cast<std::size_t>(order[static_cast<std::size_t>(j)])];
  }
}

void LSTX_SortArr(VbArray<float>& values_INOUT, const std::string& /*format*/) {
  if (!values_INOUT.IsDimensioned()) return;
  std::stable_sort(values_INOUT.Items().begin(), values_INOUT.Items().end());
}

void LSTX_SortStr(VbArray<std::string>& values_INOUT, const std::string& format) {
  if (!values_INOUT.IsDimensioned()) return;
  platform::ListBox& list = MB_Ifrm().fSortList;
  // 1. The sorting list starts empty.
  list.Clear();
  // 2. Every text, formatted first when a format is given, added in one step.
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(values_INOUT.UBound() - values_INOUT.LBound() + 1));
  for (std::int32_t i = values_INOUT.LBound(); i <= values_INOUT.UBound(); ++i) {
    std::string text = values_INOUT(i);
    if (!format.empty()) {
      try {
        text = TXT_FmtStr(text, format);
      } catch (const runtime::VbError&) {
        // A text that fails to format stays as an empty entry, so the number of texts still
        // matches the array.
        text.clear();
      }
    }
    texts.push_back(std::move(text));
  }
  // The array is untouched up to here; afterwards it receives the formatted texts, not the
  // originals.
  list.AddItems(std::move(texts));
  // 3. The sorted texts back into the array.
  for (std::int32_t j = 0; j < list.ListCount(); ++j) values_INOUT(values_INOUT.LBound() + j) = list.List(j);
  // 4. The sorting list is left empty.
  list.Clear();
}

}  // namespace velto
