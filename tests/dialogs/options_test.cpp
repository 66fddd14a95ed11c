// Options dialogs defined in INI entries: a temporary screens.ini definition
// over Hoardix.ini values, driven through MB_Msg and MB_DialogValidated.
#include "tests/dialogs/dialog_fixture.h"

#include <cstdlib>
#include <functional>

#include "common/files/pafn.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "dialogs/xctl.h"
#include "tests/support/error_of.h"
#include "tests/dialogs/dialog_buttons.h"

namespace velto::testing {
namespace {

using platform::Form;
using runtime::Variant;


// Runs option dialogs whose controls come from a definition file and whose values live in a
// settings file, then checks what was shown and what was written back. SetUp writes one
// three-control definition with starting values, and a test replaces single entries of it before
// it acts. The user's answers must be queued before the call that opens the dialog, because that
// call returns only after the dialog has been answered. Other tests skip the dialog and pass
// control arrays straight to the load, validate and save functions.
class OptionsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Def("Opts", "Def", "OptsList|Ctls");
    // The fourth field of each control ties it to the entry of that number in "Opts": number 1
    // takes its setting from entry "1" and its rules from "C1". A number without such an entry
    // leaves the control unbound.
    Def("OptsList", "Ctls", "{TextBox|SpecA|ValA|1|}|{CheckBox|SpecB||2|}|{TextBox|SpecC||3|}");
    Def("OptsList", "SpecA", "4000");
    // Shown only when no setting is bound to the control. Here entry "1" is bound, so the box
    // opens with "5" instead.
    Def("OptsList", "ValA", "from the definition");
    Def("OptsList", "SpecB", "&Enabled");
    Def("OptsList", "SpecC", "4000");
    Def("Opts", "1", "Main|Count|");
    Def("Opts", "2", "Main|Enabled|");
    Def("Opts", "3", "Main|Folder|");
    // The rules are tried from left to right and the first failure supplies the message: "abc"
    // stops at the number rule with its own text, "1000" passes that and stops at the limit, "999"
    // passes all three.
    Def("Opts", "C1", "{N|Count must be a number}|{<1000}|{+}");
    // The empty second field leaves the built-in message in use. The characters after False are
    // the forbidden ones, here a slash and a single backslash, which is doubled only for C++.
    Def("Opts", "C3", "{s-instr||False|/|\\}");
    Val("Main", "Count", "5");
    Val("Main", "Enabled", "False");
    Val("Main", "Folder", "abc");
  }
  // The controls of "Opts" built from its definition, inline ones included,
  // with the settings file their values are kept in.
  struct BuiltOpts {
    // Tests unpack this struct with structured bindings, which go by position, so a changed field
    // order would hand them the wrong members. Controls count from 1 in defs and vals.
    VbArray<std::string> defs, vals;
    ARR_Tbl lists;
    XctlBindList binds;
    std::string list_section, vf;
  };
  BuiltOpts BuildOpts() {
    BuiltOpts b;
    b.vf = settings_;
    bool no_inline = true;
    std::int32_t count = 0;
    XCTL_BuildCtls("Opts", "Def", defs_, true, b.defs, b.vals, b.lists, b.binds, b.list_section, true, 1, no_inline,
                   count);
    return b;
  }
  // Writing an existing key replaces its value, which lets a test change one entry after SetUp and
  // keep the rest.
  void Def(const std::string& s, const std::string& k, const std::string& v) { INI_PutV(s, k, v, defs_); }
  // One text box checked by `rule`: the message (empty when the value
  // passes); value_INOUT is the value as the check keeps it, index_OUT the
  // control the message points to (-1 when none).
  std::string Validated(const std::string& rule, std::string& value_INOUT, std::int32_t* index_OUT = nullptr) {
    Def("Opts", "C1", rule);
    // Element 0 is a filler, so the one control sits at index 1. The matching 1 in binds makes
    // "C1" its rule entry.
    VbArray<std::string> defs(0, {"", "TextBox|~~|"}), vals(0, {"", value_INOUT});
    ARR_Tbl lists;
    XctlBindList binds(0, {0, 1});
    std::string message;
    // Starts at 0, which is neither the -1 of a pass nor the 1 of a failure here, so a caller can
    // tell that the check has set it.
    std::int32_t index = 0;
    XCTL_Validate("Opts", defs_, defs, vals, lists, binds, message, index);
    // The check may rewrite the value, for example "~/x" into its drive form, so the result is
    // read back from the array.
    value_INOUT = vals(1);
    if (index_OUT != nullptr) *index_OUT = index;
    return message;
  }
  void Val(const std::string& s, const std::string& k, const std::string& v) { INI_PutV(s, k, v, settings_); }
  // In marker mode a missing entry comes back as the INI_NotFound text, which keeps it distinct
  // from an empty value.
  std::string Get(const std::string& s, const std::string& k) { return INI_GetV(s, k, settings_, INI_MissingMode::kMarker); }

