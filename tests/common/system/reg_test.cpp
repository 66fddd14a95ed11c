/*
 * Checks the registry helpers by writing, reading and deleting values under the user and machine
 * roots, and by watching what they report when a call fails. The fixture installs callbacks that
 * collect logged errors in log_ and message boxes in shown_, so a test drives the helpers and then
 * compares the return value, the result and these lists. Keys opened on the way must be closed
 * again, since the fixture checks the number of open handles as a test ends.
 */
#include "common/system/reg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text/chunk.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "runtime/module_state.h"
#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

struct Logged {
  std::int32_t number;
  std::string text;
};

class RegTest : public ::testing::Test {
 protected:
  RegTest() : hooks_(MakeHooks()) { runtime::ResetModuleStates(); }
  ~RegTest() override {
    // Runs after the failure tests too, so a helper that leaves early on an error without closing
    // its key is caught here.
    EXPECT_EQ(platform::RegOpenHandleCount(), 0u);
    runtime::ResetModuleStates();
  }

  HostHookSet MakeHooks() {
    HostHookSet h = SilentHostHooks();
    // The callback runs while the helper is still logging, the only moment at which the temporary
    // log-only mode can be observed.
    h.ErrorHandler = [this](std::int32_t n, HookForm, std::string& proc, std::string& extra) {
      EXPECT_EQ(proc, "REG_LogError");
      EXPECT_EQ(ERR_State().ERR_Mode, ERR_ModeLogOnly);
      log_.push_back({n, extra});
    };
    h.MB_Msg = [this](const std::string& msg, const std::string& buttons, const std::string&,
                      const std::string&, std::string&, std::string&, std::string&, std::string&,
                      std::string&, std::string&) {
      EXPECT_EQ(buttons, "0");
      shown_.push_back(msg);
      return 1;
    };
    return h;
  }

  testing::TempPrefix prefix_;
  std::vector<Logged> log_;
  std::vector<std::string> shown_;
  // Must stay the last member: the callbacks made by MakeHooks write to log_ and shown_, which
  // therefore have to be constructed before the hooks and destroyed after them.
  ScopedHostHooks hooks_;
};

TEST_F(RegTest, StringsAndNumbersRoundTripWhole) {
  // The longest string that still reads back whole; one character more is refused in the next
  // test.
  const std::string s254(254, 'x');
  struct Case {
    std::int32_t type;
    runtime::Variant value;
    runtime::Variant expected;
  } cases[] = {
      {kRegTypeString, std::string("C:\\Program Files\\Velto"), std::string("C:\\Program Files\\Velto")},
      {kRegTypeString, std::string(""), std::string("")},
      {kRegTypeString, s254, s254},
      {kRegTypeDword, static_cast<std::int32_t>(1), static_cast<std::int32_t>(1)},
      {kRegTypeDword, std::string("-5"), static_cast<std::int32_t>(-5)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(REG_CreateKeySetValue(c.type, "V", c.value, kFalse, HKEY_CURRENT_USER, "Software\\A\\B"));
    runtime::Variant got;
    // The value was written as "V" and is read as "v", so the lookup must ignore the case of value
    // names.
    ASSERT_TRUE(REG_QueryValue(HKEY_CURRENT_USER, "Software\\A\\B", c.type, "v", got, kFalse));
    EXPECT_TRUE(runtime::Equals(got, c.expected)) << runtime::VarCStr(c.expected);
    EXPECT_EQ(runtime::VarType(got), runtime::VarType(c.expected));
  }
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(shown_.empty());
}

TEST_F(RegTest, StringOfMoreThan254CharactersIsRefusedAndLogged) {
  // Writing 255 characters succeeds. The limit applies to reading only.
  ASSERT_TRUE(REG_CreateKeySetValue(kRegTypeString, "Long", std::string(255, 'y'), kFalse,
                                    HKEY_CURRENT_USER, "K"));
  // The old content shows that a refused read empties the result instead of leaving it untouched.
  runtime::Variant got = std::string("old");
  EXPECT_FALSE(REG_QueryValue(HKEY_CURRENT_USER, "K", kRegTypeString, "Long", got, kTrue));
  EXPECT_EQ(runtime::VarCStr(got), "");
  ASSERT_EQ(log_.size(), 1u);
  // The number is an offset for the failing step plus the returned code: 783000 + 234, where 234
  // is the Windows code for more data being available.
  EXPECT_EQ(log_[0].number, 783234);
  // HKEY_CURRENT_USER is 0x80000001, which prints as -2147483647 when taken as a signed 32-bit
  // number.
  EXPECT_EQ(log_[0].text, "1|Long||-2147483647|K");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "Error Retrieving Registry Key Entry:\r\nKey=Long\r\nDLL Returned=234");
}

