// The menu-code dispatcher: for each code, action, state of the items and
// force flag, which handlers run in which order and what row comes back;
// the handler frame; the full code list in both modes.
#include <gtest/gtest.h>

#include "common/core/err.h"
#include "common/text/chunk.h"
#include "common/ui/mse.h"
#include "keys/keys_menu_items.h"
#include "platform/controls/menu.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

constexpr const char* kECaption = "Hoardix and Sav&ePage menu items";

class SetDispatchTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    w_ = NewWindow();
    Calls();
  }
  std::shared_ptr<BlocksSetfrm> w_;
};

struct DispatchCase {
  const char* code;
  const char* action;
  // Items made hidden ("E~") or disabled ("EF-") first.
  std::vector<std::string> state;
  bool force;
  std::vector<std::string> ran;
  // The whole result, or "*" followed by "<field>=<value>" checks.
  std::string result;
};

TEST_F(SetDispatchTest, CodesRunTheirHeadsAndItemsInOrderOrDescribeTheLiveMenu) {
  const std::string e = kECaption;
  const std::vector<DispatchCase> cases = {
      // Describe-only codes run nothing; their row says so in field 2.
      {"E_2", "-1", {}, false, {}, ""},
      {"EI", "-1", {}, true, {}, ""},
      {"ZZ1", "-1", {}, true, {}, ""},
      {"E_2", "-2", {}, false, {}, "-|0|2|-1|-1||" + e + "|False|False"},
      {"EOXX", "-2", {}, false, {}, "&Options|0|2|-1|-1||" + e + "|False|False"},
      {"EO_2", "-2", {}, false, {}, "-|0|3|-1|-1||" + e + "Show Nex&t|False|False"},
      {"H_1", "-2", {}, false, {}, "-|0|2|-1|-1||&Help|False|False"},
      {"_1", "-2", {}, false, {}, "-|0|1|-1|-1|||False|False"},
      // Top items test only themselves.
      {"HOARDIXMENU", "-1", {}, false, {"fMnu_HoardixMenu_Click"}, ""},
      {"HOARDIXMENU", "-2", {}, false, {}, "HoardixMenu|-1|0|-1|-1|||False|False"},
      {"C", "-1", {}, false, {"fMnu_C_Click"}, ""},
      {"C", "-1", {"C-"}, false, {}, ""},
      {"C", "-1", {"C-"}, true, {"fMnu_C_Click"}, ""},
      {"X", "-2", {"X~"}, false, {}, "E&xit && Keep all Sets|-1|1|0|-1|||False|False"},
      // E items: E's test and handler, then the item with E.
      {"E_4", "-1", {}, false, {"fMnu_E_Click", "fMnu_E_4_Click"}, ""},
      {"EIA", "-1", {"E~"}, false, {}, ""},
      {"EIA", "-1", {"EIA-"}, false, {"fMnu_E_Click"}, ""},
      {"EIA", "-1", {"EI~"}, false, {"fMnu_E_Click", "fMnu_EIA_Click"}, ""},
      {"EOXX7", "-1", {}, false, {"fMnu_E_Click", "fMnu_EOxx7_Click"}, ""},
      {"EOXX7", "-2", {}, false, {"fMnu_E_Click"}, "Hoardix - Current F&7 Options|-1|3|-1|-1||" + e + "&Options|False|False"},
      {"EM", "-2", {"EM!"}, false, {"fMnu_E_Click"}, "Show I&mages|-1|2|-1|-1||" + e + "|False|True"},
      {"EIA", "-2", {"E-"}, false, {"fMnu_E_Click"}, "&Amber (partial) URL-File List|-1|3|-1|0||" + e + "&Info. Link Lists. Sets|False|False"},
      // Offline items: E, then EF, then the item with EF.
      {"EFK", "-1", {"EF-"}, false, {"fMnu_E_Click"}, ""},
      {"EFK", "-1", {"E~", "EF~", "EFK~"}, true, {"fMnu_E_Click", "fMnu_EF_Click", "fMnu_EFK_Click"}, ""},
      {"EFL", "-1", {}, false, {"fMnu_E_Click", "fMnu_EF_Click", "fMnu_EFL_Click"}, ""},
      {"EFK", "-2", {}, false, {"fMnu_E_Click"}, "Show Info for each Lin&k|-1|3|-1|-1||" + e + "O&ffline Browsing|False|False"},
      // Basics items: B first.
      {"BY", "-1", {}, false, {"fMnu_B_Click", "fMnu_BY_Click"}, ""},
      {"BY", "-1", {"B-"}, false, {}, ""},
      {"BN", "-1", {"BN~"}, false, {"fMnu_B_Click"}, ""},
      {"BN", "-2", {}, false, {"fMnu_B_Click"}, "Fill scree&n   [Ctrl+Shift+N]|-1|2|-1|-1||&Basics|False|False"},
      // Help and URL items: their own test only, no head handler.
      {"HT", "-1", {"H~"}, false, {"fMnu_HT_Click"}, ""},
      {"HT", "-2", {}, false, {}, "&Tips|-1|2|-1|-1||&Help|False|False"},
      {"U", "-1", {"E~"}, false, {"fMnu_U_Click"}, ""},
      {"U", "-2", {"E~"}, false, {}, "Enter &URL to Grab and Save|-1|2|-1|-1|||False|False"},
      // User items: element 0 and the array's handler with index 0.
      {"Z_(0)", "-1", {}, false, {"fMnu_z__Click(0)"}, ""},
      {"ZZ3_(0)", "-1", {}, false, {"fMnu_zz3__Click(0)"}, ""},
      {"ZZ3_(0)", "-1", {"ZZ3_(0)-"}, false, {}, ""},
      {"ZZ5_(0)", "-2", {}, false, {}, "35|-1|2|-1|-1|||False|False"},
      // No such code, wrong case, an unknown action.
      {"ez", "-1", {}, true, {}, ""},
      {"", "-1", {}, true, {}, ""},
      {"EZ", "-3", {}, true, {}, ""},
      {"-GrabAll", "-3", {}, true, {}, ""},
      // Non-menu codes never reach the menu.
      {"-GrabAll", "-2", {"E~"}, false, {}, "Grab All Links.|-1|-1|-1|-1||Velto Keys"},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.action);
    auto w = NewWindow();
    Calls();
    for (const std::string& s : c.state) {
      platform::Menu* m = w->MenuOf(s.substr(0, s.size() - 1));
      ASSERT_NE(m, nullptr) << s;
      if (s.back() == '~') m->SetVisible(false);
      if (s.back() == '-') m->SetEnabled(false);
      if (s.back() == '!') m->SetChecked(true);
    }
    EXPECT_EQ(w->DoMnuKeys(c.code, c.action, c.force), c.result);
    EXPECT_EQ(Calls(), c.ran);
  }
}