  // Opens the whole dialog and returns the number of the button that ended it: 1 for OK, 2 for
  // Cancel or Esc. The values section vs stays empty, so each binding keeps the section named in
  // its own entry.
  std::int32_t Validated(std::int32_t validate_button = -1) {
    std::string message, vf = settings_, vs, details;
    std::shared_ptr<Msgbxform> dialog;
    return MB_DialogValidated("Options", Variant(std::string()), Variant(std::string()), "", "Opts", "Def", defs_,
                              message, vf, vs, validate_button, details, dialog);
  }

  const std::string defs_ = "C:\\Velto Data\\param\\screens.ini";
};

TEST_F(OptionsTest, ValidatedRoundTripShowsEachFailureUntilCorrected) {
  std::vector<std::string> panels;
  std::vector<std::string> focus;
  // The panel's text, then (after its OK) where the focus went back to.
  auto record = [&](Msgbxform& d) {
    // The caption is read before Return closes the panel, and the focus only afterwards. The first
    // showing has no panel and so records an empty string.
    panels.push_back(d.fValiPic.Visible() ? d.fValiLabel(0).Caption() : "");
    if (d.fValiPic.Visible()) user_.PressKey(platform::vbKeyReturn);
    focus.push_back(d.ActiveControl() ? d.ActiveControl()->Name() + std::to_string(d.ActiveControl()->Index()) : "");
  };
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    EXPECT_EQ(d.fTextBox(0).Text(), "5");
    EXPECT_EQ(d.fCheck(0).Value(), 0);
    // The second text box has index 3, not 1.
    EXPECT_EQ(d.fTextBox(3).Text(), "abc");
    record(d);
    d.fTextBox(0).SetText("abc");
    user_.Click(d.fButton(1));
  });
  // Each later pass: what the box shows is recorded, the fields changed,
  // then OK.
  const auto answer = [&](std::function<void(Msgbxform&)> change) {
    // change is captured by copy because it is a parameter of answer and is gone by the time the
    // queued step runs. The reference captures name locals of the test, which outlive the dialog.
    user_.AnswerWith([&, change](Form& f) {
      Msgbxform& d = Dlg(f);
      record(d);
      change(d);
      user_.Click(d.fButton(1));
    });
  };
  answer([](Msgbxform& d) { d.fTextBox(0).SetText("1000"); });
  // The count is now valid, so the check moves on to the folder and stops at the slash in "a/b".
  answer([](Msgbxform& d) {
    d.fTextBox(0).SetText("999");
    d.fCheck(0).SetValue(1);
    d.fTextBox(3).SetText("a/b");
  });
  answer([](Msgbxform& d) { d.fTextBox(3).SetText("ab"); });
  // One call uses all four answers, since each failed check shows the dialog again: "abc", then
  // "1000", then "a/b", and at last 999 with "ab".
  EXPECT_EQ(Validated(), 1);
  EXPECT_EQ(panels, (std::vector<std::string>{"", "Count must be a number", "Must be Less Than 1000",
                                              ">>/<< characters not allowed.\r\rProblem with data entered: a/b"}));
  EXPECT_EQ(focus[1], "fTextBox0");
  EXPECT_EQ(focus[2], "fTextBox0");
  EXPECT_EQ(focus[3], "fTextBox3");
  EXPECT_EQ(Get("Main", "Count"), "999");
  EXPECT_EQ(Get("Main", "Enabled"), "True");
  EXPECT_EQ(Get("Main", "Folder"), "ab");
  EXPECT_EQ(platform::Forms().Count(), 0);
}

TEST_F(OptionsTest, CancelWritesNothing) {
  user_.AnswerWith([&](Form& f) {
    Dlg(f).fTextBox(0).SetText("77");
    user_.PressKey(platform::vbKeyEscape);
  });
  EXPECT_EQ(Validated(), 2);
  EXPECT_EQ(Get("Main", "Count"), "5");
}

