// Context-menu commands handed to the running Velto: a start with
// "/FromIEContext/" appends its command to the queue file DC_fromIEC.ini in
// the param folder (channel 2) and ends when Velto runs already; the running
// Velto takes the commands one by one on its -31 ticks. Each command is taken
// exactly once, in the order given, however close together they arrive.
#pragma once

#include <cstdint>
#include <string>

#include "channel/queue.h"

namespace velto {

inline constexpr std::int32_t kIecChannel = 2;

struct ContextCmdState {
  std::string queue;
  QueueReader reader;
  bool reader_loaded = false;
  void reset() { *this = ContextCmdState(); }
};
ContextCmdState& IEC_State();

// The queue's path (param folder, redirected).
const std::string& IEC_QueuePath();
// Appends one command.
void IEC_PostContextCmd(const std::string& command);
// Takes the next command; false when none waits.
bool IEC_TakeContextCmd(std::string& command_OUT);
// Runs every waiting command (the -31 tick): the handler of context commands
// comes with the set windows; until then each taken command is logged.
void IEC_RunContextCmds();

}  // namespace velto
