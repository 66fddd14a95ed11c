#include <gtest/gtest.h>

#include "tests/common/ini/ini_test_support.h"

namespace velto::testing {
namespace {

using IniBatch = IniTest;

TEST_F(IniBatch, EntriesAreOneChangeEscapedAsSingleWrites) {
  INI_State().INI_NoCtlCharWarning = true;
  const std::vector<IniEntry> entries = {
      {"Main", "a=b", IniValue("\"quoted\"")}, {"S[1]", "k", IniValue("x\x01y")},
      {"Main", "n", IniValue(7)},             {"Main", "t", IniValue(true)},
  };
  std::int16_t mode = kIniWriteDefault;
  ASSERT_TRUE(INI_PutEntries(file_, entries, mode));
  // Read back as the single writer would have stored them.
  EXPECT_EQ(INI_GetV("Main", "a=b", file_, INI_MissingMode::kEmpty), "\"quoted\"");
  EXPECT_EQ(INI_GetV("S[1]", "k", file_, INI_MissingMode::kEmpty), "x y");
  EXPECT_EQ(INI_GetV("Main", "n", file_, INI_MissingMode::kEmpty), "7");
  EXPECT_EQ(INI_GetV("Main", "t", file_, INI_MissingMode::kEmpty), "True");

  // A failed write leaves the file as it was: no entry of the batch lands.
  const std::string before = Raw(file_);
  platform::ProfileTesting().fail_next_write = true;
  mode = 1;
  EXPECT_FALSE(INI_PutEntries(file_, {{"Main", "x", IniValue("1")}, {"New", "y", IniValue("2")}}, mode));
  EXPECT_EQ(Raw(file_), before);
}

TEST_F(IniBatch, LongValuesGoInPartsAndReplaceEarlierParts) {
  const std::string long_value(kIniSplitAbove + 10, 'v');
  std::int16_t mode = kIniWriteDefault;
  ASSERT_TRUE(INI_PutEntries(file_, {{"Main", "big", IniValue(long_value)}, {"Main", "s", IniValue("1")}}, mode));
  EXPECT_EQ(INI_GetV("Main", "big", file_, INI_MissingMode::kEmpty), long_value);
  // A short value for a key stored in parts replaces the parts.
  mode = kIniWriteDefault;
  ASSERT_TRUE(INI_PutEntries(file_, {{"Main", "big", IniValue("short")}}, mode));
  EXPECT_EQ(INI_GetV("Main", "big", file_, INI_MissingMode::kEmpty), "short");
  EXPECT_EQ(Raw(file_).find("SplitEntry."), std::string::npos);
}

}  // namespace
}  // namespace velto::testing
