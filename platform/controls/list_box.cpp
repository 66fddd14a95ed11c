/*
 * Runs selection in a list box in three modes: 0 single, 1 toggling, 2 ranges with Shift and Ctrl.
 * In mode 0 the current index is the selection; in the others a flag per item holds it, and the
 * item hooks keep those flags lined up with the items. Mouse and key input that picks an item goes
 * through ClickItem or the move helpers, and the range mode also remembers an anchor row.
 */
#include "platform/controls/list_box.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/controls/colors.h"
#include "platform/forms/errors.h"
#include "platform/forms/input_codes.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

ListBox::ListBox() {
  InitColors(kColorWindowText, kColorWindow);
  InitSize(1215, 1035);
}

unsigned ListBox::Caps() const { return kCapsWindowed; }

void ListBox::SetMultiSelect(std::int16_t v) {
  if (v < 0 || v > 2) Raise(kErrInvalidPropertyValue);
  multi_select_ = v;
}

bool ListBox::Selected(std::int32_t index) const {
  CheckItemIndex(index);
  if (multi_select_ == 0) return index == list_index_;
  return selected_[static_cast<std::size_t>(index)] != 0;
}

void ListBox::SetSelected(std::int32_t index, bool v) {
  CheckItemIndex(index);
  if (multi_select_ == 0) {
    if (v) {
      SetListIndex(index);
    } else if (index == list_index_) {
      // Deselecting the current item means having no current item; deselecting another one does
      // nothing.
      SetListIndex(-1);
    }
    return;
  }
  char& s = selected_[static_cast<std::size_t>(index)];
  // Only a real change of the flag raises the notice and the click.
  if ((s != 0) == v) return;
  s = v ? 1 : 0;
  Changed("Selected");
  FireClick();
}

std::int32_t ListBox::SelCount() const {
  if (multi_select_ == 0) return list_index_ >= 0 ? 1 : 0;
  // Counts flags equal to 1, so code that writes them must store exactly 0 or 1.
  return static_cast<std::int32_t>(std::count(selected_.begin(), selected_.end(), 1));
}

void ListBox::SetListIndex(std::int32_t v) {
  if (v < -1 || v >= ListCount()) Raise(kErrInvalidPropertyValue);
  // In range mode a new index replaces the whole selection and becomes the anchor; -1 leaves the
  // flags as they are.
  if (multi_select_ == 2 && v >= 0) {
    std::fill(selected_.begin(), selected_.end(), 0);
    selected_[static_cast<std::size_t>(v)] = 1;
    anchor_ = v;
  }
  ListControl::SetListIndex(v);
}

void ListBox::Clear() { ListControl::Clear(); }

void ListBox::ItemInserted(std::int32_t index) {
  selected_.insert(selected_.begin() + index, 0);
}

void ListBox::ItemsInserted(const std::vector<char>& added) {
  // New items start unselected; the others keep their selection.
  std::vector<char> selected(added.size(), 0);
  // Walks the old flags with a second index that advances only at kept items: flags {1, 0} with
  // added {0, 1, 0} become {1, 0, 0}. The zeros in added must match the old flags in number.
  std::size_t old = 0;
  for (std::size_t p = 0; p < added.size(); ++p) {
    if (!added[p]) selected[p] = selected_[old++];
  }
  selected_ = std::move(selected);
}

void ListBox::ItemRemoved(std::int32_t index) { selected_.erase(selected_.begin() + index); }

void ListBox::ItemsCleared() {
  selected_.clear();
  anchor_ = -1;
}

void ListBox::ClickItem(std::int32_t index, std::int16_t shift) {
  CheckItemIndex(index);
  // Taken before the change notice, which may end up destroying this control; the check at the end
  // then skips the click on a dead object.
  auto life = LifeToken();
  if (multi_select_ == 0) {
    list_index_ = index;
  } else if (multi_select_ == 1) {
    selected_[static_cast<std::size_t>(index)] ^= 1;
    list_index_ = index;
  } else {
    // Shift wins over Ctrl, and without an anchor it counts for nothing. The anchor stays put
    // here: with anchor 5, a click on 2 selects 2 to 5, and a following one on 7 selects 5 to 7.
    if ((shift & vbShiftMask) != 0 && anchor_ >= 0) {
      std::fill(selected_.begin(), selected_.end(), 0);
      for (std::int32_t i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i) {
        selected_[static_cast<std::size_t>(i)] = 1;
      }
    } else if ((shift & vbCtrlMask) != 0) {
      selected_[static_cast<std::size_t>(index)] ^= 1;
      anchor_ = index;
    } else {
      std::fill(selected_.begin(), selected_.end(), 0);
      selected_[static_cast<std::size_t>(index)] = 1;
      anchor_ = index;
    }
    list_index_ = index;
  }
  Changed("ListIndex");
  if (!life.expired()) FireClick();
}

bool ListBox::DefaultKeyDown(std::int16_t key, std::int16_t shift) {
  return MoveByKey(key, shift);
}

void ListBox::DefaultKeyPress(std::int16_t key_ascii) {
  // Space toggles the current item in mode 1 only; otherwise it goes on to the letter search like
  // other characters.
  if (key_ascii == vbKeySpace && multi_select_ == 1 && list_index_ >= 0) {
    ClickItem(list_index_, 0);
    return;
  }
  MoveByLetter(key_ascii);
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<ListBox> kProperties[] = {
    {"selected", 1, [](const ListBox& c, PropArgs a) -> Value { return c.Selected(a[0]); },
     [](ListBox& c, PropArgs a, const Value& v) { c.SetSelected(a[0], runtime::VarCBool(v)); }},
    {"multiselect", 0, Getter<&ListBox::MultiSelect>, Setter<&ListBox::SetMultiSelect>},
    {"selcount", 0, Getter<&ListBox::SelCount>, nullptr},
    {"text", 0, Getter<&ListBox::Text>, nullptr},
};

}  // namespace

bool ListBox::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || ListControl::GetProp(n, args, out);
}

bool ListBox::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || ListControl::SetProp(n, args, v);
}

}  // namespace velto::platform