TEST_F(RegTest, FailuresAreLoggedWithTheirOffsets) {
  ASSERT_TRUE(REG_CreateKeySetValue(kRegTypeString, "x", std::string("1"), kFalse, HKEY_CURRENT_USER, "Here"));
  // A missing key on open: nothing logged, but shown when asked.
  platform::HKEY h = 1;
  EXPECT_FALSE(REG_OpenKey(HKEY_CURRENT_USER, "Nowhere", 1, kTrue, h));
  EXPECT_EQ(h, 0);
  EXPECT_TRUE(log_.empty());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "Error Opening Registry Key Entry:\r\nKey/Path=Nowhere\r\nDLL Returned=2");

  // Setting a value does not create its key, unlike REG_CreateKeySetValue, so this fails with code
  // 2, not found.
  EXPECT_FALSE(REG_SetValue(HKEY_CURRENT_USER, "Nowhere", 1, "n", std::string("v"), kFalse));
  EXPECT_FALSE(REG_DeleteValue(HKEY_CURRENT_USER, "Here", "missing", kFalse));
  EXPECT_FALSE(REG_DeleteValue(HKEY_CURRENT_USER, "Nowhere", "x", kFalse));
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_EQ(log_[0].number, 791002);
  EXPECT_EQ(log_[0].text, "1|n|v|-2147483647|Nowhere");
  // Deleting has two failing steps with offsets of their own: 777000 when the value is missing,
  // logged with path and name, and 776000 when the key cannot be opened, logged with the path
  // alone.
  EXPECT_EQ(log_[1].number, 777002);
  EXPECT_EQ(log_[1].text, "Here|missing");
  EXPECT_EQ(log_[2].number, 776002);
  EXPECT_EQ(log_[2].text, "Nowhere");
}

TEST_F(RegTest, SetDeleteAndOtherTypes) {
  ASSERT_TRUE(REG_CreateKeySetValue(kRegTypeDword, "ProxyEnable", static_cast<std::int32_t>(1), kFalse,
                                    HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"));
  // Writing an unknown type writes nothing and counts as success.
  EXPECT_TRUE(REG_SetValue(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                           3, "Skip", std::string("x"), kFalse));
  runtime::Variant got;
  EXPECT_FALSE(REG_QueryValue(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                              1, "Skip", got, kFalse));
  log_.clear();
  // A value of another registry type reads as 1.
  platform::HKEY k = 0;
  // The binary value goes in through the platform calls, because REG_SetValue writes nothing for a
  // type it does not know.
  ASSERT_EQ(platform::RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Bin", platform::KEY_ALL_ACCESS, &k), 0);
  std::uint8_t blob[2] = {9, 9};
  platform::RegSetValueEx(k, "b", platform::REG_BINARY, blob, 2);
  // This handle belongs to the test, and left open it would fail the handle count in the fixture's
  // destructor.
  platform::RegCloseKey(k);
  ASSERT_TRUE(REG_QueryValue(HKEY_LOCAL_MACHINE, "Bin", 1, "b", got, kFalse));
  EXPECT_EQ(runtime::VarCLng(got), 1);

  EXPECT_TRUE(REG_SetValue(HKEY_LOCAL_MACHINE, "Bin", 1, "s", std::string("text"), kFalse));
  EXPECT_TRUE(REG_DeleteValue(HKEY_LOCAL_MACHINE, "Bin", "s", kFalse));
  EXPECT_FALSE(REG_QueryValue(HKEY_LOCAL_MACHINE, "Bin", 1, "s", got, kFalse));
}

TEST_F(RegTest, ValueByPathWalksTheKeys) {
  ASSERT_TRUE(REG_CreateKeySetValue(kRegTypeDword, "ProxyEnable", static_cast<std::int32_t>(1), kFalse,
                                    HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"));
  // A value name may itself hold a backslash, the separator of the path. The last case below
  // therefore builds its path with CHUNK_JoinX, which writes Two\a!"b{{||{{!", and the lookup has
  // to undo that escape.
  ASSERT_TRUE(REG_CreateKeySetValue(kRegTypeString, "a\\b", std::string("escaped"), kFalse,
                                    HKEY_CURRENT_USER, "Two"));
  struct Case {
    std::string path;
    std::int32_t type;
    runtime::Variant expected;
  } cases[] = {
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ProxyEnable", 4,
       static_cast<std::int32_t>(1)},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Missing", 4, std::string("")},
      {"Software\\Nope\\Windows\\X", 4, runtime::Variant()},
      {CHUNK_JoinX(VbArray<std::string>(0, {"Two", "a\\b"}), "\\", CHUNK_NoExclude, 0, false), 1,
       std::string("escaped")},
  };
  for (const auto& c : cases) {
    runtime::Variant got = REG_GetValueByPath(HKEY_CURRENT_USER, c.path, c.type, kFalse);
    // The type is compared as well because two kinds of absence differ: a missing value gives an
    // empty string, a missing key a default Variant.
    EXPECT_EQ(runtime::VarType(got), runtime::VarType(c.expected)) << c.path;
    EXPECT_TRUE(runtime::Equals(got, c.expected)) << c.path;
  }
}

}  // namespace
}  // namespace velto
