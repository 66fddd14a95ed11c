// Context-menu commands handed to the running Velto: a start with
// "/FromIEContext/" appends its command to the queue file DC_fromIEC.ini in
// the param folder (channel 2) and ends when Velto runs already; the running
// Velto takes the commands one by one on its -31 ticks (and on the poll tick
// of long walks). Each command is taken exactly once, in the order given,
// however close together they arrive.
//
// Running a command (IEC_RunContextCmd, one command per tick):
// - Nothing happens while the start-up runs or events are off (a guarded
//   pump is under way): the command stays in the queue.
// - A menu code that comes while a dialog of Velto's is open closes that
//   dialog as cancelled (its cancel number is its answer) and runs on the
//   set window once the dialog's display has returned.
// - A command taken from the queue is held until a browser window (class
//   "IEFrame") is in front. While none is, each tick queues the scheduler's
//   action 4, which brings the browser forward with the pending status text.
//   A held command runs once, however many ticks pass before it runs.
// - The first command of a Velto that was itself started by a context start
//   gives the browser in front the focus first and runs on the next tick.
// - Only what the toolbar and the context menu send is taken (see
//   channel/ctx_record.h); anything else is logged and dropped.
// - A menu code runs on the current set window, forced past hidden or
//   disabled menu items as the toolbar's buttons need. A grab record saves
//   its image or link (SAV_SaveItem) with the fields decoded, so "::" or "|"
//   in a link text, a title or an IPv6 address never shift them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "channel/queue.h"
#include "common/ui/doac.h"

namespace velto {

inline constexpr std::int32_t kIecChannel = 2;

// One image or link to save, as SAV_SaveItem takes it.
struct IecSaveItem {
  std::string url;        // the image's src or the link's href
  std::string title;      // the document's title
  std::string page_url;   // the document the user clicked in ("file:///" form)
  std::string link_text;  // never empty: "Saved From ..." when the page gave none
  bool save_as = false;   // the "... As" entries ask for the target
  std::string kind;       // "GrabIMG" for an image, "" for a link
};

// What the commands act on: the set window a menu code runs on, the
// scheduler window that brings the browser forward, the save of an image or
// link. VeltoContextCmdHost, the program's own, takes the current set
// window, the loaded scheduler window and SAV_SaveItem; a test installs its
// own with IEC_InstallHost.
class ContextCmdHost {
 public:
  virtual ~ContextCmdHost() = default;
  // The form menu codes run on; nullptr: none.
  virtual DoAcHost* MenuTarget() = 0;
  // The scheduler window that runs action 4; nullptr: none.
  virtual DoAcHost* Scheduler() = 0;
  // Saves one image or link.
  virtual void SaveItem(const IecSaveItem& item) = 0;
};

class VeltoContextCmdHost : public ContextCmdHost {
 public:
  DoAcHost* MenuTarget() override;
  DoAcHost* Scheduler() override;
  void SaveItem(const IecSaveItem& item) override;
};

struct ContextCmdState {
  std::string queue;
  QueueReader reader;
  bool reader_loaded = false;
  // Commands taken from the queue and waiting for the browser in front, in
  // order.
  std::deque<std::string> held;
  // The installed host; nullptr: VeltoContextCmdHost.
  ContextCmdHost* host = nullptr;
  void reset() { *this = ContextCmdState(); }
};
ContextCmdState& IEC_State();

// Installs the host of the commands run from now on (not owned; it must
// outlive its installation; a reset of the module states drops it);
// nullptr: VeltoContextCmdHost. Returns the one it replaces.
ContextCmdHost* IEC_InstallHost(ContextCmdHost* host);

// The queue's path (param folder, redirected).
const std::string& IEC_QueuePath();
// Appends one command.
void IEC_PostContextCmd(const std::string& command);
// Takes the next command; false when none waits.
bool IEC_TakeContextCmd(std::string& command_OUT);
// One poll tick: runs at most one command, as described above.
void IEC_RunContextCmd();
// The poll tick's older name.
inline void IEC_RunContextCmds() { IEC_RunContextCmd(); }

// The save request of a grab record (CTX_ParseRecord's fields): the link text
// made when the record has none, the document URL in "file:///" form.
IecSaveItem IEC_SaveItemOf(const std::string& target, const std::string& page_url, const std::string& link_text,
                           const std::string& title, bool save_as, bool image);

}  // namespace velto
