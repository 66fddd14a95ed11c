// The keys Velto owns that the browser keeps for itself: a page cannot
// cancel the browser's new window, new private window, new tab or close tab
// (Ctrl+N, Ctrl+Shift+N, Ctrl+T, Ctrl+W ...), so the page guard
// (web/key_guard.h) cannot hold them back. A shortcut of an extension's
// command is looked at before the browser's own, and a key bound to one
// runs the command alone. Velto's extension declares spare commands with no
// key of their own; before the browser starts, each owned key with Ctrl or
// Alt is bound to one of them in the profile's settings, where the browser
// keeps the shortcuts a user gives extension commands. The commands do
// nothing: Velto reads the key from the X server as for every other key.
//
// Rules:
// - A key is "<key code>:<shift state>" (shift state 1 Shift + 2 Ctrl +
//   4 Alt), as the key map lists them. A command's shortcut takes Ctrl or
//   Alt (not both), Shift beside them or not, and one of the keys the
//   browser allows there: A to Z, 0 to 9, comma, period, Home, End, Page Up,
//   Page Down, Insert, Delete and the arrows. Any other key is left to the
//   page guard.
// - At most kKeyCommandSlots keys are bound, in the order given; the rest
//   are counted as left out.
// - The settings keep every shortcut of other extensions; the shortcuts of
//   Velto's extension are replaced as a whole, so a key no longer owned
//   goes back to the browser at the next start.
// - The browser reads these settings when it starts: a key bound while it
//   runs is held back from its next start on.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velto::web {

// The number of spare commands the extension's manifest declares, named
// "velto-key-01" and on.
inline constexpr std::size_t kKeyCommandSlots = 48;

// The name of spare command `slot` (from 0).
std::string KeyCommandName(std::size_t slot);

// The browser's shortcut text of `key` ("Ctrl+Shift+N"); empty when no
// command can take it.
std::string KeyCommandShortcut(const std::string& key);

// Rewrites the profile's settings text `prefs_INOUT` (empty: none yet) so
// that the extension `extension_id` has exactly `keys` bound to its spare
// commands. False, with `reason_OUT`, when the text is not a settings
// object; `left_out_OUT` counts the keys with a shortcut beyond the slots.
// Bindings that are already so leave the text untouched.
bool KeyCommandsIntoPrefs(std::string& prefs_INOUT, const std::vector<std::string>& keys,
                          const std::string& extension_id, std::size_t& left_out_OUT, std::string& reason_OUT);

}  // namespace velto::web
