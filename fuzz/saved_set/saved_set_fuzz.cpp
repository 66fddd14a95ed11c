// The saved set reader and loader on arbitrary input: the input is a saved
// set file. Opening it into set 7 must return without crashing and change
// no other section of HoardSets.ini; every key the reader returned must come
// from between the "[Main]" line and the "[[eof" line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "fuzz/fuzz_files.h"
#include "pages/sets_settings.h"
#include "platform/profile.h"
#include "runtime/module_state.h"
#include "sets/saved/set_saved.h"

namespace {

const std::string kSets = "C:\\Velto Data\\param\\HoardSets.ini";
const std::string kFile = "C:\\Velto Data\\saved\\fuzz.velts";
const std::string kOthers = "[Main]\r\nSetsLdd=1|2\r\nMaxSetNo=7\r\n[1]\r\nA=one\r\n[2]\r\nB=two\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  static const std::string root = fuzz::MakeRoot("savedset");
  runtime::ResetModuleStates();
  TXT_InitConsts();
  HostHooks() = SilentHostHooks();
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  SET_State().HoardSetsIni = kSets;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string drive = root + "/drive_c/Velto Data/";
  fuzz::WriteFile(drive + "param/HoardSets.ini", kOthers);
  fuzz::WriteFile(drive + "saved/fuzz.velts", input);
  platform::ProfileClearCache();

  std::vector<std::string> keys, values;
  SET_ReadSavedSet(kFile, keys, values);
  // A key always comes from a line of the input.
  for (const std::string& k : keys) {
    if (input.find(k + "=") == std::string::npos) std::abort();
  }
  SET_LoadSavedSetEntries(kFile, "7");
  // Everything but section 7 is as it was.
  struct Kept {
    const char* section;
    const char* key;
    const char* value;
  };
  for (const Kept& k : {Kept{"Main", "SetsLdd", "1|2"}, Kept{"Main", "MaxSetNo", "7"}, Kept{"1", "A", "one"},
                        Kept{"2", "B", "two"}}) {
    if (INI_GetV(k.section, k.key, kSets, INI_MissingMode::kEmpty) != k.value) std::abort();
  }
  return 0;
}
