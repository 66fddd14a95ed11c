// What the options dialogs ask of the rest of Velto that lives above them:
// the version check (request, show, switch its notices off), the folder
// picker of the save functions and the scheduler window a restart closes.
// Velto fills them in at start; an empty entry is reported as not available
// yet (SET_NotAvailable) and does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velto {

namespace platform {
class Form;
}  // namespace platform

struct OptHooks {
  // Asks for the version-check file; the user wants to see the answer.
  std::function<void()> RequestVersionCheck;
  // Shows the last version-check information; false when there is none.
  std::function<bool()> ShowVersionInfo;
  // Forgets the version notice waiting to be shown.
  std::function<void()> ClearPendingNotice;
  // Lets the user pick a folder starting at folder_INOUT; false when none
  // was picked.
  std::function<bool(std::string& folder_INOUT)> PickFolder;
  // The window whose closing ends Velto for a restart.
  std::function<std::shared_ptr<platform::Form>()> SchedulerForm;
  void reset() { *this = OptHooks(); }
};
OptHooks& OPT_Hooks();

}  // namespace velto
