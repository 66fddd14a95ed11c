// The program-wide state of Velto's start-up, and the table of start-up
// steps whose parts are not built yet.
//
// Each row of the pending table names one step (or one action) that the
// start-up or the scheduler window reaches but cannot run yet, because the
// part that carries it comes later (set windows, dialogs, keys, the
// browser). Reaching a row logs "<what>: not available yet" once per
// run; nothing is faked in its place. A later part connects its step and
// removes its row.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// Start-up and scheduler steps that are not available yet.
enum class PendingStep {
  kGraphicalDisplay,      // the Qt backend: Velto runs headless meanwhile
  kPageTable,             // the page table and applying results to it
  kAddInSetup,            // the browser add-in setup dialog (first use per user)
};

// What a pending step is called in the log.
std::string_view START_PendingName(PendingStep step);

struct StartState {
  bool gDebugMode = false;
  bool gTrapActionErrors = true;
  bool gStartupRunning = false;
  bool gStartupLoading = false;
  bool gContextStartIE = false;
  // Velto shows its forms on a display (a graphical forms backend is in use);
  // without one, messages of a failed start go to standard error only.
  bool display = false;
  std::string gClientID;
  bool FasterLoads = false;
  bool FirstStart = false;
  // The day number the installation was first started on (0: never recorded).
  std::int32_t InstallDay = 0;
  std::string HelpFolder;
  std::string LastFnCode;
  std::string Welcome;
  // The start-up steps run, in order (their numbers).
  std::vector<int> steps;
  // Pending steps reached in this run, in the order they were first reached.
  std::vector<PendingStep> pending_reached;
  void reset() { *this = StartState(); }
};
StartState& START_State();

// Logs "<what>: not available yet" the first time the step is reached in
// this run (to standard error and the error log); later calls do nothing.
void START_NotAvailable(PendingStep step);
// True once the step was reached in this run.
bool START_PendingReached(PendingStep step);

}  // namespace velto
