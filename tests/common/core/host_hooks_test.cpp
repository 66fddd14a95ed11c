/*
 * Checks what the hook functions answer with a silent set, with one hook replaced and with unset
 * members, installing the set through a ScopedHostHooks that ends with its block.
 */
#include "common/core/host_hooks.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(HostHooks, SilentDefaultsAnswerNothing) {
  ScopedHostHooks scope(SilentHostHooks());
  EXPECT_EQ(INI_HookVirtual(1, "Main", "MaxReq", "x.ini"), "");
  EXPECT_EQ(INI_SectFile("Main", ""), "");
  EXPECT_EQ(MB_Msg("text", "1", "", ""), 0);
  EXPECT_EQ(MB_InxCancel(), -99);
  EXPECT_FALSE(CLN_OnFoundFile(1, "C:\\x", nullptr, nullptr));
  EXPECT_FALSE(HOOK_FindAbort());
  // Starts away from zero, so the check below passes only if PIS_Start writes the caller's
  // variable.
  std::int32_t report = 7;
  PIS_Start("op", "bytes", 10, "", report);
  EXPECT_EQ(report, 0);
}

TEST(HostHooks, InstalledHookIsCalledAndScopeRestoresThePrevious) {
  {
    HostHookSet mine = SilentHostHooks();
    mine.INI_SectFile = [](const std::string& section, const std::string&) {
      return section == "Main" ? std::string("C:\\main.ini") : std::string();
    };
    ScopedHostHooks scope(mine);
    EXPECT_EQ(INI_SectFile("Main", "k"), "C:\\main.ini");
    EXPECT_EQ(INI_SectFile("Other", "k"), "");
  }
  // Inside the block this call gave a path, so the empty answer shows that the previous set is
  // back.
  EXPECT_EQ(INI_SectFile("Main", "k"), "");
}

TEST(HostHooks, EmptyMemberBehavesLikeTheSilentReplacement) {
  HostHookSet empty;  // every member left unset
  ScopedHostHooks scope(empty);
  std::string proc = "P", extra;
  ErrorHandler(5, nullptr, proc, extra);
  EXPECT_EQ(INI_HookVirtual(2, "s", "k", "f", "v"), "");
  EXPECT_EQ(MB_InxCancel(), -99);
  EXPECT_FALSE(ERR_ExchangeSilent(true));
}

}  // namespace
}  // namespace velto
