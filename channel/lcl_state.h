// Program-wide values of the localisation engine: the pages folder, the HTML
// length limit, the localiser's queue paths, the pages whose analysis is
// running, and the counters of what was localised. The host program sets the
// folder and the limit at start-up (LCL_DatedReqPath, LCL_LoadMaxLenHTML).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velto {

// The HTML length limit when [Main] "Max Len HTML" is missing or not
// positive: a limit of 0 would empty every page.
inline constexpr std::int32_t kLclDefaultMaxLenHTML = 1000000;

struct LclState {
  // The pages folder, ending in "\".
  std::string gPAFN_DirPages;
  // Today's dated request page.
  std::string DatedReqPath;
  // DC_locl2velto.ini and DC_get2locl.ini.
  std::string LoclResultQ;
  std::string LoclInQ;
  // [Main] TimeOutSkipWhenRefresh.
  bool SkipWhenRefresh = false;
  // Characters of HTML that are analysed.
  std::int32_t MaxLenHTML = kLclDefaultMaxLenHTML;
  // Pages whose analysis is running (guards against frames that contain
  // each other).
  std::vector<std::string> PagesInProgress;
  // What the engine wrote since the last reset.
  std::int32_t PagesWritten = 0;
  std::int32_t StyleSheetsWritten = 0;
  std::int32_t ContainersWritten = 0;
  // Outputs that could not be written (LclOutput::Commit), and the system
  // error of the last one (0 when it had none).
  std::int32_t OutputFailures = 0;
  int LastOutputError = 0;
  void reset() { *this = LclState(); }
};
LclState& LCL_State();

// Sets the text constants (carriage return, two carriage returns, line feed)
// and zeroes the counters.
void LCL_ResetCounters();
// The HTML length limit in force.
std::int32_t LCL_MaxLenHTML();
// Sets the limit; a value that is not positive sets the default.
void LCL_SetMaxLenHTML(std::int32_t limit);
// Reads [Main] "Max Len HTML" of the main settings INI into the limit.
void LCL_LoadMaxLenHTML();
// The pages folder.
const std::string& LCL_PagesDir();

}  // namespace velto
