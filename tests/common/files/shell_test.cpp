/*
 * The tests run the shell layer with a fake launcher and scripted dialogs, so no program starts
 * and no message box opens. A command template goes in through the SHL_ calls, and what comes out
 * is checked in three places: the built command text, the launcher's recorded calls and the
 * recorded dialog texts. The fixture installs the launcher and the host hooks before each test
 * body and resets the module states at both ends, so what one test leaves in them does not reach
 * the next. Files such as win.ini and actions.ini are written through the temporary prefix before
 * the call that reads them.
 */
#include "common/files/shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/system/dosjob.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "platform/registry.h"
#include "runtime/module_state.h"
#include "runtime/vb_error.h"
#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

struct Started {
  std::string program;
  std::vector<std::string> args;
  int show;
};
struct Executed {
  std::string verb, file, parameters, directory;
  int show;
};

// Records what would be started instead of starting it.
class FakeLauncher final : public ShellLauncher {
 public:
  std::int32_t Start(const std::string& program, const std::vector<std::string>& args, int show) override {
    // Raising comes before recording, so a failed start leaves no entry in started.
    if (fail_start != 0) runtime::Raise(fail_start);
    started.push_back({program, args, show});
    return 0;
  }
  std::int32_t ShellExecute(platform::Hwnd, const std::string& verb, const std::string& file,
                            const std::string& parameters, const std::string& directory, int show) override {
    executed.push_back({verb, file, parameters, directory, show});
    return shell_result;
  }
  std::vector<Started> started;
  std::vector<Executed> executed;
  std::int32_t fail_start = 0;
  // The default counts as success; the failure test sets 31 to get an error from the same call.
  std::int32_t shell_result = 42;
};

// Member order matters here. hooks_ is declared last, so the dialog vectors and answer_ exist
// before MakeHooks runs, and the hooks, whose lambdas hold this, are destroyed before the members
// they use.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() : hooks_(MakeHooks()) {
    runtime::ResetModuleStates();
    TXT_InitConsts();
    SHL_SetLauncher(&launcher_);
    prefix_.MakeDir("C:\\Windows");
    prefix_.MakeDir("C:\\t");
  }
  ~ShellTest() override {
    // The launcher is a member of the fixture, so the global pointer to it is cleared before the
    // object goes away.
    SHL_SetLauncher(nullptr);
    runtime::ResetModuleStates();
  }
  HostHookSet MakeHooks() {
    HostHookSet h = SilentHostHooks();
    // Each section resolves to this one file, so a test sets up its entries by writing
    // C:\t\actions.ini.
    h.INI_SectFile = [](const std::string&, const std::string&) { return std::string("C:\\t\\actions.ini"); };
    h.MB_Msg = [this](const std::string& msg, const std::string& buttons, const std::string& options,
                      const std::string&, std::string&, std::string&, std::string&, std::string&,
                      std::string&, std::string&) {
      dialogs_.push_back(msg);
      dialog_buttons_.push_back(buttons + "/" + options);
      // The answer is read when the dialog is shown, not when the hook is made, so a test can
      // change answer_ between calls.
      return answer_;
    };
    return h;
  }

  testing::TempPrefix prefix_;
  FakeLauncher launcher_;
  std::vector<std::string> dialogs_;
  std::vector<std::string> dialog_buttons_;
  std::int32_t answer_ = 1;
  ScopedHostHooks hooks_;
};

// The space in the path makes missing or extra quotes show in the expected commands.
const std::string kFile = "C:\\My Pages\\a.htm";

