/*
 * Keeps the texts of a list in items_ and their numbers in item_data_, two vectors that must stay
 * equal in length and order. Adding and removing first put the vectors and the current and new
 * positions right, then call a hook so that a derived list can update its own per-item state, and
 * give the Changed notice last. Key and letter moves end in the virtual SetListIndex, which raises
 * Click.
 */
#include "platform/controls/list_control.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/forms/errors.h"
#include "platform/forms/input_codes.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

void ListControl::AddItem(std::string_view item, std::optional<std::int32_t> index) {
  std::size_t pos = items_.size();
  // A given index wins over sorting, even in a sorted list. An index equal to the count is allowed
  // and appends.
  if (index) {
    if (*index < 0 || static_cast<std::size_t>(*index) > items_.size()) {
      Raise(runtime::kErrInvalidCall);
    }
    pos = static_cast<std::size_t>(*index);
  } else if (sorted_) {
    // After every item that sorts equal or before: a binary search, so that
    // filling a sorted list stays quick for long lists.
    auto it = std::upper_bound(items_.begin(), items_.end(), item,
                               [](std::string_view a, const std::string& b) {
                                 // upper_bound passes the new text first and the stored item
                                 // second, so the test reads "new sorts before stored".
                                 return runtime::StrComp(a, b, runtime::vbTextCompare) < 0;
                               });
    // Adding "b" to "A", "B", "C" stops at "C", the first item that "b" sorts before, and gives
    // place 2.
    pos = static_cast<std::size_t>(it - items_.begin());
  }
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos), std::string(item));
  item_data_.insert(item_data_.begin() + static_cast<std::ptrdiff_t>(pos), 0);
  auto p = static_cast<std::int32_t>(pos);
  // An insertion at or before the current item pushes it down: with ListIndex 2, adding at 1 makes
  // it 3, adding at 3 leaves it. The field is set directly because the same item stays current, so
  // no Click is due.
  if (list_index_ >= p) ++list_index_;
  new_index_ = p;
  ItemInserted(p);
  Changed("List");
}

namespace {

// The order of a sorted list: a case-insensitive 1252 text comparison.
bool SortsBefore(std::string_view a, std::string_view b) {
  // Must agree with the comparison in AddItem, or a bulk fill would order items differently from
  // single adds. Equal texts give false, as the standard sorting algorithms require.
  return runtime::StrComp(a, b, runtime::vbTextCompare) < 0;
}

}  // namespace

