// One table per control kind drives both reading and writing its properties
// by name, so that the name of a property is decoded in one place only. An
// entry names the property (lower case, as Object::GetProperty passes it),
// the number of indexes it takes (List(i): 1, TextMatrix(r, c): 2), how it
// is read and how it is written; a read-only property has no writer, a
// write-only one (Sort, Action) no reader. An entry may ask for control
// capabilities: it then exists only for controls having one of them.
//
// A name the table does not have, or a direction the entry lacks, is passed
// on to the base class's table (ReadProperty and WriteProperty answer false).
// The number of indexes is checked before anything is read or written: a
// wrong number raises 450 and changes nothing.
//
// Plain properties use the adaptors Getter<&C::X> and Setter<&C::SetX>: the
// setter's parameter type decides the conversion of the value (text,
// Boolean, Integer, Long or Single), as the language converts assignments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/forms/object.h"
#include "platform/forms_internal.h"
#include "runtime/variant.h"

namespace velto::platform::forms_detail {

template <class C>
struct Property {
  std::string_view name;
  std::size_t indexes = 0;
  Value (*get)(const C&, PropArgs) = nullptr;
  void (*set)(C&, PropArgs, const Value&) = nullptr;
  unsigned caps = 0;  // 0: every control of the kind has it
};

template <class C>
bool HasCaps(const C& object, const Property<C>& p) {
  return p.caps == 0 || (object.Caps() & p.caps) != 0;
}

template <class C, std::size_t N>
bool ReadProperty(const Property<C> (&table)[N], const C& object, std::string_view name,
                  PropArgs args, Value& out) {
  for (const Property<C>& p : table) {
    if (p.name != name || p.get == nullptr || !HasCaps(object, p)) continue;
    NeedArgs(args, p.indexes);
    out = p.get(object, args);
    return true;
  }
  return false;
}

template <class C, std::size_t N>
bool WriteProperty(const Property<C> (&table)[N], C& object, std::string_view name,
                   PropArgs args, const Value& value) {
  for (const Property<C>& p : table) {
    if (p.name != name || p.set == nullptr || !HasCaps(object, p)) continue;
    NeedArgs(args, p.indexes);
    p.set(object, args, value);
    return true;
  }
  return false;
}

// ---- Adaptors for plain properties ----------------------------------------------

template <class M>
struct MemberTraits;
template <class C, class R>
struct MemberTraits<R (C::*)() const> {
  using Class = C;
};
template <class C, class A>
struct MemberTraits<void (C::*)(A)> {
  using Class = C;
  using Arg = std::remove_cvref_t<A>;
};

// The value converted to what a setter takes.
template <class A>
auto ConvertValue(const Value& v) {
  if constexpr (std::is_same_v<A, bool>) {
    return runtime::VarCBool(v);
  } else if constexpr (std::is_same_v<A, std::int16_t>) {
    return runtime::VarCInt(v);
  } else if constexpr (std::is_same_v<A, std::int32_t>) {
    return runtime::VarCLng(v);
  } else if constexpr (std::is_same_v<A, float>) {
    return runtime::VarCSng(v);
  } else {
    static_assert(std::is_same_v<A, std::string_view> || std::is_same_v<A, std::string>,
                  "a property setter takes text, Boolean, Integer, Long or Single");
    return runtime::VarCStr(v);
  }
}

template <auto Get>
Value Getter(const typename MemberTraits<decltype(Get)>::Class& object, PropArgs) {
  return Value((object.*Get)());
}

template <auto Set>
void Setter(typename MemberTraits<decltype(Set)>::Class& object, PropArgs, const Value& v) {
  using Arg = typename MemberTraits<decltype(Set)>::Arg;
  (object.*Set)(ConvertValue<Arg>(v));
}

// Adaptors for properties kept in public data members (the common dialog's).
template <class M>
struct FieldTraits;
template <class C, class T>
struct FieldTraits<T C::*> {
  using Class = C;
  using Type = T;
};

template <auto Field>
Value FieldGetter(const typename FieldTraits<decltype(Field)>::Class& object, PropArgs) {
  return Value(object.*Field);
}

template <auto Field>
void FieldSetter(typename FieldTraits<decltype(Field)>::Class& object, PropArgs, const Value& v) {
  object.*Field = ConvertValue<typename FieldTraits<decltype(Field)>::Type>(v);
}

}  // namespace velto::platform::forms_detail
