// Set-window actions on arbitrary input: codes reach pDoAcFromTmr from the
// toolbar band, the browser's context menu and key definitions, so any action
// number with any parameter text runs or describes a code (or nothing)
// without crashing, and the window is idle again afterwards: dProcessingAc
// back to 0, and a result only for the run and describe actions.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/files/pafn.h"
#include "common/text/txt.h"
#include "platform/profile.h"
#include "testing/test_user.h"
#include "runtime/paths.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_state.h"

namespace {

velto::BlocksSetfrm& Window() {
  static std::shared_ptr<velto::BlocksSetfrm> frm = [] {
    const std::string root = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/velto-set-actions-fuzz-" + std::to_string(getpid());
    std::filesystem::create_directories(root + "/drive_c");
    velto::runtime::SetPrefix(root);
    velto::TXT_InitConsts();
    const std::string ini = "C:\\Hoardix.ini";
    std::ofstream(velto::runtime::ToNative(ini), std::ios::binary | std::ios::trunc)
        << "[Main]\r\nCntColorsBRAGY=1|2|3|4|5|6\r\nKey Delay Secs=0\r\n";
    velto::platform::ProfileClearCache();
    velto::PAFN_State().gPAFN_MainIni = ini;
    auto w = velto::platform::NewForm<velto::BlocksSetfrm>();
    w->Load();
    velto::SET_SetCurrentWin(w);
    return w;
  }();
  return *frm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velto::BlocksSetfrm& w = Window();
  std::int32_t ac = 0;
  if (size >= 4) {
    std::memcpy(&ac, data, 4);
    data += 4;
    size -= 4;
  }
  const std::string parm(reinterpret_cast<const char*>(data), size);
  const std::string result = w.pDoAcFromTmr(ac, parm);
  if (w.dProcessingAc != 0) std::abort();
  if (ac != -1 && ac != -2 && !result.empty()) std::abort();
  if (ac == -1 && !result.empty()) std::abort();
  // Keeps the headless display's notices of pop-ups from piling up.
  velto::platform::TestUser().Reset();
  return 0;
}
