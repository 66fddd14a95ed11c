// Which Velto this is, and the maker's pages: the version text, the About
// box, the start page built on the first start after an installation, and
// the version page opened every 30 days.
//
// Contract:
// - The version text is the build stamp followed by [Main] "Parm" of the
//   main settings; formatted, its digits are grouped "@@@.@@@.@@@.@".
// - ABT_OpenPage opens a page of the maker in a new browser window (a path
//   becomes a file: address), else with the program of [Browser For Help]
//   "Ac". The address gets "?" (when it has none) and the version text, and
//   nothing else: no error log, no first-use or installation date. Nothing
//   is filled into the page.
// - ABT_StartPages opens the start page once (the start that finds the
//   first-use date marked with "|" or missing), then the version page at
//   most every 30 days (the first 14 days after the start page). A version
//   page that did not open is tried again at the next start.
// - Dates of first use are kept in the main settings and never sent.
#pragma once

#include <string>

#include "common/core/program_info.h"

namespace velto {

namespace platform {
class Form;
}

inline constexpr const char* kAbtBuildStamp = kBuildStamp;
inline constexpr double kAbtVersionNumber = kVersionNumber;
inline constexpr const char* kAbtFirstTimeKey = "tm--7271848.11";
inline constexpr const char* kAbtFirstDateKey = "dt--7271488.11";
inline constexpr const char* kAbtVersionDueKey = "SysCD--1726";
// The default of [Main] "MakerSiteURL", the folder of the maker's pages.
inline constexpr const char* kAbtDefaultSiteURL = "https://www.velto.example/";
inline constexpr const char* kAbtVersionPageName = "chkversion-veltohoard2003.htm";
inline constexpr std::int32_t kAbtStartPageDays = 14;
inline constexpr std::int32_t kAbtVersionPageDays = 30;

std::string ABT_RawVersion();
std::string ABT_VersionText(bool formatted);
// "2.00": the version number as the About box and reports show it.
std::string ABT_VersionNumberText();
// The text of the About box.
std::string ABT_AboutText(const std::string& word, const std::string& prefix, const std::string& tail,
                          const std::string& parm_sub);
void ABT_About(const std::string& word, const std::string& prefix, const std::string& tail,
               const std::string& parm_sub);
// The help folder's start template and the start page built from it.
std::string ABT_StartTemplate();
std::string ABT_StartPage();
void ABT_FirstStartPage();
// The address with the version query.
std::string ABT_PageAddress(const std::string& address);
bool ABT_OpenPage(platform::Form* form, const std::string& address);
void ABT_StartPages(platform::Form* form);
// The maker's version page and the folder of the maker's pages.
std::string ABT_SiteURL();
std::string ABT_VersionPageURL();

}  // namespace velto
