/*
 * Describes one menu item as a row of text, folding the state of up to two ancestors into its own.
 * Unreadable items leave early with a fixed row; otherwise the other fields are joined first and
 * the caption is put in front last.
 */
#include "keys/keys_menu_items.h"

#include "common/text/chunk.h"
#include "platform/controls/menu.h"

namespace velto {

namespace {

constexpr std::string_view kNotDefined = "Not defined at present";

std::string Flag16(bool v) { return v ? "-1" : "0"; }
std::string FlagText(bool v) { return v ? "True" : "False"; }

}  // namespace

std::string KEYS_MenuItemsList(const platform::Menu* item, const std::string& field2, std::int32_t depth,
                               const std::string& prefix, std::int32_t ancestors,
                               const platform::Menu* first, const platform::Menu* second, bool flag) {
  // The null test comes first, as IsLoaded is called through the pointer. Ancestors are tested for
  // null only, and only as many as `ancestors` counts.
  const bool readable = item != nullptr && item->IsLoaded() &&
                        (ancestors < 1 || first != nullptr) && (ancestors < 2 || second != nullptr);
  if (!readable) {
    return std::string(kNotDefined) + "|0|0|0|0|" + prefix + "||" + FlagText(flag);
  }
  bool visible = item->Visible(), enabled = item->Enabled();
  std::string group;
  if (ancestors >= 1) {
    visible = visible && first->Visible();
    enabled = enabled && first->Enabled();
    group = first->Caption();
  }
  if (ancestors >= 2) {
    visible = visible && second->Visible();
    enabled = enabled && second->Enabled();
    group += second->Caption();
  }
  // Only the caption goes through the chunk rules, so a "|" in `field2`, `prefix` or the group
  // would shift the fields after it.
  const std::string rest = field2 + "|" + std::to_string(depth) + "|" + Flag16(visible) + "|" +
                           Flag16(enabled) + "|" + prefix + "|" + group + "|" + FlagText(flag) + "|" +
                           FlagText(item->Checked());
  VbBool added = kFalse;
  std::string row = CHUNK_AddItem(rest, item->Caption(), "|", CHUNK_NoExclude, 0, kFalse, kTrue, added);
  if (added == kFalse) return item->Caption() + "|0|0|0|0|" + prefix + "||" + FlagText(flag);
  return row;
}

}  // namespace velto
