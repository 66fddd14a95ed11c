// Key actions on the fake backend: the save-and-post program with and
// without a window, the window arrangements on real numbers, cycling, and
// filling and submitting forms.
#include "browse/chkky_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "browse/chkky_state.h"
#include "channel/fetcherr.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "platform/forms/screen.h"
#include "platform/loop.h"
#include "runtime/vb_error.h"
#include "testing/ie_access_fake.h"
#include "web/ie_objs.h"
#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

using web::BrowserRef;
using web::FakeIeAccess;
using web::JsonValue;

// The ini file that the posting action -10 writes its list items to in these tests.
constexpr const char* kDetl = "C:\\Velto Data\\Hoarddetl.ini";

// Runs key actions against a fake window table instead of a browser. A test puts numbers into
// fake_, writes a request with Request, runs it, and then reads the window members, the recorded
// calls, or the texts that the hooks have put into shown_ and last_fn_.
class ChkKyKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetLoopForTest();
    // Also undoes the narrower work area that one of the tests sets.
    platform::Screen().Reset();
    TXT_InitConsts();
    prefix_.MakeDir("C:\\Velto Data\\param");
    prefix_.MakeDir("C:\\pages");
    hooks_ = std::make_unique<ScopedHostHooks>(SilentHostHooks());
    CHKKY_State().reset();
    CHKKY_Hooks().reset();
    // Both hooks write into this fixture, so TearDown has to clear them before the fixture goes.
    CHKKY_Hooks().SET_ShowStatusInfo = [this](const std::string& t) { shown_.push_back(t); };
    CHKKY_Hooks().SetLastFnCode = [this](const std::string& c) { last_fn_ = c; };
    // Only the address of fake_ is handed over; the fixture keeps owning it.
    web::IE_SetAccess(&fake_);
  }
  void TearDown() override {
    // Taken out first, since the fake is a member and is destroyed right after TearDown.
    web::IE_SetAccess(nullptr);
    CHKKY_Hooks().reset();
    CHKKY_State().reset();
    hooks_.reset();
    // One test marks a modal dialog as open; without this reset the later tests would run as if it
    // still were.
    MSE_State().reset();
    INI_State().reset();
    ERR_State().reset();
  }
  // Writes request section K1 with the codes and their parameters.
  void Request(const std::string& codes, const std::vector<std::string>& params) {
    // The file is written anew each time, so an earlier request is gone. Running the key again
    // without a new Request repeats the last one.
    std::string text = "[K1]\r\nAction=" + codes + "\r\n";
    for (std::size_t k = 0; k < params.size(); ++k) {
      // An empty parameter writes no line but still uses up its number. {"", x} therefore gives
      // AcParm1=x, which belongs to the second code.
      if (!params[k].empty()) text += "AcParm" + std::to_string(k) + "=" + params[k] + "\r\n";
    }
    prefix_.WriteFile("C:\\Velto Data\\chkky.ini", text);
  }
  double Num(const BrowserRef& b, const char* m) { return fake_.windows[Index(b)].members[m].AsNumber(); }
  bool Bool(const BrowserRef& b, const char* m) { return fake_.windows[Index(b)].members[m].AsBool(); }
  // Finds the window by its reference. One that is not listed gives 0, the first window, so after
  // clearing fake_.windows a test must use the new reference and not an old one.
  std::size_t Index(const BrowserRef& b) {
    for (std::size_t i = 0; i < fake_.windows.size(); ++i) {
      if (fake_.windows[i].page == b) return i;
    }
    return 0;
  }
  // Changes the fake's table directly, to set up a state before the actions run.
  void Put(const BrowserRef& b, const char* m, double v) { fake_.windows[Index(b)].members[m] = JsonValue::Num(v); }

  velto::testing::TempPrefix prefix_;
  FakeIeAccess fake_;
  std::unique_ptr<ScopedHostHooks> hooks_;
  std::vector<std::string> shown_;
  std::string last_fn_;
};

