/*
 * Checks that one ResetModuleStates call reaches the state of both types asked for before it, and
 * that asking for a state again does not make it reset twice.
 */
#include "runtime/module_state.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::runtime {
namespace {

struct CounterState {
  int count = 0;
  std::string name = "start";
  void reset() { *this = CounterState(); }
};

struct OtherState {
  bool on = false;
  int resets = 0;
  void reset() {
    on = false;
    ++resets;
  }
};

TEST(ModuleStateTest, OneCallRestoresEveryStateRegisteredOnce) {
  CounterState& a = ModuleState<CounterState>();
  EXPECT_EQ(&a, &ModuleState<CounterState>());  // one instance per state type
  a.count = 7;
  a.name = "changed";
  OtherState& b = ModuleState<OtherState>();
  b.on = true;
  ResetModuleStates();
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.name, "start");
  EXPECT_FALSE(b.on);
  // Asking for a state again registers nothing twice.
  ModuleState<OtherState>();
  ResetModuleStates();
  // The count survives its own reset, so two calls give 2; a second registration would make it 3.
  EXPECT_EQ(b.resets, 2);
}

}  // namespace
}  // namespace velto::runtime
