/*
 * Exercises the hooks behind the INI calls, dialog colouring, section lookup, the menu code list
 * and the key headings. The INI tests load the scheduler first, then write entries and compare
 * three views of them: what a read returns, what VH_State() keeps and whether the file exists.
 * Calling VH_State().reset() between steps drops the kept values while the files stay, which
 * stands for a new run.
 */
#include <gtest/gtest.h>

#include "common/ui/frm.h"
#include "platform/controls/colors.h"
#include "platform/controls/label.h"
#include "platform/controls/text_box.h"
#include "tests/app/app_fixture.h"

namespace velto::testing {
namespace {

class VeltoHooksTest : public AppFixture {};

TEST_F(VeltoHooksTest, MaxReqLivesInMemoryAndWakesTheKeyServerOnce) {
  MainTmrfrm& m = LoadScheduler();
  const std::string chkky = START_Paths().chkky;
  // Nothing has been written yet, and the read still gives "0" although kEmpty asks for an empty
  // string when an entry is missing.
  EXPECT_EQ(INI_GetV("Main", "MaxReq", chkky, INI_MissingMode::kEmpty), "0");
  INI_PutV("Main", "MaxReq", 5, chkky, kIniWriteDefault);
  INI_PutV("Main", "MaxReq", 6, chkky, kIniWriteDefault);
  EXPECT_FALSE(prefix_.Exists("C:\\Velto Data\\chkky.ini"));
  // The last write wins, and since no file exists the 6 can only come from memory.
  EXPECT_EQ(INI_GetV("Main", "MaxReq", chkky, INI_MissingMode::kEmpty), "6");
  // One -30 waits, however many writes came in the same tick.
  std::int32_t at = -1;
  // The call sets `at` to the index of the waiting timer, which the next line uses to read its
  // tag.
  EXPECT_TRUE(DOAC_IsQueued(m, "-30", at));
  EXPECT_EQ(m.fDoAcTmr(at).Tag(), "-30");
  // Other sections, keys and letter cases are ordinary entries.
  INI_PutV("Main", "maxreq", 7, chkky, kIniWriteDefault);
  // The same check was false above, so this write made the file: the key match is case-sensitive.
  EXPECT_TRUE(prefix_.Exists("C:\\Velto Data\\chkky.ini"));
}

TEST_F(VeltoHooksTest, QueuedGrabsOfAnEarlierRunAreNotReplayed) {
  LoadScheduler();
  const std::string detl = START_Paths().detl;
  INI_PutV("Main", "SecListHoard", "yesterday's grab", detl, kIniWriteDefault);
  // Forgets the kept copy but leaves the entry in the file, as at the start of a new run.
  VH_State().reset();
  // While nothing is kept the read falls through to the file ...
  EXPECT_EQ(INI_GetV("Main", "SecListHoard", detl, INI_MissingMode::kEmpty), "yesterday's grab");
  // ... so the start-up erases the entry first.
  VH_ClearQueuedGrabs();
  EXPECT_EQ(INI_GetV("Main", "SecListHoard", detl, INI_MissingMode::kEmpty), "");
  INI_PutV("Main", "SecListHoard", "today", detl, kIniWriteDefault);
  EXPECT_EQ(VH_State().SecListHoard, "today");
  EXPECT_EQ(INI_GetV("Main", "SecListHoard", detl, INI_MissingMode::kEmpty), "today");
  // The counter is kept and written through; its write runs the queued
  // actions at once, which takes the queue.
  INI_PutV("Main", "SecListHoardMaxSecNo_", 3, detl, kIniWriteDefault);
  EXPECT_EQ(VH_State().SecListHoardMaxSecNo, 3);
  EXPECT_EQ(VH_State().SecListHoard, "");
  VH_State().reset();
  // Unlike the queue, the counter does not fall through to the file after a reset: the 3 written
  // above is not seen.
  EXPECT_EQ(INI_GetV("Main", "SecListHoardMaxSecNo_", detl, INI_MissingMode::kEmpty), "0");
}

// The controls a dialog holds: two labels and a text box.
class ColourForm : public platform::Form {
 public:
  ColourForm() : Form("ColourForm") {}
  platform::Label& grey = Add<platform::Label>("grey");
  platform::Label& red = Add<platform::Label>("red");
  platform::TextBox& box = Add<platform::TextBox>("box");
};

std::int32_t ColourOf(const platform::Object& o, const char* property) {
  return runtime::VarCLng(o.GetProperty(property));
}

TEST_F(VeltoHooksTest, DialogsTakeTheColourTheSettingsChoose) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"MsgWhite", kMsgColourWhite}, {"MsgBlue", kMsgColourBlue}, {"", platform::kColorButtonFace}};
  for (const auto& [setting, colour] : cases) {
    SCOPED_TRACE(setting);
    // Both entries go before each pass, or the choice of an earlier pass would carry over; the
    // last pass needs neither set to reach the button face colour.
    INI_EraseEntry("Main", "MsgWhite", MainIni());
    INI_EraseEntry("Main", "MsgBlue", MainIni());
    if (*setting != '\0') INI_PutV("Main", setting, "True", MainIni(), kIniWriteDefault);
    auto form = platform::NewForm<ColourForm>();
    form->Load();
    for (platform::Control* c : form->Controls()) {
      c->SetProperty("BackColor", kColorLightGrey);
      c->SetProperty("ForeColor", 0);
    }
    // Set after the loop, which gave every control text colour 0. The label `red` now differs from
    // `grey` only in its text colour, and `box` differs from `grey` only in its type, so each
    // exception is tested alone.
    form->red.SetProperty("ForeColor", 0xFF);
    HOOK_MsgColoursVelto(*form);
    EXPECT_EQ(ColourOf(*form, "BackColor"), colour);
    EXPECT_EQ(ColourOf(form->grey, "BackColor"), colour);
    EXPECT_EQ(ColourOf(form->grey, "ForeColor"), platform::kColorWindowText);
    // Coloured text keeps its colours; text boxes are never recoloured.
    EXPECT_EQ(ColourOf(form->red, "BackColor"), kColorLightGrey);
    EXPECT_EQ(ColourOf(form->box, "BackColor"), kColorLightGrey);
    form->Unload();
  }
}