// A request record as text, the form in which it stands in the ini. Without the page's HTML the
// saved file stays small, and these tests only ask whether it exists.
std::string SaveRecord() {
  AcReqRec rec;
  rec.SaveMode = "c";
  rec.InfoFile = "C:\\pages\\k.txt";
  rec.WantPageHtml = false;
  return DC_AcRecToText(rec);
}

TEST_F(ChkKyKeysTest, WaitSaveAndPostWithAWindowNamesTheSavedFile) {
  BrowserRef b = fake_.AddWindow("http://a.test/x", "X");
  // -21 takes no parameter; the empty first string keeps the other two lined up with -20 and -10.
  Request("-21|-20|-10", {"", SaveRecord(), "Main|SecListHoard|" + std::string(kDetl) + "|EZ"});
  CHKKY_RunKeyActions("K1", true, 0, {b});
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "Processing Key. Please Wait.\xA0\r\r\r\r");
  EXPECT_TRUE(prefix_.Exists("C:\\pages\\k.txt"));
  // The item pairs its name with a new section. The first number handed out is 1, so the section
  // is PBSec1 and the counter key, named after the list key, holds 1.
  EXPECT_EQ(INI_GetV("Main", "SecListHoard", kDetl, INI_MissingMode::kEmpty), "{EZ|PBSec1}");
  EXPECT_EQ(INI_GetV("PBSec1", "PList", kDetl, INI_MissingMode::kEmpty), "C:\\pages\\k.txt");
  EXPECT_EQ(INI_GetV("Main", "SecListHoardMaxSecNo_", kDetl, INI_MissingMode::kEmpty), "1");
}

TEST_F(ChkKyKeysTest, WithoutAWindowNothingIsSavedAndTheItemHasNoPageSection) {
  // The same request as with a window, so the differences below come from the missing window and
  // the open dialog alone.
  Request("-21|-20|-10", {"", SaveRecord(), "Main|SecListHoard|" + std::string(kDetl) + "|EZ"});
  MSE_State().MSE_ModalOpen = kTrue;  // no waiting text over a modal dialog
  // The list has one empty slot and the flag says that no window was found.
  CHKKY_RunKeyActions("K1", false, 0, {nullptr});
  EXPECT_TRUE(shown_.empty());
  EXPECT_FALSE(prefix_.Exists("C:\\pages\\k.txt"));
  // The item is still posted, but with nothing after the bar, as there is no saved file to name.
  EXPECT_EQ(INI_GetV("Main", "SecListHoard", kDetl, INI_MissingMode::kEmpty), "{EZ|}");
  // The same item again adds nothing, but the counter moves on.
  CHKKY_RunKeyActions("K1", false, 0, {nullptr});
  EXPECT_EQ(INI_GetV("Main", "SecListHoard", kDetl, INI_MissingMode::kEmpty), "{EZ|}");
  // The counter was raised by both runs, although the list holds a single item. A number can thus
  // be used up without a section of that name.
  EXPECT_EQ(INI_GetV("Main", "SecListHoardMaxSecNo_", kDetl, INI_MissingMode::kEmpty), "2");
}

