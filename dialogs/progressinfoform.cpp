#include "dialogs/progressinfoform.h"

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "dialogs/pis.h"
#include "platform/forms/input_codes.h"

namespace velto {

namespace {

constexpr const char* kAbortQuestion = "Abort requested. Press OK to confirm abort or Cancel to continue.";
constexpr const char* kConfirmPrefix = "Confirm req.";

bool EventsOff() { return MSE_State().MSE_EventsOff != kFalse; }

}  // namespace

ProgressInfoform::ProgressInfoform() : Form("ProgressInfoform") {
  SetCaption("status");
  // Form_Load puts the product word in front: other programs see the window
  // only with its final title.
  TitleSetInLoad();
  SetBorderStyle(3);
  Move(0, 0, 4200, 2900);

  fOpinformationlabel.SetCaption("please wait ..........");
  fOpinformationlabel.SetWordWrap(true);
  fOpinformationlabel.Move(120, 60, 3855, 585);
  fUnitsdonelabel.SetCaption("nnn units of mmm done");
  fUnitsdonelabel.Move(120, 690, 3855, 195);
  fActiondonelabel.SetCaption("Last action completed");
  fActiondonelabel.Move(120, 930, 3855, 195);

  // The bar and the percentage inside it.
  fOpProgressBarpicture.Move(120, 1200, 2535, 225);
  fOpProgressBarpicture.SetAutoRedraw(true);
  fOpProgressBarpicture.SetBackColor(kPisBackColor);
  fOpProgressWordslabel.SetContainer(&fOpProgressBarpicture);
  fOpProgressWordslabel.SetCaption(" ");
  fOpProgressWordslabel.Move(1050, 15, 600, 195);

  fLabel2.SetCaption("Step sec.s:");
  fLabel2.Move(2760, 1200, 900, 195);
  fTimesteplabel.SetCaption(" ");
  fTimesteplabel.Move(3660, 1200, 420, 195);
  fLabel1.SetCaption("Total:");
  fLabel1.Move(2760, 1440, 900, 195);
  fTimetotallabel.SetCaption(" ");
  fTimetotallabel.Move(3660, 1440, 420, 195);

  fOK.SetCaption("&OK");
  fOK.SetDefault(true);
  fOK.SetVisible(false);
  fOK.Move(600, 1800, 1215, 375);
  fCancel.SetCaption("Sto&p");
  fCancel.SetCancel(true);
  fCancel.SetVisible(false);
  fCancel.Move(2280, 1800, 1215, 375);

  fCancel.Click = [this] { fCancel_Click(); };
  fOK.Click = [this] { fOK_Click(); };
}

void ProgressInfoform::Form_Load() {
  if (EventsOff()) return;
  ErrTrap t("Form_Load", this);
  t([&] { SetCaption(std::string(kProductName) + " - " + Caption()); });
}

void ProgressInfoform::Form_QueryUnload(std::int16_t& /*cancel*/, std::int16_t /*unload_mode*/) {
  // The window may always be closed.
}

void ProgressInfoform::Form_MouseUp(std::int16_t button, std::int16_t shift, float /*x*/, float /*y*/) {
  if (EventsOff()) return;
  ErrTrap t("Form_MouseUp", this);
  t([&] {
    // 1. Shift+Ctrl with the right button toggles the confirmation marker.
    if (button != platform::vbRightButton || shift != (platform::vbShiftMask | platform::vbCtrlMask)) return;
    const std::string info = fOpinformationlabel.Caption();
    const std::string marker(kPisConfirmMarker);
    if (info.compare(0, marker.size(), marker) == 0) {
      fOpinformationlabel.SetCaption(TXT_AfterLast(info, marker));
    } else {
      fOpinformationlabel.SetCaption(marker + kConfirmPrefix + marker + info);
    }
  });
}

void ProgressInfoform::fCancel_Click() {
  // Stop works while a task pumps events, so the events-off flag is not
  // tested here.
  ErrTrap t("fCancel_Click", this);
  t([&] {
    if (IsTrueTxt(CHUNK_GetObjTag(3, fCancel)) != kFalse) {
      PIS_State().PISState = static_cast<std::int16_t>(kErrPisAbort);
      return;
    }
    if (MB_Msg(std::string(kAbortQuestion), std::string("1"), std::string(), std::string()) == 1) {
      PIS_State().PISState = static_cast<std::int16_t>(kErrPisAbort);
    }
  });
  // A Stop that failed on its way still stops the task.
  if (t.Failed()) PIS_State().PISState = static_cast<std::int16_t>(kErrPisAbort);
}

void ProgressInfoform::fOK_Click() {
  if (EventsOff()) return;
  ErrTrap t("fOK_Click", this);
  t([&] { Hide(); });
}

}  // namespace velto