TEST_F(VeltoHooksTest, SectionsFindTheirDefaultFile) {
  const std::pair<const char*, std::string> cases[] = {
      {"Keys", START_Paths().keydef}, {"IEMsg", START_Paths().keydef}, {"Main", MainIni()},
      {"MB formats", MainIni()},      {"Browser For Help", MainIni()}, {"Tips", START_Paths().tips},
      {"Other", ""},                  {"main", ""}};
  for (const auto& [section, file] : cases) {
    SCOPED_TRACE(section);
    // "main" finds no file while "Main" does, so section names are case-sensitive.
    EXPECT_EQ(INI_SectFile(section, ""), file);
  }
  // A redirection moves the whole group.
  INI_SetSectFile("IEMsg", "", "C:\\elsewhere\\keys.ini");
  // Only IEMsg was redirected, but Keys shares its file and follows, because the shared path
  // itself changes.
  EXPECT_EQ(INI_SectFile("Keys", ""), "C:\\elsewhere\\keys.ini");
  EXPECT_EQ(START_Paths().keydef, "C:\\elsewhere\\keys.ini");
}

TEST_F(VeltoHooksTest, MenuCodeListAndKeyHeadings) {
  const std::string list = MNU_CodeList();
  EXPECT_TRUE(list.starts_with("|EZ|U|EK|EG|EOXX|"));
  EXPECT_TRUE(list.ends_with("|EID|EIO|"));
  EXPECT_EQ(list.find('-'), std::string::npos);
  EXPECT_EQ(list.find('{'), std::string::npos);
  // Each code has a bar before it and one more closes the list, so 48 codes give 49 bars.
  EXPECT_EQ(std::count(list.begin(), list.end(), '|'), 49);  // 48 codes
  EXPECT_EQ(VH_State().UserMenuCodeList, std::string(kUserMenuCodes));

  VbArray<std::string> heads, a, b;
  KEYS_ScreenHeads(4, heads, a, b);
  EXPECT_EQ(heads.UBound(), 6);
  EXPECT_EQ(heads(0), "Show File/Info:");
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(heads(i), "");
  KEYS_ScreenHeads(3, heads, a, b);
  // The same arrays serve all three calls, and the upper bound goes from 6 to 8 to 2, so each call
  // resizes them.
  EXPECT_EQ(heads.UBound(), 8);
  EXPECT_EQ(heads(0), "Define File List:");
  EXPECT_EQ(heads(1), "Main Keys:");
  EXPECT_EQ(heads(6), "Move Rows/Options:");
  KEYS_ScreenHeads(8, heads, a, b);
  EXPECT_EQ(heads.UBound(), 2);
  EXPECT_EQ(heads(0), "");
}

}  // namespace
}  // namespace velto::testing
