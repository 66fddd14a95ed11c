// Velto's side of the set windows' door upward (sets/state/set_host.h): the
// options dialogs, About, the error-list report, the tips, the version
// check, the fetcher's diagnostics, the restart report, the browser's status
// line and the add-in setup, each a plain call into its own part.
//
// START_InstallSetHost puts Velto's host in place for the whole run, and
// with it the state texts of check-mark menu items for the status bar; the
// start-up runs it after the set windows' own parts are installed.
#pragma once

namespace velto {

void START_InstallSetHost();

}  // namespace velto