TEST_F(OptionsTest, MsgSavesAfterEveryButtonButCancel) {
  struct Case {
    const char* name;
    std::function<void(Form&)> press;
    bool saved;
  } cases[] = {
      {"OK", [&](Form& f) { user_.Click(Dlg(f).fButton(1)); }, true},
      {"Cancel", [&](Form& f) { user_.Click(Dlg(f).fButton(2)); }, false},
      {"Esc", [&](Form&) { user_.PressKey(platform::vbKeyEscape); }, false},
      {"close box", [&](Form& f) { user_.CloseBox(f); }, false},
      {"another button", [&](Form& f) { user_.Click(Dlg(f).fButton(3)); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the start value back, as a case that saves leaves 42 behind and would spoil the next
    // one.
    Val("Main", "Count", "5");
    user_.AnswerWith([&](Form& f) {
      Dlg(f).fTextBox(0).SetText("42");
      c.press(f);
    });
    std::string s = "Opts", k = "Def", file = defs_, details, vf = settings_, vs;
    MB_Msg("m", Variant(std::string("&OK|&Cancel|&Apply")), Variant(MBO_Esc(2)), "", s, k, file, details, vf, vs);
    EXPECT_EQ(Get("Main", "Count"), c.saved ? "42" : "5");
  }
}

TEST_F(OptionsTest, MissingEntryMarkerIsNeverWritten) {
  Def("Opts", "1", "Main|Missing|1");
  std::string shown;
  user_.AnswerWith([&](Form& f) {
    shown = Dlg(f).fTextBox(0).Text();
    user_.Click(Dlg(f).fButton(1));
  });
  std::string s = "Opts", k = "Def", file = defs_, details, vf = settings_, vs;
  MB_Msg("m", Variant(std::int32_t{1}), Variant(std::string()), "", s, k, file, details, vf, vs);
  EXPECT_EQ(shown, std::string(INI_NotFound));
  EXPECT_EQ(INI_GetV("Main", "Missing", settings_, INI_MissingMode::kMarker), std::string(INI_NotFound));
  // A typed value is written.
  user_.AnswerWith([&](Form& f) {
    Dlg(f).fTextBox(0).SetText("set");
    user_.Click(Dlg(f).fButton(1));
  });
  MB_Msg("m", Variant(std::int32_t{1}), Variant(std::string()), "", s, k, file, details, vf, vs);
  EXPECT_EQ(INI_GetV("Main", "Missing", settings_, INI_MissingMode::kMarker), "set");
}

TEST_F(OptionsTest, UntouchedCheckBoxLeavesMissingSettingMissing) {
  Def("Opts", "2", "Main|MissingFlag|1");
  // The untouched pass has to come first: the toggled one writes "True", after which the setting
  // is no longer missing.
  for (const bool toggle : {false, true}) {
    SCOPED_TRACE(toggle ? "toggled" : "untouched");
    user_.AnswerWith([&](Form& f) {
      if (toggle) Dlg(f).fCheck(0).SetValue(1);
      user_.Click(Dlg(f).fButton(1));
    });
    EXPECT_EQ(Validated(), 1);
    EXPECT_EQ(INI_GetV("Main", "MissingFlag", settings_, INI_MissingMode::kMarker),
              toggle ? "True" : std::string(INI_NotFound));
  }
}

TEST_F(OptionsTest, ValuesSectionOverridesEveryBinding) {
  Val("Set 2", "Count", "12");
  Val("Set 2", "Enabled", "True");
  Val("Set 2", "Folder", "x");
  std::string shown;
  user_.AnswerWith([&](Form& f) {
    shown = Dlg(f).fTextBox(0).Text();
    Dlg(f).fTextBox(0).SetText("13");
    user_.Click(Dlg(f).fButton(1));
  });
  // A values section replaces the section of the bindings but not their keys, so "Main|Count|" is
  // read from and written to Count in "Set 2", while "Main" keeps its 5.
  std::string s = "Opts", k = "Def", file = defs_, details, vf = settings_, vs = "Set 2";
  MB_Msg("m", Variant(std::int32_t{1}), Variant(std::string()), "", s, k, file, details, vf, vs);
  EXPECT_EQ(shown, "12");
  EXPECT_EQ(Get("Set 2", "Count"), "13");
  EXPECT_EQ(Get("Main", "Count"), "5");
}

TEST_F(OptionsTest, UnboundAndDuplicateBindings) {
  // Two controls share number 1 and the third has number 9, for which "Opts" holds no entry. Only
  // the first user of a number is bound; the other two keep the text of the definition.
  Def("OptsList", "Ctls", "{TextBox|SpecA|ValA|1|}|{TextBox|SpecA|ValA|1|}|{TextBox|SpecA|ValA|9|}");
  auto [defs, vals, lists, binds, list_section, vf] = BuildOpts();
  EXPECT_EQ(list_section, "OptsList");
  XCTL_LoadVals("Opts", defs_, defs, vals, lists, binds, vf, "");
  EXPECT_EQ(vals(1), "5");
  EXPECT_EQ(vals(2), "from the definition");
  EXPECT_EQ(vals(3), "from the definition");
  vals(1) = "6";
  // This second value must not reach the file. If the duplicate were saved too, Count would end as
  // 7 instead of 6.
  vals(2) = "7";
  XCTL_SaveVals("Opts", defs_, defs, vals, lists, binds, vf, "");
  EXPECT_EQ(Get("Main", "Count"), "6");
}

TEST_F(OptionsTest, RulesTable) {
  // A limit left out counts as 0, so "0" fails "{<}". With True the forbidden characters are
  // matched by case, so "q" passes a ban on "Q"; with False it fails. Unrecognised rules beginning
  // with S or P let any value pass here.
  struct Case {
    std::string rules, value, message;
  } cases[] = {
      {"{N|Text of its own}", "x", "Text of its own"},
      {"{N}", "12", ""},
      {"{<1000}", "1000", "Must be Less Than 1000"},
      {"{<1000}", "999", ""},
      {"{<}", "0", "Must be Less Than 0"},
      {"{+}", "0", ""},
      {"{+}", "-1", "Must be Positive"},
      {"{s-instr||True|Q}", "q", ""},
      {"{s-instr||False|Q}", "q", ">>Q<< characters not allowed.\r\rProblem with data entered: q"},
      {"{Sother|x}", "anything", ""},
      {"{Pother}", "anything", ""},
      // A field that cannot be empty ("R") names itself when it is.
      {"{R||Link text}", "", "Link text cannot be empty."},
      {"{R||Link text}", "   ", "Link text cannot be empty."},
      {"{R}", "", "This field cannot be empty."},
      {"{R|Type a text.}", "", "Type a text."},
      {"{R||Link text}", "x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules + " / " + c.value);
    std::string value = c.value;
    std::int32_t index = 0;
    EXPECT_EQ(Validated(c.rules, value, &index), c.message);
    EXPECT_EQ(index, c.message.empty() ? -1 : 1);
  }
  // Unlike those S and P rules, an unknown letter raises an error. The check is therefore called
  // directly inside ErrorOf, which yields the error number.
  Def("Opts", "C1", "{Z}");
  VbArray<std::string> defs(0, {"", "TextBox|~~|"}), vals(0, {"", "v"});
  ARR_Tbl lists;
  XctlBindList binds(0, {0, 1});
  std::string message;
  std::int32_t index = 0;
  EXPECT_EQ(ErrorOf([&] { XCTL_Validate("Opts", defs_, defs, vals, lists, binds, message, index); }),
            kErrUnknownRule);
}

// "PDe" wants a folder that exists, while "PD" accepts a missing one and rejects only a malformed
// name, such as one with a bar in it.
TEST_F(OptionsTest, FolderRules) {
  prefix_.MakeDir("C:\\Velto Data\\there");
  struct Case {
    std::string rule, value;
    bool passes;
  } cases[] = {
      {"{PDe}", "C:\\Velto Data\\there", true},
      {"{PDe}", "C:\\Velto Data\\not there", false},
      {"{PD}", "C:\\Velto Data\\not there", true},
      {"{PD}", "C:\\bad|name", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule + " " + c.value);
    std::string value = c.value;
    const std::string message = Validated(c.rule, value);
    EXPECT_EQ(message.empty(), c.passes) << message;
  }
}

// The folder fields as a user on Linux types them: "~", "~/x" and "/x/y"
// are checked, and kept, in their drive form; the cache folder ("PDw") must
// exist and take files, an empty value being the default folder and a
// relative name lying in the data folder.
TEST_F(OptionsTest, TypedFolderFieldsTable) {
  prefix_.MakeDir("C:\\home\\ann\\x");
  prefix_.MakeDir("C:\\Velto Data\\pages");
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  const std::string c = prefix_.drive_c();
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home != nullptr ? old_home : "/root";
  // Home is placed inside the C: drive of the prefix, so "~" becomes "C:\home\ann". A path outside
  // that drive is kept under Z: instead, as "/velto-nowhere/y" shows.
  setenv("HOME", (c + "/home/ann").c_str(), 1);
  const std::string field = "Main cache folder (pages): ";
  // The drive form is kept even when the value is rejected, while the "PDw" messages show the Unix
  // path. Their prefix is the rule's third field, or "Folder" without one.
  struct Case {
    std::string rule, typed, kept, message;  // kept: the value afterwards
  } cases[] = {
      {"{PDw||Main cache folder (pages)}", "~", "C:\\home\\ann", ""},
      {"{PDw||Main cache folder (pages)}", "~/x", "C:\\home\\ann\\x", ""},
      {"{PDw||Main cache folder (pages)}", c + "/home/ann/x/", "C:\\home\\ann\\x\\", ""},
      {"{PDw||Main cache folder (pages)}", "pages", "pages", ""},
      {"{PDw||Main cache folder (pages)}", "", "", ""},
      {"{PDw||Main cache folder (pages)}", "/velto-nowhere/y", "Z:\\velto-nowhere\\y",
       field + "/velto-nowhere/y/\r\rDir does not exist."},
      {"{PDw||Main cache folder (pages)}", "missing", "missing",
       field + c + "/Velto Data/missing/\r\rDir does not exist."},
      {"{PDw||Main cache folder (pages)}", "/proc", "Z:\\proc",
       field + "/proc/\r\rThe folder /proc/ cannot be written to: No such file or directory."},
      {"{PDw}", "C:\\a|b", "C:\\a|b",
       "Folder: " + c + "/a|b/\r\rInvalid directory name. Includes character(s) | which are not allowed in a "
       "filename. Enter a file name in format xxxxxxxx.xxx"},
      // The plain folder rules take the typed forms too.
      {"{PD}", "~/new", "C:\\home\\ann\\new", ""},
      {"{PDe}", "~/x", "C:\\home\\ann\\x", ""},
      {"{PDe}", "/velto-nowhere", "Z:\\velto-nowhere", "Dir does not exist."},
      {"{PD}", "", "", "Dir name must be of format x:\\name where x is drive letter.\r\rAction aborted."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.rule + " " + k.typed);
    std::string value = k.typed;
    // EXPECT lets the loop go on after a failed case, so the line that restores HOME is still
    // reached. HOME belongs to the whole process and would otherwise affect later tests.
    EXPECT_EQ(Validated(k.rule, value), k.message);
    EXPECT_EQ(value, k.kept);
  }
  setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(OptionsTest, BoundListsAndCombosSelectTheirEntry) {
  Def("OptsList", "Ctls", "{ComboBox|CSpec|Items|1|}|{ListBox||Items|2|}|{CheckBox|SpecB||4|}");
  Def("OptsList", "CSpec", "");
  Def("OptsList", "Items", "alpha");
  Def("Opts", "1", "Main|Combo|");
  Def("Opts", "2", "Main|List|");
  Def("Opts", "4", "Main|Flag|");
  Val("Main", "Flag", "  ");
  auto [defs, vals, lists, binds, list_section, vf] = BuildOpts();
  // Column 0 of a row holds the selected position counted from 0, and the entries follow it.
  // "beta" in column 2 is thus position 1, the number expected after loading.
  ARR_Put2D(lists, 1, 2, Variant(std::string("beta")));
  ARR_Put2D(lists, 2, 2, Variant(std::string("beta")));
  Val("Main", "Combo", "beta");
  Val("Main", "List", "beta");
  XCTL_LoadVals("Opts", defs_, defs, vals, lists, binds, vf, "");
  EXPECT_EQ(ARR_Get2DStr(lists, 1, 0), "1");
  EXPECT_EQ(ARR_Get2DStr(lists, 2, 0), "1");
  // The third control is bound to entry 4, whose blank setting loads as unchecked. Saving then
  // writes "False" over the blanks, although the user never touched the box.
  EXPECT_EQ(vals(3), "0");
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    EXPECT_EQ(d.fComboBox(0).Text(), "beta");
    d.fComboBox(0).SetListIndex(0);
    d.fListBox(0).SetListIndex(0);
    user_.Click(d.fButton(1));
  });
  std::string details;
  std::shared_ptr<Msgbxform> dialog;
  // Works on the arrays alone, so nothing reaches the settings file until the save that follows.
  // That save stores the text of the chosen entry, "alpha", not its position 0.
  MB_Dialog("m", Variant(std::int32_t{0}), Variant(std::string()), "", defs, vals, lists, details, dialog);
  XCTL_SaveVals("Opts", defs_, defs, vals, lists, binds, vf, "");
  EXPECT_EQ(Get("Main", "Combo"), "alpha");
  EXPECT_EQ(Get("Main", "List"), "alpha");
  EXPECT_EQ(Get("Main", "Flag"), "False");
}

}  // namespace
}  // namespace velto::testing