// Each row sets a window's bounds, runs one code and compares all four bounds. For -13 with factor
// 2, 600 becomes 1200 and is held to 1024; at left 400 that would stick out, so the window moves
// to 0. For -14 with factor 3, 400 becomes 1200, the top goes from 300 to 0 and the height ends at
// 738. With 0.5 the height is 200, and 300 + 200 still fits, so the top stays.
TEST_F(ChkKyKeysTest, WindowArrangementsOnRealNumbers) {
  // Screen 1024 x 768; work area 0,0 to 1024 x 738.
  struct Case {
    // The action code, used as the whole Action line.
    const char* code;
    const char* param;
    double left, top, width, height;        // before
    double left2, top2, width2, height2;    // after
  } cases[] = {
      {"-12", "", 100, 50, 300, 200, 0, 0, 1024, 738},
      {"-15", "", 100, 50, 300, 200, 0, 0, 300, 200},
      // Twice as wide: the screen's width, moved to the work area's left edge.
      {"-13", "|2", 400, 50, 600, 200, 0, 50, 1024, 200},
      // Kept as it is when chunk 3 says so.
      {"-13", "|2|True", 400, 50, 600, 200, 400, 50, 1024, 200},
      // Taller than the work area: moved up and cut to it.
      {"-14", "|3", 10, 300, 300, 400, 10, 0, 300, 738},
      {"-14", "|0.5", 10, 300, 300, 400, 10, 300, 300, 200},
  };
  for (const Case& c : cases) {
    // A fresh window for each row, so no bounds are carried over from the row before.
    fake_.windows.clear();
    BrowserRef b = fake_.AddWindow("http://a.test/x", "X");
    Put(b, "Left", c.left);
    Put(b, "Top", c.top);
    Put(b, "Width", c.width);
    Put(b, "Height", c.height);
    // A row with an empty parameter writes no AcParm0 line at all.
    Request(c.code, {c.param});
    CHKKY_RunKeyActions("K1", true, 0, {b});
    EXPECT_EQ(Num(b, "Left"), c.left2) << c.code << c.param;
    EXPECT_EQ(Num(b, "Top"), c.top2) << c.code << c.param;
    EXPECT_EQ(Num(b, "Width"), c.width2) << c.code << c.param;
    EXPECT_EQ(Num(b, "Height"), c.height2) << c.code << c.param;
  }
  // A narrower work area: narrowed to it after the move.
  platform::Screen().SetWorkArea({100, 0, 900, 738});
  fake_.windows.clear();
  BrowserRef b = fake_.AddWindow("http://a.test/x", "X");
  Put(b, "Left", 400);
  Put(b, "Width", 600);
  Request("-13", {"|2"});
  CHKKY_RunKeyActions("K1", true, 0, {b});
  EXPECT_EQ(Num(b, "Left"), 100);
  // The work area runs from 100 to 900. The doubled width of 1200 is first held to the screen's
  // 1024, the window then moves to left 100, and the width is cut to the 800 that are left.
  EXPECT_EQ(Num(b, "Width"), 800);
}

TEST_F(ChkKyKeysTest, BarsToggleAndBothTogetherOpenTheBrowserBar) {
  BrowserRef b = fake_.AddWindow("http://a.test/x", "X");
  // Each code flips its own bar. Both bars start out visible, so one press hides them.
  Request("-17|-18", {});
  CHKKY_RunKeyActions("K1", true, 0, {b});
  EXPECT_FALSE(Bool(b, "ToolBar"));
  EXPECT_FALSE(Bool(b, "StatusBar"));
  Request("-19", {});
  CHKKY_RunKeyActions("K1", true, 0, {b});
  EXPECT_TRUE(Bool(b, "ToolBar"));
  EXPECT_TRUE(Bool(b, "StatusBar"));
  EXPECT_EQ(fake_.windows[0].members["ShowBrowserBar"].AsString(), kChkKyBrowserBarId);
  // The request file still holds -19. Both bars are now on, so the same key turns both off.
  CHKKY_RunKeyActions("K1", true, 0, {b});
  EXPECT_FALSE(Bool(b, "ToolBar"));
  EXPECT_FALSE(Bool(b, "StatusBar"));
  // -22 with 1 shows the address bar; a window that does not answer is left alone.
  fake_.windows[0].members["AddressBar"] = JsonValue::Boolean(false);
  Request("-22", {"1"});
  CHKKY_RunKeyActions("K1", true, 0, {b});
  EXPECT_TRUE(Bool(b, "AddressBar"));
  fake_.SetSwitch(FakeIeAccess::Switch::kHung);
  Request("-12|-17|-19", {});
  // Emptied after the earlier actions, whose own Set calls would otherwise fail the check below.
  fake_.calls.clear();
  CHKKY_RunKeyActions("K1", true, 0, {b});
  // rfind with position 0 only matches at the start of the text, so this says that no recorded
  // call begins with Set. Reading calls are still allowed.
  for (const std::string& call : fake_.calls) EXPECT_EQ(call.rfind("Set ", 0), std::string::npos) << call;
}

