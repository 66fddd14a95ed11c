// The saved page's frame splitter and frame writer on arbitrary captures.
// - Every call returns.
// - The parts never hold the separator, and joined again they give back the
//   start of the capture (only an incomplete last triple is left out).
// - Every frame file written lies inside the component folder: nothing else
//   appears on the drive.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "channel/lcl_state.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "fuzz/fuzz_files.h"
#include "runtime/vb_error.h"
#include "sets/saving/sav_frames.h"

namespace {

const std::string& Root() {
  static const std::string root = velto::fuzz::MakeRoot("sav-frames-fuzz");
  return root;
}

void CheckSplit(const std::string& input) {
  using namespace velto;
  const SavCapture cap = SAV_SplitCapture(input);
  const std::string sep(kSavFrameSep);
  std::string joined = cap.top;
  auto part = [&](const std::string& p) {
    if (p.find(sep) != std::string::npos) std::abort();
    joined += sep + p;
  };
  if (cap.top.find(sep) != std::string::npos) std::abort();
  for (const SavFrameDoc& f : cap.frames) {
    part(f.url);
    part(f.name);
    part(f.html);
  }
  if (input.compare(0, joined.size(), joined) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckSplit(input);
  const std::string drive = Root() + "/drive_c";
  std::filesystem::remove_all(drive + "/Saved");
  fuzz::WriteFile(drive + "/Velto Data/pages/~saved/cap.htm", input);
  HostHooks() = SilentHostHooks();
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  LCL_State().gPAFN_DirPages = "C:\\Velto Data\\pages\\";
  try {
    std::string top;
    SAV_SaveFrames("C:\\Velto Data\\pages\\~saved\\cap.htm", "C:\\Saved\\page\\", top);
  } catch (const runtime::VbError&) {
    // A run-time error is an answer; only a crash is a failure.
  }
  // Only the component folder and the capture (with the data folder's log) exist.
  for (const auto& e : std::filesystem::recursive_directory_iterator(drive)) {
    if (!e.is_regular_file()) continue;
    const std::string p = e.path().string();
    if (p.starts_with(drive + "/Saved/page/") || p.starts_with(drive + "/Velto Data/")) continue;
    std::abort();
  }
  return 0;
}
