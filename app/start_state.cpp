/*
 * Keeps the start-up state in one shared object, whose list of reached steps limits each step's
 * warning to one per run.
 */
#include "app/start_state.h"
#include "runtime/module_state.h"
#include "runtime/dev_log.h"

#include <algorithm>

namespace velto {

StartState& START_State() { return runtime::ModuleState<StartState>(); }

std::string_view START_PendingName(PendingStep step) {
  switch (step) {
    case PendingStep::kGraphicalDisplay: return "graphical display";
    case PendingStep::kPageTable: return "page table";
    case PendingStep::kAddInSetup: return "browser add-in setup";
  }
  // A step added to the enum without a case above gets this name in the log.
  return "unknown step";
}

bool START_PendingReached(PendingStep step) {
  const auto& v = START_State().pending_reached;
  return std::find(v.begin(), v.end(), step) != v.end();
}

void START_NotAvailable(PendingStep step) {
  if (START_PendingReached(step)) return;
  // Recorded before logging, so a repeated call returns at the check above.
  START_State().pending_reached.push_back(step);
  const std::string_view name = START_PendingName(step);
  runtime::DEV_Log(runtime::DevLevel::kWarning, std::string(name) + ": not available yet");
}

}  // namespace velto
