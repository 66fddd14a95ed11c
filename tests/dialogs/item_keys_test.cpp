// The index of item texts the list editors use, and the plain reading of a
// selection record's row numbers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dialogs/ctl_table.h"
#include "dialogs/item_keys.h"
#include "runtime/text.h"

namespace velto::testing {
namespace {

struct Step {
  const char* text;
  std::int32_t position;  // expected position of the key
  bool fresh;             // expected: a new key
};

struct Case {
  const char* name;
  bool exact;
  std::vector<Step> steps;
  std::vector<std::string> held;  // the texts held afterwards, by position
};

TEST(ItemKeysTest, InsertKeepsFirstTextsInOrderAndRefusesEqualKeys) {
  const std::vector<Case> cases = {
      {"ignoring case folds ASCII",
       false,
       {{"Rule", 0, true}, {"rule", 0, false}, {"RULE", 0, false}, {"Other", 1, true}, {"rule ", 2, true}},
       {"Rule", "Other", "rule "}},
      {"exact case keeps case apart",
       true,
       {{"Rule", 0, true}, {"rule", 1, true}, {"Rule", 0, false}},
       {"Rule", "rule"}},
      {"ignoring case folds 1252 letters",
       false,
       {{"\xC9t\xE9", 0, true}, {"\xE9T\xC9", 0, false}, {"\x8A", 1, true}, {"\x9A", 1, false}, {"\xD7", 2, true},
        {"\xF7", 3, true}},
       {"\xC9t\xE9", "\x8A", "\xD7", "\xF7"}},
      {"ignoring case folds every word of a long text",
       false,
       {{"Long rule TEXT", 0, true}, {"long RULE text", 0, false}, {"long RULE texts", 1, true}},
       {"Long rule TEXT", "long RULE texts"}},
      {"empty text is a key like any other",
       false,
       {{"", 0, true}, {"", 0, false}, {"a", 1, true}},
       {"", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemKeys keys(c.exact);
    for (const Step& s : c.steps) {
      const auto [at, fresh] = keys.Insert(s.text);
      EXPECT_EQ(at, s.position) << s.text;
      EXPECT_EQ(fresh, s.fresh) << s.text;
      EXPECT_EQ(keys.Find(s.text), s.position) << s.text;
    }
    EXPECT_EQ(keys.Texts(), c.held);
  }
}

// Texts share a key exactly when their bytes are equal or, ignoring case,
// fold equal as the list searches fold them: every byte at every place of
// texts of every length up to two words, among ASCII bytes (folded a word at
// a time) and among others.
TEST(ItemKeysTest, EveryByteAtEveryPlaceCountsAsTheListSearchesCountIt) {
  for (const bool exact : {false, true}) {
    for (std::size_t length = 1; length <= 16; ++length) {
      for (std::size_t place = 0; place < length; ++place) {
        for (const char filler : {'q', '\xE9'}) {
          SCOPED_TRACE(::testing::Message() << "exact " << exact << ", length " << length << ", place " << place
                                            << ", filler " << static_cast<int>(static_cast<unsigned char>(filler)));
          ItemKeys keys(exact);
          std::map<unsigned char, std::int32_t> position_of_key;
          for (int c = 0; c < 256; ++c) {
            std::string text(length, filler);
            text[place] = static_cast<char>(c);
            const auto byte = static_cast<unsigned char>(c);
            const auto key = position_of_key.emplace(exact ? byte : runtime::LowerChar(byte),
                                                     static_cast<std::int32_t>(position_of_key.size()));
            ASSERT_EQ(keys.Insert(text), std::make_pair(key.first->second, key.second)) << c;
          }
        }
      }
    }
  }
}

TEST(ItemKeysTest, FindsEveryKeyAcrossGrowthAndStartsOverAfterClear) {
  ItemKeys keys(false);
  EXPECT_EQ(keys.Find("rule 1"), -1);
  // Enough keys to grow the table several times, some reserved, some not.
  keys.Reserve(100);
  constexpr int kKeys = 5000;
  for (int i = 0; i < kKeys; ++i) ASSERT_TRUE(keys.Insert("Rule " + std::to_string(i)).second);
  for (int i = 0; i < kKeys; ++i) ASSERT_EQ(keys.Find("RULE " + std::to_string(i)), i);
  EXPECT_EQ(keys.Find("rule 5000"), -1);
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kKeys));
  keys.Clear();
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(keys.Find("rule 1"), -1);
  EXPECT_EQ(keys.Insert("rule 1"), std::make_pair(0, true));
  EXPECT_FALSE(keys.Contains("rule 2"));
}

// A walk in insertion order finds each text where the cursor stands; a text
// out of step (another case, another order, not held) is found by its key
// and leaves the cursor where it was.
TEST(ItemKeysTest, FindNextAgreesWithFindWhereverTheWalkStrays) {
  ItemKeys keys(false);
  for (const char* text : {"a", "B", "c", "d"}) keys.Insert(text);
  struct Look {
    const char* text;
    std::int32_t position;
    std::size_t cursor_after;
  };
  const std::vector<Look> walk = {{"a", 0, 1}, {"b", 1, 1}, {"B", 1, 2}, {"d", 3, 2}, {"x", -1, 2},
                                  {"c", 2, 3}, {"d", 3, 4}, {"d", 3, 4}, {"a", 0, 4}};
  std::size_t cursor = 0;
  for (const Look& l : walk) {
    EXPECT_EQ(keys.FindNext(l.text, cursor), l.position) << l.text;
    EXPECT_EQ(cursor, l.cursor_after) << l.text;
  }
}

TEST(PlainRowNumbersTest, ReadsDigitsAndBarsAndLeavesOtherFormsToTheCaller) {
  struct Row {
    const char* record;
    bool plain;
    std::vector<std::int32_t> rows;
  };
  const std::vector<Row> rows = {
      {"", true, {}},
      {"7", true, {7}},
      {"1|3|7", true, {1, 3, 7}},
      {"0012|0", true, {12, 0}},
      {"999999999", true, {999999999}},
      {"1234567890", false, {}},
      {"-1", false, {}},
      {"1||2", false, {}},
      {"1|", false, {}},
      {"|1", false, {}},
      {" 1", false, {}},
      {"1.5", false, {}},
      {"1|2{{||{{x", false, {}},
  };
  for (const Row& r : rows) {
    std::vector<std::int32_t> out = {42};
    EXPECT_EQ(MB_PlainRowNumbers(r.record, out), r.plain) << r.record;
    EXPECT_EQ(out, r.rows) << r.record;
  }
}

}  // namespace
}  // namespace velto::testing
