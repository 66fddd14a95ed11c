// The request record codec and queue-entry reading on arbitrary input.
// - A record read from any text, written again, reads back to the same text
//   (the first read normalises; after that the form is stable). The same for
//   the nested records and the action record.
// - The input (queue file text, a NUL byte, side-file text) read as a queue:
//   every read returns without crashing, control entries included (their
//   reply and forward paths are pointed into the test folder first).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "channel/dcreq.h"
#include "channel/fetcherr.h"
#include "channel/queue.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "platform/loop.h"
#include "platform/profile.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"

namespace {

const std::string& Root() {
  static const std::string root = [] {
    std::string r = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                    "/velto-dcreq-fuzz-" + std::to_string(getpid());
    std::filesystem::create_directories(r + "/drive_c/q");
    velto::runtime::SetPrefix(r);
    velto::TXT_InitConsts();
    return r;
  }();
  return root;
}

void Write(const std::string& native, const std::string& text) {
  std::ofstream(native, std::ios::binary | std::ios::trunc) << text;
}

void CheckStable(const std::string& input) {
  using namespace velto;
  const std::string t1 = DC_RecToText(DC_TextToRec(input));
  if (DC_RecToText(DC_TextToRec(t1)) != t1) std::abort();
  const std::string o1 = DC_ReqOptsToText(DC_TextToReqOpts(input));
  if (DC_ReqOptsToText(DC_TextToReqOpts(o1)) != o1) std::abort();
  const std::string s1 = DC_ReqStateToText(DC_TextToReqState(input));
  if (DC_ReqStateToText(DC_TextToReqState(s1)) != s1) std::abort();
  AcReqRec a, b;
  DC_TextToAcRec(input, a);
  DC_TextToAcRec(DC_AcRecToText(a), b);
  if (!(a == b)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckStable(input);

  const std::string& root = Root();
  const std::size_t nul = input.find('\0');
  Write(root + "/drive_c/q/Q.ini", input.substr(0, nul));
  Write(root + "/drive_c/q/Q1.0.ini", nul == std::string::npos ? "" : input.substr(nul + 1));
  std::filesystem::remove(root + "/drive_c/q/R.ini");
  platform::ProfileClearCache();
  const std::string queue = "C:\\q\\Q.ini";
  const std::string sink = "C:\\q\\R.ini";
  try {
    QueueReader reader;
    Q_LoadReader(reader, queue);
    int empty_reads = 0;
    for (int i = 0; i < 20 && empty_reads < 2; ++i) {
      QueueReadOptions plain;
      plain.handle_ctl = false;
      QueueEntry e = Q_ReadNext(queue, reader.NextToRead, kQSideFileSize, plain);
      if (!e.found) {
        if (!e.hole) break;
        ++empty_reads;
        continue;
      }
      std::string& text = e.text;
      const std::int32_t ch = e.ch, n = e.n;
      DC_TextToRec(text);
      // Control entries answer into the test folder only.
      CHUNK_Put(kQCtlReplyQueue, text, sink);
      CHUNK_Put(kQCtlForwardQueue, text, sink);
      bool exit_flag = false, erase = false;
      try {
        Q_HandleCtlMsg(text, ch, sink, kQSideFileSize, exit_flag, erase);
      } catch (const platform::ProgramEnded&) {
      }
      Q_PutNextNo(reader, ch, n, queue);
    }
  } catch (const runtime::VbError&) {
    // A run-time error is an answer; only a crash is a failure.
  }
  platform::ResetLoopForTest();
  return 0;
}