TEST_F(SetDispatchTest, ACaptionWithABarIsEscapedAndAnUnreadableItemGivesTheShortRow) {
  w_->MenuOf("Z_(0)")->SetCaption("a|b");
  const std::string row = w_->DoMnuKeys("Z_(0)", "-2", false);
  EXPECT_EQ(CHUNK_Get(1, row), "a|b");
  EXPECT_EQ(CHUNK_Get(3, row), "1");
  EXPECT_EQ(KEYS_MenuItemsList(nullptr, "-1", 2, "p", 0, nullptr, nullptr, false),
            "Not defined at present|0|0|0|0|p||False");
}

TEST_F(SetDispatchTest, AllCodesListTheNonMenuCodesThenThe84MenuCodesVerbatim) {
  const std::string menu =
      "HOARDIXMENU|E|EZ|U|EK|EG|EOXX|EOXXV|EOXX7|EOXXG|EOXXF|EOXXW|EOXXI|EOXXT|EOXXS|EOXXL|EOXXD|E_9|ES|EL|E_4|"
      "EM|EP|EN|EY|E_2|EW|ET|EA|EE|E_5|EF|EFK|EFL|E_3|EO|EON|EOE|EOQ|EOT|EO_2|EOG|EOA|EOO|EOP|EI|EIL|EIS|EI_3|"
      "EIG|EIA|EIP|EIJ|EIB|EID|EIO|B|BY|BN|_1|Z_(0)|ZZ1|ZZ1_(0)|ZZ2|ZZ2_(0)|ZZ3|ZZ3_(0)|ZZ4|ZZ4_(0)|ZZ5|ZZ5_(0)|"
      "_4|H|HC|HL|HI|HK|HM|H_1|HQ|HT|HA|C|X";
  const std::string non_menu =
      "-ShwNxt|-ShwNxtNewWin|-LstItms|-SwtchColr|-HL|RClick|DblClick|88|-redspcur|-U|-R|-L|-S|-E|-togadr|"
      "Dummy add split at End list|-V|-GrabSel|-GrabAll|-GrabList|-GrabImgs|-FFGr|-FFPu|-FFAm|-K|FA|"
      "-SelSvdForms|-GrabByNmr|";
  EXPECT_EQ(w_->AllMnuKeys(), non_menu + menu);
  EXPECT_EQ(CHUNK_Count(menu), 84);
  debug_ = true;
  auto debug = NewWindow();
  EXPECT_EQ(debug->AllMnuKeys(), non_menu + "LookUnder|Dummy add split at End list|" + menu);
  // Every code of the list can be described (no unreadable rows).
  for (std::int32_t i = 1; i <= 84; ++i) {
    const std::string code = CHUNK_Get(i, menu);
    EXPECT_NE(CHUNK_Get(1, w_->DoMnuKeys(code, "-2", false)), "Not defined at present") << code;
  }
}

