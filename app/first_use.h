// First use per user: the first time a user starts Velto, the browser add-in
// setup is offered with a welcome text; the users welcomed so far are kept in
// [Main] "Setupusers" of the main settings INI (a "|" list, exact names).
#pragma once

#include <functional>
#include <string>

namespace velto {

struct FirstUseState {
  // Shows the add-in setup dialog with the given message; empty while that
  // dialog does not exist (the user is then not recorded, so the welcome
  // comes once it does).
  std::function<void(const std::string& message)> addin_setup;
  void reset() { *this = FirstUseState(); }
};
FirstUseState& FU_State();

// The welcome text for a user.
std::string START_WelcomeText(const std::string& user);
void START_FirstUseOfUser();

}  // namespace velto
