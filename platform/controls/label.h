// A label: a caption the user reads, optionally sized to its text (AutoSize,
// WordWrap). Its access key ("&x") passes the focus to the next control.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/event.h"
#include "platform/forms/font.h"
#include "platform/forms/object.h"

namespace velto::platform {

class Label : public Control {
 public:
  Label();
  std::string TypeName() const override { return "Label"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v);
  // AutoSize: the label takes the size of its caption (with WordWrap: keeps
  // its width and takes the height of the wrapped lines).
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool v);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool v);
  std::int16_t Alignment() const { return alignment_; }
  void SetAlignment(std::int16_t v) { alignment_ = v; }
  std::int16_t BorderStyle() const { return border_style_; }
  void SetBorderStyle(std::int16_t v) { border_style_ = v; }
  // BackStyle: 1 opaque (fills with BackColor), 0 transparent (what lies
  // behind the label shows through, a picture drawn on the form included).
  std::int16_t BackStyle() const { return back_style_; }
  void SetBackStyle(std::int16_t v) { back_style_ = v; }
  void SetFont(const Font& font) override;
  void SetWidth(float v) override;
  Event<> Change;

 protected:
  std::unique_ptr<Control> CloneForArray() const override { return std::make_unique<Label>(*this); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  void Fit();
  std::string caption_;
  bool auto_size_ = false;
  bool word_wrap_ = false;
  std::int16_t alignment_ = 0;
  std::int16_t border_style_ = 0;
  std::int16_t back_style_ = 1;
};

}  // namespace velto::platform
