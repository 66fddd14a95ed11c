// The two-list multi-select dialog as press sequences: what each pass shows
// (both lists, their selections, the notice) and what the user does in it.
#include "dialogs/mbx_multiselect.h"

#include <algorithm>
#include <functional>
#include <set>

#include "dialogs/progressinfoform.h"
#include "platform/loop.h"
#include "runtime/clock.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/error_of.h"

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

// The two lists and their selections of `got` are those of `want`.
void ExpectSameLists(const View& want, const View& got) {
  EXPECT_EQ(want.left, got.left);
  EXPECT_EQ(want.left_selected, got.left_selected);
  EXPECT_EQ(want.right, got.right);
  EXPECT_EQ(want.right_selected, got.right_selected);
}

// What the user does in one pass: selects these items (or keeps the rows
// shown selected), types a word, then presses a button by caption, "Esc",
// or double-clicks "dbl left"/"dbl right".
struct Step {
  Step(Texts l, Texts r, std::string p, std::string w = "")
      : left(std::move(l)), right(std::move(r)), press(std::move(p)), word(std::move(w)) {}
  Texts left, right;
  std::string press;
  std::string word;
  bool keep_shown = false;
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
        if (!step.keep_shown) {
          Select(*left, step.left);
          Select(*right, step.right);
        }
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

// The two moves done one item at a time with the list helpers, as the steps
// of the dialog describe them: the model the dialog's moves are checked
// against. It starts from what a pass shows and gives what the next shows.
class OneByOne {
 public:
  OneByOne(const View& shown, Texts chosen, bool exact) : available_(shown.left), chosen_(std::move(chosen)) {
    opt_ = exact ? kCaseExact : kCaseIgnore;
    Select(shown);
  }
  // The selections read back from a pass: the rows selected in it.
  void Select(const View& shown) {
    left_sel_.clear();
    right_sel_.clear();
    for (const std::string& item : shown.left_selected) Put(left_sel_, item);
    for (const std::string& item : shown.right_selected) Put(right_sel_, item);
    left_ = shown.left_selected;
    right_ = shown.right_selected;
  }
  void Add() {
    Texts temp;
    for (auto it = left_.rbegin(); it != left_.rend(); ++it) {
      temp.push_back(*it);
      RemoveFirst(available_, *it);
    }
    for (auto it = temp.rbegin(); it != temp.rend(); ++it) {
      if (Find(chosen_, *it) >= 0) continue;
      chosen_.push_back(*it);
      Put(right_sel_, *it);
    }
  }
  void Remove() {
    for (auto it = right_.rbegin(); it != right_.rend(); ++it) {
      if (Find(available_, *it) < 0) available_.push_back(*it);
      Put(left_sel_, *it);
      RemoveFirst(chosen_, *it);
    }
  }
  View Next() const {
    View v;
    Show(available_, left_sel_, v.left, v.left_selected);
    Show(chosen_, right_sel_, v.right, v.right_selected);
    return v;
  }
  const Texts& Chosen() const { return chosen_; }