TEST_F(ChkKyKeysTest, AFailingSaveEndsTheRequestAndKeepsWhatWasDone) {
  BrowserRef b = fake_.AddWindow("http://a.test/x", "X");
  // A top other than 0, so that the move by -15 can be seen.
  Put(b, "Top", 40);
  AcReqRec rec;
  // The record is read back from its text, so only the path differs from the save that works.
  DC_TextToAcRec(SaveRecord(), rec);
  rec.InfoFile = "C:\\pages\\missing\\k.txt";
  Request("-15|-20|-10", {"", DC_AcRecToText(rec), "Main|L|" + std::string(kDetl) + "|A"});
  try {
    CHKKY_RunKeyActions("K1", true, 0, {b});
    // Reached only if no error was raised; without it the test would pass silently.
    ADD_FAILURE() << "no error";
  } catch (const runtime::VbError& e) {
    // The number for no free file name, raised here because the folder is missing.
    EXPECT_EQ(e.Number(), 8151);
  }
  // -15 ran before the failing save, and its move is not taken back.
  EXPECT_EQ(Num(b, "Top"), 0);
  // -10 comes after the save and must not run, so the list key is still missing.
  EXPECT_EQ(INI_GetV("Main", "L", kDetl, INI_MissingMode::kEmpty), "");
}

TEST_F(ChkKyKeysTest, CycleSkipsWindowsOutOfSightWhenAskedAndKeepsTheFocusOtherwise) {
  std::vector<BrowserRef> list = {fake_.AddWindow("http://a.test/1"), fake_.AddWindow("http://a.test/2"),
                                  fake_.AddWindow("http://a.test/3")};
  Request("-11", {});
  // The current window is the last of three, so the next one wraps around to the first.
  CHKKY_RunKeyActions("K1", true, 2, list);
  EXPECT_EQ(last_fn_, "BY");
  EXPECT_EQ(fake_.calls.back(), "Focus");
  ASSERT_EQ(fake_.ForegroundHwnd(), list[0]->hwnd);
  // Only windows in sight: window 1 is minimised off-screen, window 2 hidden.
  prefix_.WriteFile("C:\\Velto Data\\param\\ChkKyopt.ini", "[Main]\r\nOnlyVisWin=True\r\n");
  // Windows parks minimised windows at -32000, so this position stands for a window out of sight.
  Put(list[1], "Left", -32000);
  Put(list[1], "Top", -32000);
  fake_.windows[2].members["Visible"] = JsonValue::Boolean(false);
  fake_.calls.clear();
  CHKKY_RunKeyActions("K1", true, 0, list);
  // Only the current window qualifies: it keeps the focus.
  EXPECT_EQ(std::count(fake_.calls.begin(), fake_.calls.end(), "Focus"), 1);
  EXPECT_EQ(fake_.ForegroundHwnd(), list[0]->hwnd);
  // No window in front (the key pressed on a set window): the window after
  // the index given gets the focus, out of sight or not.
  fake_.calls.clear();
  // The option for visible windows is still set in the ini, yet with no window in front the window
  // at -32000 gets the focus.
  CHKKY_CycleIE(false, 0, list);
  EXPECT_EQ(std::count(fake_.calls.begin(), fake_.calls.end(), "Focus"), 1);
  EXPECT_EQ(fake_.ForegroundHwnd(), list[1]->hwnd);
}

TEST_F(ChkKyKeysTest, CycleWithNoBrowserWindowOpensOneAndOnlyOne) {
  // The listing of no window: its one slot is empty.
  std::vector<BrowserRef> none;
  web::IE_ListWindows(none);
  ASSERT_EQ(none.size(), 1u);
  ASSERT_EQ(none[0], nullptr);
  Request("-11", {});
  // The list is not empty but holds a single null, so the action has to look at the entry and not
  // only at the size.
  CHKKY_RunKeyActions("K1", false, 0, none);
  ASSERT_EQ(fake_.windows.size(), 1u);
  EXPECT_EQ(fake_.ForegroundHwnd(), fake_.windows[0].page->hwnd);
  // With the window there, the key cycles to it and opens no second one.
  std::vector<BrowserRef> one;
  web::IE_ListWindows(one);
  CHKKY_RunKeyActions("K1", false, 0, one);
  EXPECT_EQ(fake_.windows.size(), 1u);
}

