// A menu item. Top-level items have no parent menu; items are ordered as
// added (run-time elements of a menu array follow the array's last element).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/control_array.h"
#include "platform/forms/object.h"

namespace velto::platform {

class Menu : public Control {
 public:
  Menu();
  std::string TypeName() const override { return "Menu"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  // A caption of "-" is a separator.
  bool IsSeparator() const { return caption_ == "-"; }
  Menu* ParentMenu() const { return parent_; }
  // Makes this item a sub-item of `parent` (design time), at the end.
  void SetParentMenu(Menu* parent);
  // The sub-items in display order (loaded ones only).
  std::vector<Menu*> Items() const;
  // Visible, enabled and every parent visible and enabled.
  bool CanBePicked() const;

 protected:
  Menu(const Menu& other) = default;
  std::unique_ptr<Control> CloneForArray() const override;
  // Places the item in display order: a new top-level item or array after
  // every earlier one, a run-time array element after its array's last.
  void Adopted(ControlArrayBase* array) override;
  bool OnMenuBar() const override { return parent_ == nullptr && Visible(); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  std::string caption_;
  bool checked_ = false;
  Menu* parent_ = nullptr;
  std::int64_t order_ = 0;
};

}  // namespace velto::platform
