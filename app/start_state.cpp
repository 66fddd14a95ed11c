#include "app/start_state.h"
#include "runtime/module_state.h"

#include <algorithm>
#include <cstdio>

namespace velto {

StartState& START_State() { return runtime::ModuleState<StartState>(); }

std::string_view START_PendingName(PendingStep step) {
  switch (step) {
    case PendingStep::kGraphicalDisplay: return "graphical display";
    case PendingStep::kPageTable: return "page table";
    case PendingStep::kAddInSetup: return "browser add-in setup";
  }
  return "unknown step";
}

bool START_PendingReached(PendingStep step) {
  const auto& v = START_State().pending_reached;
  return std::find(v.begin(), v.end(), step) != v.end();
}

void START_NotAvailable(PendingStep step) {
  if (START_PendingReached(step)) return;
  START_State().pending_reached.push_back(step);
  const std::string_view name = START_PendingName(step);
  std::fprintf(stderr, "velto: %.*s: not available yet\n", static_cast<int>(name.size()), name.data());
}

}  // namespace velto
