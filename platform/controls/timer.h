// A timer on the message loop: ticks every Interval ms while Enabled and
// its form is loaded; may be disabled or unloaded inside its own tick.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/control.h"
#include "platform/forms/event.h"
#include "platform/forms/object.h"
#include "platform/loop.h"

namespace velto::platform {

class Timer : public Control {
 public:
  Timer();
  ~Timer() override;
  std::string TypeName() const override { return "Timer"; }
  unsigned Caps() const override;
  std::int32_t Interval() const { return interval_; }
  void SetInterval(std::int32_t ms);  // 0 .. 65535, else 380
  bool TimerEnabled() const { return Enabled(); }
  Event<> TimerEvent;  // the Timer event

 protected:
  Timer(const Timer& other);
  std::unique_ptr<Control> CloneForArray() const override { return std::unique_ptr<Timer>(new Timer(*this)); }
  void OnUnload() override;
  void EnabledChanged() override { Sync(); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  friend class Form;
  void Sync();
  std::int32_t interval_ = 0;
  std::unique_ptr<LoopTimer> timer_;
};

}  // namespace velto::platform
