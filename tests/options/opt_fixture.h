// A fixture for the options dialogs: the dialog engine's headless fixture
// with the installed screens.ini of the repository in a temporary prefix,
// the settings files at their places, and snapshots of the files so that a
// test can say exactly which entries a dialog wrote.
#pragma once

#include <map>
#include <sstream>

#include "channel/dcreq.h"
#include "options/opt_files.h"
#include "pages/sets_settings.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/shipped_param.h"

namespace velto::testing {

class OptionsDlgTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    prefix_.WriteFile(screens_, Installed("screens.ini"));
    prefix_.WriteFile(settings_, Installed("Hoardix.ini"));
    PAFN_State().gPAFN_MainIni = settings_;
    OPT_Files().screens = screens_;
    OPT_Files().ftr = ftr_;
    DC_State().req_queue = queue_;
    SET_State().HoardSetsIni = sets_;
  }

  static std::string Installed(const std::string& name) {
    return ShippedParam(name);
  }

  // Every entry of a file as "[section] key" -> value.
  std::map<std::string, std::string> Entries(const std::string& file) {
    std::map<std::string, std::string> out;
    std::istringstream in(prefix_.Exists(file) ? prefix_.ReadFile(file) : std::string());
    std::string line, section;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      if (line.front() == '[') {
        section = line.substr(1, line.rfind(']') - 1);
        continue;
      }
      const auto eq = line.find('=');
      out["[" + section + "] " + line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
    }
    return out;
  }
  // The entries that differ between two snapshots: "<entry>=<new value>", or
  // "<entry> gone".
  static std::map<std::string, std::string> Changed(const std::map<std::string, std::string>& before,
                                                    const std::map<std::string, std::string>& after) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : after) {
      const auto it = before.find(k);
      if (it == before.end() || it->second != v) out[k] = v;
    }
    for (const auto& [k, v] : before) {
      if (!after.count(k)) out[k] = "(gone)";
    }
    return out;
  }

  // The control of table number c in a control array (the first of its kind
  // is element 0).
  template <typename T>
  static T& Ctl(platform::ControlArray<T>& arr, std::int32_t c) {
    return c > 0 && arr.Exists(c) ? arr(c) : arr(0);
  }
  static Msgbxform& Dlg(platform::Form& f) { return static_cast<Msgbxform&>(f); }

  const std::string screens_ = "C:\\Velto Data\\param\\screens.ini";
  const std::string ftr_ = "C:\\Velto Data\\param\\HoardixFtr.ini";
  const std::string queue_ = "C:\\Velto Data\\param\\DC_ReqURL.ini";
  const std::string sets_ = "C:\\Velto Data\\param\\HoardSets.ini";
};

}  // namespace velto::testing
