// The two-list multi-select dialog as press sequences: what each pass shows
// (both lists, their selections, the notice) and what the user does in it.
#include "dialogs/mbx_multiselect.h"
#include "tests/dialogs/dialog_fixture.h"

namespace velto::testing {
namespace {

using platform::Form;
using Texts = std::vector<std::string>;

Msgbxform& Dlg(Form& f) { return static_cast<Msgbxform&>(f); }

L_ListS List(const Texts& items) {
  L_ListS list(0, static_cast<std::int32_t>(items.size()) - 1);
  for (std::size_t i = 0; i < items.size(); ++i) list(static_cast<std::int32_t>(i)) = items[i];
  return list;
}

Texts Of(const L_ListS& list) {
  Texts out;
  if (!list.HasStorage()) return out;
  for (std::int32_t i = list.Lbound(); i <= list.Ubound(); ++i) out.push_back(list(i));
  return out;
}

// What one pass shows.
struct View {
  Texts left, right, left_selected, right_selected;
  std::string notice;
};

// What the user does in one pass: selects these items, types a word, then
// presses a button by caption, "Esc", or double-clicks "dbl left"/"dbl right".
struct Step {
  Step(Texts l, Texts r, std::string p, std::string w = "")
      : left(std::move(l)), right(std::move(r)), press(std::move(p)), word(std::move(w)) {}
  Texts left, right;
  std::string press;
  std::string word;
};

class MultiSelectTest : public DialogTest {
 protected:
  static int Dialogs() {
    int n = 0;
    for (Form& f : platform::Forms()) n += f.TypeName() == "Msgbxform" ? 1 : 0;
    return n;
  }
  // The two lists, left first.
  static std::pair<platform::ListBox*, platform::ListBox*> Lists(Msgbxform& d) {
    std::vector<platform::ListBox*> lists;
    for (std::int32_t i : d.fLBMulti2.Indexes()) {
      if (d.fLBMulti2(i).Visible()) lists.push_back(&d.fLBMulti2(i));
    }
    EXPECT_EQ(lists.size(), 2u);
    if (lists[0]->Left() > lists[1]->Left()) std::swap(lists[0], lists[1]);
    return {lists[0], lists[1]};
  }
  static void Read(platform::ListBox& list, Texts& items, Texts& selected) {
    for (std::int32_t k = 0; k < list.ListCount(); ++k) {
      items.push_back(list.List(k));
      if (list.Selected(k)) selected.push_back(list.List(k));
    }
  }
  static void Select(platform::ListBox& list, const Texts& items) {
    for (std::int32_t k = 0; k < list.ListCount(); ++k) {
      list.SetSelected(k, std::find(items.begin(), items.end(), list.List(k)) != items.end());
    }
  }
  // Runs the dialog over `steps`, one pass each, and returns what every pass
  // showed.
  std::int16_t Run(const std::vector<Step>& steps, std::vector<View>& views) {
    views.clear();
    for (const Step& step : steps) {
      user_.AnswerWith([this, step, &views](Form& f) {
        Msgbxform& d = Dlg(f);
        auto [left, right] = Lists(d);
        View v;
        Read(*left, v.left, v.left_selected);
        Read(*right, v.right, v.right_selected);
        if (d.fValiPic.Visible()) {
          v.notice = d.fValiLabel(0).Caption();
          user_.PressKey(platform::vbKeyReturn);  // the notice's OK
        }
        views.push_back(v);
        Select(*left, step.left);
        Select(*right, step.right);
        if (!step.word.empty()) d.fTextBox(0).SetText(step.word);
        if (step.press == "Esc") {
          user_.PressKey(platform::vbKeyEscape);
        } else if (step.press == "dbl left" || step.press == "dbl right") {
          user_.DblClick(step.press == "dbl left" ? *left : *right);
        } else {
          for (std::int32_t i : d.fButton.Indexes()) {
            if (i > 0 && d.fButton(i).Visible() && d.fButton(i).Caption() == step.press) {
              user_.Click(d.fButton(i));
              return;
            }
          }
          ADD_FAILURE() << "no button " << step.press;
        }
      });
    }
    VbArray<std::string> defs, vals;
    ARR_Tbl lists;
    return MBX_MultiSelect(chosen_, all_, numbers_, exclude_, defs, vals, lists, args_);
  }
  L_ListS chosen_;
  L_ListS all_ = List({"Gamma", "Alpha", "Delta", "Beta"});
  L_ListL numbers_;
  L_ListS exclude_;
  MbxMultiSelectArgs args_ = [] {
    MbxMultiSelectArgs a;
    a.ItemWord = "Rule";
    a.UpDown = true;
    return a;
  }();
};

const std::string kLeft = "First select Rules from the *LEFT* column and press \"Add\" again.";
const std::string kRight = "First select Rules from the *RIGHT* column and press \"Remove\" again.";

TEST_F(MultiSelectTest, AddRemoveUpDownAndTheNotices) {
  exclude_ = List({"delta"});  // ignoring case: Delta is never offered
  std::vector<View> v;
  EXPECT_EQ(Run({{{}, {}, "&Add -->"},
                 {{"Beta", "Gamma"}, {}, "&Add -->"},
                 {{}, {}, "<-- R&emove"},
                 {{}, {"Gamma"}, "Move &Up"},
                 {{}, {"Beta"}, "Move Do&wn"},
                 {{}, {"Beta"}, "<-- R&emove"},
                 {{}, {}, "&OK"}},
                v),
            2);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0].left, (Texts{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(v[0].right, Texts{});
  EXPECT_EQ(v[1].notice, kLeft);
  EXPECT_EQ(v[1].left, v[0].left);
  EXPECT_EQ(v[2].notice, "");
  EXPECT_EQ(v[2].left, (Texts{"Alpha"}));
  EXPECT_EQ(v[2].right, (Texts{"Beta", "Gamma"}));
  EXPECT_EQ(v[2].right_selected, (Texts{"Beta", "Gamma"}));
  EXPECT_EQ(v[3].notice, kRight);
  EXPECT_EQ(v[4].right, (Texts{"Gamma", "Beta"}));
  EXPECT_EQ(v[4].right_selected, (Texts{"Gamma"}));
  EXPECT_EQ(v[5].right, (Texts{"Gamma", "Beta"}));  // the last stays last
  EXPECT_EQ(v[6].left, (Texts{"Alpha", "Beta"}));
  EXPECT_EQ(v[6].left_selected, (Texts{"Beta"}));
  EXPECT_EQ(v[6].right, (Texts{"Gamma"}));
  // An undimensioned Chosen comes back as a blank and the chosen items.
  EXPECT_EQ(Of(chosen_), (Texts{"", "Gamma"}));
  EXPECT_EQ(Dialogs(), 0);
}

TEST_F(MultiSelectTest, MoveUpKeepsTheFirstAndMovesTheThird) {
  chosen_ = List({"a", "b", "c"});
  std::vector<View> v;
  EXPECT_EQ(Run({{{}, {"a", "c"}, "Move &Up"}, {{}, {}, "&OK"}}, v), 2);
  EXPECT_EQ(v[1].right, (Texts{"a", "c", "b"}));
  EXPECT_EQ(v[1].right_selected, (Texts{"a", "c"}));
}

TEST_F(MultiSelectTest, ExactCaseDecidesDuplicatesAndMoves) {
  all_ = List({"News", "news", "Other"});
  for (bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "exact" : "ignoring case");
    chosen_ = L_ListS();
    args_.ExactCase = exact;
    std::vector<View> v;
    EXPECT_EQ(Run({{{"News", "news"}, {}, "&Add -->"}, {{}, {}, "&OK"}}, v), 2);
    // The refused one leaves the left list all the same.
    EXPECT_EQ(v[1].left, (Texts{"Other"}));
    EXPECT_EQ(v[1].right, exact ? (Texts{"News", "news"}) : (Texts{"News"}));
  }
  // Moving "news" up moves "news", not "News".
  chosen_ = List({"x", "News", "news"});
  args_.ExactCase = true;
  std::vector<View> v;
  EXPECT_EQ(Run({{{}, {"news"}, "Move &Up"}, {{}, {}, "&OK"}}, v), 2);
  EXPECT_EQ(Of(chosen_), (Texts{"x", "news", "News"}));
}

TEST_F(MultiSelectTest, WordButtonExtraButtonDoubleClicksAndCancel) {
  all_ = List({"News", "newsletters", "Sports", "NEWS feed"});
  chosen_ = List({"NEWS feed"});
  args_.WordFilter = true;
  args_.DblClickMoves = true;
  args_.ExtraButtons = "Change Op&tions";
  std::vector<View> v;
  EXPECT_EQ(Run({{{}, {}, "Select all Rules with Wo&rd", "news"},
                 {{"Sports"}, {}, "dbl left"},
                 {{}, {"NEWS feed"}, "dbl right"},
                 {{}, {}, "Change Op&tions"}},
                v),
            7);
  EXPECT_EQ(args_.ExtraNo, 1);
  EXPECT_EQ(v[1].left_selected, (Texts{"News", "newsletters"}));
  EXPECT_EQ(v[1].right_selected, (Texts{"NEWS feed"}));
  EXPECT_EQ(v[2].right, (Texts{"NEWS feed", "Sports"}));
  // A removed item goes back at the end of the available ones.
  EXPECT_EQ(v[3].left, (Texts{"News", "newsletters", "NEWS feed"}));
  EXPECT_EQ(v[3].left_selected, (Texts{"NEWS feed"}));
  EXPECT_EQ(v[3].right, (Texts{"Sports"}));
  // Cancel and Esc keep what was added.
  for (const char* cancel : {"&Cancel", "Esc"}) {
    SCOPED_TRACE(cancel);
    chosen_ = L_ListS();
    EXPECT_EQ(Run({{{"Sports"}, {}, "&Add -->"}, {{}, {}, cancel}}, v), 1);
    EXPECT_EQ(Of(chosen_), (Texts{"", "Sports"}));
  }
  EXPECT_EQ(Dialogs(), 0);
}

}  // namespace
}  // namespace velto::testing
