#include "app/context_cmds.h"

#include <utility>

#include "app/main_tmr.h"
#include "app/start_state.h"
#include "channel/ctx_record.h"
#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_state.h"
#include "keys/keys_dispatch.h"
#include "runtime/module_state.h"
#include "sets/window/blockssetfrm.h"
#include "sets/saving/sav_item.h"
#include "sets/state/set_state.h"
#include "web/ie_objs.h"
#include "web/ie_status.h"
#include "runtime/dev_log.h"

namespace velto {

namespace {

// The longest page name a link text made from a document URL carries.
constexpr std::int32_t kSavedFromNameMax = 50;

ContextCmdHost& Host() {
  static VeltoContextCmdHost velto;
  ContextCmdHost* host = IEC_State().host;
  return host != nullptr ? *host : velto;
}

// The page name of a document URL: the text after the last "://", its folder
// part and the last segment without its extension, "/" turned into "-", cut
// to `max_len` with "---" at the end.
std::string NameFromURL(const std::string& url, std::int32_t max_len) {
  const std::size_t scheme = url.rfind("://");
  std::string rest = scheme == std::string::npos ? url : url.substr(scheme + 3);
  const std::size_t slash = rest.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : rest.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? rest : rest.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot != std::string::npos) last.resize(dot);
  std::string name = dir + last;
  for (char& c : name) {
    if (c == '/') c = '-';
  }
  return TXT_LeftN(name, max_len, "---");
}

void RunCommand(const std::string& command) {
  // 6. A menu code runs on the current set window. A dialog of Velto's open
  // then closes as cancelled first; the set window runs the code once the
  // dialog's display has returned.
  if (command.rfind("Grab|", 0) != 0) {
    DoAcHost* target = Host().MenuTarget();
    if (target == nullptr) {
      runtime::DEV_Log(runtime::DevLevel::kWarning, "context command \"" + command + "\" dropped: no set window");
      return;
    }
    MB_CancelOpenDialog(MB_State().MB_CurDialog);
    KEYS_RunOnForm(*target, command, true);
    return;
  }
  // 7.-9. A save record: its fields decoded (it was checked when taken).
  CtxGrabRecord record;
  std::string reason;
  if (!CTX_ParseRecord(command, record, reason)) {
    runtime::DEV_Log(runtime::DevLevel::kWarning, "context command refused (" + reason + ")");
    return;
  }
  const IecSaveItem item = IEC_SaveItemOf(record.target, record.page_url, record.link_text, record.title,
                                          record.save_as, record.image);
  // 10. The item is saved.
  Host().SaveItem(item);
}

}  // namespace

DoAcHost* VeltoContextCmdHost::MenuTarget() { return SET_CurrentWin(); }

DoAcHost* VeltoContextCmdHost::Scheduler() {
  const auto& main = MT_State().main;
  return main && main->IsLoaded() ? main.get() : nullptr;
}

void VeltoContextCmdHost::SaveItem(const IecSaveItem& item) {
  SAV_SaveItem(item.url, item.title, item.page_url, item.link_text, item.save_as, item.kind);
}

ContextCmdState& IEC_State() { return runtime::ModuleState<ContextCmdState>(); }

ContextCmdHost* IEC_InstallHost(ContextCmdHost* host) { return std::exchange(IEC_State().host, host); }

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

IecSaveItem IEC_SaveItemOf(const std::string& target, const std::string& page_url, const std::string& link_text,
                           const std::string& title, bool save_as, bool image) {
  IecSaveItem item;
  item.url = target;
  item.title = title;
  item.save_as = save_as;
  item.kind = image ? "GrabIMG" : "";
  // 8. A link text is never empty.
  item.link_text = link_text;
  if (item.link_text.empty()) {
    item.link_text = "Saved From " + (!title.empty() ? title : NameFromURL(page_url, kSavedFromNameMax));
  }
  // 9. The page's address, a file address in its usual form.
  item.page_url = page_url;
  web::IE_NormFileURL(item.page_url);
  return item;
}

void IEC_RunContextCmd() {
  ContextCmdState& s = IEC_State();
  ErrTrap trap("IEC_RunContextCmd");
  trap([&] {
    // 1. Left alone while the program starts or a guarded pump runs.
    if (START_State().gStartupRunning || MSE_State().MSE_EventsOff != kFalse) return;
    // 2. Every accepted command waiting in the queue is taken, in order. Any local
    // program can start Velto with the context switch: only what the toolbar
    // and the context menu send is taken.
    std::string command;
    while (IEC_TakeContextCmd(command)) {
      std::string reason;
      if (!CTX_IsAcceptedCommand(command, reason)) {
        runtime::DEV_Log(runtime::DevLevel::kWarning, "context command refused (" + reason + ")");
        continue;
      }
      if (command.empty()) continue;  // a plain start of Velto
      runtime::DEV_Log(runtime::DevLevel::kInfo, "context command \"" + command + "\" taken");
      s.held.push_back(command);
    }
    if (s.held.empty()) return;
    // 3. It waits for the browser in front; action 4 brings it forward.
    bool found = false;
    web::BrowserRef front;
    web::IE_GetForeground(found, front);
    if (!found) {
      if (DoAcHost* scheduler = Host().Scheduler()) {
        std::int32_t used = 0;
        DOAC_Queue(*scheduler, web::kIeStatusAc, DOAC_Flags(false, true, true), used, -1);
      }
      return;
    }
    // 4. Velto started by this command: the browser gets the focus first.
    if (START_State().gContextStartIE) {
      START_State().gContextStartIE = false;
      IgnoreErrors([&] {
        web::IE_Focus(front);
        MSE_DoEvents();
      });
      return;
    }
    // 5. Released before it runs: it runs once.
    command = s.held.front();
    s.held.pop_front();
    RunCommand(command);
  });
}

}  // namespace velto
