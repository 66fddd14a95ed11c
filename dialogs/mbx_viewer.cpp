#include "dialogs/mbx_viewer.h"

#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "dialogs/msgbxform.h"
#include "platform/controls/list_control.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace velto {

MbxState& MBX_State() {
  static MbxState state;
  return state;
}

namespace {

// Clears the busy flag however the viewer returns.
struct BusyGuard {
  ~BusyGuard() { MBX_State().busy = false; }
};

}  // namespace

std::int16_t MBX_ShowItem(const std::string& ItemWord, std::string& Msg_INOUT, const VbArray<std::string>& Items,
                          const VbArray<std::string>& Texts, std::int32_t& First_INOUT,
                          const std::string& ExtraButtons, std::int32_t& Chosen_OUT, std::int32_t Init,
                          const std::string& Options, std::string& Details_INOUT) {
  MbxState& st = MBX_State();
  // 1. One viewer at a time.
  if (st.busy) runtime::Raise(kErrViewerOpen);
  st.busy = true;
  const BusyGuard guard;
  const std::int32_t first = First_INOUT;
  // 2. "&OK" is button 1, the extra buttons follow.
  std::string buttons;
  VbBool reset = kTrue;
  const std::int16_t ok = MB_AddButt("&OK", buttons, reset);
  if (!ExtraButtons.empty()) {
    VbArray<std::string> extra;
    CHUNK_Split(ExtraButtons, extra, 1, CHUNK_EscMark);
    for (const std::string& caption : extra.Items()) MB_AddButt(caption, buttons, reset);
  }
  // 3. The default message, also for the caller.
  if (Msg_INOUT.empty()) Msg_INOUT = "Select a " + ItemWord + " to display it.\rPress OK to exit.\r";
  // 4. The texts shifted by First, for the click.
  L_ListS texts;
  if (Texts.IsDimensioned()) {
    texts.ReDim(Texts.LBound(), Texts.UBound());
    for (std::int32_t i = Texts.LBound(); i <= Texts.UBound(); ++i) texts(i) = Texts(i);
  }
  st.texts.Erase();
  L_CopyS(texts, st.texts, first);
  // 5. The list: single click shows the item's text (-4).
  const std::int32_t init = Init == -1 ? first : Init;
  VbArray<std::string> defs(0, 0), vals(0, 0);
  ARR_Tbl lists(0, 0, 0, 0);
  const std::int32_t list = MB_AddCtlsFromArr(Items, "", init, "ListBox", MB_CtlSpec("12000|2000|||||True||||||||||||-4"),
                                              defs, vals, lists, true, first, -1);
  // 6. Space between the list and the box.
  MB_AddCtl("JustAddHeight", MB_CtlSpec("240"), "", defs, vals, lists, false);
  // 7. The multi-line box with the starting item's text.
  st.text_entry = MB_AddCtl("TextBox", MB_CtlSpec("12000|3000||||||||True"), Texts(init + 1), defs, vals, lists, false);
  // 8. Esc and the close box mean OK.
  std::shared_ptr<Msgbxform> dialog;
  const std::int16_t r = MB_Dialog(Msg_INOUT, runtime::Variant(buttons), runtime::Variant(MBO_Esc(ok) + Options),
                                   "Show " + ItemWord, defs, vals, lists, Details_INOUT, dialog);
  // 9. The selected position relative to First; the button counted from OK as 0.
  Chosen_OUT = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(1, ARR_Get2DStr(lists, list, 0)))) - first;
  return static_cast<std::int16_t>(r - 1);
}

void MB_ListClick(Msgbxform& dialog, platform::Control& list) {
  // A list filled before the dialog shows raises Click for each row it
  // selects; a hidden dialog acts on none, so its tag is not read for them.
  if (!dialog.Visible()) return;
  // Selecting many rows raises Click once per row with the same tag: the
  // action code of the last tag read is kept, so only a changed tag is
  // taken apart again.
  static std::string last_tag;
  static std::int32_t last_code = 0;
  static bool have_last = false;
  const std::string& tag = list.Tag();
  if (!have_last || tag != last_tag) {
    last_code = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(9, tag)));
    last_tag = tag;
    have_last = true;
  }
  const std::int32_t code = last_code;
  if (code >= 1) {
    MB_ButtonPressed(dialog, static_cast<std::int16_t>(code));
  } else if (code == kMbClickShowsText) {
    MBX_ShowClickedText(dialog, list);
  }
}

void MBX_ShowClickedText(Msgbxform& dialog, platform::Control& list) {
  const MbxState& st = MBX_State();
  // 1. The viewer's box: the first multi-line box when it carries the
  // viewer's entry number, else the element of that number.
  platform::TextBox* box = nullptr;
  if (dialog.fTextBoxM.Exists(0) && TXT_Val(CHUNK_Get(3, dialog.fTextBoxM(0).Tag())) == st.text_entry) {
    box = &dialog.fTextBoxM(0);
  } else if (dialog.fTextBoxM.Exists(st.text_entry)) {
    box = &dialog.fTextBoxM(st.text_entry);
  }
  const auto* items = dynamic_cast<const platform::ListControl*>(&list);
  if (box == nullptr || items == nullptr || items->ListIndex() < 0) return;
  // 2. The item's text.
  const std::string text = L_GetS(st.texts, items->ListIndex() + 1, "");
  try {
    box->SetText(text);
  } catch (const runtime::VbError& e) {
    // 5. Other failures reach the Click handler.
    if (text.size() <= kMbxShownOnFailure) throw;
    // 4. A long text the box refused: its beginning, marked as cut.
    MB_MsgOK("Error " + std::to_string(e.Number()) + " - " + e.Description() +
                 " when try to show that item. Press OK to attempt to show only the first 30,000 bytes");
    box->SetText(text.substr(0, kMbxShownOnFailure) + "\r\n\r\n.... TRUNCATED due to error.");
  }
}

}  // namespace velto
