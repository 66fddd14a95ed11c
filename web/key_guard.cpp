#include "web/key_guard.h"

#include <cctype>

namespace velto::web {

bool KeyGuardKeyValid(const std::string& key) {
  const std::size_t colon = key.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == key.size() || colon > 5 || key.size() - colon > 3) {
    return false;
  }
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (i != colon && std::isdigit(static_cast<unsigned char>(key[i])) == 0) return false;
  }
  return true;
}

std::string KeyGuardScript(const std::vector<std::string>& keys) {
  // 1. The owned keys as a literal list of plain "<digits>:<digits>" texts.
  std::string list;
  for (const std::string& key : keys) {
    if (!KeyGuardKeyValid(key)) continue;
    list += (list.empty() ? "\"" : ",\"") + key + "\"";
  }
  if (list.empty()) return {};
  // 2. A capturing listener on the window sees the key before any listener
  // of the page and cancels its default action; the flag keeps a second run
  // in the same world from adding another.
  return "(function(keys){if(window.veltoKeyGuard)return;window.veltoKeyGuard=true;"
         "var owned=new Set(keys);"
         "window.addEventListener('keydown',function(e){"
         "var s=(e.shiftKey?1:0)+(e.ctrlKey?2:0)+(e.altKey?4:0);"
         "if(owned.has(e.keyCode+':'+s))e.preventDefault();},true);})([" +
         list + "]);";
}

}  // namespace velto::web
