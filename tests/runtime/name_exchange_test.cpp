/*
 * Exercises putting a staged file under its final name, by trading the two names or by renaming,
 * and making hard links, all in a real temporary folder. The fixture owns that folder, and a case
 * is judged by the text each name holds afterwards. PutStagedInPlace can take a callback that runs
 * when the new file already carries the name but the old one is not yet removed, so tests can look
 * at that moment or stop there.
 */
#include "runtime/name_exchange.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/test_faults.h"
#include "tests/support/temp_folder.h"

namespace velto::runtime {
namespace {

class NameExchangeTest : public ::testing::Test {
 protected:
  // Set through a free function, the switch would outlast the fixture; clearing it here also
  // covers a test that an ASSERT ended early.
  void TearDown() override { TestSetSwitch(TestSwitch::kRefuseNameExchange, false); }
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  void Put(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the next call reads or renames the file.
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  // The file's text, or "(none)" where the name holds nothing.
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    if (!in) return "(none)";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  velto::testing::TempFolder dir_{"velto-name-exchange"};
};

TEST_F(NameExchangeTest, StagedFileTakesTheNameAndTheOldOneGoes) {
  struct Case {
    const char* what;
    bool old_there;      // a file stands under the name
    bool caller_saw_it;  // what the caller passes as target_exists
    bool refuse;         // the file system cannot trade names
    // Under the staging name at the moment the staged file carries the name:
    // the old file after a trade, nothing after a rename.
    const char* staged_when_named;
  };
  const Case cases[] = {
      {"names traded", true, true, false, "old"},
      {"name gone meanwhile", false, true, false, "(none)"},
      {"no file, as the caller saw", false, false, false, "(none)"},
      {"file appeared meanwhile", true, false, false, "old"},
      {"exchange refused, rename over", true, true, true, "(none)"},
      {"exchange refused, name missing", false, true, true, "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the built-in switches a trade cannot be refused, and the row that expects "(none)"
    // over an existing file would see "old".
    if (c.refuse && !TestWriteFaultsBuiltIn()) continue;
    TestSetSwitch(TestSwitch::kRefuseNameExchange, c.refuse);
    // The row before left its "new" here. Removing a name that does not exist is no error, so the
    // first row passes too.
    std::filesystem::remove(Path("entry"));
    if (c.old_there) Put("entry", "old");
    Put("entry.tmp", "new");
    std::string seen;
    int err = 0;
    ASSERT_TRUE(PutStagedInPlace(Path("entry.tmp"), Path("entry"), c.caller_saw_it, err, [&](int&) {
      seen = Read("entry.tmp");
      return true;
    })) << err;
    EXPECT_EQ(seen, c.staged_when_named);
    EXPECT_EQ(Read("entry"), "new");
    EXPECT_EQ(Read("entry.tmp"), "(none)");
  }
}

TEST_F(NameExchangeTest, StopAfterNamingLeavesTheOldFileUnderTheStagingName) {
  Put("entry", "old");
  Put("entry.tmp", "new");
  int err = 0;
  // By now the names are traded, and returning false does not trade them back: the call fails with
  // the callback's error and the old text stays under the staging name.
  EXPECT_FALSE(PutStagedInPlace(Path("entry.tmp"), Path("entry"), true, err, [](int& e) {
    e = ECANCELED;
    return false;
  }));
  EXPECT_EQ(err, ECANCELED);
  EXPECT_EQ(Read("entry"), "new");
  EXPECT_EQ(Read("entry.tmp"), "old");
}

TEST_F(NameExchangeTest, FailureKeepsTheNameAndRemovesTheStagedFile) {
  // The name's folder is missing: neither the trade nor the rename can go.
  for (const bool caller_saw_it : {true, false}) {
    // Staged anew in each round, because the failing call removes it.
    Put("entry.tmp", "new");
    int err = 0;
    EXPECT_FALSE(PutStagedInPlace(Path("entry.tmp"), Path("gone/entry"), caller_saw_it, err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(Read("entry.tmp"), "(none)");
  }
}

TEST_F(NameExchangeTest, LinkNameReplacesOnlyALeftFileWhenAsked) {
  Put("source", "bytes");
  Put("left", "litter");
  int err = 0;
  EXPECT_FALSE(LinkName(Path("source"), Path("left"), false, err));
  EXPECT_EQ(err, EEXIST);
  EXPECT_EQ(Read("left"), "litter");
  ASSERT_TRUE(LinkName(Path("source"), Path("left"), true, err)) << err;
  EXPECT_EQ(Read("left"), "bytes");
  // Two names for one file show that "left" became a link to the source and not a copy.
  EXPECT_EQ(std::filesystem::hard_link_count(Path("source")), 2u);
  EXPECT_FALSE(LinkName(Path("missing"), Path("other"), true, err));
  EXPECT_EQ(err, ENOENT);
}

}  // namespace
}  // namespace velto::runtime