void ListControl::AddItems(std::vector<std::string> items) {
  if (items.empty()) return;
  // 1. Each new item takes its place after every item that sorts equal or
  // before, earlier ones included: a stable sort of the new items merged
  // after the equal old ones. A sorted list whose items are out of order
  // (filled at given indexes) takes them one by one, as AddItem places them.
  if (sorted_ && !std::is_sorted(items_.begin(), items_.end(), SortsBefore)) {
    // On this path each item gives its own hook call and its own Changed notice.
    for (const std::string& item : items) AddItem(item);
    return;
  }
  const std::size_t old_count = items_.size();
  // Marks final positions, not places in the call: one entry for each item the list will hold, 1
  // where it is new.
  std::vector<char> added(old_count + items.size(), 0);
  std::int32_t last_at = -1;
  if (!sorted_) {
    // 2. Unsorted: at the end, in their order.
    std::fill(added.begin() + static_cast<std::ptrdiff_t>(old_count), added.end(), 1);
    last_at = static_cast<std::int32_t>(added.size()) - 1;
    // One growth for the whole fill, still geometric across fills.
    if (items_.capacity() < added.size()) items_.reserve(std::max(added.size(), 2 * items_.capacity()));
    for (std::string& item : items) items_.push_back(std::move(item));
    item_data_.resize(items_.size(), 0);
  } else {
    // 3. Sorted: each new item remembers its place in the call, so that the
    // last one's final place is its NewIndex.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stability keeps texts that compare equal in the order of the call, which is where one-by-one
    // adding would leave them.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return SortsBefore(items[a], items[b]); });
    std::vector<std::string> merged;
    std::vector<std::int32_t> data;
    merged.reserve(added.size());
    data.reserve(added.size());
    std::size_t o = 0, n = 0;
    while (o < old_count || n < order.size()) {
      // On a tie the old item goes first, since the new one must sort strictly before it to be
      // taken. Old "a", "c" with new "B", "A" merge to "a", "A", "B", "c"; added is 0, 1, 1, 0 and
      // NewIndex becomes 1, the place of "A", the last in the call.
      const bool take_new =
          n < order.size() && (o == old_count || SortsBefore(items[order[n]], items_[o]));
      if (take_new) {
        if (order[n] + 1 == items.size()) last_at = static_cast<std::int32_t>(merged.size());
        added[merged.size()] = 1;
        // Moving the string out is possible because n then steps past it and it is not compared
        // again.
        merged.push_back(std::move(items[order[n]]));
        data.push_back(0);
        ++n;
      } else {
        merged.push_back(std::move(items_[o]));
        data.push_back(item_data_[o]);
        ++o;
      }
    }
    items_ = std::move(merged);
    item_data_ = std::move(data);
  }
  // 4. The current item keeps its text; NewIndex names the last one added.
  if (list_index_ >= 0) {
    std::int32_t old = -1;
    // Counts old items until it reaches the current one. With added 0, 1, 1, 0 and ListIndex 1,
    // the second old item is found at position 3, the new ListIndex.
    for (std::size_t p = 0; p < added.size(); ++p) {
      if (!added[p] && ++old == list_index_) {
        list_index_ = static_cast<std::int32_t>(p);
        break;
      }
    }
  }
  new_index_ = last_at;
  ItemsInserted(added);
  Changed("List");
}

// The positions are final ones, so they must be handed over in rising order: by the time p is
// reported, everything below it is already in place, and a derived list can insert its own entry
// at p.
void ListControl::ItemsInserted(const std::vector<char>& added) {
  for (std::size_t p = 0; p < added.size(); ++p) {
    if (added[p]) ItemInserted(static_cast<std::int32_t>(p));
  }
}

void ListControl::RemoveItem(std::int32_t index) {
  if (!ValidIndex(index, items_.size())) Raise(runtime::kErrInvalidCall);
  items_.erase(items_.begin() + index);
  item_data_.erase(item_data_.begin() + index);
  // Removing the current item leaves none current, without a Click. An item further down moves up
  // one place with its index.
  if (list_index_ == index) {
    list_index_ = -1;
  } else if (list_index_ > index) {
    --list_index_;
  }
  new_index_ = -1;
  // Keeps TopIndex on an item: with five items and TopIndex 4, a removal makes it 3. An emptied
  // list gets 0.
  if (top_index_ >= ListCount()) top_index_ = std::max(0, ListCount() - 1);
  ItemRemoved(index);
  Changed("List");
}

void ListControl::Clear() {
  // The qualified call runs this class's reset even if a derived class overrides it; derived state
  // is reached through ItemsCleared.
  ListControl::ResetRuntimeContent();
  Changed("List");
}

void ListControl::ResetRuntimeContent() {
  items_.clear();
  item_data_.clear();
  list_index_ = -1;
  new_index_ = -1;
  top_index_ = 0;
  ItemsCleared();
}

// Returning an empty text instead of raising lets ListBox::Text pass a ListIndex of -1 straight
// in.
std::string ListControl::List(std::int32_t index) const {
  if (!ValidIndex(index, items_.size())) return {};
  return items_[static_cast<std::size_t>(index)];
}

// The text is replaced where it stands, so a sorted list can end up out of order; AddItems tests
// for that before it merges.
void ListControl::SetList(std::int32_t index, std::string_view text) {
  CheckItemIndex(index);
  items_[static_cast<std::size_t>(index)] = std::string(text);
  Changed("List");
}

