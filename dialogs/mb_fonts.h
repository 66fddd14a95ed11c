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
void MB_RowLayout(Msgbxform& dialog, const MbRowMetrics& metrics, const std::string& definition,
                  std::int32_t& row_count_INOUT, float& next_top_INOUT, platform::Control& control,
                  CtlRect& prev_rect_INOUT, float& share_width_INOUT, std::int32_t index,
                  const VbArray<std::string>& CtlDefs, const VbArray<std::string>& CtlVals,
                  float& row_width_OUT, const MBBaseFont& base, platform::Control* prev_control);
void MB_BreakLongRuns(Msgbxform& dialog, const std::string& text, float width);
inline void MB_FitMsgLabel(Msgbxform& dialog, const std::string& text, float width) {
  MB_BreakLongRuns(dialog, text, width);
}
// The text with a blank inserted after every 90 characters of a run that
// holds no blank, CR or LF (one blank appended at the end).
std::string MB_BreakRuns(const std::string& text);

}  // namespace velto
