// ProgressInfoform: the window of one progress report. PIS_Start (pis.h)
// loads a fresh instance per report and PIS_Done unloads it.
//
// Contract:
// - The Tag is "Progress report no: " and the report number; PIS_PrevOpenReport
//   finds the open reports by it.
// - fCancel (Stop) is the cancel button; chunk 3 of its Tag true makes it
//   abort without asking. A Stop sets the module's pending abort (1066),
//   delivered to the task by its next drawing PIS_Update or its PIS_Done.
// - fOK is hidden while the task runs; its click hides the window, which ends
//   the modal wait of PIS_Done.
// - A right-button release with Shift and Ctrl toggles the "!!." marker in
//   front of the information text; a marked report waits for OK at its end.
// - The handlers trap their own failures and report them to ErrorHandler
//   under their own names; all but fCancel_Click return at once while
//   MSE_DoEvents pumps (a task in progress), so Stop is honoured mid-task.
#pragma once

#include <cstdint>
#include <string>

#include "platform/controls/command_button.h"
#include "platform/controls/label.h"
#include "platform/controls/picture_box.h"
#include "platform/forms/form.h"

namespace velto {

// The marker that makes a report wait for OK at its end.
inline constexpr std::string_view kPisConfirmMarker = "!!.";

class ProgressInfoform : public platform::Form {
 public:
  ProgressInfoform();

  // Controls (design values in twips).
  platform::Label& fOpinformationlabel = Add<platform::Label>("fOpinformationlabel");
  platform::Label& fUnitsdonelabel = Add<platform::Label>("fUnitsdonelabel");
  platform::Label& fActiondonelabel = Add<platform::Label>("fActiondonelabel");
  platform::Label& fLabel2 = Add<platform::Label>("fLabel2");
  platform::Label& fTimesteplabel = Add<platform::Label>("fTimesteplabel");
  platform::Label& fLabel1 = Add<platform::Label>("fLabel1");
  platform::Label& fTimetotallabel = Add<platform::Label>("fTimetotallabel");
  platform::PictureBox& fOpProgressBarpicture = Add<platform::PictureBox>("fOpProgressBarpicture");
  platform::Label& fOpProgressWordslabel = Add<platform::Label>("fOpProgressWordslabel");
  platform::CommandButton& fOK = Add<platform::CommandButton>("fOK");
  platform::CommandButton& fCancel = Add<platform::CommandButton>("fCancel");

  // Events.
  void Form_Load() override;
  void Form_QueryUnload(std::int16_t& cancel, std::int16_t unload_mode) override;
  void Form_MouseUp(std::int16_t button, std::int16_t shift, float x, float y) override;
  void fCancel_Click();
  void fOK_Click();
};

}  // namespace velto
