#include <gtest/gtest.h>

#include "common/ini/ini_internal.h"
#include "platform/profile.h"
#include "runtime/vb_error.h"
#include "tests/common/ini/ini_test_support.h"

namespace velto::testing {
namespace {

using IniWrite = IniTest;
const std::string M = "\xA0\xA0";

TEST_F(IniWrite, EscapeRoundTrip) {
  struct Case {
    std::string section, key, value;
  };
  const Case cases[] = {
      {"S", "a=b", "x=y"},
      {"x[1]", "k", "[v]"},
      {"S", "crlf", "line1\r\nline2"},
      {"S", "k", "\"quoted\""},
      {"S", "k", "\""},
      {"S", "k", "\"\""},
      {"S", "k", "abc "},
      {"S", "k", M + "eq. is a token's text"},
      {"S", "k", "nbsp \xA0 and \xA0\xA0\xA0 three"},
      {"S", "line\r\nkey", "v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    INI_PutV(c.section, c.key, c.value, file_);
    EXPECT_EQ(INI_GetV(c.section, c.key, file_, INI_MissingMode::kMarker), c.value);
  }
  const std::string raw = Raw(file_);
  EXPECT_NE(raw.find("a" + M + "eq.b="), std::string::npos);
  EXPECT_NE(raw.find("[x" + M + "(SQ.1" + M + "SQ).]"), std::string::npos);
  EXPECT_NE(raw.find("line1" + M + "CRLF.line2"), std::string::npos);
}

// Stored texts as any writer may have left them: each token stands for its
// character wherever it is, the character-160 token in any case; the quote
// token only at either end and the less-two token only at the end; a marker
// that starts no token, and text a replacement leaves behind, stay as they are.
// A name is looked up as stored without escaping it when it holds nothing
// escaping replaces: for every character, alone and between others, the
// stored form is exactly what the escaper makes.
TEST(IniStoredName, IsTheEscapedNameForEveryCharacter) {
  for (int c = 1; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    for (const std::string& name : {std::string(1, ch), "a" + std::string(1, ch) + "b", std::string("x\r\ny") + ch}) {
      SCOPED_TRACE(c);
      std::string buf;
      EXPECT_EQ(std::string(ini_detail::StoredSection(name, buf)), INI_EscapeSection(name));
      EXPECT_EQ(std::string(ini_detail::StoredKey(name, buf)), INI_EscapeKey(name));
    }
  }
}

TEST(IniUnescape, TokensAreReadWhereTheyStandOnly) {
  struct Case {
    std::string stored, read;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a" + M + "eq.b" + M + "(SQ.1" + M + "SQ)." + M + "CRLF.c", "a=b[1]\r\nc"},
      {M + "quote.in" + M + "quote.side" + M + "quote.", "\"in" + M + "quote.side\""},
      {M + "quote.", "\""},
      {"x " + M + "<< less two." + M + "<< less two.", "x " + M + "<< less two."},
      {M + "quote.x" + M + "<< less two.", "\"x"},
      {M + "chr160X2." + M + "CHR160x2.", M + M},
      {M + "CHR160x2.quote.", M + "quote."},
      {"\xA0" + M + "eq.", "\xA0="},
      {M + "unknown." + M, M + "unknown." + M},
  };
  for (const Case& c : cases) {
    std::string value = c.stored;
    INI_Unescape(value);
    EXPECT_EQ(value, c.read) << c.stored;
  }
}

TEST_F(IniWrite, ControlCharactersBecomeBlanksAndLeadingBlanksAreTrimmed) {
  int warned = 0;
  HostHooks().MB_Msg = [&](auto&&...) { return ++warned; };
  INI_PutV("S", "k", "a\tb\rc\nd", file_);
  EXPECT_EQ(INI_GetV("S", "k", file_, INI_MissingMode::kMarker), "a b c d");
  EXPECT_EQ(warned, 1);
  INI_State().INI_NoCtlCharWarning = true;
  INI_PutV("S", "k", "  lead", file_);
  EXPECT_EQ(INI_GetV("S", "k", file_, INI_MissingMode::kMarker), "lead");
  EXPECT_EQ(warned, 1);
}

TEST_F(IniWrite, ReservedNamesRaiseAndWriteNothing) {
  const std::pair<std::pair<std::string, std::string>, std::int32_t> cases[] = {
      {{"AltNo.S", "k"}, kErrIniReservedSection},
      {{"S", "altno.k"}, kErrIniReservedAltKey},
      {{"S", "SplitEntry.k"}, kErrIniReservedSplitKey},
  };
  for (const auto& [names, number] : cases) {
    try {
      INI_PutV(names.first, names.second, "v", file_);
      ADD_FAILURE() << names.second;
    } catch (const runtime::VbError& e) {
      EXPECT_EQ(e.Number(), number);
    }
  }
  EXPECT_EQ(Raw(file_), "");
}

TEST_F(IniWrite, SplitThresholdAndPartSizes) {
  // 63,998 escaped characters stay whole; 63,999 are split.
  INI_PutV("S", "whole", std::string(63998, 'w'), file_);
  EXPECT_EQ(INI_GetV("S", "SplitEntry.whole", file_, INI_MissingMode::kMarker), std::string(INI_NotFound));
  EXPECT_EQ(INI_GetV("S", "whole", file_, INI_MissingMode::kMarker), std::string(63998, 'w'));
  INI_PutV("S", "cut", std::string(63999, 'c'), file_);
  EXPECT_EQ(INI_GetV("S", "SplitEntry.cut", file_, INI_MissingMode::kMarker), "1");
  EXPECT_EQ(INI_GetV("S", "cut", file_, INI_MissingMode::kMarker), std::string(63999, 'c'));

  std::string big;
  for (int i = 0; i < 130000; ++i) big += static_cast<char>('a' + i % 26);
  INI_PutV("S", "big", big, file_);
  EXPECT_EQ(INI_GetV("S", "SplitEntry.big", file_, INI_MissingMode::kMarker), "2");
  EXPECT_EQ(INI_GetV("S", "SplitEntry.0.big", file_, INI_MissingMode::kMarker).size(), 60800u);
  EXPECT_EQ(INI_GetV("S", "SplitEntry.1.big", file_, INI_MissingMode::kMarker).size(), 60800u);
  EXPECT_EQ(INI_GetV("S", "SplitEntry.2.big", file_, INI_MissingMode::kMarker).size(), 8400u);
  EXPECT_EQ(INI_GetV("S", "big", file_, INI_MissingMode::kMarker), big);
}

TEST_F(IniWrite, ShrinkingRewriteOfASplitValueUnderAKeyWithEquals) {
  const std::string key = "a=b";
  INI_PutV("S", key, std::string(130000, 'x'), file_);
  INI_PutV("S", key, std::string(70000, 'y'), file_);
  EXPECT_EQ(INI_GetV("S", "SplitEntry." + key, file_, INI_MissingMode::kMarker), "1");
  EXPECT_EQ(INI_GetV("S", "SplitEntry.2." + key, file_, INI_MissingMode::kMarker), std::string(INI_NotFound));
  EXPECT_EQ(INI_GetV("S", key, file_, INI_MissingMode::kMarker), std::string(70000, 'y'));
  INI_PutV("S", key, "short", file_);
  EXPECT_EQ(INI_GetV("S", key, file_, INI_MissingMode::kMarker), "short");
  const std::string raw = Raw(file_);
  EXPECT_EQ(raw.find("SplitEntry."), std::string::npos) << "parts or count left behind";
  // Erasing finds the escaped key.
  EXPECT_FALSE(INI_EraseEntry("S", key, file_));
  EXPECT_EQ(INI_GetV("S", key, file_, INI_MissingMode::kMarker), std::string(INI_NotFound));
}

TEST_F(IniWrite, SplitKeepsLineBreaksAndLeadingBlanksAtPartBoundaries) {
  // A CR LF pair across the first cut, and blanks at the start of the next part.
  std::string v(60799, 'a');
  v += "\r\n";
  v += std::string(60798, 'b');
  v += "   blanks";
  v += std::string(5000, 'c');
  INI_PutV("S", "k", v, file_);
  EXPECT_EQ(INI_GetV("S", "k", file_, INI_MissingMode::kMarker), v);
}

TEST_F(IniWrite, MissingPartMakesTheValueMissing) {
  INI_PutV("S", "k", std::string(130000, 'x'), file_);
  INI_State().INI_InternalWrite = true;
  INI_EraseEntry("S", "SplitEntry.1.k", file_);
  EXPECT_EQ(INI_GetV("S", "k", file_, INI_MissingMode::kMarker), std::string(INI_NotFound));
  EXPECT_EQ(INI_GetV("S", "k", file_, INI_MissingMode::kEmpty), "");
}

TEST_F(IniWrite, FailedWriteReportsByMode) {
  const std::string no_folder = "C:\\nowhere\\x.ini";
  INI_State().INI_InRewrite = true;  // report only, no alternative file
  std::int16_t mode = 2;
  std::string f = no_folder;
  EXPECT_THROW(INI_PutV("S", "k", "v", f, mode), runtime::VbError);
  EXPECT_TRUE(INI_State().INI_LastWriteFailed);
  mode = 1;
  INI_PutV("S", "k", "v", f, mode);
  EXPECT_TRUE(INI_State().INI_LastWriteFailed);
  INI_State().INI_InRewrite = false;
  INI_PutV("S", "k", "v", file_);
  EXPECT_FALSE(INI_State().INI_LastWriteFailed);
}

// A write made under the caller's lock (a queue's append) leaves the file as
// INI_PutV leaves it, whether the copy of the file is handed in or read, on
// every way through: a plain value, one escaped, one with a control
// character, one that needs parts, a key stored in parts before, a value
// changed in place, a new section; and a write that fails is moved and
// reported alike.
TEST_F(IniWrite, HeldPutLeavesWhatPutVLeaves) {
  INI_State().INI_NoCtlCharWarning = true;
  const std::string start = "[S]\r\na=1\r\n[T]\r\nb=2\r\n";
  const std::string long_value(kIniSplitAbove + 10, 'v');
  struct Case {
    const char* what;
    std::string section, key, value;
    std::string parts_before;  // a value written in parts first under the key
  };
  const Case cases[] = {
      {"new key at the end", "T", "7", "http://x.test/p|False|0", ""},
      {"new key inside a section", "S", "k", "v", ""},
      {"value changed in place", "S", "a", "2", ""},
      {"escaped value", "T", "k", "x=y\r\n[z] \"q\" ", ""},
      {"control character", "T", "k", "a\tb\x01" "c", ""},
      {"value in parts", "T", "k", long_value, ""},
      {"parts before", "T", "k", "short", long_value},
      {"new section", "U", "k", "v", ""},
      {"escaped names", "V[1]", "k=2", "v", ""},
  };
  const std::string a = "C:\\Velto Data\\param\\a.ini", b = "C:\\Velto Data\\param\\b.ini";
  for (const Case& c : cases) {
    for (const bool hand_in_copy : {false, true}) {
      for (const bool fails : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (hand_in_copy ? ", copy handed in" : "") + (fails ? ", failing" : ""));
        if (fails && !c.parts_before.empty()) continue;
        platform::ProfileClearCache();
        prefix_.WriteFile(a, start);
        prefix_.WriteFile(b, start);
        if (!c.parts_before.empty()) {
          INI_PutV(c.section, c.key, c.parts_before, a);
          INI_PutV(c.section, c.key, c.parts_before, b);
        }
        std::string out_a = a, out_b = b;
        std::int16_t mode_a = kIniWriteQuiet, mode_b = kIniWriteQuiet;
        platform::ProfileTesting().fail_next_write = fails;
        INI_PutV(c.section, c.key, c.value, out_a, mode_a);
        const bool failed_a = INI_State().INI_LastWriteFailed;
        platform::ProfileTesting().fail_next_write = fails;
        {
          platform::ProfileLock lock(b);
          const auto copy = platform::ProfileDocument(b);
          INI_PutHeld(c.section, c.key, c.value, out_b, mode_b, hand_in_copy ? copy.get() : nullptr);
        }
        EXPECT_EQ(INI_State().INI_LastWriteFailed, failed_a);
        EXPECT_EQ(out_b != b, out_a != a);
        EXPECT_EQ(Raw(b), Raw(a));
        EXPECT_EQ(INI_GetV(c.section, c.key, out_b, INI_MissingMode::kMarker),
                  INI_GetV(c.section, c.key, out_a, INI_MissingMode::kMarker));
      }
    }
  }
}

}  // namespace
}  // namespace velto::testing
