/*
 * Exercises date validation and the CSV loader, including its progress reports. The fixture
 * installs hooks that record progress and messages, Load writes the text to a file under a
 * temporary prefix and runs CSV_Load, and Cell reads the filled table. Status alone does not tell
 * success: it is -1 after a complete load and also for a missing or empty file, so the return
 * value is checked with it. A missing start line gives -4, a missing end line -5.
 */
#include "common/files/csv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "runtime/date.h"
#include "runtime/module_state.h"
#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

using runtime::Variant;

TEST(ValiDate, DatesAndSerialsInRange) {
  struct Case {
    Variant in;
    bool ok;
    // Validation may rewrite its argument in place. Numbers in range and numeric text such as
    // "45000" become dates, while readable date text is accepted unchanged.
    bool becomes_date;
  } cases[] = {
      {Variant(2958465.5), true, true},
      {Variant(2958466.0), false, false},
      {Variant(-657433.0), false, false},
      {Variant(-657432.0), true, true},
      {Variant("45000"), true, true},
      {Variant("not a date"), false, false},
      {Variant("2024-03-05"), true, false},  // text that reads as a date stays text
      {Variant(runtime::kNull), false, false},
  };
  int i = 0;
  for (auto& c : cases) {
    // A copy is passed, so that the original is still there to compare with when no conversion is
    // expected.
    Variant v = c.in;
    EXPECT_EQ(VALI_Date(v, kFalse), c.ok) << i;
    EXPECT_EQ(v.VarType() == runtime::vbDate, c.becomes_date) << i;
    if (!c.becomes_date) {
      EXPECT_TRUE(v.SameAs(c.in)) << i;
    }
    ++i;
  }
  // The whole part of a serial counts days and the fraction is the time of day, so .5 reads back
  // as 12 o'clock on the last accepted day.
  Variant noon(2958465.5);
  VALI_Date(noon, kFalse);
  EXPECT_EQ(runtime::Year(noon.ToDouble()), 9999);
  EXPECT_EQ(runtime::Hour(noon.ToDouble()), 12);
}

TEST(ValiDate, ObjectIsNoDate) {
  class Thing : public runtime::Object {};
  Variant obj(runtime::ObjectRef(std::make_shared<Thing>()));
  EXPECT_FALSE(VALI_Date(obj, kFalse));
}

struct Progress {
  std::vector<std::string> updates;
  int starts = 0, dones = 0;
  double maximum = 0;
  std::string operation;
};

class CsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetModuleStates();
    HostHookSet h = SilentHostHooks();
    h.PIS_Start = [this](const std::string& op, const std::string&, double max, const std::string&,
                         std::int32_t& no, float, std::int16_t) {
      ++progress.starts;
      progress.maximum = max;
      progress.operation = op;
      // The loader must hand this number back when it finishes; the PIS_Done hook checks that it
      // does.
      no = 7;
    };
    h.PIS_Update = [this](double&, const std::string& msg, std::int32_t, std::int16_t, std::int16_t) {
      progress.updates.push_back(msg);
    };
    h.PIS_Done = [this](std::int32_t no, std::int16_t) {
      EXPECT_EQ(no, 7);
      ++progress.dones;
    };
    h.MB_Msg = [this](const std::string& msg, const std::string&, const std::string&, const std::string&,
                      std::string&, std::string&, std::string&, std::string&, std::string&, std::string&) {
      messages.push_back(msg);
      return 1;
    };
    hooks = std::make_unique<ScopedHostHooks>(h);
  }
  void TearDown() override {
    // The hooks capture the fixture, so they are uninstalled while its members still exist.
    hooks.reset();
    runtime::ResetModuleStates();
  }

  bool Load(const std::string& content, const std::string& start, const std::string& sep,
            VbBool plain = kTrue, VbBool transpose = kFalse) {
    p.WriteFile("C:\\in.csv", content);
    return CSV_Load("C:\\in.csv", start, "eof", table, status, transpose, plain, sep, 0, 0);
  }
  std::string Cell(int r, int c) { return ARR_Get2DStr(table, r, c); }

  testing::TempPrefix p;
  Progress progress;
  std::vector<std::string> messages;
  std::unique_ptr<ScopedHostHooks> hooks;
  ARR_Tbl table;
  std::int32_t status = 0;
};

TEST_F(CsvTest, UrlListOneCellPerLineUntilEof) {
  // An empty separator makes the whole line one cell. Reading stops at "eof", so "after" never
  // reaches the table.
  EXPECT_TRUE(Load("http://a/\r\n\"quoted\"\r\nhttp://b/\r\neof\r\nafter\r\n", "", ""));
  EXPECT_EQ(status, -1);
  EXPECT_EQ(Cell(0, 0), "http://a/");
  EXPECT_EQ(Cell(1, 0), "\"quoted\"");  // plain quotes keep their quotes
  EXPECT_EQ(Cell(2, 0), "http://b/");
  EXPECT_EQ(Cell(3, 0), "");
  EXPECT_EQ(table.Ubound(1), 30);  // grown by the step, spare rows empty
  EXPECT_EQ(progress.starts, 1);
  EXPECT_EQ(progress.dones, 1);
  EXPECT_EQ(progress.operation, "Reading CSV file C:\\in.csv. Please wait ....");
  // The progress maximum equals the file's size in bytes, line ends included: 11 + 10 + 11 + 5 + 7
  // = 44.
  EXPECT_EQ(progress.maximum, 44);
}

