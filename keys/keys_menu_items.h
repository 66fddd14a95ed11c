// The description row of a menu item, as the key screens and the set
// window's dispatcher show it: nine "|" fields
//   caption | field 2 | depth | Visible | Enabled | prefix | group | flag | check mark
// Visible and Enabled are the item's combined by And with the ancestors
// passed ("-1"/"0"); the group is empty without ancestors, the first's
// caption with one, the two captions run together with two. The caption is
// put in front with the chunk rules, so a "|" in it is escaped. An item that
// cannot be read gives eight fields: "Not defined at present|0|0|0|0|<prefix>||<flag>".
#pragma once

#include <cstdint>
#include <string>

namespace velto {

namespace platform {
class Menu;
}

// `ancestors` 0, 1 or 2: how many of first/second count (nullptr: unreadable).
std::string KEYS_MenuItemsList(const platform::Menu* item, const std::string& field2, std::int32_t depth,
                               const std::string& prefix, std::int32_t ancestors,
                               const platform::Menu* first, const platform::Menu* second, bool flag);

}  // namespace velto
