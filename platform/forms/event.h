// The event slot of forms and controls: one handler, fired with the event's
// arguments and the control-array index of the element that raised it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace velto::platform {

// An event slot. A handler takes the event's arguments; a handler that takes
// the control-array index first receives the index of the element that fired
// (as event procedures of control arrays do). Handlers are copied when a
// control-array element is loaded.
template <class... A>
class Event {
 public:
  Event() = default;
  template <class F>
    requires std::is_invocable_v<F&, A...> || std::is_invocable_v<F&, std::int16_t, A...>
  Event& operator=(F f) {
    if constexpr (std::is_invocable_v<F&, std::int16_t, A...>) {
      fn_ = [f = std::move(f)](std::int16_t index, A... a) mutable { f(index, a...); };
    } else {
      fn_ = [f = std::move(f)](std::int16_t, A... a) mutable { f(a...); };
    }
    return *this;
  }
  Event& operator=(std::nullptr_t) {
    fn_ = nullptr;
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  void Fire(std::int16_t index, A... a) const {
    if (fn_) {
      auto copy = fn_;  // a handler may replace itself
      copy(index, a...);
    }
  }

 private:
  std::function<void(std::int16_t, A...)> fn_;
};

}  // namespace velto::platform
