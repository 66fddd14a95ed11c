// The display switcher on hostile page text. Properties: for the script
// group, hiding and showing again gives back the page byte for byte when the
// page holds no comments but the shown script markers; a block value that is set reads
// back as set; no group crashes either way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "channel/lcl_block.h"
#include "channel/lcl_markers.h"
#include "channel/lcl_state.h"
#include "common/text/txt.h"
#include "pages/pg_markers.h"

namespace {

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  velto::TXT_InitConsts();
  velto::LCL_SetMaxLenHTML(20000);
}

// True when every "<!--" of the page opens a shown script marker.
bool OnlyMarkerComments(const std::string& page) {
  const std::string open = velto::LCL_ShownMarker(velto::kLclScriptMarkers.Open);
  const std::string close = velto::LCL_ShownMarker(velto::kLclScriptMarkers.Close);
  for (std::size_t at = page.find("<!--"); at != std::string::npos; at = page.find("<!--", at + 1)) {
    if (page.compare(at, open.size(), open) != 0 && page.compare(at, close.size(), close) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup();
  const std::string page(reinterpret_cast<const char*>(data), size);
  // 1. Round trip of the script group.
  std::string probe = page;
  if (velto::PG_SwitchMarkers(probe, velto::kLclScriptMarkers, true) == 0) {
    std::string text = page;
    velto::PG_SwitchMarkers(text, velto::kLclScriptMarkers, false);
    velto::PG_SwitchMarkers(text, velto::kLclScriptMarkers, true);
    // Checked where the page has no comments of its own (the splitter and
    // a browser may end odd comments differently).
    if (text != page && OnlyMarkerComments(page)) std::abort();
  }
  // 2. Every group both ways, and block values.
  for (const auto& g : {velto::kLclImageMarkers, velto::kLclObjectMarkers, velto::kLclLinkInfoMarkers}) {
    std::string text = page;
    velto::PG_SwitchMarkers(text, g, false);
    velto::PG_SwitchMarkers(text, g, true);
  }
  std::string text = page;
  if (velto::PG_SetBlockValue(text, "EM", "True") > 0) {
    std::vector<std::string> keys, values;
    velto::LCL_ParseInfoBlock(text, keys, values, 0);
    if (velto::LCL_InfoGet(keys, values, "EM") != "True") std::abort();
  }
  return 0;
}
