/*
 * Covers reading a file as one text or as an array of blocks, opening files by mode letters,
 * checking names, and writing or replacing whole contents. The letters in FO_State() say what
 * happens when a file to be created exists or a file to be read is missing, so tests set them
 * before opening. Results come back through reference parameters, with the return value telling
 * success from failure.
 */
#include <gtest/gtest.h>

#include "common/files/fo.h"
#include "runtime/filesys.h"
#include "runtime/vbfile.h"
#include "tests/common/files/file_layer_support.h"

namespace velto::testing {
namespace {

using runtime::VbError;

class FoTest : public FileLayerTest {
 protected:
  struct Read {
    VbBool ok = kFalse, cut = kFalse, past_end = kFalse;
    std::int32_t to_read = 0;
    std::string text, reason;
  };
  // Bundles the output parameters into one value, so the tests can compare them by name.
  Read ReadText(std::int32_t start, std::int32_t limit) {
    Read r;
    std::string details;
    r.ok = FO_ReadText(file_, start, limit, kFalse, r.text, r.cut, r.to_read, r.reason,
                       r.past_end, details);
    return r;
  }
  // The letters repeat every 26 bytes. Since 64000 leaves a remainder of 14 when divided by 26, a
  // 64000-byte block that was lost or read twice would shift the pattern and show up in a
  // comparison.
  static std::string Bytes(std::size_t n) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
  }
  const std::string file_ = "C:\\d\\f.txt";
};

// Start counts from 1 and a limit of 0 means none. The cut flag says that the limit was reached,
// not that bytes remain: 10000 bytes with a limit of 10000 count as cut. The amount to read
// ignores the limit and runs from start to the end, so 500 bytes from 501 give 0 and an empty
// text, which is still a success.
TEST_F(FoTest, ReadTextLimitsAndBlockBoundaries) {
  struct Case {
    std::size_t size;
    std::int32_t start, limit;
    std::size_t expect_len;
    VbBool cut;
  } cases[] = {
      {30000, 1, 10000, 10000, kTrue},  {9000, 1, 10000, 9000, kFalse},
      {10000, 1, 10000, 10000, kTrue},  {64000, 1, 0, 64000, kFalse},
      {64001, 1, 0, 64001, kFalse},     {128000, 1, 0, 128000, kFalse},
      {130000, 63999, 0, 130000 - 63998, kFalse}, {500, 501, 0, 0, kFalse},
  };
  for (const auto& c : cases) {
    const std::string data = Bytes(c.size);
    prefix_.WriteFile(file_, data);
    const auto r = ReadText(c.start, c.limit);
    EXPECT_EQ(r.ok, kTrue) << c.size << "/" << c.start;
    EXPECT_EQ(r.text, data.substr(c.start - 1, c.expect_len)) << c.size << "/" << c.start;
    EXPECT_EQ(r.cut, c.cut) << c.size;
    EXPECT_EQ(r.to_read, static_cast<std::int32_t>(c.size) - c.start + 1);
  }
}

// Start 1 in a file of length 0 is an error, although start 501 in a 500-byte file is accepted.
// The reason is handed back without a dialog, and the file must not stay open.
TEST_F(FoTest, ReadTextOfAnEmptyFileIsPastTheEnd) {
  prefix_.WriteFile(file_, "");
  const auto r = ReadText(1, 0);
  EXPECT_EQ(r.ok, kFalse);
  EXPECT_EQ(r.past_end, kTrue);
  EXPECT_EQ(r.reason,
            "Error opening file >>C:\\d\\f.txt<<.\r\rStart at byte specified is after End of file. "
            "File length: 0. Start at Byte: 1");
  EXPECT_TRUE(shown_.empty());
  EXPECT_FALSE(runtime::IsOpen(1));
}

// Blocks hold 64000 bytes and are numbered from 1, with entry 0 left empty. A file that fills its
// blocks exactly gets an extra empty one: 128000 bytes give three blocks, the last of length 0.
// That is why the last block counts as short in each case here.
TEST_F(FoTest, ReadBlocksAtTheBoundaries) {
  struct Case {
    std::size_t size;
    std::int16_t blocks;
    std::size_t last_len;
  } cases[] = {{128000, 3, 0}, {100, 1, 100}, {64001, 2, 1}, {160000, 3, 32000}};
  for (const auto& c : cases) {
    const std::string data = Bytes(c.size);
    prefix_.WriteFile(file_, data);
    VbArray<std::string> blocks;
    std::int16_t count = 0;
    FO_ReadInfo info;
    // Goes in as 0 for no limit and comes back as the largest 32-bit value.
    std::int32_t limit = 0;
    std::string details, reason;
    ASSERT_EQ(FO_ReadBlocks(file_, 1, kFalse, blocks, count, info, limit, -1, {}, details, reason),
              kTrue);
    EXPECT_EQ(count, c.blocks) << c.size;
    EXPECT_EQ(blocks(0), "");
    EXPECT_EQ(blocks(count).size(), c.last_len) << c.size;
    EXPECT_EQ(info.LastBlockShort, kTrue);
    EXPECT_EQ(info.CharsRead, static_cast<std::int32_t>(c.size));
    EXPECT_EQ(limit, 2147483647);
    std::string joined;
    for (int i = 1; i <= count; ++i) joined += blocks(i);
    EXPECT_EQ(joined, data);
  }
}

// The limit of 100000 falls inside the second block, so two of the five are read and the result is
// marked truncated. A cancel also leaves two blocks but is not reported as truncation.
TEST_F(FoTest, ReadBlocksStopsAtTheLimitAndOnCancel) {
  prefix_.WriteFile(file_, Bytes(5 * 64000));
  VbArray<std::string> blocks;
  std::int16_t count = 0;
  FO_ReadInfo info;
  std::int32_t limit = 100000;
  std::string details, reason;
  FO_ReadBlocks(file_, 1, kFalse, blocks, count, info, limit, -1, {}, details, reason);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(info.Truncated, kTrue);
  // The call may rewrite the limit, so it is set again before reuse.
  limit = 0;
  int polls = 0;
  // The first poll returns empty text and reading goes on; the second returns text, which stops
  // it.
  FO_ReadBlocks(file_, 1, kFalse, blocks, count, info, limit, 1,
                [&] { return ++polls == 2 ? std::string("!") : std::string(); }, details, reason);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(info.Truncated, kFalse);
}

TEST_F(FoTest, ExistingFileLetters) {
  prefix_.WriteFile(file_, "old contents");
  std::int16_t fn = 0;
  VbBool check = kFalse;
  std::string reason, details;
  // A: the write goes after the last byte.
  FO_State().FO_ExistMode = "A";
  ASSERT_EQ(FO_Open(file_, "O", fn, check, reason, details), kTrue);
  // Writing at the current position shows that opening alone has moved past the 12 old bytes.
  runtime::Put(fn, runtime::kCurrentPosition, "+more");
  runtime::Close(fn);
  EXPECT_EQ(prefix_.ReadFile(file_), "old contents+more");
  // W: Cancel keeps the file; OK replaces it.
  FO_State().FO_ExistMode = "W";
  user_.Answer("Cancel");
  EXPECT_EQ(FO_Open(file_, "O", fn, check, reason, details), kFalse);
  EXPECT_EQ(reason, "File to be created already exists.");
  EXPECT_EQ(shown_.back().title, "File Opener");
  user_.Answer("OK");
  ASSERT_EQ(FO_Open(file_, "O", fn, check, reason, details), kTrue);
  runtime::Close(fn);
  // Nothing was written after OK, so opening by itself has emptied the file.
  EXPECT_EQ(prefix_.ReadFile(file_), "");
  // E: an error message; D: replaced without a question.
  FO_State().FO_ExistMode = "E";
  // Cleared so that the count covers E and D together: E adds one message, D adds none. A letter
  // without a meaning, such as X, raises an error instead of falling back to a default.
  shown_.clear();
  EXPECT_EQ(FO_Open(file_, "O", fn, check, reason, details), kFalse);
  EXPECT_EQ(shown_.size(), 1u);
  FO_State().FO_ExistMode = "D";
  EXPECT_EQ(FO_Open(file_, "O", fn, check, reason, details), kTrue);
  runtime::Close(fn);
  EXPECT_EQ(shown_.size(), 1u);
  FO_State().FO_ExistMode = "X";
  EXPECT_THROW(FO_Open(file_, "O", fn, check, reason, details), VbError);
}

TEST_F(FoTest, MissingFileLetters) {
  std::int16_t fn = 0;
  VbBool check = kFalse;
  std::string reason, details;
  // The folder exists, so the file is the one thing missing. C hands back the reason silently, E
  // shows a message, and an unknown letter raises an error.
  prefix_.MakeDir("C:\\d");
  FO_State().FO_MissingMode = "C";
  EXPECT_EQ(FO_Open(file_, "I", fn, check, reason, details), kFalse);
  EXPECT_EQ(reason, "File to be read does not exist.");
  EXPECT_TRUE(shown_.empty());
  FO_State().FO_MissingMode = "E";
  EXPECT_EQ(FO_OpenRead(file_, fn, details), kFalse);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].msg,
            "Error.\nFile to be read does not exist.\nFile name: " + prefix_.drive_c() + "/d/f.txt\n\nAction aborted.");
  FO_State().FO_MissingMode = "Q";
  EXPECT_THROW(FO_Open(file_, "I", fn, check, reason, details), VbError);
}