TEST_F(CsvTest, MissingEndLineKeepsEveryLine) {
  EXPECT_FALSE(Load("a\nb\nc", "", ""));
  EXPECT_EQ(status, -5);
  EXPECT_EQ(Cell(2, 0), "c");
  EXPECT_EQ(progress.dones, 1);
}

TEST_F(CsvTest, QuotesSeparatorsAndTheCarriedQuoteState) {
  EXPECT_TRUE(Load("x,\"a,b\",y\n\"\"\"\",z\nodd\"q,r\ns,t\"\nu,v\neof", "", ",", kFalse));
  EXPECT_EQ(Cell(0, 0), "x");
  EXPECT_EQ(Cell(0, 1), "a,b");
  EXPECT_EQ(Cell(0, 2), "y");
  EXPECT_EQ(Cell(1, 0), "");  // doubled quotes vanish
  EXPECT_EQ(Cell(1, 1), "z");
  EXPECT_EQ(Cell(2, 0), "oddq,r");  // the odd quote stays open into the next line
  // This line begins inside the quote opened above, so its comma is text. Its own quote closes
  // that state, and "u,v" splits again.
  EXPECT_EQ(Cell(3, 0), "s,t");
  EXPECT_EQ(Cell(4, 0), "u");
  EXPECT_EQ(Cell(4, 1), "v");
}

TEST_F(CsvTest, StartLineSkipsEverythingUpToIt) {
  // The start line matches despite its leading quote and the text after START, and is not loaded
  // itself.
  EXPECT_TRUE(Load("junk\n\"START here\nrow1\neof\n", "START", ""));
  EXPECT_EQ(Cell(0, 0), "row1");
  EXPECT_EQ(Cell(1, 0), "");
  // One update for each line read during the search: "junk" and the start line.
  EXPECT_EQ(progress.updates, (std::vector<std::string>{"Looking for start text", "Looking for start text"}));

  EXPECT_FALSE(Load("junk\nmore\n", "START", ""));
  EXPECT_EQ(status, -4);
  // The row stored by the load above is gone: a failed search still leaves a fresh table with one
  // empty row.
  EXPECT_EQ(table.Ubound(1), 0);
  EXPECT_EQ(Cell(0, 0), "");
}

TEST_F(CsvTest, StartLineAsLastLineStopsWithMissingEnd) {
  EXPECT_FALSE(Load("junk\nSTART", "START", ""));
  // The start text was found, so the status is -5 for the missing end line and not -4.
  EXPECT_EQ(status, -5);
  EXPECT_EQ(table.Ubound(1), 0);
}

TEST_F(CsvTest, TransposeAndFirstRowAndColumn) {
  p.WriteFile("C:\\t.csv", "a;b\nc;d\neof\n");
  // Growing by one keeps spare rows out of the table, so the upper bounds below are exact.
  ARR_GrowStep() = 1;
  // The first cell would be row 2, column 1; transposing swaps the pair, so "a" lands at (1, 2),
  // its neighbour "b" at (2, 2) and the next line's "c" at (1, 3).
  EXPECT_TRUE(CSV_Load("C:\\t.csv", "", "eof", table, status, kTrue, kTrue, ";", 2, 1));
  EXPECT_EQ(Cell(1, 2), "a");
  EXPECT_EQ(Cell(2, 2), "b");
  EXPECT_EQ(Cell(1, 3), "c");
  EXPECT_EQ(table.Ubound(1), 2);
  EXPECT_EQ(table.Ubound(2), 3);
}

TEST_F(CsvTest, LongImportReportsTheLastSecondField) {
  std::string content;
  for (int i = 0; i < 300; ++i) content += "u" + std::to_string(i) + ",name" + std::to_string(i) + ",....\n";
  content += "eof\n";
  EXPECT_TRUE(Load(content, "", ","));
  // Asserts rather than expects, because the next line indexes the first update.
  ASSERT_FALSE(progress.updates.empty());
  EXPECT_EQ(progress.updates[0].rfind("Loading data. Last data loaded: name", 0), 0u) << progress.updates[0];
  // 300 lines give fewer than six updates, so reporting must not happen on each line.
  EXPECT_LT(progress.updates.size(), 6u);
  EXPECT_EQ(Cell(299, 1), "name299");
}

TEST_F(CsvTest, MissingOrEmptyFileReadsNothing) {
  EXPECT_FALSE(CSV_Load("C:\\none.csv", "", "eof", table, status, kFalse, kTrue, "", 0, 0));
  EXPECT_EQ(status, -1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("File to be read does not exist."), std::string::npos);
  EXPECT_NE(messages[0].find(PAFN_Shown("C:\\none.csv")), std::string::npos);
  EXPECT_FALSE(Load("", "", ""));
  EXPECT_EQ(status, -1);
  EXPECT_EQ(progress.starts, 0);
}

}  // namespace
}  // namespace velto
