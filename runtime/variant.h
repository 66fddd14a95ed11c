// A value of any kind, with the language's conversion and comparison rules:
// Empty reads as 0 and as "", Null propagates (converting it raises error 94),
// and in a comparison a number never equals a text (a number sorts before
// any text). Value-semantic; an object reference is shared.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "runtime/text.h"

namespace velto::runtime {

enum VbVarType : std::int16_t {
  vbEmpty = 0, vbNull = 1, vbInteger = 2, vbLong = 3, vbSingle = 4, vbDouble = 5, vbDate = 7,
  vbString = 8, vbObject = 9, vbBoolean = 11
};

// Base of everything a Variant can refer to as an object.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string TypeName() const { return "Object"; }
};
using ObjectRef = std::shared_ptr<Object>;

struct NullValue {
  bool operator==(const NullValue&) const = default;
};
inline constexpr NullValue kNull{};

// A date serial held as a Date rather than a Double.
struct DateValueTag {
  double serial = 0;
  bool operator==(const DateValueTag&) const = default;
};

class Variant {
 public:
  Variant() = default;
  Variant(NullValue) : v_(kNull) {}
  Variant(std::int16_t x) : v_(x) {}
  Variant(std::int32_t x) : v_(x) {}
  Variant(float x) : v_(x) {}
  Variant(double x) : v_(x) {}
  Variant(bool x) : v_(x) {}
  Variant(std::string x) : v_(std::move(x)) {}
  Variant(std::string_view x) : v_(std::string(x)) {}
  Variant(const char* x) : v_(std::string(x)) {}
  Variant(ObjectRef x) : v_(std::move(x)) {}
  static Variant FromDate(double serial) {
    Variant v;
    v.v_ = DateValueTag{serial};
    return v;
  }
  static Variant Nothing() { return Variant(ObjectRef{}); }

  VbVarType VarType() const;
  bool IsEmpty() const { return v_.index() == 0; }
  bool IsNull() const { return v_.index() == 1; }
  bool IsObject() const { return std::holds_alternative<ObjectRef>(v_); }
  bool IsText() const { return std::holds_alternative<std::string>(v_); }
  // Integer, Long, Single, Double, Boolean or Date.
  bool IsNumber() const;

  // Direct access; each raises error 13 when the Variant holds another kind.
  const std::string& Text() const;
  const ObjectRef& Obj() const;

  // The value as a Double: numbers, Boolean (-1/0), Date serial, Empty (0),
  // numeric text; Null raises 94, other text 13.
  double ToDouble() const;
  // The text form (CStr): Empty "", Boolean "True"/"False", a Date in the
  // general date form, numbers in their shortest form; Null raises 94.
  std::string ToText() const;

  // Exact equality of kind and value (not the language's comparison).
  bool SameAs(const Variant& other) const { return v_ == other.v_; }

 private:
  using Storage = std::variant<std::monostate, NullValue, std::int16_t, std::int32_t, float, double,
                               bool, DateValueTag, std::string, ObjectRef>;
  Storage v_;
};

// The language's comparison: -1, 0 or 1, or no value when either side is
// Null. Two numbers compare as numbers, two texts as texts (`mode`), Empty
// as 0 against a number and as "" against a text, a number is less than a
// text. Comparing objects raises error 13.
std::optional<int> Compare(const Variant& a, const Variant& b, CompareMode mode = vbBinaryCompare);
// a = b as a condition: False when either side is Null.
bool Equals(const Variant& a, const Variant& b, CompareMode mode = vbBinaryCompare);
inline bool operator==(const Variant& a, const Variant& b) { return Equals(a, b); }

bool IsEmpty(const Variant& v);
bool IsNull(const Variant& v);
bool IsObject(const Variant& v);
bool VarIsNumeric(const Variant& v);  // numbers, Boolean, Empty, numeric text
bool VarIsDate(const Variant& v);     // a Date, or a text that reads as one
VbVarType VarType(const Variant& v);
std::string TypeName(const Variant& v);

// Conversions of a Variant; the templates keep text and number arguments on
// the plain overloads of convert.h.
std::int16_t VarCInt(const Variant& v);
std::int32_t VarCLng(const Variant& v);
float VarCSng(const Variant& v);
double VarCDbl(const Variant& v);
bool VarCBool(const Variant& v);
double VarCDate(const Variant& v);
std::string VarCStr(const Variant& v);

// Only a Variant itself matches (no conversion to one), so that the plain
// overloads keep text and number arguments.
template <class V>
concept VariantArg = std::same_as<V, Variant>;

bool IsNumeric(const VariantArg auto& v) { return VarIsNumeric(v); }
bool IsDate(const VariantArg auto& v) { return VarIsDate(v); }
std::int16_t CInt(const VariantArg auto& v) { return VarCInt(v); }
std::int32_t CLng(const VariantArg auto& v) { return VarCLng(v); }
float CSng(const VariantArg auto& v) { return VarCSng(v); }
double CDbl(const VariantArg auto& v) { return VarCDbl(v); }
bool CBool(const VariantArg auto& v) { return VarCBool(v); }
double CDate(const VariantArg auto& v) { return VarCDate(v); }
std::string CStr(const VariantArg auto& v) { return VarCStr(v); }

// The general date form: "m/d/yyyy", "h:nn:ss AM/PM", or both.
std::string GeneralDateText(double serial);

}  // namespace velto::runtime
