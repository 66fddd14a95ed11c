/*
 * Runs a table of raw command lines through CMD_Classify and compares each field of the result
 * with its row. Two smaller tests check that the help text names the main forms and environment
 * variables, and that a new client ID has its date and process number in place.
 */
#include "app/cmdline.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "common/text/txt.h"

namespace velto {
namespace {

// Rows fill these fields by position, so their order matters. In the table instance_test is true
// exactly for kNormal, and no_sets and debug are found without changing the kind.
struct CmdCase {
  const char* received;
  CmdKind kind;
  bool instance_test;
  const char* arg;
  bool no_sets;
  bool debug;
};

TEST(VeltoCmdLineTest, ClassifiesEveryForm) {
  TXT_InitConsts();
  // For example, "/FromIEContext/Grab|a b" in quotes loses the leading quote, is cut before the
  // next one, and what follows the prefix, "Grab|a b", becomes arg. A missing closing quote does
  // no harm, and plain text such as "anything" leaves arg empty.
  const CmdCase cases[] = {
      {"", CmdKind::kNormal, true, "", false, false},
      {"anything", CmdKind::kNormal, true, "", false, false},
      // exact forms: only the whole text, exact case
      {"/RSTRT", CmdKind::kRestart, false, "", false, false},
      {"/rstrt", CmdKind::kNormal, true, "", false, false},
      {"/RSTRT ", CmdKind::kNormal, true, "", false, false},
      {"/UNINST", CmdKind::kUninstall, false, "", false, false},
      {"/SetupIEcontext", CmdKind::kSetupIE, false, "", false, false},
      {"/setupiecontext", CmdKind::kNormal, true, "", false, false},
      // prefix, exact case
      {"/FromIEContext/-GrabAll", CmdKind::kFromIE, false, "-GrabAll", false, false},
      {"/fromiecontext/-GrabAll", CmdKind::kNormal, true, "", false, false},
      // prefix, any case
      {"/1inst|C:\\x\\setup.exe", CmdKind::kFirstInstall, false, "C:\\x\\setup.exe", false, false},
      {"/1INST", CmdKind::kFirstInstall, false, "", false, false},
      {"dodoscmd_done7", CmdKind::kDosDone, false, "7", false, false},
      {"DoDosCmd_Done12 x", CmdKind::kDosDone, false, "12 x", false, false},
      // anywhere
      {"x /NOSETS y", CmdKind::kNormal, true, "", true, false},
      {"x /nosets", CmdKind::kNormal, true, "", false, false},
      {"a|k7qm|b", CmdKind::kNormal, true, "", false, true},
      {"a|K7QM|b", CmdKind::kNormal, true, "", false, false},
      {"ak7qm|", CmdKind::kNormal, true, "", false, false},
      // leading quote: cut before the next quote
      {"\"/RSTRT\" more", CmdKind::kRestart, false, "", false, false},
      {"\"/FromIEContext/Grab|a b\"", CmdKind::kFromIE, false, "Grab|a b", false, false},
      {"\"/RSTRT", CmdKind::kRestart, false, "", false, false},
  };
  for (const CmdCase& c : cases) {
    // Names the failing row; EXPECT lets the remaining rows run.
    SCOPED_TRACE(c.received);
    const VeltoCmdLine r = CMD_Classify(c.received);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.needs_instance_test, c.instance_test);
    EXPECT_EQ(r.arg, c.arg);
    EXPECT_EQ(r.no_sets, c.no_sets);
    EXPECT_EQ(r.debug, c.debug);
  }
}

TEST(VeltoCmdLineTest, HelpNamesFormsAndEnvironment) {
  const std::string help = START_HelpText();
  for (const char* word : {"/RSTRT", "/FromIEContext/", "/NOSETS", "/UNINST", "VELTO_PREFIX", "DISPLAY"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

TEST(VeltoClientIdTest, CarriesDateClockAndProcess) {
  const std::string id = START_NewClientID();
  ASSERT_TRUE(id.starts_with("Hoard"));
  // "Hoard" yyyymmdd "_" clock "_" pid
  EXPECT_EQ(id[13], '_');
  // The underscore belongs to the match: with process 321, an ID ending in "_4321" must not pass.
  EXPECT_TRUE(id.ends_with("_" + std::to_string(::getpid())));
}

}  // namespace
}  // namespace velto
