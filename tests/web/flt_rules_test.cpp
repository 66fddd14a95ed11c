/*
 * Checks filter rules from the single condition up to the stored list. The first two tests work in
 * memory: a condition of kind, value and match-case flag is tried against texts and put into
 * words. The others keep rules in an ini file, where the list under "Filters" names the rules and
 * each name has a section with its condition and column, or with the names of the rules it
 * combines. A rule therefore has to be entered in the list and have its section written before the
 * list functions can show, combine, reorder or select it.
 */
#include "web/flt_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/err.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "tests/common/ini/ini_test_support.h"

namespace velto {
namespace {

TEST(FltRulesTest, ConditionTableOverKindsAndMatchCase) {
  struct Case {
    std::int32_t typ;
    const char* val;
    bool mc;
    const char* text;
    bool match;
  };
  // Kinds 1 to 6 are starts with, contains, equals, greater, less and is a number; 0 and 7 match
  // nothing here. Greater and less compare text, not numbers: "50" is greater than "5", but "10"
  // is less because '1' sorts before '5'. With match case off the text is folded first, so "C" is
  // greater than "b"; with it on, 'C' (0x43) sorts before 'b' (0x62). Kind 6 ignores the value and
  // allows blanks around the number, but no unit after it.
  const std::vector<Case> cases = {
      {1, "ab", false, "ABc", true},   {1, "ab", true, "ABc", false},  {1, "AB", true, "ABc", true},
      {1, "abc", false, "ab", false},  {2, "abc", false, "xABCy", true}, {2, "abc", false, "xabcy", true},
      {2, "abc", true, "xABCy", false}, {2, "abc", true, "xabcy", true}, {2, "ABC", true, "xABCy", true},
      {3, "abc", false, "ABC", true},  {3, "abc", true, "ABC", false},  {3, "abc", false, "abcd", false},
      {4, "5", false, "6", true},      {4, "5", false, "50", true},     {4, "5", false, "a", true},
      {4, "5", false, "10", false},    {4, "b", false, "C", true},      {4, "b", true, "C", false},
      {5, "5", false, "10", true},     {5, "5", false, "6", false},     {5, "b", false, "A", true},
      {5, "b", true, "c", false},      {6, "x", false, " 12.5 ", true}, {6, "", true, "12 kB", false},
      {6, "", false, "-3e2", true},    {0, "", false, "", false},       {7, "a", false, "a", false},
      // Byte-wise order: 1252 and UTF-8 letters sort after ASCII.
      {4, "z", true, "\xE9", true},    {2, "\xC3\xA1", true, "x\xC3\xA1y", true},
  };
  for (const Case& c : cases) {
    const FltrCond cond{c.typ, c.val, c.mc};
    EXPECT_EQ(FLT_TestCond(c.text, cond), c.match)
        << "kind " << c.typ << " val " << c.val << " mc " << c.mc << " text " << c.text;
  }
}

TEST(FltRulesTest, KindAndConditionTexts) {
  // Match case adds " MC" at the end. Kinds without words, such as 0 and 7, still show the value
  // in brackets, and kind 6 has no space before them.
  const std::vector<std::pair<FltrCond, std::string>> cases = {
      {{1, "a", false}, "Starts with <a>"},  {{2, "abc", false}, "Contains <abc>"},
      {{3, "A", true}, "Equals <A> MC"},     {{4, "5", false}, "Is greater than <5>"},
      {{5, "5", true}, "Is less than <5> MC"}, {{6, "", false}, "Is a number<>"},
      {{0, "v", false}, "<v>"},               {{7, "v", true}, "<v> MC"},
  };
  for (const auto& [cond, text] : cases) EXPECT_EQ(FLT_CondText(cond), text);
  // Starts as "?" so that the "t" below must have been written by the call. Kind 9 has no text,
  // yet the letter still reads "t" after it.
  std::string letter = "?";
  EXPECT_EQ(FLT_KindText({2, "", false}, letter), "Contains ...");
  EXPECT_EQ(letter, "t");
  EXPECT_EQ(FLT_KindText({9, "", false}, letter), "");
  EXPECT_EQ(letter, "t");
}

class FltFileTest : public testing::IniTest {
 protected:
  void SetUp() override {
    IniTest::SetUp();
    INI_State().IniHideMsgs = true;
  }
  // Enters the name in the list, then writes the condition and the column under that name. The
  // check takes file and message by reference and gets copies, so file_ stays untouched. The name
  // must not be in the list yet, and a failed ASSERT leaves only this helper, not the calling
  // test.
  void AddRule(const std::string& name, const FltrCond& cond, std::int32_t col) {
    std::string file = file_, msg;
    ASSERT_TRUE(INI_CheckNewEntryName("Filters", "SelLst", file, name, false, msg, kFalse)) << msg;
    FLT_PutCond(name, file_, cond);
    INI_PutV(name, "ColType", IniValue(col), file_);
  }
  // The list as stored, names separated by bars. A name that itself holds a bar is stored in
  // another form, so take names from FLT_ListTexts instead of splitting this text.
  std::string SelLst() { return INI_GetV("Filters", "SelLst", file_, INI_MissingMode::kEmpty); }
};

TEST_F(FltFileTest, RuleTextsForEveryColumnAndKind) {
  const auto& cols = FLT_LinkColumns();
  for (std::int32_t col = 0; col < 5; ++col) {
    for (std::int32_t typ = 1; typ <= 6; ++typ) {
      const std::string name = "r" + std::to_string(col) + "." + std::to_string(typ);
      AddRule(name, {typ, "Val", typ % 2 == 0}, col);
      // Even kinds are stored with match case and keep "Val"; odd ones are stored without it and
      // come back as "val".
      FltrCond expect{typ, typ % 2 == 0 ? "Val" : "val", typ % 2 == 0};
      EXPECT_EQ(FLT_RuleText(name, cols, file_), cols[col] + " " + FLT_CondText(expect));
    }
  }
  // Column 9 has no name, so the text begins with the bare separating space.
  AddRule("outside", {0, "v", false}, 9);
  EXPECT_EQ(FLT_RuleText("outside", cols, file_), " <v>");
}

TEST_F(FltFileTest, StorageRoundTripsNamesHoldingBarEqualsAndBracket) {
  const std::vector<std::string> names = {"a|b", "x=y", "[z]", "plain"};
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Rule k gets kind k + 1 and column k, and only "x=y" has match case, so a mix-up between
    // sections would show in the checks below.
    AddRule(names[k], {static_cast<std::int32_t>(k) + 1, "Text " + names[k], k == 1}, static_cast<std::int32_t>(k));
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    FltrCond cond;
    FLT_GetCond(names[k], file_, cond, INI_MissingMode::kEmpty);
    EXPECT_EQ(cond.Typ, static_cast<std::int32_t>(k) + 1) << names[k];
    EXPECT_EQ(cond.Val, k == 1 ? "Text " + names[k] : "text " + names[k]) << names[k];
    EXPECT_EQ(cond.MC, k == 1) << names[k];
  }
  std::vector<std::string> listed;
  const std::string texts = FLT_ListTexts(FLT_LinkColumns(), SelLst(), listed, file_, false, "");
  EXPECT_EQ(listed, names);
  // Four entries although the first text holds a bar of its own: the bar inside "a|b" must not
  // split it.
  EXPECT_EQ(CHUNK_Count(texts), 4);
  EXPECT_EQ(CHUNK_Get(1, texts), "Link text as shown on the page Starts with <text a|b>");
  // Copying a rule to a new name keeps everything, the extra Boolean too.
  INI_PutV("a|b", "FilterOff", IniValue(true), file_);
  std::string file = file_, msg;
  ASSERT_TRUE(INI_CheckNewEntryName("Filters", "SelLst", file, "copy=[|]", false, msg, kFalse));
  // The target name is entered in the list first, then filled from the source. The last argument
  // names FilterOff as a further key to copy besides the condition and the column.
  FLT_CopyRule("a|b", "copy=[|]", file_, "Filter off|FilterOff");
  EXPECT_EQ(FLT_RuleText("copy=[|]", FLT_LinkColumns(), file_), FLT_RuleText("a|b", FLT_LinkColumns(), file_));
  EXPECT_TRUE(INI_GetBool("copy=[|]", "FilterOff", file_, INI_MissingMode::kEmpty));
}

TEST_F(FltFileTest, MultiRulesAndSkippedEntries) {
  AddRule("one", {2, "abc", false}, 0);
  AddRule("two", {1, "http", false}, 1);
  std::string file = file_, msg;
  ASSERT_TRUE(INI_CheckNewEntryName("Filters", "SelLst", file, "both", false, msg, kFalse));
  // CDSCndns is what makes a rule a combined one; it holds the names of its members.
  INI_PutV("both", "CDSCndns", IniValue(std::string("one|two")), file_);
  ASSERT_TRUE(INI_CheckNewEntryName("Filters", "SelLst", file, "all", false, msg, kFalse));
  INI_PutV("all", "CDSCndns", IniValue(std::string("one|two")), file_);
  INI_PutV("all", "Any", IniValue(false), file_);
  const auto& cols = FLT_LinkColumns();
  std::string rules;
  bool any = false;
  EXPECT_TRUE(FLT_GetMulti("both", file_, rules, any));
  EXPECT_EQ(rules, "one|two");
  EXPECT_TRUE(any);  // no Any key: any
  // For a plain rule the result is false and `rules` is the rule's own name, so a caller can treat
  // both sorts as a list.
  EXPECT_FALSE(FLT_GetMulti("one", file_, rules, any));
  EXPECT_EQ(rules, "one");
  const std::string one = "<Link text as shown on the page Contains <abc>>";
  const std::string two = "<Full URL (Address for link) Starts with <http>>";
  // " / " joins members of which any may match, " & " those that must all match.
  EXPECT_EQ(FLT_MultiText("one|two", true, cols, file_), one + " / " + two);
  EXPECT_EQ(FLT_MultiText("one|two", false, cols, file_), one + " & " + two);
  std::vector<std::string> names;
  // "special" has no section in the file. As the last argument it is listed under its own name,
  // ahead of the stored rules.
  const std::string all_texts = FLT_ListTexts(cols, "special|" + SelLst(), names, file_, false, "special");
  EXPECT_EQ(names, (std::vector<std::string>{"special", "one", "two", "both", "all"}));
  EXPECT_EQ(CHUNK_Get(1, all_texts), "special");
  EXPECT_EQ(CHUNK_Get(4, all_texts), one + " / " + two);
  EXPECT_EQ(CHUNK_Get(5, all_texts), one + " & " + two);
  // With the flag set, only single rules remain: "special", "both" and "all" are left out of names
  // and texts alike.
  const std::string single = FLT_ListTexts(cols, "special|" + SelLst(), names, file_, true, "special");
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(CHUNK_Count(single), 2);
  std::string text;
  // Both combined rules use "two"; the text returned is that of "both", the first in the list,
  // hence the " / ".
  EXPECT_TRUE(FLT_IsUsedInMulti(SelLst(), "two", cols, file_, "", text));
  EXPECT_EQ(text, one + " / " + two);
  EXPECT_FALSE(FLT_IsUsedInMulti(SelLst(), "both", cols, file_, "", text));
}

TEST_F(FltFileTest, SaveOrderKeepsRulesWithEqualTextsDistinct) {
  AddRule("a", {2, "x", false}, 0);
  AddRule("b", {2, "x", false}, 0);  // same text as a
  AddRule("c", {1, "y", false}, 0);
  std::vector<std::string> names;
  const std::string old_texts = FLT_ListTexts(FLT_LinkColumns(), SelLst(), names, file_, false, "");
  // Entry 1 is the text of a and of b alike, so the text alone can't tell which rule is meant.
  const std::string t_ab = CHUNK_Get(1, old_texts), t_c = CHUNK_Get(3, old_texts);
  // Each text takes the first name not yet used that has it: c, then a, then b. `names` must run
  // in step with old_texts for this to work.
  FLT_SaveOrder(t_c + "|" + t_ab + "|" + t_ab, old_texts, "Filters", "SelLst", names, file_);
  EXPECT_EQ(SelLst(), "c|a|b");
  // A text removed from the list drops its name.
  FLT_SaveOrder(t_ab, old_texts, "Filters", "SelLst", names, file_);
  EXPECT_EQ(SelLst(), "a");
}

TEST_F(FltFileTest, MissingSelectedRuleMeansNoFilterAndIsLogged) {
  std::vector<std::string> logged;
  HostHookSet hooks = SilentHostHooks();
  hooks.ErrorHandler = [&](std::int32_t, HookForm, std::string& proc, std::string& extra) {
    logged.push_back(proc + ": " + extra);
  };
  // Declared after `logged`, so the hook is gone before the vector it writes to.
  ScopedHostHooks scoped(hooks);
  std::string name;
  FltrCond cond;
  std::int16_t col = -1;
  // No selection is an ordinary state: false, and nothing logged.
  EXPECT_FALSE(FLT_SelectedRule(file_, name, cond, col));  // none selected
  EXPECT_TRUE(logged.empty());
  AddRule("kept", {2, "abc", false}, 1);
  INI_PutV("Filters", "Fltr Sel", IniValue(std::string("kept")), file_);
  EXPECT_TRUE(FLT_SelectedRule(file_, name, cond, col));
  EXPECT_EQ(cond.Typ, 2);
  EXPECT_EQ(cond.Val, "abc");
  EXPECT_EQ(col, 1);
  INI_PutV("Filters", "Fltr Sel", IniValue(std::string("renamed away")), file_);
  EXPECT_FALSE(FLT_SelectedRule(file_, name, cond, col));
  // The condition still held kind 2 from the call before; it must be cleared so that no stale
  // filter is applied.
  EXPECT_EQ(cond.Typ, 0);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("\"renamed away\""), std::string::npos);
  EXPECT_EQ(ERR_State().ERR_Mode, ERR_ModeLogOnly);
  // The logged error leaves its mode in shared state, which would otherwise carry over into later
  // tests.
  ERR_State().reset();
}

}  // namespace
}  // namespace velto