TEST_F(ShellTest, CommandTemplatesPlaceTheFileAsTheirMarkersSay) {
  // The device entry supplies the printer placeholders: %2 becomes HP LaserJet, %3 HPPCL5 and %4
  // LPT1:.
  prefix_.WriteFile("C:\\Windows\\win.ini", "[windows]\r\ndevice=HP LaserJet,HPPCL5,LPT1:\r\n");
  // A template is a program, then <xparm< and its parameters, then an optional ending such as >>O
  // that appends the file in quotes. With </s>>O the command is the quoted program, /s and the
  // quoted file. A placeholder such as %1 or %L puts the file in without quotes of its own, and a
  // template with neither an ending nor a placeholder leaves the file out. Markers such as <<dde<
  // are removed from the text and come back as flags.
  struct Case {
    std::string definition;
    std::string command;
    VbBool dde = kFalse;
    VbBool short_name = kFalse;
  } cases[] = {
      {"C:\\Tools\\view.exe<xparm</s>>O", "\"C:\\Tools\\view.exe\" /s \"C:\\My Pages\\a.htm\""},
      {"C:\\Tools\\view.exe<xparm</s<NoSpcBefFileNm<<noquotes<>>O", "\"C:\\Tools\\view.exe\" /sC:\\My Pages\\a.htm"},
      {" \"C:\\Tools\\view.exe\" <xparm<<NoSpcBetwEXEnPARM<-x>>P", "\"C:\\Tools\\view.exe\"-x \"C:\\My Pages\\a.htm\""},
      {"Substitute %1 In: view %1", "view C:\\My Pages\\a.htm"},
      {"C:\\Tools\\view.exe", "\"C:\\Tools\\view.exe\""},
      {"C:\\Tools\\view.exe<xparm<-f %L -g %l", "\"C:\\Tools\\view.exe\" -f C:\\My Pages\\a.htm -g C:\\My Pages\\a.htm"},
      {"C:\\Tools\\view.exe<xparm<<shortname<%s>>O",
       "\"C:\\Tools\\view.exe\" C:\\My Pages\\a.htm \"C:\\My Pages\\a.htm\"", kFalse, kTrue},
      {"C:\\Tools\\print.exe<xparm</p \"%2\" %3 %4 %1",
       "\"C:\\Tools\\print.exe\" /p \"HP LaserJet\" HPPCL5 LPT1: C:\\My Pages\\a.htm"},
      {"C:\\Tools\\view.exe<xparm<<dde</dde>>O", "\"C:\\Tools\\view.exe\" /dde \"C:\\My Pages\\a.htm\"", kTrue},
      {"C:\\v.exe<XPARM</s", "\"C:\\v.exe\""},  // parameters need the exact marker
      {"C:\\v.exe<xparm<a>>x>>O", "\"C:\\v.exe\" a >>x\"C:\\My Pages\\a.htm\""},
  };
  for (const auto& c : cases) {
    // Both flags start at 5, so a call that leaves one unwritten fails the comparison instead of
    // passing by luck.
    VbBool dde = 5, short_name = 5;
    EXPECT_EQ(SHL_BuildCommand(c.definition, kFile, dde, short_name), c.command) << c.definition;
    EXPECT_EQ(dde, c.dde) << c.definition;
    EXPECT_EQ(short_name, c.short_name) << c.definition;
  }
  EXPECT_TRUE(dialogs_.empty());
}

TEST_F(ShellTest, MissingPrinterIsReportedAndItsPlaceholdersDropped) {
  VbBool dde, short_name;
  // No win.ini is written here, so there is no printer to fill in. All three placeholders come out
  // empty, %1 included, and only the three spaces that stood before them remain after /p.
  EXPECT_EQ(SHL_BuildCommand("C:\\p.exe<xparm</p %2 %1 %3", kFile, dde, short_name), "\"C:\\p.exe\" /p   ");
  // Two printer placeholders still give a single message.
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], "Cannot print. No printers have been defined.\r\rUse Printers from Windows Control "
                         "panel to setup printers.");
  // The printer lookup must leave the current missing-entry mode at its normal setting for the
  // next read.
  EXPECT_EQ(INI_State().INI_CurMode, INI_MissingMode::kMessage);
}

TEST_F(ShellTest, FileActionsStartArgumentVectorsWithTheFileWhole) {
  // The name holds a quote, spaces and a semicolon. It would fall into several arguments if the
  // finished command text were split again after the file was put in.
  const std::string odd = "Z:\\tmp\\x\"; rm -rf ~ \".htm";
  // The file is one argument, or part of one, whatever the template says about quotes: -f%1 gives
  // the single argument -f followed by the whole name. Quotes written in the template itself still
  // group, so "x y" arrives as one argument.
  struct Case {
    std::string definition;
    std::string file;
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {"C:\\Tools\\view.exe<xparm</s>>O", kFile, "C:\\Tools\\view.exe", {"/s", kFile}},
      {"C:\\Tools\\view.exe<xparm<<noquotes</s>>O", kFile, "C:\\Tools\\view.exe", {"/s", kFile}},
      {"C:\\Tools\\view.exe<xparm<<noquotes<-f%1", odd, "C:\\Tools\\view.exe", {"-f" + odd}},
      {"C:\\Tools\\view.exe>>O", odd, "C:\\Tools\\view.exe", {odd}},
      {"Substitute %1 In: C:\\bin\\open -a \"x y\" %1", odd, "C:\\bin\\open", {"-a", "x y", odd}},
  };
  for (const auto& c : cases) {
    // The launcher keeps adding to its list, so it is emptied to let the size check below count
    // this case alone.
    launcher_.started.clear();
    std::string action = c.definition, section = "Browser For Help";
    VbBool skip = kFalse;
    EXPECT_TRUE(SHL_DoFileAction(nullptr, action, section, c.file, skip)) << c.definition;
    ASSERT_EQ(launcher_.started.size(), 1u) << c.definition;
    EXPECT_EQ(launcher_.started[0].program, c.program);
    EXPECT_EQ(launcher_.started[0].args, c.args) << c.definition;
    EXPECT_EQ(launcher_.started[0].show, 1);
  }
}

