// Dialog fonts, formats and control sizing: the INI font every dialog takes
// when it loads ([MB formats] "MB all Fontname", "MB all Size", "MB all Bold",
// "MB all Italic" of the main settings file, reached through "::*"), each
// control's font from the base font plus its definition's font variation, widening a
// control to its caption, the row layout of controls marked with "_", and the
// breaking of over-long runs in a message.
//
// Font settings a control does not take are skipped silently. A spec font
// size counts relative to an 8-point base once the base is above 9.6 points.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/vbtypes.h"
#include "common/ui/ctl.h"
#include "dialogs/mb_state.h"
#include "dialogs/msgbxform.h"

namespace velto {

inline constexpr std::string_view kMbFontSection = "MB formats";
inline constexpr std::string_view kMbFontKeyPrefix = "MB all ";
// The longest run of a message left without a blank.
inline constexpr std::size_t kMbLongestRun = 90;

void MB_DlgLoad(Msgbxform& dialog, std::string& override_INOUT);
void MB_ApplyIniFonts(Msgbxform& dialog, std::string& override_INOUT);
void MB_ApplySpecFont(platform::Control& control, const VbArray<std::string>& spec,
                      const MBBaseFont& base);
inline void MB_ApplyCtlFont(platform::Control& control, const VbArray<std::string>& spec,
                            const MBBaseFont& base) {
  MB_ApplySpecFont(control, spec, base);
}
void MB_FitToCaption(Msgbxform& dialog, platform::Control& control, float extra, float margin);

// The row layout metrics: the dialog's width, the left margin, the gap.
struct MbRowMetrics {
  float width = 0;
  float left_margin = 120;
  float gap = 60;
};
// What one entry's place in a row is worked out from: the metrics, the
// entry's definition and index in the control table, the table itself
// (CtlDefs and CtlVals, read in place) and the base font the row's members
// are measured in.
struct MbRowRequest {
  MbRowMetrics metrics;
  std::string definition;
  std::int32_t index = 0;
  const VbArray<std::string>* CtlDefs = nullptr;
  const VbArray<std::string>* CtlVals = nullptr;
  MBBaseFont base;
};
// The row carried from one entry to the next, in and out: the members still
// to come, the cursor below the controls, the previous control's rectangle
// and each member's share of the line; and, out, the width the measured row
// needs (set only when an entry starts a row).
struct MbRowResult {
  std::int32_t row_count = 0;
  float next_top = 0;
  CtlRect prev_rect;
  float share_width = 0;
  float row_width = 0;
};
// Places `control`, just put below `prev_control` (nullptr: none to narrow),
// beside it when its definition carries the row mark "_".
void MB_RowLayout(Msgbxform& dialog, platform::Control& control, platform::Control* prev_control,
                  const MbRowRequest& req, MbRowResult& row);
void MB_BreakLongRuns(Msgbxform& dialog, const std::string& text, float width);
inline void MB_FitMsgLabel(Msgbxform& dialog, const std::string& text, float width) {
  MB_BreakLongRuns(dialog, text, width);
}
// The text with a blank inserted after every 90 characters of a run that
// holds no blank, CR or LF (one blank appended at the end).
std::string MB_BreakRuns(const std::string& text);

}  // namespace velto
