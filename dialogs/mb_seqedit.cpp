#include "dialogs/mb_seqedit.h"

#include <memory>
#include <utility>

#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mbo.h"
#include "dialogs/msgbxform.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

constexpr const char* kHint = "Select Item and Press Up/Down to change sequence.\r";

std::int16_t RunEditor(MbSeqArgs& a, VbArray<std::string>& items, bool cut_at_separator) {
  // 1. The starting element, the list's size and the caption.
  if (a.current == -1) a.current = a.first;
  std::string list_size = a.list_size.empty() ? "6000|4000" : a.list_size;
  if (list_size.find('|') == std::string::npos) list_size += "|";
  const std::string caption = !a.what.empty() && a.what[0] == '|' ? a.what.substr(1) : "- Sequence for " + a.what;
  const std::string& sep = MB_SeqIndexSeparator();

  std::shared_ptr<Msgbxform> dialog;
  std::string position;
  std::int16_t r = 0;
  for (;;) {
    // 2.1 The list, built anew with the current order.
    MbStrArr defs(0, 0), vals(0, 0);
    ARR_Tbl lists(0, 0, 0, 0);
    const std::int32_t count = items.UBound() - a.first + 1;
    MbStrArr shown(0, count > 0 ? count - 1 : 0);
    for (std::int32_t i = a.first; i <= items.UBound(); ++i) {
      std::string text = items(i);
      if (cut_at_separator && !sep.empty()) text = text.substr(0, text.find(sep));
      if (a.numbered) text = std::to_string(i) + ". " + text;
      shown(i - a.first) = std::move(text);
    }
    MB_AddCtlsFromArr(shown, "", -1, "ListBox", MB_CtlSpec(list_size + "|||||-1"), defs, vals, lists, true, -1,
                      -1);
    ARR_Put2D(lists, 1, 0, runtime::Variant(a.current - a.first));

    // 2.2 The buttons and options.
    std::string buttons;
    VbBool reset = kTrue;
    std::int16_t up = -1000, down = -1000, extra = 0, last = 0;
    std::string hint;
    if (!a.no_up_down) {
      up = MB_AddButt("&Up", buttons, reset);
      down = MB_AddButt("Do&wn", buttons, reset);
      last = down;
      hint = kHint;
    }
    if (!a.extra_button.empty()) last = extra = MB_AddButt(a.extra_button, buttons, reset);
    const std::int32_t cancel = a.cancel_offset < 1 ? extra : last + a.cancel_offset;
    std::string options = MBO_NoHide("", 0, kTrue) + a.extra_options + MBO_Esc(cancel);
    if (extra != 0) options += MBO_DfltButton(extra);
    if (!position.empty()) options += MBO_TopLeft(position);

    // 2.3 The dialog, at the place of the previous pass.
    std::string details;
    r = MB_Dialog(hint + a.message, runtime::Variant(buttons + a.more_buttons), runtime::Variant(options), caption,
                  defs, vals, lists, details, dialog);

    // 2.4 The previous pass's window goes; this one's place is kept.
    MB_UnloadDialogs(dialog ? dialog->Tag() : std::string());
    if (dialog) position = MBO_Number(dialog->Top()) + "|" + MBO_Number(dialog->Left());
    a.current = a.first + static_cast<std::int32_t>(TXT_Val(CHUNK_Get(1, ARR_Get2DStr(lists, 1, 0))));

    // 2.5-2.8 A button past the editor's own ends the loop; Up and Down move the element.
    if (r > last) break;
    if (r == up) {
      if (a.first < a.current && a.current <= items.UBound()) {
        std::swap(items(a.current - 1), items(a.current));
        --a.current;
      }
    } else if (r == down) {
      if (a.first <= a.current && a.current < items.UBound()) {
        std::swap(items(a.current), items(a.current + 1));
        ++a.current;
      }
    } else if (r == extra && extra != 0) {
      break;
    }
  }
  // 3. No window stays.
  MB_UnloadDialogs("");
  return r;
}

}  // namespace

std::string& MB_SeqIndexSeparator() {
  static std::string separator;
  return separator;
}

std::int16_t MB_SeqEditor(MbSeqArgs& a, VbArray<std::string>& items) { return RunEditor(a, items, false); }

std::int16_t MB_SeqEditorIdx(MbSeqArgs& a, VbArray<std::string>& items) {
  // 1. A separator found in no element.
  const std::string joined = CHUNK_Join(items, items.LBound(), "{{||{{");
  // The shortest free token: one character when one is free.
  for (std::int32_t length = 1;; ++length) {
    try {
      MB_SeqIndexSeparator() = TXT_UnusedToken(joined, length, 0, 0);
      break;
    } catch (const runtime::VbError& e) {
      if (e.Number() != kErrNoFreeToken || length == 3) throw;
    }
  }
  // 2. Every element tagged with its index.
  for (std::int32_t i = 0; i <= items.UBound(); ++i) items(i) += MB_SeqIndexSeparator() + std::to_string(i);
  // 3. Up and Down from the first element.
  a.current = -1;
  a.no_up_down = false;
  return RunEditor(a, items, true);
}

void MB_SeqNewOrder(const VbArray<std::string>& edited, std::int32_t shift, VbArray<std::string>& companion,
                    std::int32_t offset) {
  // 1.-2. The companion array, sized for the edited elements.
  const VbArray<std::string> copy = companion;
  companion.ReDim(0, offset + edited.UBound() - shift);
  // 3. Each element takes the companion of its index before editing.
  const std::string& sep = MB_SeqIndexSeparator();
  for (std::int32_t i = 0; i <= edited.UBound(); ++i) {
    const auto k = static_cast<std::int32_t>(TXT_Val(TXT_AfterFirst(edited(i), sep, kTrue)));
    companion(offset + i - shift) = copy(offset + k - shift);
  }
}

}  // namespace velto