// A name passes with a drive letter and a file part. Relative names, bare folders, server paths
// and blank text are refused.
TEST_F(FoTest, SequentialNameCheck) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"c:\\a.txt", true}, {"a.txt", false}, {"c:\\dir\\", false},
               {"\\\\server\\a.txt", false}, {"  ", false}};
  for (const auto& c : cases) {
    // Preset to kTrue, so the accepted name proves that the call sets it to kFalse for a file that
    // is not there.
    VbBool exists = kTrue;
    EXPECT_EQ(FO_CheckName(c.name, exists), ToVbBool(c.ok)) << c.name;
    if (c.ok) {
      EXPECT_EQ(exists, kFalse);
    }
  }
  EXPECT_EQ(shown_.back().msg, "File name is required.\nFile name:   \n\nAction aborted.");
}

TEST_F(FoTest, WriteStringReplacesWithoutTheOldTail) {
  // The shared letter is W, which asks before replacing, yet the calls below replace or append by
  // the letter they are given.
  EXPECT_EQ(FO_State().FO_ExistMode, "W");
  std::string reason;
  EXPECT_EQ(FO_WriteString("C:\\new\\deep\\f.txt", "first", reason, "D"), kTrue);
  EXPECT_EQ(prefix_.ReadFile("C:\\new\\deep\\f.txt"), "first");
  prefix_.WriteFile(file_, "a much longer old text");
  EXPECT_EQ(FO_WriteString(file_, "short", reason, "D"), kTrue);
  EXPECT_EQ(prefix_.ReadFile(file_), "short");
  EXPECT_EQ(FO_WriteString(file_, "+tail", reason, "A"), kTrue);
  EXPECT_EQ(prefix_.ReadFile(file_), "short+tail");
  // A file that cannot be replaced keeps its contents; no temporary is left.
  runtime::SetAttr(file_, runtime::vbReadOnly);
  EXPECT_EQ(FO_WriteString(file_, "new", reason, "D"), kFalse);
  EXPECT_EQ(prefix_.ReadFile(file_), "short+tail");
  // Dir returns empty text when nothing matches the pattern.
  EXPECT_EQ(runtime::Dir("C:\\d\\*.tmp"), "");
}

TEST_F(FoTest, ReplaceInTextFile) {
  prefix_.WriteFile(file_, "alpha beta alpha");
  // Both arrays start at 0 with an unused empty entry, so the first real pair sits at index 1, the
  // same place in each.
  VbArray<std::string> finds(0, {"", "alpha"}), repls(0, {"", "gamma"});
  std::string text;
  FO_ReplaceInTextFile(file_, finds, repls, kTrue, text);
  EXPECT_EQ(text, "gamma beta gamma");
  EXPECT_EQ(prefix_.ReadFile(file_), "gamma beta gamma");
}

}  // namespace
}  // namespace velto::testing
