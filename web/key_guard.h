// The guard that keeps the browser's own action for a key Velto owns from
// running as well (F7 would ask to turn on caret browsing, F2 or Ctrl+Shift
// keys would start the browser's own commands). Velto reads its keys from
// the X server whatever the page does with them; the browser acts on a key
// only when the page has not cancelled its default, so a capturing keydown
// listener that cancels the owned keys, run in an isolated world of every
// page before the page's own scripts, leaves the key to Velto alone.
//
// Rules:
// - A key is "<key code>:<shift state>" (shift state 1 Shift + 2 Ctrl +
//   4 Alt), as the key map lists the keys bound on the browser's screen
//   (KEYS_BoundKeys). Any other text is left out: the list goes into the
//   script as literal data and must stay plain digits.
// - The guard installs itself once per document: a second run in the same
//   world (a page attached again) adds nothing.
// - Every page the browser opens is guarded, also those where no extension
//   script runs: the browser's new-tab page, pages of files (Velto's own
//   copies), error pages. A key pressed while the address bar or another
//   part of the browser's own window has the focus never reaches a page and
//   stays the browser's.
#pragma once

#include <string>
#include <vector>

namespace velto::web {

// The isolated world the guard runs in, apart from the world of Velto's
// page reads.
inline constexpr const char* kKeyGuardWorld = "velto-keys";

// Whether `key` has the form "<digits>:<digits>".
bool KeyGuardKeyValid(const std::string& key);

// The guard's script for `keys` (the invalid ones left out); empty when no
// valid key is left, so that nothing needs installing.
std::string KeyGuardScript(const std::vector<std::string>& keys);

}  // namespace velto::web
