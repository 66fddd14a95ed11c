// Keys on Velto's own screens, typed through TestUser: the set window's own
// keys, keys inside a dialog, keys during a guarded pump, and the reverse
// lookup from a code to its key.
#include "tests/keys/keys_fixture.h"

#include "browse/chkky_state.h"
#include "common/ui/mse.h"

namespace velto::testing {
namespace {

using platform::Form;
using runtime::Variant;

// Types keys at a RecordingScreen and compares the codes it recorded in `ran` with the key
// definitions that SetUp writes and builds into the map. Pressing a key queues its codes, so
// RunQueued has to pump the loop between the press and the check. The dialog tests also make the
// screen the current one through KEYS_CurrentScreenForm, because a key pressed in a message box
// runs its code there. The other tests call KEYS_DoKey and KEYS_FindKeyForAc directly, where the
// return value matters as well as the recorded codes.
class ScreenKeysTest : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    // An entry reads action; screens; shift states. KC120 is bound on screens 0 and 4, KC121 on 4
    // alone. KC66 and KC118 share one action so that the reverse lookup has two keys to choose
    // from.
    WriteKeys(
        "Reqd Key defns={|DblClick|88|}|{}|{}|{}|{}\r\nProcess Alt for Std keys=4\r\n"
        "KC113=[DblClick|True];[ 0];[ 0]\r\n"
        "KC120=[EZ|True];[ 0| 4];[ 0]\r\n"
        "KC121=[EK|True];[ 4];[ 0]\r\n"
        "KC119=[{EM|True}|{EP|True}|{EN|True}];[ 0];[ 0]\r\n"
        "KC66=[-ShwNxt|True];[ 0];[ 2]\r\n"
        "KC118=[-ShwNxt|True];[ 0];[ 0]\r\n");
    KEYS_BuildMap();
    screen_ = std::make_shared<RecordingScreen>();
    screen_->Show();
  }
  void TearDown() override {
    // Takes down in the reverse order of SetUp: the screen goes while the base fixture's state
    // still exists.
    screen_->Unload();
    screen_.reset();
    KeysTest::TearDown();
  }
  // Lets the screen's timers run the queued codes.
  void RunQueued(std::size_t expected) {
    // Ends as soon as `expected` codes have run, or at its limit when none come. The second wait
    // has a condition that is never true, so it pumps for its full time and catches codes beyond
    // the expected number.
    platform::RunNestedUntil([&] { return screen_->ran.size() >= expected; }, 2000);
    platform::RunNestedUntil([] { return false; }, 100);
  }
  std::shared_ptr<RecordingScreen> screen_;
};

TEST_F(ScreenKeysTest, AKeyRunsItsCodeAndAMultiKeyItsListInOrder) {
  user_.PressKey(120);
  RunQueued(1);
  EXPECT_EQ(screen_->ran, (std::vector<std::string>{"EZ|True"}));
  // Emptied so that the next check sees the codes of the second key alone.
  screen_->ran.clear();
  user_.PressKey(119);
  RunQueued(3);
  EXPECT_EQ(screen_->ran, (std::vector<std::string>{"EM|True", "EP|True", "EN|True"}));
}

TEST_F(ScreenKeysTest, KeysNotBoundOnTheScreenDoNothing) {
  // F10 is bound on the browser screen only; Shift+F9 is not bound.
  EXPECT_FALSE(KEYS_DoKey(*screen_, screen_.get(), kKeysScreenSet, true, 121, 0));
  // Key 120 is defined for shift state 0, so state 1 finds nothing; key 200 lies above the map's
  // highest key, 123.
  EXPECT_FALSE(KEYS_DoKey(*screen_, screen_.get(), kKeysScreenSet, true, 120, 1));
  EXPECT_FALSE(KEYS_DoKey(*screen_, screen_.get(), kKeysScreenSet, true, 200, 0));
  user_.PressKey(121);
  // Nothing should arrive here; the wait gives a wrongly queued code time to show up.
  RunQueued(1);
  EXPECT_TRUE(screen_->ran.empty());
}

TEST_F(ScreenKeysTest, DuringAGuardedPumpAnUnavailableKeyIsSwallowed) {
  screen_->unavailable = {"EZ"};
  MSE_State().MSE_EventsOff = kTrue;
  // True means the key was consumed, not that its code ran: EZ is missing from the final list.
  EXPECT_TRUE(KEYS_DoKey(*screen_, screen_.get(), kKeysScreenSet, true, 120, 0));
  // An available code still runs while events are off.
  EXPECT_TRUE(KEYS_DoKey(*screen_, screen_.get(), kKeysScreenSet, true, 119, 0));
  MSE_State().MSE_EventsOff = kFalse;
  RunQueued(3);
  EXPECT_EQ(screen_->ran, (std::vector<std::string>{"EM|True", "EP|True", "EN|True"}));
}