// The element indexes used below follow the order of adding: 0 the first form, 1 the text field, 2
// the checkbox and, added later, 3 the second form.
TEST_F(ChkKyKeysTest, SubmitFormFillsAndAsksOnlyWhenTwoFormsHaveAnAction) {
  const std::string ini = "C:\\Velto Data\\formsinx.ini";
  prefix_.WriteFile(ini, "[F1]\r\nRec={V#who}|{C#ok#y}\r\nV#who=Ann\r\nC#ok#y=True\r\n");
  BrowserRef b = fake_.AddWindow("http://a.test/f", "F");
  fake_.AddElement(b, {{"tagname", JsonValue::Str("FORM")}, {"Action", JsonValue::Str("/first")}});
  fake_.AddElement(b, {{"tagname", JsonValue::Str("INPUT")}, {"Type", JsonValue::Str("text")},
                       {"Name", JsonValue::Str("who")}, {"Value", JsonValue::Str("")}});
  fake_.AddElement(b, {{"tagname", JsonValue::Str("INPUT")}, {"Type", JsonValue::Str("checkbox")},
                       {"Name", JsonValue::Str("ok")}, {"Value", JsonValue::Str("y")}, {"CHECKED", JsonValue::Boolean(false)}});
  // One form: submitted without a question.
  int asked = 0;
  std::string question;
  // Answers count the buttons from 1, so 2 is No and 1 is Yes.
  std::int32_t answer = 2;
  // Stands in for the message box: it counts the questions, keeps the text and returns whatever
  // answer holds at that moment, so the test can change the reply between calls.
  HostHooks().MB_Msg = [&](const std::string& msg, const std::string& buttons, const std::string&,
                           const std::string&, std::string&, std::string&, std::string&, std::string&, std::string&,
                           std::string&) {
    ++asked;
    question = msg;
    EXPECT_EQ(buttons, "&Yes|&No");
    return answer;
  };
  CHKKY_SubmitForm("F1", "Rec", ini, b, true, true);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(fake_.windows[0].elements[1].Get("Value").AsString(), "Ann");
  EXPECT_TRUE(fake_.windows[0].elements[2].Get("CHECKED").AsBool());
  EXPECT_TRUE(fake_.windows[0].elements[0].Get("submitted").AsBool());
  // Two forms: the question names the first one's action; No leaves it.
  fake_.windows[0].elements[0].Set("submitted", JsonValue::Boolean(false));
  // Only from here on does the page have two forms with an action, which is what brings up the
  // question.
  fake_.AddElement(b, {{"tagname", JsonValue::Str("FORM")}, {"Action", JsonValue::Str("/second")}});
  CHKKY_SubmitForm("F1", "Rec", ini, b, true, true);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(question,
            "There is more than one form with an action on this page. The first form has action: /first\r\rDo you "
            "want to submit that form?");
  EXPECT_FALSE(fake_.windows[0].elements[0].Get("submitted").AsBool());
  answer = 1;
  CHKKY_SubmitForm("F1", "Rec", ini, b, true, true);
  EXPECT_TRUE(fake_.windows[0].elements[0].Get("submitted").AsBool());
  // Yes submits the form named in the question and no other.
  EXPECT_FALSE(fake_.windows[0].elements[3].Get("submitted").AsBool());
  // A window that does not answer: the current one is used.
  fake_.windows[0].elements[0].Set("submitted", JsonValue::Boolean(false));
  // The next call passes no window, so the one remembered here has to be filled and submitted.
  CHKKY_State().CurrentIE = b;
  CHKKY_SubmitForm("F1", "Rec", ini, nullptr, true, false);
  EXPECT_TRUE(fake_.windows[0].elements[0].Get("submitted").AsBool());
  EXPECT_EQ(CHKKY_CurIEHref(), "http://a.test/f");
}

}  // namespace
}  // namespace velto
