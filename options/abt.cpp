#include "options/abt.h"

#include "common/core/err.h"
#include "common/files/fo.h"
#include "common/files/pafn.h"
#include "common/files/shell.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "common/ui/act.h"
#include "dialogs/mb_wrappers.h"
#include "options/opt_files.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "web/ie_objs.h"

namespace velto {

namespace {

constexpr const char* kMakerLine = "Velto is written and maintained by the Velto developers.";
constexpr const char* kContactLines = "Web: https://www.velto.example/";
constexpr const char* kBrowserSection = "Browser For Help";

std::string ReadMain(const std::string& key) { return INI_GetV("Main", key, OPT_MainIni(), INI_MissingMode::kMarker); }
void WriteMain(const std::string& key, const std::string& value) { INI_PutV("Main", key, value, OPT_MainIni()); }

std::int32_t Today() { return TXT_DayNo(runtime::Variant::FromDate(runtime::Now())); }
std::string NowText(const char* pattern) { return runtime::FormatDate(runtime::Now(), pattern); }

std::string HelpFolder() { return PAFN_State().gPAFN_MainDataDir + "\\help\\"; }

// A Windows path with a drive letter becomes a file: address.
std::string AsAddress(const std::string& address) {
  if (address.size() >= 3 && address[1] == ':' && (address[2] == '\\' || address[2] == '/')) {
    return H_PathToFileURL(address);
  }
  return address;
}

}  // namespace

std::string ABT_RawVersion() {
  const std::string parm = INI_GetV("Main", "Parm", OPT_MainIni(), INI_MissingMode::kEmpty);
  return std::string(kAbtBuildStamp) + parm;
}

std::string ABT_VersionText(bool formatted) {
  const std::string raw = ABT_RawVersion();
  if (!formatted) return raw;
  return runtime::Format(runtime::Variant(raw), "@@@.@@@.@@@.@");
}

std::string ABT_VersionNumberText() { return runtime::Format(runtime::Variant(kAbtVersionNumber), "0.00"); }

std::string ABT_AboutText(const std::string& word, const std::string& prefix, const std::string& tail,
                          const std::string& parm_sub) {
  const std::string cr = gCR();
  std::string t;
  // 1.-2. Product, version and build.
  t += prefix + std::string(kProductName) + " " + word + " Version " + ABT_VersionNumberText() + cr;
  t += "Build: " + ABT_VersionText(true) + cr;
  // 3. The maker.
  t += cr + kMakerLine + cr + cr;
  // 4.-5. Where the program and its parameters are.
  t += "Program exe in Directory: " + cr + PAFN_Shown(ACT_ProgramFolder() + "\\") + cr;
  t += cr + "Parameters from Directory: " + cr + PAFN_Shown(PAFN_State().gPAFN_MainDataDir + "\\" + parm_sub) + cr;
  // 6.-8. The range, support and contact lines.
  t += cr + "This product is part of a range of software with consistent shortcut keys and style." + cr;
  t += cr +
       "Please support future development of this range by sending suggestions to the address below and by using "
       "our other products." +
       cr;
  t += cr + kContactLines + tail;
  return t;
}

void ABT_About(const std::string& word, const std::string& prefix, const std::string& tail,
               const std::string& parm_sub) {
  MB_Show(ABT_AboutText(word, prefix, tail, parm_sub), runtime::Variant(std::string("&OK")),
          runtime::Variant(std::string()), "");
}

std::string ABT_StartTemplate() { return HelpFolder() + "getstartpage.htm"; }
std::string ABT_StartPage() { return HelpFolder() + "getstartpagen.htm"; }

void ABT_FirstStartPage() {
  // 1.-2. The time and date of the first use; the date marked for the start
  //       page to be shown at this start.
  if (OPT_IsMissing(ReadMain(kAbtFirstTimeKey))) WriteMain(kAbtFirstTimeKey, NowText("hhnnss"));
  if (OPT_IsMissing(ReadMain(kAbtFirstDateKey))) WriteMain(kAbtFirstDateKey, "|" + NowText("yyyymmdd"));
  // 3. The template's links to the maker's page carry the version only.
  std::string text;
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t to_read = 0;
  std::string reason, details;
  FO_ReadText(ABT_StartTemplate(), 1, 0, kFalse, text, cut, to_read, reason, past_end, details);
  text = runtime::Replace(text, ".htm?--param--", "hoard2003n.htm?" + ABT_RawVersion());
  // 4. The start page, replacing an old one.
  FO_WriteString(ABT_StartPage(), text, reason, "D");
}

std::string ABT_PageAddress(const std::string& address) {
  const std::string full = AsAddress(address);
  return full + (full.find('?') == std::string::npos ? "?" : "") + ABT_RawVersion();
}

bool ABT_OpenPage(platform::Form* form, const std::string& address) {
  // 1. The address with the version query.
  const std::string full = ABT_PageAddress(address);
  // 2. A new browser window.
  bool opened = false;
  IgnoreErrors([&] {
    bool created = false;
    web::BrowserRef own, result, browser;
    opened = web::IE_OpenWindow(full, created, own, true, true, result, browser, "", -1, -1, -1, -1);
  });
  if (opened) return true;
  // 3. The browser named for help pages.
  const std::string ac = INI_GetV(kBrowserSection, "Ac", OPT_MainIni(), INI_MissingMode::kMarker);
  if (OPT_IsMissing(ac)) return false;
  IgnoreErrors([&] {
    std::string action = ac, section = kBrowserSection;
    VbBool skip = kTrue;
    opened = SHL_DoFileAction(form, action, section, full, skip) != kFalse;
  });
  return opened;
}

std::string ABT_SiteURL() {
  std::string site = runtime::Trim(INI_GetV("Main", "MakerSiteURL", OPT_MainIni(), INI_MissingMode::kEmpty));
  if (site.empty()) site = kAbtDefaultSiteURL;
  if (site.back() != '/') site += '/';
  return site;
}

std::string ABT_VersionPageURL() { return ABT_SiteURL() + kAbtVersionPageName; }

void ABT_StartPages(platform::Form* form) {
  // 1. The time of the first use, when it was never recorded.
  if (OPT_IsMissing(ReadMain(kAbtFirstTimeKey))) WriteMain(kAbtFirstTimeKey, NowText("hhnnss"));
  // 2. A marked or missing date of first use makes this the start page's start.
  const std::string date = ReadMain(kAbtFirstDateKey);
  bool first = false;
  if (OPT_IsMissing(date)) {
    WriteMain(kAbtFirstDateKey, NowText("yyyymmdd"));
    first = true;
  } else if (date.find('|') != std::string::npos) {
    WriteMain(kAbtFirstDateKey, date.substr(date.find('|') + 1));
    first = true;
  }
  std::int32_t interval = 0;
  if (first) {
    // 3. The start page, whether or not it opens.
    ABT_OpenPage(form, ABT_StartPage());
    interval = kAbtStartPageDays;
  } else {
    // 4. The version page when due; one that did not open is due again.
    const std::string due = ReadMain(kAbtVersionDueKey);
    if (!OPT_IsMissing(due) && Today() < static_cast<std::int32_t>(TXT_Val(due))) return;
    if (!ABT_OpenPage(form, ABT_VersionPageURL())) return;
    interval = kAbtVersionPageDays;
  }
  // 5. The next day the version page is due.
  WriteMain(kAbtVersionDueKey, std::to_string(Today() + interval));
}

}  // namespace velto
