/*
 * Checks a value that may be Empty, Null, a number, a Boolean, a date, a text or an object: the
 * kind it reports, its text form, its order against other values and its conversions. Dates are
 * day serials whose fraction is the time of day. Null and Nothing stand apart: converting Null to
 * text or Integer raises error 94 and comparing it gives no result, while Nothing raises a type
 * mismatch in both CStr and Compare.
 */
#include "runtime/variant.h"

#include <gtest/gtest.h>

#include "runtime/date.h"
#include "runtime/vb_error.h"
#include "tests/support/error_of.h"

namespace velto::runtime {
namespace {

using velto::testing::ErrorOf;

// Gives the object row a name of its own, since TypeName must report "Widget" where VarType says
// only vbObject.
struct Widget : Object {
  std::string TypeName() const override { return "Widget"; }
};

TEST(VariantTest, KindsNamesAndTests) {
  // Texts are judged by what they say: "12.5" is numeric and "2024-01-05" is a date. Empty counts
  // as numeric, but a Date does not.
  struct Case { Variant v; VbVarType type; const char* name; bool numeric; bool date; };
  const Case cases[] = {
      {Variant(), vbEmpty, "Empty", true, false},
      {Variant(kNull), vbNull, "Null", false, false},
      {Variant(std::int16_t{3}), vbInteger, "Integer", true, false},
      {Variant(3), vbLong, "Long", true, false},
      {Variant(1.5f), vbSingle, "Single", true, false},
      {Variant(1.5), vbDouble, "Double", true, false},
      {Variant(true), vbBoolean, "Boolean", true, false},
      {Variant::FromDate(45292), vbDate, "Date", false, true},
      {Variant("12.5"), vbString, "String", true, false},
      {Variant("2024-01-05"), vbString, "String", false, true},
      {Variant("abc"), vbString, "String", false, false},
      {Variant(ObjectRef(std::make_shared<Widget>())), vbObject, "Widget", false, false},
      {Variant::Nothing(), vbObject, "Nothing", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarType(c.v), c.type) << c.name;
    EXPECT_EQ(TypeName(c.v), c.name);
    EXPECT_EQ(IsNumeric(c.v), c.numeric) << c.name;
    EXPECT_EQ(IsDate(c.v), c.date) << c.name;
  }
  EXPECT_TRUE(IsEmpty(Variant()));
  // An empty text is still a String, even though it compares equal to Empty.
  EXPECT_FALSE(IsEmpty(Variant("")));
  EXPECT_TRUE(IsNull(Variant(kNull)));
}

TEST(VariantTest, TextForms) {
  // A whole serial shows only the date, and day 0 shows only the time, so 0 reads as midnight.
  // Below zero the fraction still counts forward: -1.25 is the day before 12/30/1899, at 6:00 AM.
  struct Case { Variant v; const char* want; };
  const Case cases[] = {
      {Variant(), ""},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(std::int16_t{-5}), "-5"},
      {Variant(1.5), "1.5"},
      {Variant(1e20), "1E+20"},
      {Variant(0.1f), "0.1"},
      {Variant("x"), "x"},
      {Variant::FromDate(45292), "1/1/2024"},
      {Variant::FromDate(45292.5), "1/1/2024 12:00:00 PM"},
      {Variant::FromDate(0.75), "6:00:00 PM"},
      {Variant::FromDate(0), "12:00:00 AM"},
      {Variant::FromDate(-1.25), "12/29/1899 6:00:00 AM"},
  };
  // 0.1f must be written with a Single's digits; widened to Double first, it would show the
  // rounding error.
  for (const Case& c : cases) EXPECT_EQ(CStr(c.v), c.want) << c.want;
  EXPECT_EQ(ErrorOf([] { CStr(Variant(kNull)); }), 94);
  EXPECT_EQ(ErrorOf([] { CStr(Variant::Nothing()); }), kErrTypeMismatch);
}

TEST(VariantTest, Comparisons) {
  // Empty acts as 0 beside a number and as "" beside a text. A number and a text are not compared
  // by value: the number comes first, so "1" is above 99999. True counts as -1.
  struct Case { Variant a; Variant b; int want; const char* what; };
  const Case cases[] = {
      {Variant(), Variant(0), 0, "Empty = 0"},
      {Variant(), Variant(""), 0, "Empty = \"\""},
      {Variant(), Variant(), 0, "Empty = Empty"},
      {Variant(), Variant(1), -1, "Empty < 1"},
      {Variant(), Variant("a"), -1, "Empty < a"},
      {Variant(1), Variant("1"), -1, "a number sorts before a text"},
      {Variant("1"), Variant(99999), 1, "a text sorts after a number"},
      {Variant(std::int16_t{1}), Variant(1.0), 0, "Integer = Double"},
      {Variant(true), Variant(-1), 0, "True = -1"},
      {Variant::FromDate(45292), Variant(45292.0), 0, "Date = serial"},
      {Variant("a"), Variant("b"), -1, "a < b"},
      {Variant("B"), Variant("a"), -1, "binary: B < a"},
      {Variant(2.5f), Variant(2), 1, "2.5 > 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compare(c.a, c.b), c.want) << c.what;
  // Ignoring case puts B after a; by bytes, 66 is below 97 and the order turns round.
  EXPECT_EQ(Compare(Variant("B"), Variant("a"), vbTextCompare), 1);
  EXPECT_TRUE(Equals(Variant("ABC"), Variant("abc"), vbTextCompare));
  EXPECT_FALSE(Variant(1) == Variant("1"));
  // The result is optional and holds nothing when Null takes part. The == operator makes that
  // false, so Null does not even equal itself.
  EXPECT_FALSE(Compare(Variant(kNull), Variant(1)).has_value());
  EXPECT_FALSE(Variant(kNull) == Variant(kNull));
  EXPECT_EQ(ErrorOf([] { Compare(Variant::Nothing(), Variant::Nothing()); }), kErrTypeMismatch);
}

TEST(VariantTest, Conversions) {
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  EXPECT_EQ(CInt(Variant("2.5")), 2);
  EXPECT_EQ(CInt(Variant(3.5)), 4);
  EXPECT_EQ(CLng(Variant(true)), -1);
  EXPECT_EQ(CInt(Variant()), 0);
  EXPECT_DOUBLE_EQ(CDbl(Variant::FromDate(45292.25)), 45292.25);
  EXPECT_FALSE(CBool(Variant("False")));
  // The test is for nonzero without rounding; 0.1 rounded to an integer first would be False.
  EXPECT_TRUE(CBool(Variant(0.1)));
  EXPECT_DOUBLE_EQ(CDate(Variant("2024-01-05")), DateSerial(2024, 1, 5));
  EXPECT_DOUBLE_EQ(CDate(Variant(45292)), 45292);
  EXPECT_EQ(ErrorOf([] { CInt(Variant(kNull)); }), 94);
  EXPECT_EQ(ErrorOf([] { CInt(Variant("abc")); }), kErrTypeMismatch);
  // An Integer has 16 bits and ends at 32767, so 40000 overflows.
  EXPECT_EQ(ErrorOf([] { CInt(Variant(40000)); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([] { CDate(Variant("abc")); }), kErrTypeMismatch);
  EXPECT_EQ(ErrorOf([] { CDate(Variant(1e10)); }), kErrOverflow);
  // Copies are independent values; object references are shared.
  Variant a("x");
  Variant b = a;
  b = Variant("y");
  EXPECT_EQ(a.Text(), "x");
  auto w = std::make_shared<Widget>();
  Variant o1{ObjectRef(w)};
  Variant o2 = o1;
  EXPECT_EQ(o1.Obj().get(), o2.Obj().get());
  // Text() only reads a stored text and does not convert a number as CStr does.
  EXPECT_EQ(ErrorOf([] { Variant(1).Text(); }), kErrTypeMismatch);
}

}  // namespace
}  // namespace velto::runtime
