#include "runtime/variant.h"

#include <cmath>
#include <cstdio>

#include "runtime/convert.h"
#include "runtime/date.h"
#include "runtime/vb_error.h"

namespace velto::runtime {
namespace {

constexpr std::int32_t kErrInvalidUseOfNull = 94;

// Every numeric kind as a Double; nullopt for Empty, Null, text and objects.
template <class Storage>
std::optional<double> NumberOf(const Storage& s) {
  if (auto p = std::get_if<std::int16_t>(&s)) return *p;
  if (auto p = std::get_if<std::int32_t>(&s)) return *p;
  if (auto p = std::get_if<float>(&s)) return *p;
  if (auto p = std::get_if<double>(&s)) return *p;
  // True is -1 in this language, so it sorts below False and below Empty.
  if (auto p = std::get_if<bool>(&s)) return *p ? -1.0 : 0.0;
  if (auto p = std::get_if<DateValueTag>(&s)) return p->serial;
  return std::nullopt;
}

}  // namespace

VbVarType Variant::VarType() const {
  // Listed in the order of Variant::Storage, not by enum value: index 6 is vbBoolean (11) and
  // index 7 is vbDate (7). A kind added to the storage needs its entry at the same place here and
  // a matching case in ToText.
  static constexpr VbVarType kTypes[] = {vbEmpty,   vbNull,    vbInteger, vbLong,   vbSingle,
                                         vbDouble,  vbBoolean, vbDate,    vbString, vbObject};
  return kTypes[v_.index()];
}

bool Variant::IsNumber() const { return NumberOf(v_).has_value(); }

const std::string& Variant::Text() const {
  if (auto p = std::get_if<std::string>(&v_)) return *p;
  Raise(kErrTypeMismatch);
}

const ObjectRef& Variant::Obj() const {
  if (auto p = std::get_if<ObjectRef>(&v_)) return *p;
  Raise(kErrTypeMismatch);
}

double Variant::ToDouble() const {
  if (IsEmpty()) return 0;
  if (IsNull()) Raise(kErrInvalidUseOfNull);
  if (auto n = NumberOf(v_)) return *n;
  if (auto p = std::get_if<std::string>(&v_)) return CDbl(std::string_view(*p));
  // What is left here is an object reference, Nothing included.
  Raise(kErrTypeMismatch);
}

std::string Variant::ToText() const {
  // The cases are storage indexes, not VbVarType values, so 2 is Integer in both but 3 to 6 run
  // Long, Single, Double, Boolean.
  switch (v_.index()) {
    case 0: return {};
    case 1: Raise(kErrInvalidUseOfNull);
    case 2: return CStr(std::get<std::int16_t>(v_));
    case 3: return CStr(std::get<std::int32_t>(v_));
    case 4: return CStr(std::get<float>(v_));
    case 5: return CStr(std::get<double>(v_));
    case 6: return CStr(std::get<bool>(v_));
    case 7: return GeneralDateText(std::get<DateValueTag>(v_).serial);
    case 8: return std::get<std::string>(v_);
    default: Raise(kErrTypeMismatch);
  }
}

std::optional<int> Compare(const Variant& a, const Variant& b, CompareMode mode) {
  // Tested before objects, so Null against an object gives no value instead of raising.
  if (a.IsNull() || b.IsNull()) return std::nullopt;
  if (a.IsObject() || b.IsObject()) Raise(kErrTypeMismatch);
  if (a.IsEmpty() && b.IsEmpty()) return 0;
  // Texts are settled before any conversion, so a text is never read as a number here: 10 against
  // "9" gives -1, and 9 against "9" is not equal either. Empty stands in as "", equal to "" and
  // below "a".
  if (a.IsText() || b.IsText()) {
    if (a.IsText() && b.IsText()) return StrComp(a.Text(), b.Text(), mode);
    if (a.IsEmpty()) return StrComp("", b.Text(), mode);
    if (b.IsEmpty()) return StrComp(a.Text(), "", mode);
    return a.IsText() ? 1 : -1;  // a number sorts before any text
  }
  const double x = a.ToDouble();
  const double y = b.ToDouble();
  return x < y ? -1 : x > y ? 1 : 0;
}

bool Equals(const Variant& a, const Variant& b, CompareMode mode) {
  const auto r = Compare(a, b, mode);
  return r.has_value() && *r == 0;
}

bool IsEmpty(const Variant& v) { return v.IsEmpty(); }
bool IsNull(const Variant& v) { return v.IsNull(); }
bool IsObject(const Variant& v) { return v.IsObject(); }

bool VarIsNumeric(const Variant& v) {
  if (v.IsEmpty()) return true;
  if (v.IsText()) return IsNumeric(std::string_view(v.Text()));
  // IsNumber counts a Date as a number, so it is taken out here. Null and objects are not numbers
  // and give False.
  return v.IsNumber() && v.VarType() != vbDate;
}

bool VarIsDate(const Variant& v) {
  if (v.VarType() == vbDate) return true;
  return v.IsText() && IsDate(std::string_view(v.Text()));
}

VbVarType VarType(const Variant& v) { return v.VarType(); }

std::string TypeName(const Variant& v) {
  switch (v.VarType()) {
    case vbEmpty: return "Empty";
    case vbNull: return "Null";
    case vbInteger: return "Integer";
    case vbLong: return "Long";
    case vbSingle: return "Single";
    case vbDouble: return "Double";
    case vbDate: return "Date";
    case vbString: return "String";
    case vbBoolean: return "Boolean";
    // The reference may be null, so it is tested before the virtual call.
    case vbObject: return v.Obj() ? v.Obj()->TypeName() : "Nothing";
  }
  return "Unknown";
}

std::int16_t VarCInt(const Variant& v) { return CInt(v.ToDouble()); }
std::int32_t VarCLng(const Variant& v) { return CLng(v.ToDouble()); }
float VarCSng(const Variant& v) { return CSng(v.ToDouble()); }
double VarCDbl(const Variant& v) { return v.ToDouble(); }

bool VarCBool(const Variant& v) {
  if (v.IsText()) return CBool(std::string_view(v.Text()));
  return v.ToDouble() != 0;
}

double VarCDate(const Variant& v) {
  if (v.IsText()) return CDate(std::string_view(v.Text()));
  const double serial = v.ToDouble();
  // Written as a negated range so that a NaN, which fails every comparison, raises too. The + 1
  // admits the times within the last day: kMaxDateSerial + 0.75 passes.
  if (!(serial >= kMinDateSerial && serial < kMaxDateSerial + 1)) Raise(kErrOverflow);
  return serial;
}

std::string VarCStr(const Variant& v) { return v.ToText(); }

std::string GeneralDateText(double serial) {
  const DateParts p = SplitDate(serial);
  // The date is left out on day 0 and the time at midnight; day 0 at
  // midnight shows as a time.
  const bool has_time = p.hour != 0 || p.minute != 0 || p.second != 0 || p.day_number == 0;
  std::string out;
  if (p.day_number != 0) {
    out = std::to_string(p.month) + "/" + std::to_string(p.day) + "/" + std::to_string(p.year);
  }
  if (has_time) {
    if (!out.empty()) out += ' ';
    // Hours 0 and 12 both show as 12: hour 0, minute 5, second 9 gives "12:05:09 AM", while hour
    // 13 shows as 1 with PM.
    const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, p.minute, p.second,
                  p.hour < 12 ? "AM" : "PM");
    out += buf;
  }
  return out;
}

}  // namespace velto::runtime
