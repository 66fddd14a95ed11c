/*
 * Covers taking paths and URLs apart, finding unused file names, searching a file for text between
 * two markers, and the file dialog. The tests on names alone need no fixture; the others work on
 * the temporary drive tree of FileLayerTest. The search time limit and the dialog flags live in
 * the shared FN_State(), so a test sets them just before the call they are meant for.
 */
#include <gtest/gtest.h>

#include "common/files/fn.h"
#include "platform/controls/common_dialog.h"
#include "platform/headless.h"
#include "runtime/clock.h"
#include "tests/common/files/file_layer_support.h"

namespace velto::testing {
namespace {

class FnTest : public FileLayerTest {};

TEST(FnNames, SplittingTable) {
  struct Case {
    const char* path;
    const char* sep;
    const char* drive;
    const char* dir;
    const char* file;
    const char* base;
    const char* ext;
    const char* parent;
  } cases[] = {
      {"C:\\a\\b.txt", "\\", "C:", "C:\\a\\", "b.txt", "b", "txt", "C:\\"},
      {"b.txt", "\\", "", "", "b.txt", "b", "txt", "\\"},
      {"C:\\a\\", "\\", "C:", "C:\\a\\", "", "", "", "C:\\"},
      {"C:\\a.b\\c", "\\", "C:", "C:\\a.b\\", "c", "c", "", "C:\\"},
      {"c.tar.gz", "\\", "", "", "c.tar.gz", "c.tar", "gz", "\\"},
      {"\\\\server\\x", "\\", "", "\\\\server\\", "x", "x", "", "\\\\"},
      {"C:\\a\\b\\c.txt", "\\", "C:", "C:\\a\\b\\", "c.txt", "c", "txt", "C:\\a\\"},
      {"http://h.com/p/q.htm", "/", "http:", "http://h.com/p/", "q.htm", "q", "htm",
       "http://h.com/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FN_Drive(c.path), c.drive) << c.path;
    EXPECT_EQ(FN_Dir(c.path, c.sep), c.dir) << c.path;
    EXPECT_EQ(FN_FileName(c.path, c.sep), c.file) << c.path;
    EXPECT_EQ(FN_BaseName(c.path, c.sep), c.base) << c.path;
    EXPECT_EQ(FN_Ext(c.path, c.sep), c.ext) << c.path;
    EXPECT_EQ(FN_ParentDir(c.path, c.sep), c.parent) << c.path;
    std::string folder, base, ext;
    FN_SplitName(c.path, folder, base, ext, c.sep);
    // The extension comes back without its dot, so the dot is put back before joining, except
    // where the path had none.
    EXPECT_EQ(folder + base + (ext.empty() && !std::string(c.path).ends_with(".") ? "" : ".") + ext,
              c.path);
  }
}

TEST(FnNames, PrefixListsAttributesAndCounting) {
  EXPECT_EQ(FN_StartsWithAny("Hello", "", "x|he"), kTrue);
  // An empty item in the list matches any text, whereas a wholly empty list matches nothing. Case
  // is ignored throughout.
  EXPECT_EQ(FN_StartsWithAny("Hello", "", "x|"), kTrue);
  EXPECT_EQ(FN_StartsWithAny("Hello", "", ""), kFalse);
  EXPECT_EQ(FN_StartsWithAny("Hello", "HELLO!", ""), kFalse);
  EXPECT_EQ(FN_StartsWithAny("Hello", "HEL", "zz"), kTrue);
  TXT_InitConsts();
  // 6 is the sum of the attribute bits 2 (hidden) and 4 (system).
  EXPECT_EQ(FN_AttrText(6), "Hidden and System");
  EXPECT_EQ(FN_AttrText(0), "");
  struct Case {
    const char* text;
    bool has;
    const char* next;
  } cases[] = {{"x9", true, "a"}, {"xY", true, "Z"}, {"5", true, "6"}, {"z", false, ""},
               {"Z", false, ""},  {"a-", false, ""}, {"", false, ""}};
  // Just the last character is looked at, and its successor alone is returned: 9 leads to a, and
  // letters keep their case. At z or Z, after other characters and for empty text there is no
  // successor, and the output is emptied.
  for (const auto& c : cases) {
    std::string next;
    EXPECT_EQ(FN_NextChar(c.text, next), ToVbBool(c.has)) << c.text;
    EXPECT_EQ(next, c.next) << c.text;
  }
}

// The files made along the way stay in place, so each step builds on the names used up before it.
// The third argument chooses between counting inside the name (kFalse) and a separate dotted part
// (kTrue).
TEST_F(FnTest, UnusedNameSequences) {
  std::string out;
  prefix_.MakeDir("C:\\d");
  EXPECT_EQ(FN_MakeUnusedName("C:\\d\\new.txt", out, kFalse, kTrue), kTrue);
  EXPECT_EQ(out, "C:\\d\\new.txt");

  // The undotted count fills the name up to eight characters: file has four, which leaves four
  // places, file0000 onwards.
  prefix_.WriteFile("C:\\d\\file.txt", "");
  for (const char* n : {"file0000", "file0001", "file0002"}) {
    prefix_.WriteFile(std::string("C:\\d\\") + n + ".txt", "");
  }
  EXPECT_EQ(FN_MakeUnusedName("C:\\d\\file.txt", out, kFalse, kTrue), kTrue);
  EXPECT_EQ(out, "C:\\d\\file0003.txt");

  // Counting runs 0-9, a-z, then carries: file000z is followed by file0010.
  const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (char c : alphabet) prefix_.WriteFile(std::string("C:\\d\\file000") + c + ".txt", "");
  EXPECT_EQ(FN_MakeUnusedName("C:\\d\\file.txt", out, kFalse, kTrue), kTrue);
  EXPECT_EQ(out, "C:\\d\\file0010.txt");

  prefix_.WriteFile("C:\\d\\document.txt", "");
  // With eight characters already there, counting goes on from the name itself. After t come u to
  // z, all taken, then n carries to o and the last place restarts at 0. documen0 is free but lies
  // behind the starting point, so it is not chosen.
  for (char c : alphabet.substr(1)) prefix_.WriteFile(std::string("C:\\d\\documen") + c + ".txt", "");
  EXPECT_EQ(FN_MakeUnusedName("C:\\d\\document.txt", out, kFalse, kTrue), kTrue);
  EXPECT_EQ(out, "C:\\d\\documeo0.txt");

  // Dotted: file.0 .. file.z, then a longer counted part.
  EXPECT_EQ(FN_MakeUnusedName("C:\\d\\file.txt", out, kTrue, kTrue), kTrue);
  EXPECT_EQ(out, "C:\\d\\file.0.txt");
  for (char c : alphabet) prefix_.WriteFile(std::string("C:\\d\\file.") + c + ".txt", "");
  EXPECT_EQ(FN_MakeUnusedName("C:\\d\\file.txt", out, kTrue, kTrue), kTrue);
  EXPECT_EQ(out, "C:\\d\\file.00.txt");
  prefix_.WriteFile("C:\\d\\file.00.txt", "");
  prefix_.MakeDir("C:\\d\\file.01.txt");  // a folder takes the name too
  EXPECT_EQ(FN_MakeUnusedName("C:\\d\\file.txt", out, kTrue, kTrue), kTrue);
  EXPECT_EQ(out, "C:\\d\\file.02.txt");
}

// On failure the output holds the reason instead of a path, so a caller has to look at the return
// value before using it as a name.
TEST_F(FnTest, UnusedNameOfABadNameGivesTheReason) {
  std::string out = "unchanged";
  EXPECT_EQ(FN_MakeUnusedName("C:\\a|b\\x.txt", out, kFalse, kTrue), kFalse);
  EXPECT_EQ(out.rfind("**Error. Invalid directory name. Includes character(s) |", 0), 0u) << out;
}

class FindInFileTest : public FnTest {
 protected:
  // Extends the result type, so one object serves as the output of the call and also keeps its
  // return value.
  struct Found : FindInFileResult {
    VbBool ok = kFalse;
  };
  Found Find(const std::string& start, const std::string& end, std::int32_t from = 1,
             std::int16_t case_flag = kTrue) {
    Found f;
    f.ok = FN_FindInFile({.file = file_,
                          .start_text = start,
                          .end_text = end,
                          .start_byte = from,
                          .case_flag = case_flag,
                          .show = kFalse},
                         f);
    return f;
  }
  const std::string file_ = "C:\\d\\big.txt";
};

// Positions count from 1: START fills bytes 10 to 14, the collected text 15 to 19, and END begins
// at 20. An empty end text collects up to the end of the file and leaves end_found false. Starting
// at byte 11 passes over START, so nothing is found.
TEST_F(FindInFileTest, CollectsBetweenStartAndEnd) {
  prefix_.WriteFile(file_, "123456789START12345END6789");
  auto f = Find("START", "END");
  EXPECT_EQ(f.ok, kTrue);
  EXPECT_EQ(f.start_pos, 10);
  EXPECT_EQ(f.end_pos, 20);
  EXPECT_EQ(f.text, "12345");
  EXPECT_EQ(f.end_found, kTrue);
  f = Find("start", "");
  EXPECT_EQ(f.ok, kFalse);  // exact comparison
  f = Find("start", "", 1, kFalse);
  EXPECT_EQ(f.text, "12345END6789");
  EXPECT_EQ(f.end_found, kFalse);
  f = Find("START", "END", 11);
  EXPECT_EQ(f.ok, kFalse);
}

TEST_F(FindInFileTest, TextsAcrossBlockBoundariesAreFound) {
  // The largest 32-bit value keeps a slow run from ending in a time-out.
  FN_State().FN_FindTimeout = 2147483647;
  std::string data(kFnFindBlock - 3, '.');
  data += "ABCDEF";  // begins 3 bytes before the end of the first block
  data += std::string(kFnFindBlock - 10, '-');
  data += "<<END>>tail";  // the end text straddles the second boundary
  prefix_.WriteFile(file_, data);
  const auto f = Find("ABCDEF", "<<END>>");
  ASSERT_EQ(f.ok, kTrue);
  // The text begins at offset kFnFindBlock - 3 counted from 0, which is kFnFindBlock - 2 counted
  // from 1.
  EXPECT_EQ(f.start_pos, kFnFindBlock - 2);
  EXPECT_EQ(f.end_found, kTrue);
  EXPECT_EQ(f.end_pos, static_cast<std::int32_t>(data.find("<<END>>")) + 1);
  EXPECT_EQ(f.text, std::string(kFnFindBlock - 10, '-'));
}

// Every reading of the monotonic clock moves it on by 60 ms.
class TickingClock final : public runtime::Clock {
 public:
  std::int64_t LocalMicros() override { return 0; }
  std::int64_t MonoMicros() override { return mono_ += 60000; }

 private:
  std::int64_t mono_ = 0;
};

// The ticking clock makes time pass with each reading, so the time-out does not depend on how fast
// the machine is.
TEST_F(FindInFileTest, TimeOutIsToldApartFromNotFound) {
  prefix_.WriteFile(file_, std::string(4 * kFnFindBlock, 'x') + "NEEDLE");
  TickingClock ticking;
  runtime::SetClock(&ticking);
  const auto f = Find("NEEDLE", "");
  // Done before the local clock goes out of scope, so that no pointer to it stays behind.
  runtime::SetClock(nullptr);
  // With the limit out of the way and the usual clock back, the second search can end just one
  // way, by not finding the text.
  FN_State().FN_FindTimeout = 2147483647;
  EXPECT_EQ(f.ok, kFalse);
  EXPECT_EQ(f.timed_out, kTrue);
  const auto g = Find("MISSING", "");
  EXPECT_EQ(g.ok, kFalse);
  EXPECT_EQ(g.timed_out, kFalse);
}

TEST_F(FindInFileTest, MissingFileSetsOpenFailed) {
  const auto f = Find("x", "");
  EXPECT_EQ(f.ok, kFalse);
  EXPECT_EQ(f.open_failed, kTrue);
  EXPECT_NE(f.reason.find("Error opening file >>C:\\d\\big.txt<<."), std::string::npos);
}

}  // namespace
}  // namespace velto::testing

namespace velto::testing {
namespace {

TEST_F(FnTest, FileDialogTakesTheChoiceAndCancelKeepsTheName) {
  platform::CommonDialog dialog;
  std::string name = "C:\\d\\start\\";
  user_.AnswerCancel();
  EXPECT_EQ(DLG_ChooseFile(name, dialog, "Text|*.txt", 2), kFalse);
  EXPECT_EQ(name, "C:\\d\\start\\");
  // A reference to the backend's own list, so the second dialog shows up in it further down.
  const auto& asked = platform::HeadlessBackend::Instance().FileDialogs();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].file_name, "C:\\d\\start");
  EXPECT_EQ(asked[0].flags, 4100);
  EXPECT_EQ(asked[0].filter_index, 2);

  // -1 asks for a dialog with no flags. The override drops back to 0 after one dialog, so it has
  // to be set again for the next.
  FN_State().DLG_FlagsOverride = -1;
  user_.AnswerFile("C:\\d\\x.txt");
  EXPECT_EQ(DLG_ChooseFile(name, dialog, "", 1), kTrue);
  EXPECT_EQ(name, "C:\\d\\x.txt");
  EXPECT_EQ(asked.back().flags, 0);
  EXPECT_EQ(FN_State().DLG_FlagsOverride, 0);
}

}  // namespace
}  // namespace velto::testing
