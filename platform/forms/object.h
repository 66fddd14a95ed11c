// What forms and controls share: properties read and written by name, with
// values the runtime's Variant holds. A name the object does not have raises
// 438; a wrong number of indexes raises 450.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "runtime/variant.h"

namespace velto::platform {

// Property values are the runtime's Variant: numbers from numeric text,
// booleans as -1/0, a non-numeric text as a number raises 13. Forms and
// controls are objects a Variant can hold (Form::Ref, Control::Ref).
using Value = runtime::Variant;

using PropArgs = std::span<const std::int32_t>;

class Object : public runtime::Object {
 public:
  // The type name as the language's TypeName reports it ("TextBox", or the
  // form's class name).
  std::string TypeName() const override = 0;

  // Properties read and set by name, ignoring case. Indexed properties
  // (List(i), TextMatrix(r, c) ...) take their indexes. A name the object
  // does not have raises 438; a wrong number of indexes raises 450.
  Value GetProperty(std::string_view name) const { return GetProperty(name, {}); }
  Value GetProperty(std::string_view name, std::initializer_list<std::int32_t> args) const;
  void SetProperty(std::string_view name, const Value& value) { SetProperty(name, {}, value); }
  void SetProperty(std::string_view name, std::initializer_list<std::int32_t> args,
                   const Value& value);

 protected:
  // Overrides handle the lower-case name and return false for names they do
  // not know, after asking their base class.
  virtual bool GetProp(std::string_view name, PropArgs args, Value& out) const = 0;
  virtual bool SetProp(std::string_view name, PropArgs args, const Value& value) = 0;
  virtual void CheckAlive() const {}
};

}  // namespace velto::platform
