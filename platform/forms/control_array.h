// Control arrays: controls of one name told apart by an index, element 0
// made at design time and further elements loaded as copies of it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/control.h"

namespace velto::platform {

class Form;

class ControlArrayBase {
 public:
  virtual ~ControlArrayBase() = default;
  const std::string& Name() const { return name_; }
  // Element i; raises 340 when it does not exist.
  Control& Element(std::int32_t index) const;
  bool Exists(std::int32_t index) const;
  // Creates element i as a copy of element 0 (Visible False, at the end of
  // the tab order). Raises 360 when it exists, 340 without element 0.
  Control& Load(std::int32_t index);
  // Removes a run-time element; raises 362 for a design-time one, 340 for a
  // missing one.
  void Unload(std::int32_t index);
  std::int32_t LBound() const;  // raises 340... when empty: never (element 0 stays)
  std::int32_t UBound() const;
  std::int32_t Count() const { return static_cast<std::int32_t>(elements_.size()); }
  // The existing indexes in ascending order.
  std::vector<std::int32_t> Indexes() const;

 protected:
  ControlArrayBase(Form& form, std::string name) : form_(&form), name_(std::move(name)) {}

 private:
  friend class Form;
  Form* form_;
  std::string name_;
  std::map<std::int32_t, Control*> elements_;
};

template <class T>
class ControlArray : public ControlArrayBase {
 public:
  ControlArray(Form& form, std::string name) : ControlArrayBase(form, std::move(name)) {}
  T& operator()(std::int32_t index) const { return static_cast<T&>(Element(index)); }
  T& operator[](std::int32_t index) const { return static_cast<T&>(Element(index)); }
  T& Load(std::int32_t index) { return static_cast<T&>(ControlArrayBase::Load(index)); }
};

}  // namespace velto::platform
