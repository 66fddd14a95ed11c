// Dialog layout: the form is as wide as its message lines and button row
// need (two thirds of the screen at most for the message, the work area at
// most for anything), never narrower than its longest word or widest
// control, and as high as its content; the message sits beside its icon; the
// buttons stand in centred rows that wrap after MaxBpl. All sizes are twips.
//
// The steps run inside MB_Dialog in this order: width, message label, the
// control builder, button rows (MB_PlaceButtons), height, validation panel.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/vbtypes.h"
#include "dialogs/mb_options.h"
#include "dialogs/mb_state.h"
#include "dialogs/msgbxform.h"

namespace velto {

// Places captions 1..m of `captions` as button rows from pos.Y down.
void MB_PlaceButtons(Msgbxform& dialog, MBLayoutPos& pos, MBButtspec& spec,
                     const VbArray<std::string>& captions, std::int32_t m);

struct MbWidthInputs {
  std::string label_text;
  std::int32_t caption_count = 0;
  float icon_room = 615;
  float work_area_width = 0;
  const VbArray<std::string>* CtlDefs = nullptr;
  const VbArray<std::string>* CtlVals = nullptr;
  MBBaseFont base;
};
void MB_WidthStep(Msgbxform& dialog, MBButtspec& spec, MBLayoutPos& pos, const MbDialogOpts& opts,
                  const MbWidthInputs& in);
void MB_MessageLabelStep(Msgbxform& dialog, MBButtspec& spec, MBLayoutPos& pos,
                         const MbDialogOpts& opts, const std::string& label_text, float icon_room,
                         float design_height);
void MB_HeightStep(Msgbxform& dialog, const MBLayoutPos& pos, const MbDialogOpts& opts);
void MB_ValidationPanelStep(Msgbxform& dialog, MBButtspec& spec, MBLayoutPos& pos,
                            const std::string& text);

}  // namespace velto