TEST_F(SetDispatchTest, TheHandlerFrameStoresTheLastFunctionAndReportsFailuresUnderItsName) {
  struct LastFn {
    const char* code;
    const char* stored;
  };
  for (const LastFn& c : {LastFn{"C", "c"}, LastFn{"EOXX7", "EOXX7"}, LastFn{"EIA", "EIA"}, LastFn{"HA", "HA"},
                          LastFn{"HK", "hk"}, LastFn{"HT", "ht"}, LastFn{"X", "x"}}) {
    SET_Hooks().SetLastFnCode("none");
    w_->DoMnuKeys(c.code, "-1", false);
    EXPECT_EQ(SET_Hooks().GetLastFnCode(), c.stored) << c.code;
  }
  // Heads, separators, Help for last function and the user items keep the
  // last function.
  SET_Hooks().SetLastFnCode("kept");
  for (const char* code : {"E_4", "HL", "HOARDIXMENU", "EOXXS", "B", "ZZ2_(0)"}) w_->DoMnuKeys(code, "-1", false);
  EXPECT_EQ(SET_Hooks().GetLastFnCode(), "kept");
  // While a guarded pump runs a handler does nothing at all.
  Calls();
  {
    MseEventsOff off;
    w_->DoMnuKeys("C", "-1", true);
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(SET_Hooks().GetLastFnCode(), "kept");
  // A failure is reported under the handler's name; resuming, the frame
  // still puts the pointer back.
  ERR_State().Err_ResumeNext = true;
  std::vector<std::string> errors;
  HostHooks().ErrorHandler = [&](std::int32_t err_no, HookForm, std::string& proc, std::string&) {
    errors.push_back(proc + ": " + std::to_string(err_no));
  };
  SetStandIn("fMnu_EA_Click", [](BlocksSetfrm*, const std::string&) { runtime::Raise(52); });
  MSE_SetPtr(0);
  w_->DoMnuKeys("EA", "-1", false);
  EXPECT_EQ(errors, (std::vector<std::string>{"fMnu_EA_Click: 52"}));
  EXPECT_EQ(MSE_State().MSE_CurPtr, 0);
}

// Every item that runs has a body of its own, so the frame reports each
// handler under its own name; describe-only codes have none.
TEST_F(SetDispatchTest, EveryRunnableItemHasItsOwnHandlerBody) {
  for (const MnuCodeDef& def : SET_MenuTable()) {
    SCOPED_TRACE(std::string(def.code));
    EXPECT_EQ(def.handler == nullptr, def.kind == MnuKind::kDescribeOnly);
    if (def.handler != nullptr) EXPECT_EQ(SET_MenuDefOf(def.handler), &def);
  }
}

}  // namespace
}  // namespace velto::testing
