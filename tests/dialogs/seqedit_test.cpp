// The sequence editor: Up and Down passes, the pick list, numbered lines,
// the indexed run and companion arrays, and a later plain editor that shows
// elements holding the old separator whole.
#include "dialogs/mb_seqedit.h"
#include "tests/dialogs/dialog_fixture.h"

namespace velto::testing {
namespace {

using platform::Form;

VbArray<std::string> Arr(std::initializer_list<std::string> items) { return VbArray<std::string>(0, items); }

// The index separator is kept outside any one editor call, so it is cleared before the base
// teardown; a "!" left by the indexed run would otherwise be there for the next test.
class SeqEditTest : public DialogTest {
 protected:
  void TearDown() override {
    MB_SeqIndexSeparator().clear();
    DialogTest::TearDown();
  }
  // The lines of the list in the dialog the user sees next, then `then`.
  void Lines(std::vector<std::string>& out, std::function<void(Msgbxform&)> then) {
    // The list is read only when the dialog comes up, so out must outlive the editor call. It is
    // emptied first, so one vector can serve several dialogs. The callback then has to end the
    // dialog, since nothing here does.
    user_.AnswerWith([&out, then](Form& f) {
      auto& d = static_cast<Msgbxform&>(f);
      out.clear();
      platform::ListBox& list = d.fListBox(0);
      for (std::int32_t i = 0; i < list.ListCount(); ++i) out.push_back(list.List(i));
      then(d);
    });
  }
  static int Dialogs() {
    int n = 0;
    for (Form& f : platform::Forms()) n += f.TypeName() == "Msgbxform" ? 1 : 0;
    return n;
  }
};

TEST_F(SeqEditTest, UpTwiceMovesTheLastElementToTheTop) {
  auto items = Arr({"first", "second", "third"});
  MbSeqArgs a;
  a.what = "Menu";
  a.extra_button = "&OK";
  a.current = 2;
  // Each press uses up one queued answer and the editor asks again until OK. From position 2 the
  // order becomes first, third, second, then third, first, second; the third Up finds the element
  // at the top and changes nothing.
  user_.Answer("Up").Answer("Up").Answer("Up").Answer("OK");
  EXPECT_EQ(MB_SeqEditor(a, items), 3);
  EXPECT_EQ(items(0), "third");
  EXPECT_EQ(items(1), "first");
  EXPECT_EQ(items(2), "second");
  EXPECT_EQ(a.current, 0);
  EXPECT_EQ(Dialogs(), 0);

  // Down on the last changes nothing; the loop goes on.
  a.current = 2;
  user_.Answer("Down").Answer("OK");
  EXPECT_EQ(MB_SeqEditor(a, items), 3);
  EXPECT_EQ(items(2), "second");
}

TEST_F(SeqEditTest, PickListAndNumberedLines) {
  auto items = Arr({"alpha", "beta", "gamma"});
  MbSeqArgs a;
  a.what = "|Choose a set";
  a.extra_button = "&OK";
  a.cancel_offset = -1;
  a.no_up_down = true;
  a.numbered = true;
  std::vector<std::string> lines;
  std::string caption;
  Lines(lines, [&](Msgbxform& d) {
    caption = d.Caption();
    user_.PressKey(platform::vbKeyEscape);
  });
  // Esc gives 1 here, the same result as the OK click below. OK was 3 in the test above because Up
  // and Down came before it.
  EXPECT_EQ(MB_SeqEditor(a, items), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"0. alpha", "1. beta", "2. gamma"}));
  EXPECT_NE(caption.find("Choose a set"), std::string::npos);
  EXPECT_EQ(a.current, 0);

  Lines(lines, [&](Msgbxform& d) {
    user_.ClickItem(d.fListBox(0), 2);
    user_.Click(d.fButton(1));
  });
  EXPECT_EQ(MB_SeqEditor(a, items), 1);
  EXPECT_EQ(a.current, 2);
  EXPECT_EQ(Dialogs(), 0);
}

TEST_F(SeqEditTest, IndexedRunReordersACompanionAndALaterEditorCutsNothing) {
  auto items = Arr({"News", "Mail", "Maps"});
  auto companion = Arr({"n.ini", "m.ini", "p.ini"});
  MbSeqArgs a;
  a.what = "Keys";
  a.extra_button = "&OK";
  std::vector<std::string> lines;
  Lines(lines, [&](Msgbxform&) { user_.PressKey(platform::vbKeyReturn); });
  EXPECT_EQ(MB_SeqEditorIdx(a, items), 3);
  EXPECT_EQ(lines, (std::vector<std::string>{"News", "Mail", "Maps"}));
  EXPECT_EQ(MB_SeqIndexSeparator(), "!");
  // The run leaves each original position behind its element, although the list showed the bare
  // names. The array is therefore filled afresh before the next run.
  EXPECT_EQ(items(0), "News!0");

  items = Arr({"News", "Mail", "Maps"});
  user_.Answer("Down").Answer("Down").Answer("OK");
  EXPECT_EQ(MB_SeqEditorIdx(a, items), 3);
  // Two Downs give Mail, Maps, News with original positions 1, 2, 0. Those positions pick the
  // companion's elements, so it becomes m.ini, p.ini, n.ini.
  MB_SeqNewOrder(items, 0, companion, 0);
  EXPECT_EQ(companion(0), "m.ini");
  EXPECT_EQ(companion(1), "p.ini");
  EXPECT_EQ(companion(2), "n.ini");

  // The save-set chooser afterwards: names with "!" stay whole.
  auto sets = Arr({"Top!Sites", "Daily"});
  MbSeqArgs pick;
  pick.what = "Sets";
  pick.extra_button = "&OK";
  pick.no_up_down = true;
  Lines(lines, [&](Msgbxform&) { user_.PressKey(platform::vbKeyReturn); });
  // The separator is still "!" from the indexed runs, and a plain editor that applied it would
  // show "Top".
  EXPECT_EQ(MB_SeqEditor(pick, sets), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"Top!Sites", "Daily"}));
}

}  // namespace
}  // namespace velto::testing
