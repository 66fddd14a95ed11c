/*
 * Links menu items into a tree through parent_ and shows a part of it as a pop-up. The tree is not
 * stored as child lists: Items finds the children by scanning the parent's controls and sorts them
 * by order_, which Adopted assigns. Form::PopupMenu builds on this and raises Click for the item
 * chosen.
 */
#include "platform/controls/menu.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "platform/forms/backend.h"
#include "platform/forms/errors.h"
#include "platform/forms/form.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

Menu::Menu() = default;

unsigned Menu::Caps() const { return kCapVisible | kCapEnabled; }

void Menu::SetCaption(std::string_view v) {
  caption_ = std::string(v);
  Changed("Caption");
}

void Menu::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  Changed("Checked");
}

void Menu::SetParentMenu(Menu* parent) {
  // Climbs from the proposed parent to the top and refuses this item anywhere on the way. A loop
  // would keep CanBePicked from ever ending.
  for (Menu* m = parent; m != nullptr; m = m->parent_) {
    if (m == this) Raise(kErrInvalidPropertyValue);
  }
  parent_ = parent;
}

std::vector<Menu*> Menu::Items() const {
  std::vector<Menu*> out;
  for (Control* c : Parent().Controls()) {
    auto* m = dynamic_cast<Menu*>(c);
    if (m != nullptr && m->parent_ == this && m->IsLoaded()) out.push_back(m);
  }
  // Sorting is needed because a run-time array element can be created after menus that must follow
  // it.
  std::stable_sort(out.begin(), out.end(), [](Menu* a, Menu* b) { return a->order_ < b->order_; });
  return out;
}

bool Menu::CanBePicked() const {
  for (const Menu* m = this; m != nullptr; m = m->parent_) {
    if (!m->Visible() || !m->Enabled()) return false;
  }
  return true;
}

std::unique_ptr<Control> Menu::CloneForArray() const {
  return std::unique_ptr<Menu>(new Menu(*this));
}

namespace {
// Top-level items and arrays take numbers a million apart, leaving room for
// the run-time elements of an array between its last element and the next.
std::int64_t g_next_menu_order = 1;
}  // namespace

void Menu::Adopted(ControlArrayBase* array) {
  // The first array element, index 0, takes a number of its own like a single item; later ones
  // follow the highest in the array. If element 0 has 2,000,000, the next two get 2,000,001 and
  // 2,000,002, still before a menu at 3,000,000.
  if (array != nullptr && Index() != 0) {
    std::int64_t last = 0;
    for (std::int32_t i : array->Indexes()) {
      last = std::max(last, static_cast<const Menu&>(array->Element(i)).order_);
    }
    order_ = last + 1;
    return;
  }
  order_ = g_next_menu_order * 1'000'000;
  ++g_next_menu_order;
}

// ---- Pop-up menus -----------------------------------------------------------------

void Form::PopupMenu(Menu& menu, std::int32_t /*flags*/, std::optional<float> /*x*/,
                     std::optional<float> /*y*/) {
  if (!IsLoaded()) Raise(kErrObjectUnloaded);
  // Dropping a menu down raises its own Click first (check marks are
  // usually refreshed there).
  menu.FireClick();
  // Collected after the Click, whose handler may have shown, hidden or loaded items.
  std::vector<Menu*> items;
  for (Menu* m : menu.Items()) {
    if (m->Visible()) items.push_back(m);
  }
  Menu* chosen = Backend().ChoosePopupItem(*this, menu, items);
  // The list offered also holds disabled items and separators, so the choice is tested here. A
  // null choice raises nothing.
  if (chosen != nullptr && chosen->IsLoaded() && chosen->Visible() && chosen->Enabled() &&
      !chosen->IsSeparator()) {
    chosen->FireClick();
  }
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<Menu> kProperties[] = {
    {"caption", 0, Getter<&Menu::Caption>, Setter<&Menu::SetCaption>},
    {"checked", 0, Getter<&Menu::Checked>, Setter<&Menu::SetChecked>},
};

}  // namespace

bool Menu::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool Menu::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
