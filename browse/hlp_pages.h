// Help pages: HTML pages in the help folder, each holding many topics. A
// topic starts at its anchor (<a name="topic"> or <a name=topic>) and runs
// to the next "<!ESEC>" or the end of the page. A topic is shown as the page
// opened at its anchor in the help browser window (a browser window Velto
// keeps for help and reuses while it answers), through the page's
// association or a file action of [Browser For Help] "Ac", or as plain text
// in a popup dialog when none of those works or the user chose the popup.
//
// Settings (main settings file): [Main] "Try IE when show help" (missing:
// true), [Main] "Show Warning when IE 4 help fails" (the warning's
// do-not-show-again entry), [Browser For Help] "Ac" and
// "PassURLWithFragment".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/browser_host.h"


namespace velto {

namespace platform {
class Form;
}

inline constexpr const char* kHlpDefaultPage = "helpcont.htm";
inline constexpr const char* kHlpAgain = ":::";
inline constexpr const char* kHlpSectionEnd = "<!ESEC>";
inline constexpr const char* kHlpNotFound = "*** not found ***";
// The set window's menu item "Show Same Help Again", made visible once help
// was shown in the help browser.
inline constexpr std::string_view kHlpAgainMenu = "fMnu_HM";

struct HlpState {
  // The help folder (ending in "\"); the host sets it at start.
  std::string HelpFolder = "C:\\Velto Data\\help\\";
  // The last page and topic shown, for ":::".
  std::string LastPage, LastTopic;
  // 0 idle, -1 the missing-file message is up, 2 a popup is open, 3 the
  // "already displayed" message is up.
  std::int16_t Display = 0;
  // The help browser window and whether Velto created one.
  web::BrowserRef HelpIE;
  bool HelpIECreated = false;
  void reset() { *this = HlpState(); }
};
HlpState& HLP_State();

// Shows the topic of the page (empty: the help folder's contents page;
// ":::": the last page and topic again). A failure resets the display state
// and reaches the caller.
void HLP_ShowTopic(platform::Form* owner, platform::Form* set_window, const std::string& page,
                   const std::string& topic);
// Opens the page at the topic as `action` says; true when it was shown.
bool HLP_OpenPage(const std::string& action, platform::Form* owner, platform::Form* set_window,
                  const std::string& page, const std::string& topic);
// Shows an address in the help browser window, without its bars.
bool HLP_OpenHelpIE(platform::Form* owner, const std::string& address);
// Brings the help browser window back, or shows the last help again.
void HLP_ShowAgain(platform::Form* owner, platform::Form* set_window);
// The plain text of the topic as the popup shows it.
std::string HLP_TopicText(const std::string& page, const std::string& topic);

}  // namespace velto
