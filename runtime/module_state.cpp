/*
 * Keeps one process-wide list of reset callbacks behind a mutex and runs a snapshot of it in
 * registration order.
 */
#include "runtime/module_state.h"

#include <mutex>
#include <vector>

namespace velto::runtime {

namespace {

// Built on first call, so registering during another file's static initialization works.
std::mutex& Mu() {
  static std::mutex mu;
  return mu;
}

std::vector<std::function<void()>>& Resets() {
  static std::vector<std::function<void()>> resets;
  return resets;
}

}  // namespace

void RegisterModuleState(std::function<void()> reset) {
  std::lock_guard<std::mutex> lock(Mu());
  Resets().push_back(std::move(reset));
}

void ResetModuleStates() {
  std::vector<std::function<void()>> resets;
  {
    std::lock_guard<std::mutex> lock(Mu());
    // Copied so callbacks run unlocked: one that registers another state would otherwise deadlock
    // on this non-recursive mutex.
    resets = Resets();
  }
  for (const auto& reset : resets) reset();
}

}  // namespace velto::runtime
