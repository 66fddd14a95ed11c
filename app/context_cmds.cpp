#include "app/context_cmds.h"

#include <cstdio>

#include "app/start_state.h"
#include "channel/ctx_record.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "runtime/module_state.h"

namespace velto {

ContextCmdState& IEC_State() { return runtime::ModuleState<ContextCmdState>(); }

const std::string& IEC_QueuePath() {
  ContextCmdState& s = IEC_State();
  if (s.queue.empty()) {
    s.queue = PAFN_DataPath("DC_fromIEC.ini", "param", kFalse);
    INI_ApplyAltFiles(s.queue, "");
  }
  return s.queue;
}

void IEC_PostContextCmd(const std::string& command) {
  Q_EnsurePrivateFile(IEC_QueuePath());
  Q_Append(IEC_QueuePath(), command, kIecChannel, kQSideFileSize);
}

bool IEC_TakeContextCmd(std::string& command_OUT) {
  ContextCmdState& s = IEC_State();
  const std::string& queue = IEC_QueuePath();
  if (!s.reader_loaded) {
    Q_LoadReader(s.reader, queue);
    s.reader_loaded = true;
  }
  QueueReadOptions options;
  options.chan_filter = std::to_string(kIecChannel);
  options.handle_ctl = false;
  const QueueEntry e = Q_ReadNext(queue, s.reader.NextToRead, kQSideFileSize, options);
  const std::int32_t ch = e.ch, n = e.n;
  if (!e.found) {
    if (e.hole) Q_SaveNextNos(s.reader, queue);
    return false;
  }
  command_OUT = e.text;
  // Taken: erased and marked finished before it runs, so a command that
  // fails is never run twice.
  Q_MarkTaken(s.reader, ch, n);
  Q_EraseEntry(queue, n, ch, kQSideFileSize);
  Q_PutNextNo(s.reader, ch, n, queue);
  return true;
}

void IEC_RunContextCmds() {
  std::string command;
  while (IEC_TakeContextCmd(command)) {
    // Any local program can start Velto with this switch: only what the
    // toolbar and the context menu send is taken, and it is run as a menu
    // choice would be, never forced past a hidden or disabled item.
    std::string reason;
    if (!CTX_IsAcceptedCommand(command, reason)) {
      std::fprintf(stderr, "velto: context command refused (%s)\n", reason.c_str());
      continue;
    }
    std::fprintf(stderr, "velto: context command \"%s\" taken\n", command.c_str());
    START_NotAvailable(PendingStep::kContextCommands);
  }
}

}  // namespace velto
