// Help pages: the topic text a popup shows, the popup itself, the help
// browser (fake backend) with its bars off and brought back, the missing
// page and the fallback to the popup.
#include "browse/hlp_pages.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browse/chkky_state.h"
#include "dialogs/msgbxform.h"
#include "platform/controls/menu.h"
#include "testing/ie_access_fake.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/dialogs/dialog_fixture.h"

namespace velto::testing {
namespace {

using platform::Form;
using web::FakeIeAccess;


// The text box the popup fills, else the message.
std::string ShownText(Msgbxform& d) {
  // The first non-empty box wins, fTextBoxM before fTextBox. Boxes that exist but are empty are
  // skipped, so a dialog with no text in either array gives the fMsg caption.
  for (auto* boxes : {&d.fTextBoxM, &d.fTextBox}) {
    for (std::int32_t i : boxes->Indexes()) {
      if (!(*boxes)(i).Text().empty()) return (*boxes)(i).Text();
    }
  }
  return d.fMsg.Caption();
}

constexpr const char* kPage = "C:\\Velto Data\\help\\menu.htm";

// Runs the help code against a fake browser and scripted dialog answers, with one small page
// written to the temporary prefix. The settings, prefix and scripted user come from DialogTest, so
// its SetUp has to run first.
class HelpTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    HLP_State().reset();
    // The reset comes before the hook is set, as it would otherwise wipe it.
    CHKKY_Hooks().reset();
    CHKKY_Hooks().SetLastFnCode = [this](const std::string& c) { last_fn_ = c; };
    PAFN_State().gPAFN_MainIni = settings_;
    // The three anchors differ on purpose: BY has a quoted name, BN an unquoted one, and LAST has
    // no <!ESEC> after it, so its text must end with the page.
    prefix_.WriteFile(kPage,
                      "<html><body><a name=\"BY\"><h2>Next window</h2>Moves to the<br>next window.<!ESEC>"
                      "<a name=BN>Fills the screen.<!ESEC><a name=\"LAST\">Runs to the end</body></html>");
    web::IE_SetAccess(&fake_);
  }
  // Undoes SetUp while the fixture still exists: the browser access points at fake_ and the hook
  // captures this, so neither may stay in place once the members are destroyed.
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    HLP_State().reset();
    CHKKY_Hooks().reset();
    DialogTest::TearDown();
  }
  // The text and title of the next dialog, closed with its first button.
  void ReadNextDialog(std::string& text, std::string& title) {
    // The answer runs only when a dialog comes up, so call this before the code that opens one. It
    // captures both strings by reference, and they must live until then.
    user_.AnswerWith([&](Form& f) {
      Msgbxform& d = Dlg(f);
      text = ShownText(d);
      title = f.Caption();
      user_.Click(d.fButton(1));
    });
  }

  FakeIeAccess fake_;
  // Starts non-empty so that an empty value later proves the hook was called with an empty code,
  // rather than not called at all.
  std::string last_fn_ = "kept";
};

TEST_F(HelpTest, TopicTextRunsFromItsAnchorToTheSectionEnd) {
  // Tags vanish without leaving a space, hence "Next windowMoves", while <br> becomes a CR LF
  // pair. An unknown topic gives a message naming it instead of an empty text.
  const struct {
    const char* topic;
    const char* text;
  } cases[] = {
      {"BY", "Next windowMoves to the\r\nnext window."},
      {"by", "Next windowMoves to the\r\nnext window."},  // anchors match ignoring case
      {"BN", "Fills the screen."},
      {"LAST", "Runs to the end"},
      {"XX", "No Help Available for menu item: XX"},
  };
  for (const auto& c : cases) EXPECT_EQ(HLP_TopicText(kPage, c.topic), c.text) << c.topic;
}

TEST_F(HelpTest, PopupShowsTheTopicWhenTheBrowserIsNotWanted) {
  // With this setting off the popup must come straight away; the empty call list below shows that
  // the browser was not even tried.
  INI_PutV("Main", "Try IE when show help", false, settings_);
  std::string text, title;
  ReadNextDialog(text, title);
  HLP_ShowTopic(nullptr, nullptr, kPage, "BN");
  EXPECT_EQ(text, "Fills the screen.");
  EXPECT_EQ(title, "Velto Help.");
  EXPECT_EQ(HLP_State().Display, 0);
  EXPECT_TRUE(fake_.calls.empty());
  // ":::" shows the same topic again.
  ReadNextDialog(text, title);
  // The page and an empty topic are not looked up here: the text has to come from what the first
  // call left in the help state, so the state must not be reset between the two calls.
  HLP_ShowTopic(nullptr, nullptr, kHlpAgain, "");
  EXPECT_EQ(text, "Fills the screen.");
}

// A set window with its "Show Same Help Again" item hidden.
class SetWindowWithHelpItem : public platform::Form {
 public:
  // The item starts hidden, so finding it visible later can only mean that showing help in the
  // browser revealed it.
  SetWindowWithHelpItem() : Form("SetWindow"), again(Add<platform::Menu>(std::string(kHlpAgainMenu))) {
    again.SetVisible(false);
  }
  platform::Menu& again;
};

