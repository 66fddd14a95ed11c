// The common dialog control: file open and save, font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/control.h"
#include "platform/forms/font.h"
#include "platform/forms/object.h"

namespace velto::platform {

class CommonDialog : public Control {
 public:
  CommonDialog();
  std::string TypeName() const override { return "CommonDialog"; }
  unsigned Caps() const override;
  std::string file_name;
  std::string filter;
  std::int16_t filter_index = 1;
  std::string init_dir;
  std::string dialog_title;
  std::string default_ext;
  std::int32_t flags = 0;
  bool cancel_error = false;
  std::int32_t max_file_size = 260;
  Font font;
  // The dialogs; Cancel with CancelError set raises 32755, else leaves the
  // properties unchanged (FileName stays as it was).
  void ShowOpen();
  void ShowSave();
  void ShowFont();
  // Action: 1 open, 2 save, 4 font.
  void SetAction(std::int16_t action);

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<CommonDialog>(*this);
  }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  void ShowFile(bool save);
  void Cancelled();
};

}  // namespace velto::platform
