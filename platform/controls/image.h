// An image: a windowless picture holder, optionally stretched to its size.
#pragma once

#include <memory>
#include <string>

#include "platform/forms/control.h"
#include "platform/forms/object.h"
#include "platform/forms/picture.h"

namespace velto::platform {

// Holds a picture and a flag for stretching it. Both setters just store their value and announce
// no change. Cloning for a control array goes through the copy constructor, so a new member added
// here is carried into clones as far as its own copying allows.
class Image : public Control {
 public:
  Image();
  std::string TypeName() const override { return "Image"; }
  unsigned Caps() const override;
  const Picture& GetPicture() const { return picture_; }
  void SetPicture(const Picture& p) { picture_ = p; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v) { stretch_ = v; }

 protected:
  std::unique_ptr<Control> CloneForArray() const override { return std::make_unique<Image>(*this); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  Picture picture_;
  bool stretch_ = false;
};

}  // namespace velto::platform