TEST_F(HelpTest, HelpBrowserOpensAtTheAnchorWithoutBarsAndComesBack) {
  SetWindowWithHelpItem set_window;
  HLP_ShowTopic(nullptr, &set_window, kPage, "BY");
  ASSERT_TRUE(HLP_State().HelpIE);
  const std::string address = fake_.windows.at(0).members["LocationURL"].AsString();
  // The tail compared is 17 characters long: 14 for "/help/menu.htm" and 3 for "#BY". The part
  // before it depends on where the temporary prefix lies.
  EXPECT_EQ(address.substr(address.size() - 17), "/help/menu.htm#BY");
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(address.rfind("file:///", 0), 0u);
  for (const char* bar : {"AddressBar", "StatusBar", "ToolBar", "MenuBar"}) {
    EXPECT_FALSE(fake_.windows[0].members[bar].AsBool()) << bar;
  }
  EXPECT_TRUE(set_window.again.Visible());
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  // The same window is reused while it answers.
  HLP_ShowTopic(nullptr, &set_window, kPage, "BN");
  EXPECT_EQ(fake_.windows.size(), 1u);
  // Brought back out of theater mode; once closed, the last help opens anew.
  fake_.windows[0].members["TheaterMode"] = web::JsonValue::Boolean(true);
  // Cleared so that the last recorded call below must come from HLP_ShowAgain and not from the
  // earlier openings.
  fake_.calls.clear();
  HLP_ShowAgain(nullptr, &set_window);
  EXPECT_FALSE(fake_.windows[0].members["TheaterMode"].AsBool());
  EXPECT_EQ(fake_.calls.back(), "Focus");
  fake_.CloseWindow(fake_.windows[0].page);
  HLP_ShowAgain(nullptr, &set_window);
  // Asserted rather than expected, since the next line indexes the first window. A count of one
  // after the close means that a new window took the old one's place.
  ASSERT_EQ(fake_.windows.size(), 1u);
  const std::string again = fake_.windows[0].members["LocationURL"].AsString();
  // BN was the last topic shown, so the reopened window must point there and not at BY, which was
  // shown first.
  EXPECT_EQ(again.substr(again.size() - 17), "/help/menu.htm#BN");
}

TEST_F(HelpTest, MissingPageIsReportedAndForgetsTheLastFunction) {
  std::string text, title;
  ReadNextDialog(text, title);
  HLP_ShowTopic(nullptr, nullptr, "C:\\Velto Data\\help\\gone.htm", "BY");
  EXPECT_EQ(text,
            "Help File has been deleted or moved. Reinstall Velto will usually fix this problem.\r\rFile that cannot "
            "be found:\rC:\\Velto Data\\help\\gone.htm");
  // The fixture's value "kept" has to be replaced by an empty code when the page is missing.
  EXPECT_EQ(last_fn_, "");
  EXPECT_EQ(HLP_State().Display, 0);
}

TEST_F(HelpTest, BrowserFailureWarnsAndAlwaysPopupSwitchesTheBrowserOff) {
  // Makes the fake browser fail, which sends HLP_ShowTopic down its warning path.
  fake_.SetSwitch(FakeIeAccess::Switch::kDead);
  INI_PutV("Browser For Help", "Ac", "LinkedIE", settings_);
  // The warning: "Always use popup"; then the popup.
  std::string warning, text, title;
  // Two dialogs follow each other, so two answers are queued in that order: button 2 on the
  // warning, then button 1 on the popup.
  user_.AnswerWith([&](Form& f) {
    warning = Dlg(f).fMsg.Caption();
    user_.Click(Dlg(f).fButton(2));
  });
  ReadNextDialog(text, title);
  SetWindowWithHelpItem set_window;
  HLP_ShowTopic(nullptr, &set_window, kPage, "BN");
  EXPECT_NE(warning.find("Error when try to open help using your Browser or LinkedIE."), std::string::npos);
  EXPECT_EQ(text, "Fills the screen.");
  // The default passed is true, so only a false actually stored by the button can satisfy this
  // check.
  EXPECT_FALSE(INI_GetBoolOr("Main", "Try IE when show help", settings_, true));
  EXPECT_FALSE(set_window.again.Visible());  // no help was shown in the browser
}

TEST_F(HelpTest, ShippedHelpPagesHoldTheirTopicsInTheAnchorForm) {
  const struct {
    const char* file;
    const char* topic;
  } pages[] = {{"helpcont.htm", "contents"}, {"hoardixmenu.htm", "BY"}, {"hoardixmenu.htm", "ht"},
               {"strtinfo.htm", "IEContext"}};
  for (const auto& p : pages) {
    // Opened in binary mode so that line ends reach the prefix unchanged.
    std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/data/help/" + p.file, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty, so this catches a missing page before its
    // topic is looked up.
    ASSERT_FALSE(bytes.empty()) << p.file;
    const std::string path = std::string("C:\\Velto Data\\help\\") + p.file;
    prefix_.WriteFile(path, bytes);
    const std::string text = HLP_TopicText(path, p.topic);
    EXPECT_EQ(text.find("No Help Available"), std::string::npos) << p.file << " " << p.topic;
    // The end marker must bound the text without becoming part of it.
    EXPECT_EQ(text.find("<!ESEC>"), std::string::npos);
    EXPECT_FALSE(text.empty());
  }
}

}  // namespace
}  // namespace velto::testing
