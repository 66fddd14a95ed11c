// Options definitions, option strings and control-state records from
// arbitrary INI text, built into a "No show" dialog: the engine may raise
// run-time errors on nonsense, but must never crash, hang or fail otherwise.
//
// The input is written as the definition file. [Opts] Def names the control
// list (as an options definition does), [Opts] Options is the dialog's option
// string and [States] <n> the control-state record of control n.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/core/arr.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_state.h"
#include "dialogs/xctl.h"
#include "platform/forms/form.h"
#include "platform/headless.h"
#include "platform/profile.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;
const char* const kFile = "C:\\f.ini";

void Setup() {
  static const bool done = [] {
    const std::string root = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/velto-dialog-fuzz-" + std::to_string(getpid());
    std::filesystem::create_directories(root + "/drive_c");
    velto::runtime::SetPrefix(root);
    velto::TXT_InitConsts();
    // Questions of the INI layer answer 0 (carry on) and show nothing.
    velto::HostHooks() = velto::SilentHostHooks();
    velto::platform::HeadlessBackend::Instance().SetQuiet(true);
    return true;
  }();
  (void)done;
}

void Run(const std::string& input) {
  using velto::runtime::Variant;
  velto::VbArray<std::string> defs, vals;
  velto::ARR_Tbl lists;
  velto::XctlBindList binds;
  std::string list_section, values_file = kFile;
  bool no_inline = true;
  std::int32_t buttons = 0;
  velto::XCTL_BuildCtls("Opts", "Def", kFile, true, defs, vals, lists, binds, list_section, true, 1, no_inline,
                        buttons);
  for (std::int32_t i = 1; i <= defs.UBound(); ++i) {
    const std::string state = velto::INI_GetV("States", std::to_string(i), kFile, velto::INI_MissingMode::kEmpty);
    if (!state.empty()) velto::ARR_Put2D(lists, static_cast<std::int16_t>(i), 0, Variant(state));
  }
  velto::XCTL_LoadVals("Opts", kFile, defs, vals, lists, binds, values_file, "");
  const std::string options = velto::INI_GetV("Opts", "Options", kFile, velto::INI_MissingMode::kEmpty);
  const std::string captions = velto::INI_GetV("Opts", "Buttons", kFile, velto::INI_MissingMode::kEmpty);
  std::string details;
  std::shared_ptr<velto::Msgbxform> dialog;
  velto::MB_Dialog(input.substr(0, 200), Variant(captions), Variant("No show|" + options), "", defs, vals, lists,
                   details, dialog);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  Setup();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(velto::runtime::ToNative(kFile), std::ios::binary | std::ios::trunc) << input;
  velto::platform::ProfileClearCache();
  velto::INI_State().reset();
  velto::MB_State().reset();
  try {
    Run(input);
  } catch (const velto::runtime::VbError&) {
    // A run-time error is the engine's answer to a nonsense definition.
  }
  velto::MB_UnloadDialogs("");
  velto::platform::ResetFormsForTest();
  return 0;
}
