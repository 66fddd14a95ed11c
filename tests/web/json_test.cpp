/*
 * Checks the JSON reader and writer on fixed texts, then against each other. The reader has to
 * refuse anything outside strict JSON and give a reason, while the accessors answer a missing
 * member or a wrong type with a default. The last case writes a value, compares the exact text and
 * parses it again, so a change to escaping on either side shows up there.
 */
#include "web/json.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::web {
namespace {

TEST(JsonTest, StrictReaderAcceptsOnlyJsonText) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {R"({"id":1,"result":{"a":[1,2.5,-3e2,true,false,null,"x"]}})", true},
      {" [ ] ", true},
      {R"("\u00e9\ud83d\ude00\/")", true},
      {"0", true},
      {"-0.5E+3", true},
      {"", false},
      {"[1,]", false},          // trailing comma
      {"{\"a\":1,}", false},
      {"01", false},            // leading zero
      {"1.", false},
      {"-", false},
      {".5", false},
      {"[1] x", false},         // trailing data
      {"\"a\nb\"", false},      // raw control character
      {"\"\\x\"", false},       // unknown escape
      {"\"\\u12g4\"", false},
      {"{'a':1}", false},
      {"[1 2]", false},
      {"tru", false},
      {"nul", false},
      {"NaN", false},
      {"/*c*/1", false},
      {"\"open", false},
  };
  for (const Case& c : cases) {
    JsonValue v;
    std::string reason;
    EXPECT_EQ(JsonParse(c.text, v, reason), c.ok) << c.text << " " << reason;
    if (!c.ok) EXPECT_FALSE(reason.empty()) << c.text;
  }
}

TEST(JsonTest, ReadsMembersNumbersAndEscapes) {
  JsonValue v;
  std::string reason;
  ASSERT_TRUE(JsonParse(R"({"id":42,"big":9007199254740993,"f":1.5,"s":"a\"b\\c\u00e9\ud83d\ude00","lone":"\ud800x","dup":1,"dup":2})",
                        v, reason))
      << reason;
  std::int64_t id = 0;
  EXPECT_TRUE(v.Get("id").AsInt(id));
  EXPECT_EQ(id, 42);
  // 1.5 is no whole number, so AsInt refuses it instead of rounding.
  EXPECT_FALSE(v.Get("f").AsInt(id));
  EXPECT_EQ(v.Get("s").AsString(), "a\"b\\c\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(v.Get("lone").AsString(), "\xEF\xBF\xBDx");  // a lone surrogate becomes U+FFFD
  EXPECT_EQ(v.Get("dup").AsNumber(), 1);                  // the first of a repeated name
  EXPECT_TRUE(v.Get("missing").IsNull());
  // AsString does not convert: the number 42 gives an empty string.
  EXPECT_EQ(v.Get("id").AsString(), "");
}

TEST(JsonTest, DepthAndSizeAreBounded) {
  // The brackets balance, so depth is the only ground for refusal; exactly kJsonMaxDepth levels
  // still pass below.
  std::string deep(kJsonMaxDepth + 1, '[');
  deep += std::string(kJsonMaxDepth + 1, ']');
  JsonValue v;
  std::string reason;
  EXPECT_FALSE(JsonParse(deep, v, reason));
  EXPECT_EQ(reason, "depth");
  std::string ok(kJsonMaxDepth, '[');
  ok += std::string(kJsonMaxDepth, ']');
  EXPECT_TRUE(JsonParse(ok, v, reason)) << reason;
}

TEST(JsonTest, WriterEscapesControlsAndReplacesBrokenUtf8) {
  JsonValue o = JsonValue::MakeObject();
  // E9 opens a three-byte sequence that "z" cannot continue, so that byte alone is replaced and
  // the "z" stays. The valid C3 A9 is written unchanged.
  o.Set("text", JsonValue::Str(std::string("a\"\\\r\n\x01\x7F", 7) + "\xE9z\xC3\xA9"));
  o.Set("n", JsonValue::Num(-12));
  o.Set("f", JsonValue::Num(0.25));
  JsonValue arr = JsonValue::MakeArray();
  arr.Push(JsonValue::Boolean(true));
  arr.Push(JsonValue());
  o.Set("a", arr);
  const std::string out = JsonWrite(o);
  EXPECT_EQ(out, R"({"text":"a\"\\\u000d\u000a\u0001\u007f\ufffdz)" "\xC3\xA9" R"(","n":-12,"f":0.25,"a":[true,null]})");
  JsonValue back;
  std::string reason;
  ASSERT_TRUE(JsonParse(out, back, reason)) << reason;
  // Only the broken byte differs after the round trip: it returns as EF BF BD, which is U+FFFD.
  EXPECT_EQ(back.Get("text").AsString(), std::string("a\"\\\r\n\x01\x7F", 7) + "\xEF\xBF\xBDz\xC3\xA9");
}

}  // namespace
}  // namespace velto::web