TEST_F(ShellTest, ShellVerbsAndShowModesFromAcOp) {
  // AcOp holds verb, parameters and show mode, separated by bars. Verbs are matched without regard
  // to case, so EXPLORE gives explore, and an unknown one such as bogus falls back to open. A show
  // mode of 99 becomes 1, while 0 is kept as a real value and not taken for a missing one.
  struct Case {
    std::string ac_op;
    std::string verb, parameters;
    int show;
  } cases[] = {
      {"Print||", "print", "", 1},
      {"bogus|-p|99", "open", "-p", 1},
      {"EXPLORE|x|3", "explore", "x", 3},
      {"", "open", "", 1},
      {"open||0", "open", "", 0},
  };
  for (const auto& c : cases) {
    prefix_.WriteFile("C:\\t\\actions.ini", "[Browser For Help]\r\nAcOp=" + c.ac_op + "\r\n");
    launcher_.executed.clear();
    // This action name sends the file to ShellExecute, not to Start, so the checks look at
    // executed.
    std::string action(kShlWindowsAssociation), section = "Browser For Help";
    VbBool skip = kFalse;
    EXPECT_TRUE(SHL_DoFileAction(nullptr, action, section, kFile, skip));
    ASSERT_EQ(launcher_.executed.size(), 1u);
    EXPECT_EQ(launcher_.executed[0].verb, c.verb) << c.ac_op;
    EXPECT_EQ(launcher_.executed[0].parameters, c.parameters) << c.ac_op;
    EXPECT_EQ(launcher_.executed[0].show, c.show) << c.ac_op;
    EXPECT_EQ(launcher_.executed[0].file, kFile);
  }
}

TEST_F(ShellTest, FailuresShowThePerFileDialogUnlessSkipped) {
  launcher_.shell_result = 31;
  std::string file = kFile;
  VbBool skip = kFalse;
  answer_ = 2;  // Skip All
  EXPECT_FALSE(SHL_ShellExecute(nullptr, file, "open", skip));
  // Skip All is handed back through the caller's variable; passing it in again is what silences
  // the next failure.
  EXPECT_EQ(skip, kTrue);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0],
            "Error when try to do Action. Action defined as: \r\r. Change definition or correct problem and try "
            "again.\r\rError Message: No association for file extension\r\rPress \"Next File\" or Esc key to "
            "continue with other selected files and directories. Press Stop to abort.");
  // The hook joins buttons and options with a slash, so Esc=1 is the options part and ties Esc to
  // the first button.
  EXPECT_EQ(dialog_buttons_[0], "&Next File (Esc)|Skip &All Files With Errors|Sto&p/Esc=1|");
  EXPECT_FALSE(SHL_ShellExecute(nullptr, file, "open", skip));
  EXPECT_EQ(dialogs_.size(), 1u);  // skipped silently

  // A program that cannot be started; Stop ends the caller's action.
  skip = kFalse;
  // The launcher raises 53 from Start, and the action turns it into the dialog text checked at the
  // end. Answer 3 is the third button, Stop, which raises instead of returning false.
  launcher_.fail_start = 53;
  answer_ = 3;
  std::string action = "C:\\missing.exe>>O", section = "S";
  try {
    SHL_DoFileAction(nullptr, action, section, kFile, skip);
    ADD_FAILURE() << "Stop must raise";
  } catch (const runtime::VbError& e) {
    EXPECT_EQ(e.Number(), kErrUserStop);
  }
  ASSERT_EQ(dialogs_.size(), 2u);
  EXPECT_NE(dialogs_[1].find("Error Message: 53   File not found"), std::string::npos);
}