TEST_F(ScreenKeysTest, UnavailableItemsKeyDoesNothingWhileEventsAreOff) {
  screen_->unavailable = {"EM", "EP", "EN", "EZ"};
  MSE_State().MSE_EventsOff = kTrue;
  user_.PressKey(119);
  user_.PressKey(120);
  MSE_State().MSE_EventsOff = kFalse;
  RunQueued(1);
  EXPECT_TRUE(screen_->ran.empty());
}

TEST_F(ScreenKeysTest, FindKeyForAcTakesTheLowestKeyAndSkipsTheStandardAltState) {
  std::int32_t shift = 0;
  std::string description, action;
  // Both 66 with Ctrl and 118 without shift run this action; the lower key wins, hence shift 2.
  EXPECT_EQ(KEYS_FindKeyForAc("-ShwNxt", 0, shift, description, action), 66);
  EXPECT_EQ(shift, 2);
  EXPECT_EQ(description, "Ctrl+B");
  EXPECT_EQ(action, "-ShwNxt|True");
  EXPECT_EQ(KEYS_FindKeyForAc("EZ", 4, shift, description, action), 120);
  EXPECT_EQ(description, "F9");
  EXPECT_EQ(KEYS_FindKeyForAc("DblClick", 0, shift, description, action), 113);
  EXPECT_EQ(shift, 0);
  EXPECT_EQ(KEYS_FindKeyForAc("nothing", 0, shift, description, action), -1);
  // A miss overwrites the results of the earlier lookup: shift becomes -1 and the description is
  // emptied.
  EXPECT_EQ(shift, -1);
  EXPECT_EQ(description, "");
  // Through the host hook the dialog engine uses: 0 for no key.
  std::int16_t hook_shift = 0;
  std::string texts;
  EXPECT_EQ(HostHooks().KEYS_FindKeyForAc("DblClick", 0, hook_shift, texts), 113);
  EXPECT_EQ(HostHooks().KEYS_FindKeyForAc("nothing", 0, hook_shift, texts), 0);
}

TEST_F(ScreenKeysTest, InADialogABoundKeyRunsOnTheSetWindowAndClosesTheDialog) {
  KEYS_CurrentScreenForm() = screen_.get();
  // Starts as true, so the test fails if the answer below never runs.
  bool open_after = true;
  user_.AnswerWith([&](Form& f) {
    user_.PressKey(120);
    open_after = f.IsLoaded() && f.Visible();
    // Closes the dialog if the key did not, so that Show can return and the test fails instead of
    // hanging.
    if (open_after) user_.Click(static_cast<Msgbxform&>(f).fButton(1));
  });
  Show("m", Variant(std::string("&A|&B")));
  EXPECT_FALSE(open_after);
  RunQueued(1);
  EXPECT_EQ(screen_->ran, (std::vector<std::string>{"EZ|True"}));
}

TEST_F(ScreenKeysTest, InADialogNoKeysUnboundKeysAndTheListKeysRunNothing) {
  KEYS_CurrentScreenForm() = screen_.get();
  struct Case {
    const char* name;
    std::string options;
    std::int16_t key;
  };
  // 121 is bound on screen 4 and not on this one, while 113 is bound here and still must not run
  // from a dialog.
  const Case cases[] = {{"NoKeys option", "|NoKeys", 120},
                        {"unbound key", "", 121},
                        {"the double-click key is the list's", "", 113}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user_.AnswerWith([&](Form& f) {
      Msgbxform& d = static_cast<Msgbxform&>(f);
      if (!c.options.empty()) d.dOptions += c.options;
      user_.PressKey(c.key);
      if (f.IsLoaded() && f.Visible()) user_.Click(d.fButton(1));
    });
    Show("m", Variant(std::string("&A|&B")));
    RunQueued(1);
    EXPECT_TRUE(screen_->ran.empty());
  }
}

// F1 in a dialog shows the help of the last function, whatever control has
// the focus, and runs no hot key.
TEST_F(ScreenKeysTest, InADialogF1ShowsTheHelpOfTheLastFunction) {
  KEYS_CurrentScreenForm() = screen_.get();
  int shown = 0;
  CHKKY_Hooks().ShowFnHelp = [&] { ++shown; };
  user_.AnswerWith([&](Form& f) {
    user_.PressKey(112);
    if (f.IsLoaded() && f.Visible()) user_.Click(static_cast<Msgbxform&>(f).fButton(1));
  });
  Show("m", Variant(std::string("&A|&B")));
  RunQueued(1);
  // The hook holds a reference to the local `shown`, so it must be removed before the test
  // returns.
  CHKKY_Hooks().ShowFnHelp = nullptr;
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(screen_->ran.empty());
}

}  // namespace
}  // namespace velto::testing
