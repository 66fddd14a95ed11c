// The sequence editor: the elements of a text array in a list with the
// buttons "&Up" and "Do&wn"; each press moves the selected element one place
// and the dialog shows again at the same place, until another button ends
// it. The array is reordered in place. With the Up/Down buttons left out the
// same dialog is a plain pick list.
//
// Contract:
// - MB_SeqEditorIdx tags every element with its index before editing behind
//   an index separator that occurs in no element; the separator stays in the
//   module so that MB_SeqNewOrder can reorder companion arrays afterwards.
// - Only the run started by MB_SeqEditorIdx shows the elements cut at the
//   separator; a later plain editor shows every element whole, even one that
//   holds the old separator.
// - The loop ends on the extra button, on a button of more_buttons or on a
//   cancel number beyond the editor's own buttons; then no dialog instance
//   stays loaded. Up on the first and Down on the last element change
//   nothing.
// - The token search fails with 9910 when no separator is free.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/vbtypes.h"

namespace velto {

struct MbSeqArgs {
  std::string message;
  // Caption: "- Sequence for " and what; a what beginning with "|" is the
  // whole caption without that character.
  std::string what;
  // Each line is the element's index, ". " and its text.
  bool numbered = false;
  std::int32_t first = 0;
  // Width and height of the list in twips, "6000|4000" when empty.
  std::string list_size;
  std::string extra_options;
  // One more button after Up and Down (the default button); empty for none.
  std::string extra_button;
  // Further buttons appended unchanged, beginning with "|".
  std::string more_buttons;
  // Below 1: the cancel number is the extra button's; else the last button
  // of the editor plus cancel_offset.
  std::int32_t cancel_offset = 0;
  // In: the element to select (-1: the first); out: the selected element.
  std::int32_t current = -1;
  bool no_up_down = false;
};

std::int16_t MB_SeqEditor(MbSeqArgs& a, VbArray<std::string>& items);
// Tags items(i) with separator and i, then edits with Up/Down from the first
// element; the items stay tagged.
std::int16_t MB_SeqEditorIdx(MbSeqArgs& a, VbArray<std::string>& items);
// After MB_SeqEditorIdx: companion(offset + i - shift) becomes the old
// companion(offset + k - shift), k the index before editing of edited(i).
void MB_SeqNewOrder(const VbArray<std::string>& edited, std::int32_t shift, VbArray<std::string>& companion,
                    std::int32_t offset);

// The index separator last chosen by MB_SeqEditorIdx (empty: none).
std::string& MB_SeqIndexSeparator();

}  // namespace velto