void ListControl::SetListIndex(std::int32_t v) {
  if (v < -1 || v >= ListCount()) Raise(kErrInvalidPropertyValue);
  // Choosing the current item again raises no Click. Otherwise the index is stored before the
  // hook, the notice and Click, so all of them see the new one.
  if (v == list_index_) return;
  list_index_ = v;
  ListIndexMoved();
  Changed("ListIndex");
  FireClick();
}

void ListControl::CheckItemIndex(std::int32_t index) const {
  if (!ValidIndex(index, items_.size())) Raise(kErrInvalidPropertyIndex);
}

std::int32_t ListControl::ItemData(std::int32_t index) const {
  CheckItemIndex(index);
  return item_data_[static_cast<std::size_t>(index)];
}

void ListControl::SetItemData(std::int32_t index, std::int32_t v) {
  CheckItemIndex(index);
  item_data_[static_cast<std::size_t>(index)] = v;
}

void ListControl::SetTopIndex(std::int32_t v) {
  // 0 is accepted even for an empty list, where no item has that index.
  if (v < 0 || (v > 0 && v >= ListCount())) Raise(kErrInvalidPropertyValue);
  top_index_ = v;
}

bool ListControl::MoveByKey(std::int16_t key, std::int16_t /*shift*/) {
  const std::int32_t count = ListCount();
  std::int32_t target;
  switch (key) {
    case vbKeyUp:
      target = list_index_ - 1;
      break;
    case vbKeyDown:
      target = list_index_ + 1;
      break;
    case vbKeyHome:
      target = 0;
      break;
    case vbKeyEnd:
      target = count - 1;
      break;
    case vbKeyPageUp:
      target = list_index_ - 10;
      break;
    case vbKeyPageDown:
      target = list_index_ + 10;
      break;
    default:
      return false;
  }
  // Must come before the clamp, whose upper bound would be -1 here, below its lower one. The key
  // still counts as handled.
  if (count == 0) return true;
  // Targets may lie outside the list until here: PageDown from 3 in a list of five gives 13 and
  // lands on 4, and Up with no current item gives -2 and lands on 0.
  SetListIndex(std::clamp(target, 0, count - 1));
  return true;
}

void ListControl::MoveByLetter(std::int16_t key_ascii) {
  const std::int32_t count = ListCount();
  if (count == 0 || key_ascii <= 32 || key_ascii > 255) return;
  unsigned char want = runtime::LowerChar(static_cast<unsigned char>(key_ascii));
  // Starts after the current item and wraps, ending on the current item itself: from 2 in a list
  // of four it tries 3, 0, 1, 2. Repeating a letter therefore steps through the items that begin
  // with it.
  for (std::int32_t step = 1; step <= count; ++step) {
    std::int32_t i = ((list_index_ < 0 ? -1 : list_index_) + step) % count;
    const std::string& item = items_[static_cast<std::size_t>(i)];
    if (!item.empty() && runtime::LowerChar(static_cast<unsigned char>(item[0])) == want) {
      SetListIndex(i);
      return;
    }
  }
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<ListControl> kProperties[] = {
    {"list", 1, [](const ListControl& c, PropArgs a) -> Value { return c.List(a[0]); },
     [](ListControl& c, PropArgs a, const Value& v) { c.SetList(a[0], runtime::VarCStr(v)); }},
    {"itemdata", 1, [](const ListControl& c, PropArgs a) -> Value { return c.ItemData(a[0]); },
     [](ListControl& c, PropArgs a, const Value& v) { c.SetItemData(a[0], runtime::VarCLng(v)); }},
    {"listcount", 0, Getter<&ListControl::ListCount>, nullptr},
    {"listindex", 0, Getter<&ListControl::ListIndex>, Setter<&ListControl::SetListIndex>},
    {"newindex", 0, Getter<&ListControl::NewIndex>, nullptr},
    {"sorted", 0, Getter<&ListControl::Sorted>, Setter<&ListControl::SetSorted>},
    {"topindex", 0, Getter<&ListControl::TopIndex>, Setter<&ListControl::SetTopIndex>},
};

}  // namespace

// The table is tried first and Control only gets names it did not handle, so an entry here takes
// precedence over one of the base class.
bool ListControl::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool ListControl::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
