// The settings files the options dialogs read and write, and the few helpers
// they share for settings that may be missing.
//
// Contract:
// - The main settings file is the INI layer's (PAFN_State().gPAFN_MainIni),
//   the request queue the channel's (DC_State().req_queue), the sets file the
//   set engine's. screens.ini and HoardixFtr.ini are set by the start-up in
//   OPT_Files(); left empty they are those names in the data folder's param
//   folder.
// - A value read with the marker mode that is still the missing-entry marker
//   is never written anywhere: OPT_CopyEntry erases the target instead, so a
//   setting missing before stays missing.
#pragma once

#include <string>

namespace velto {

struct OptFiles {
  std::string screens;  // screens.ini
  std::string ftr;      // HoardixFtr.ini
  void reset() { *this = OptFiles(); }
};
OptFiles& OPT_Files();

std::string OPT_MainIni();
std::string OPT_ScreensIni();
std::string OPT_FtrIni();
std::string OPT_ReqQueue();
std::string OPT_SetsIni();

// True when a read value is the missing-entry marker.
bool OPT_IsMissing(const std::string& value);
// Copies one entry; a missing source entry erases the target entry.
void OPT_CopyEntry(const std::string& from_section, const std::string& from_key, const std::string& from_file,
                   const std::string& to_section, const std::string& to_key, const std::string& to_file);

}  // namespace velto
