// The run-time error number a piece of code raises, for tests that check
// which error a call ends in.
#pragma once

#include <utility>

#include "runtime/vb_error.h"

namespace velto::testing {

// Runs `f` and returns the number of the run-time error it raised, 0 when it
// returned normally. Any other exception passes through.
template <class F>
int ErrorOf(F&& f) {
  try {
    static_cast<void>(std::forward<F>(f)());
  } catch (const runtime::VbError& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace velto::testing
