// Small value types shared by the common library: the 16-bit boolean of the
// language (True = -1), the sentinels of optional numeric arguments, and a
// one-dimensional array whose lower bound the caller chooses.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "runtime/vb_error.h"

namespace velto {

using Integer = std::int16_t;
using Long = std::int32_t;
using Byte = std::uint8_t;

// A 16-bit boolean: True is -1, False is 0. Operations that take one treat any
// non-zero value as true unless they say they count only kTrue.
using VbBool = std::int16_t;
inline constexpr VbBool kTrue = -1;
inline constexpr VbBool kFalse = 0;
constexpr VbBool ToVbBool(bool b) { return b ? kTrue : kFalse; }

// Sentinels of optional numeric arguments.
inline constexpr std::int32_t kPosNotGiven = -2147483647 - 1;  // a position not given
inline constexpr std::int32_t kLenNotGiven = 2147483647;       // a length not given (to the end)
inline constexpr std::int32_t kEndNotGiven = -2147483647;      // an end position not given

// A one-dimensional array with a chosen lower bound. A default-constructed
// array has no storage ("not dimensioned"); asking it for bounds or elements,
// or asking any array for an index outside its bounds, raises error 9.
template <class T>
class VbArray {
 public:
  VbArray() = default;
  VbArray(std::int32_t lower, std::int32_t upper) { ReDim(lower, upper); }
  VbArray(std::int32_t lower, std::initializer_list<T> items) : lower_(lower), items_(items) {}

  bool IsDimensioned() const { return !items_.empty(); }
  std::int32_t LBound() const {
    Check();
    return lower_;
  }
  std::int32_t UBound() const {
    Check();
    return lower_ + static_cast<std::int32_t>(items_.size()) - 1;
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }

  // Fresh storage lower..upper, every element default. upper below lower
  // raises error 9, as it does for the language's ReDim.
  void ReDim(std::int32_t lower, std::int32_t upper) {
    if (upper < lower) runtime::Raise(runtime::kErrSubscript);
    lower_ = lower;
    items_.assign(static_cast<std::size_t>(static_cast<std::int64_t>(upper) - lower + 1), T{});
  }
  // Keeps the elements that stay inside the new upper bound.
  void ReDimPreserve(std::int32_t upper) {
    if (upper < lower_) runtime::Raise(runtime::kErrSubscript);
    items_.resize(static_cast<std::size_t>(static_cast<std::int64_t>(upper) - lower_ + 1));
  }
  void Erase() {
    items_.clear();
    lower_ = 0;
  }

  T& operator()(std::int32_t i) { return items_[Offset(i)]; }
  const T& operator()(std::int32_t i) const { return items_[Offset(i)]; }

  // Direct access for code that builds an array in one go.
  std::vector<T>& Items() { return items_; }
  const std::vector<T>& Items() const { return items_; }
  void Assign(std::int32_t lower, std::vector<T> items) {
    lower_ = lower;
    items_ = std::move(items);
  }

 private:
  void Check() const {
    if (items_.empty()) runtime::Raise(runtime::kErrSubscript);
  }
  std::size_t Offset(std::int32_t i) const {
    std::int64_t off = static_cast<std::int64_t>(i) - lower_;
    if (off < 0 || off >= static_cast<std::int64_t>(items_.size())) runtime::Raise(runtime::kErrSubscript);
    return static_cast<std::size_t>(off);
  }

  std::int32_t lower_ = 0;
  std::vector<T> items_;
};

}  // namespace velto
