// The request record codec and queue-entry reading on arbitrary input.
// - A record read from any text, written again, reads back to the same text
//   (the first read normalises; after that the form is stable), also when
//   its nested records are carried back unread. The same for the nested
//   records and the action record.
// - The codec, which writes and reads in place, gives byte for byte the
//   texts and the records of the array-by-array codec kept as reference
//   (testing/record_text_reference.h), and a number's text is its reference
//   text; a plain decimal reads as the general number reader reads it.
// - The input (queue file text, a NUL byte, side-file text) read as a queue:
//   every read returns without crashing, control entries included (their
//   reply and forward paths are pointed into the test folder first).
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
#include "runtime/convert.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "testing/number_text_reference.h"
#include "testing/record_text_reference.h"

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

// The error number a step raises, 0 when it raises none.
template <class Step>
std::int32_t ErrorOf(Step&& step) {
  try {
    step();
  } catch (const velto::runtime::VbError& e) {
    return e.Number() == 0 ? -1 : e.Number();
  }
  return 0;
}

// For a text whose records read. A number within a rounding of the largest
// Double is written as one beyond it, which raises on reading again: such a
// record's second reading is not checked.
void CheckStable(const std::string& input) {
  using namespace velto;
  AcReqRec a, b;
  DC_TextToAcRec(input, a);
  DC_TextToAcRec(DC_AcRecToText(a), b);
  if (!(a == b)) std::abort();
  const std::string t1 = DC_RecToText(DC_TextToRec(input));
  DCReqRec again, flat;
  std::string opts_text, state_text;
  if (ErrorOf([&] { again = DC_TextToRec(t1); }) == 0) {
    if (DC_RecToText(again) != t1) std::abort();
    flat = DC_TextToRec(t1, opts_text, state_text);
    if (DC_RecToText(flat, opts_text, state_text) != t1) std::abort();
  }
  const std::string o1 = DC_ReqOptsToText(DC_TextToReqOpts(input));
  DCReqOpts opts;
  if (ErrorOf([&] { opts = DC_TextToReqOpts(o1); }) == 0 && DC_ReqOptsToText(opts) != o1) std::abort();
  const std::string s1 = DC_ReqStateToText(DC_TextToReqState(input));
  DCReqState state;
  if (ErrorOf([&] { state = DC_TextToReqState(s1); }) == 0 && DC_ReqStateToText(state) != s1) std::abort();
}

// The in-place codec against the reference, on the input and on the record
// read from it (whose text holds nested records with their own escapes).
void CheckAgainstReference(const std::string& input) {
  using namespace velto;
  const DCReqRec read = DC_TextToRec(input);
  if (!(read == reference::TextToRec(input))) std::abort();
  if (!(DC_TextToReqOpts(input) == reference::TextToOpts(input))) std::abort();
  if (!(DC_TextToReqState(input) == reference::TextToState(input))) std::abort();
  std::string opts_text, state_text;
  DC_TextToRec(input, opts_text, state_text);
  if (opts_text != reference::NestedText(input, 20) || state_text != reference::NestedText(input, 21)) std::abort();
  if (DC_RecToText(read) != reference::RecToText(read)) std::abort();
  if (DC_ReqOptsToText(read.Opts) != reference::OptsToText(read.Opts)) std::abort();
  if (DC_ReqStateToText(read.State) != reference::StateToText(read.State)) std::abort();
}

// The input's first bytes as a Double, written with 15 and 7 digits; the
// input read as a number with and without a blank in front (the blank
// takes the general reader's path), the same Double or the same error.
void CheckNumbers(const std::string& input) {
  using namespace velto;
  if (input.size() >= sizeof(double)) {
    double v = 0;
    std::memcpy(&v, input.data(), sizeof v);
    std::string text;
    runtime::AppendShortestNumberText(text, v, 15);
    if (text != reference::NumberText(v, 15)) std::abort();
    const float f = static_cast<float>(v);
    if (runtime::CStr(f) != reference::NumberText(f, 7)) std::abort();
  }
  if (input.size() > 64) return;
  auto read = [](const std::string& text, double& out) {
    try {
      out = runtime::Val(text);
      return 0;
    } catch (const runtime::VbError& e) {
      return e.Number() == 0 ? -1 : e.Number();
    }
  };
  double plain = 0, general = 0;
  if (read(input, plain) != read(" " + input, general)) std::abort();
  if (std::bit_cast<std::uint64_t>(plain) != std::bit_cast<std::uint64_t>(general)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // A number beyond the Double range raises on reading (error 6), in the
  // codec as in the reference; a text that reads is checked through.
  const std::int32_t err = ErrorOf([&] { DC_TextToRec(input); });
  const std::int32_t opts_err = ErrorOf([&] { DC_TextToReqOpts(input); });
  const std::int32_t state_err = ErrorOf([&] { DC_TextToReqState(input); });
  if (err != ErrorOf([&] { reference::TextToRec(input); }) ||
      opts_err != ErrorOf([&] { reference::TextToOpts(input); }) ||
      state_err != ErrorOf([&] { reference::TextToState(input); })) {
    std::abort();
  }
  if (err == 0 && opts_err == 0 && state_err == 0) {
    CheckStable(input);
    CheckAgainstReference(input);
  }
  CheckNumbers(input);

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