TEST_F(ShellTest, ShellErrorTexts) {
  const std::pair<std::int32_t, std::string> cases[] = {
      {2, "File not found"}, {27, "Incomplete or invalid file association"},
      {31, "No association for file extension"}, {0, "Unknown error 0"}, {32, "Unknown error 32"}, {33, ""},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(SHL_ShellErrText(n), text) << n;
}

TEST_F(ShellTest, DdeStartsTheProgramThenReportsTheFailedConversation) {
  prefix_.WriteFile("C:\\t\\actions.ini", "[Help]\r\nDDE Msg =[open(\"%1\")]\r\n");
  SHL_DdeSpec dde;
  // The mode letter picks the direction: h reads the settings into the structure, p stores them
  // and e erases them. The file name ::* is resolved by the section hook to actions.ini.
  SHL_DDESettings("h", "Help", "", "::*", dde);
  EXPECT_EQ(dde.Msg, "[open(\"%1\")]");
  EXPECT_EQ(dde.App, "");
  VbBool skip = kFalse;
  // The program is started first and the conversation fails afterwards, so there is one start, one
  // dialog and a false result. The empty application name is filled in from the program's file
  // name, Viewer.exe giving Viewer, and the topic becomes system.
  EXPECT_FALSE(SHL_RunCommand(nullptr, "\"C:\\Tools\\Viewer.exe\" /dde", kTrue, kFalse, kFile, dde, skip));
  EXPECT_EQ(dde.App, "Viewer");
  EXPECT_EQ(dde.Topic, "system");
  ASSERT_EQ(launcher_.started.size(), 1u);
  EXPECT_EQ(launcher_.started[0].program, "C:\\Tools\\Viewer.exe");
  ASSERT_EQ(dialogs_.size(), 1u);

  // The structure now carries the filled-in names, so storing it under P1 and reading into a
  // second one shows that they survive the file.
  dde.MsgIf = "x";
  SHL_DDESettings("p", "Help", "P1", "C:\\t\\actions.ini", dde);
  SHL_DdeSpec back;
  SHL_DDESettings("h", "Help", "P1", "C:\\t\\actions.ini", back);
  EXPECT_EQ(back.App, "Viewer");
  EXPECT_EQ(back.MsgIf, "x");
  SHL_DDESettings("e", "Help", "P1", "C:\\t\\actions.ini", back);
  // back still holds Viewer from the earlier read, so this shows that reading erased settings
  // overwrites old fields.
  SHL_DDESettings("h", "Help", "P1", "C:\\t\\actions.ini", back);
  EXPECT_EQ(back.App, "");
  try {
    SHL_DDESettings("x", "Help", "", "C:\\t\\actions.ini", back);
    ADD_FAILURE();
  } catch (const runtime::VbError& e) {
    EXPECT_EQ(e.Number(), kErrShlBadDdeMode);
  }
}

TEST_F(ShellTest, AssociationsComeFromTheRegistry) {
  prefix_.WriteFile("C:\\pages\\a.htm", "x");
  prefix_.WriteFile("C:\\pages\\b.zzz", "x");
  using platform::HKEY_CLASSES_ROOT;
  // The assertion inside the lambda ends only the lambda, not the test.
  auto set_default = [](const std::string& key, const std::string& value) {
    platform::HKEY k = 0;
    ASSERT_EQ(platform::RegCreateKeyEx(HKEY_CLASSES_ROOT, key, platform::KEY_ALL_ACCESS, &k), 0);
    auto bytes = platform::RegSzBytes(value);
    platform::RegSetValueEx(k, "", platform::REG_SZ, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    platform::RegCloseKey(k);
  };
  // The lookup takes two steps: the extension names a class, and the class's shell\open\command
  // holds the command line. The program is the quoted first part, without -nohome and "%1".
  set_default(".htm", "htmlfile");
  set_default("htmlfile\\shell\\open\\command", "\"C:\\Program Files\\Browser\\iexplore.exe\" -nohome \"%1\"");
  EXPECT_EQ(SYS_FindAssocExe("C:\\pages\\a.htm"), "C:\\Program Files\\Browser\\iexplore.exe");
  EXPECT_EQ(SYS_FindAssocExe("C:\\pages\\b.zzz"), "");
  // The extension is registered, but the file does not exist, and that alone makes the lookup
  // fail.
  EXPECT_EQ(SYS_FindAssocExe("C:\\pages\\missing.htm"), "");
  std::string command;
  // Only the open verb was registered, so print gives 31, the code for a missing association.
  EXPECT_EQ(SHL_FindAssociation("C:\\pages\\a.htm", "print", command), 31);
  EXPECT_EQ(SHL_FindAssociation("C:\\pages\\a.htm", "open", command), 42);
}

TEST_F(ShellTest, CommandLinesSplitByTheWindowsRules) {
  // Three backslashes before a quote give one backslash and a literal quote, while the backslash
  // in c\d stays as it is. Inside quotes, a doubled quote stands for one quote character.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {"\"C:\\Program Files\\x.exe\" -a", {"C:\\Program Files\\x.exe", "-a"}},
      {"a\\\\\\\"b c\\d", {"a\\\"b", "c\\d"}},
      {"\"a \"\"q\"\" b\"", {"a \"q\" b"}},
      {"x \"\"", {"x", ""}},
      {"", {}},
  };
  for (const auto& [line, args] : cases) EXPECT_EQ(SHL_SplitCommandLine(line), args) << line;
}

}  // namespace
}  // namespace velto