 private:
  std::int32_t Find(const Texts& list, const std::string& item) const {
    return list.empty() ? -1 : L_FindS(List(list), item, 0, opt_);
  }
  // A list left empty keeps one blank element.
  void RemoveFirst(Texts& list, const std::string& item) const {
    const std::int32_t at = Find(list, item);
    if (at >= 0) list.erase(list.begin() + at);
    if (list.empty()) list.push_back("");
  }
  // A selection holds each item once, as the comparison says.
  void Put(Texts& sel, const std::string& item) const {
    if (Find(sel, item) < 0) sel.push_back(item);
  }
  // The rows shown (blank ones hidden), selected where a selection holds
  // their very text.
  static void Show(const Texts& list, const Texts& sel, Texts& shown, Texts& selected) {
    for (const std::string& item : list) {
      if (item.empty()) continue;
      shown.push_back(item);
      if (std::find(sel.begin(), sel.end(), item) != sel.end()) selected.push_back(item);
    }
  }
  Texts available_, chosen_, left_sel_, right_sel_, left_, right_;
  std::int16_t opt_ = kCaseIgnore;
};

TEST_F(MultiSelectTest, MovesMatchTheItemByItemSteps) {
  struct Case {
    Texts all, chosen;
    bool exact;
    Texts left, right;  // the items selected on each side
    std::string press;
  };
  const Case cases[] = {
      {{"d", "b", "a", "c"}, {}, false, {"b", "d"}, {}, "&Add -->"},
      // Equal rows are all selected and all leave; the item goes over once.
      {{"News", "news", "Other", "Other", "x"}, {"x"}, false, {"news", "Other"}, {"x"}, "&Add -->"},
      {{"News", "news", "Other", "Other", "x"}, {"x"}, true, {"news", "Other"}, {"x"}, "&Add -->"},
      // An item Chosen holds in another case leaves the left list all the same.
      {{"Beta", "beta", "gamma"}, {"BETA"}, false, {"beta", "gamma"}, {"BETA"}, "&Add -->"},
      {{"a", "b"}, {"c", "C", "d"}, false, {"a"}, {"C", "d"}, "<-- R&emove"},
      {{"a", "b"}, {"c", "C", "d"}, true, {"b"}, {"C", "c"}, "<-- R&emove"},
      // Chosen twice and still available once: back once, out of Chosen twice.
      {{"a", "a", "z"}, {"a", "a", "b"}, false, {"z"}, {"a", "b"}, "<-- R&emove"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    all_ = List(c.all);
    chosen_ = c.chosen.empty() ? L_ListS() : List(c.chosen);
    args_.ExactCase = c.exact;
    // The rows the move leaves selected go straight back.
    const bool add = c.press == "&Add -->";
    Step back({}, {}, add ? "<-- R&emove" : "&Add -->");
    back.keep_shown = true;
    std::vector<View> v;
    EXPECT_EQ(Run({{c.left, c.right, c.press}, back, {{}, {}, "&OK"}}, v), 2);
    ASSERT_EQ(v.size(), 3u);
    // What the user selected in the first pass.
    View first = v[0];
    first.left_selected.clear();
    first.right_selected.clear();
    for (const std::string& item : first.left) {
      if (std::find(c.left.begin(), c.left.end(), item) != c.left.end()) first.left_selected.push_back(item);
    }
    for (const std::string& item : first.right) {
      if (std::find(c.right.begin(), c.right.end(), item) != c.right.end()) first.right_selected.push_back(item);
    }
    // An undimensioned Chosen starts as one blank element.
    OneByOne model(first, c.chosen.empty() ? Texts{""} : c.chosen, c.exact);
    // One pass of the model: items moved right (Add) or left (Remove).
    const auto pass = [](OneByOne& m, bool right) {
      right ? m.Add() : m.Remove();
      return m.Next();
    };
    const View next = pass(model, add);
    ExpectSameLists(v[1], next);
    // The way back reads the selections back as shown; the lists carry on.
    OneByOne model_back = model;
    model_back.Select(next);
    ExpectSameLists(v[2], pass(model_back, !add));
    EXPECT_EQ(Of(chosen_), model_back.Chosen());
  }
}

// The available items: the first item of All equal to each one chosen or
// excluded is left out (once per key, however often the key was taken), the
// rest sorted as texts.
TEST_F(MultiSelectTest, AvailableItemsLeaveOutTheFirstItemOfEachTakenKey) {
  struct Case {
    const char* name;
    Texts all, chosen, exclude;
    bool exact;
    Texts available;
  };
  const Case cases[] = {
      {"ignoring case", {"b", "a", "B", "c"}, {"A"}, {}, false, {"b", "B", "c"}},
      {"exact case", {"b", "a", "B", "c"}, {"A", "B"}, {}, true, {"a", "b", "c"}},
      {"a key taken twice leaves one out", {"x", "x", "y"}, {"x", "X"}, {}, false, {"x", "y"}},
      {"a blank item is taken like any", {"", "a", ""}, {""}, {}, false, {"", "a"}},
      {"excluded and chosen", {"a", "b", "c"}, {"b"}, {"c", "zz"}, false, {"a"}},
      {"none left", {"a"}, {"A"}, {}, false, {""}},
      {"nothing taken", {"b", "a"}, {}, {}, false, {"a", "b"}},
  };
  for (const Case& c : cases) {
    args_.ExactCase = c.exact;
    const L_ListS chosen = c.chosen.empty() ? L_ListS() : List(c.chosen);
    const L_ListS exclude = c.exclude.empty() ? L_ListS() : List(c.exclude);
    EXPECT_EQ(Of(MBX_AvailableItems(chosen, List(c.all), numbers_, exclude, args_)), c.available) << c.name;
  }
}

// A clock on which every monotonic reading takes 10 ms, so work lasts as
// long as its steps and the throttled reports come up; `on_read` looks at
// the screen while the work runs.
class StepClock final : public runtime::Clock {
 public:
  std::int64_t LocalMicros() override { return 45658LL * runtime::kMicrosPerDay; }
  std::int64_t MonoMicros() override {
    mono_ += 10'000;
    if (on_read) on_read();
    return mono_;
  }
  std::function<void()> on_read;

 private:
  std::int64_t mono_ = 0;
};

class MultiSelectReportsTest : public MultiSelectTest {
 protected:
  void SetUp() override {
    MultiSelectTest::SetUp();
    Texts items;
    for (int i = 0; i < 200; ++i) items.push_back("rule " + std::to_string(1000 + i));
    all_ = List(items);
    all_items_ = items;
    // The captions of the reports seen on screen during the work.
    clock_on_read_ = [this] {
      for (Form& f : platform::Forms()) {
        if (f.TypeName() == "ProgressInfoform" && f.Visible()) {
          seen_.insert(static_cast<ProgressInfoform&>(f).fOpinformationlabel.Caption());
        }
      }
      if (then_) then_();
    };
    step_clock_.on_read = [this] { clock_on_read_(); };
    runtime::SetClock(&step_clock_);
  }
  void TearDown() override {
    runtime::SetClock(&clock_.clock());
    MultiSelectTest::TearDown();
  }
  static int OpenReports() {
    int n = 0;
    for (Form& f : platform::Forms()) n += f.TypeName() == "ProgressInfoform" ? 1 : 0;
    return n;
  }
  StepClock step_clock_;
  std::function<void()> clock_on_read_, then_;
  std::set<std::string> seen_;
  Texts all_items_;
};

TEST_F(MultiSelectReportsTest, LongMovesShowTheirReports) {
  std::vector<View> v;
  EXPECT_EQ(Run({{all_items_, {}, "&Add -->"}, {{}, all_items_, "<-- R&emove"}, {{}, {}, "&OK"}}, v), 2);
  EXPECT_EQ(seen_, (std::set<std::string>{"Processing selected items", "Adding items.", "Removing items."}));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1].right, all_items_);
  EXPECT_EQ(v[1].right_selected, all_items_);
  // Removed last to first, each put back at the end.
  const Texts back(all_items_.rbegin(), all_items_.rend());
  EXPECT_EQ(v[2].left, back);
  EXPECT_EQ(v[2].left_selected, back);
  EXPECT_EQ(Of(chosen_), Texts{""});
  EXPECT_EQ(OpenReports(), 0);
  EXPECT_EQ(Dialogs(), 0);
}

TEST_F(MultiSelectReportsTest, StopOnTheTasksReportEndsALongAddWithNoWindowLeft) {
  // The task around the dialog has a report with a Stop button; the user
  // presses it while "Adding items." is on screen.
  std::int32_t task = 0;
  PIS_Start("Choosing rules", "", 0, "", task, 0, kPisStopAtOnce);
  ProgressInfoform& task_window = *PIS_State().reports[static_cast<std::size_t>(task)].window;
  bool stopped = false;
  then_ = [&] {
    if (stopped || seen_.count("Adding items.") == 0) return;
    stopped = true;
    platform::RunOnLoop([&] { user_.Click(task_window.fCancel); });
  };
  std::vector<View> v;
  EXPECT_EQ(ErrorOf([&] { Run({{all_items_, {}, "&Add -->"}, {{}, {}, "&OK"}}, v); }), kErrPisAbort);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(v.size(), 1u);
  EXPECT_EQ(Dialogs(), 0);
  EXPECT_EQ(OpenReports(), 1);
  PIS_Done(task, kFalse);
  EXPECT_EQ(OpenReports(), 0);
  EXPECT_EQ(PIS_State().PISState, 0);
  user_.Reset();
}

}  // namespace
}  // namespace velto::testing
