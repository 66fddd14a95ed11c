/*
 * Exercises the file statements declared in `runtime/vbfile.h` against a temporary prefix that
 * stands behind the `C:\` paths. A typical case prepares files through the prefix, opens them
 * under a file number, runs statements on that number, then compares the text read, the raw bytes
 * on disk or the error number that `ErrorOf` gives for a call. Open numbers are shared by the
 * whole process rather than held by an object, so what one case leaves open would reach the next.
 * The cases cover sequential, binary and random access, then number allocation, sharing, locks and
 * mode checks.
 */
#include "runtime/vbfile.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "runtime/vb_error.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_prefix.h"

namespace velto::runtime {
namespace {

using velto::testing::ErrorOf;

class VbFileTest : public ::testing::Test {
 protected:
  // Several cases end with files still open. Closing them here keeps cases independent, such as
  // the one expecting `FreeFile()` to start at 1, and happens before `prefix_` is destroyed.
  void TearDown() override { CloseAll(); }

  // Reads until `Eof`, then demands that one more read fails, so each call also checks the end of
  // the file, even for empty content. Closing the number lets a test call this repeatedly on the
  // same path.
  std::vector<std::string> ReadLines(const std::string& content) {
    prefix_.WriteFile("C:\\lines.txt", content);
    std::int16_t f = FreeFile();
    Open("C:\\lines.txt", OpenMode::Input, f);
    std::vector<std::string> lines;
    while (!Eof(f)) lines.push_back(LineInput(f));
    EXPECT_EQ(ErrorOf([&] { LineInput(f); }), kErrInputPastEnd);
    Close(f);
    return lines;
  }

  testing::TempPrefix prefix_;
};

using Lines = std::vector<std::string>;

// In the mixed case the ends are taken greedily from the left: CRLF after "a", then CRLF and LF
// each giving an empty line, CR after "b", and another CR giving an empty line before "c". A final
// end adds no extra line, so "\r\n" alone is one empty line.
TEST_F(VbFileTest, LineInputAcceptsEveryLineEnd) {
  struct Case {
    const char* name;
    std::string content;
    Lines lines;
  } cases[] = {
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"lone cr", "a\rb\r", {"a", "b"}},
      {"lone lf", "a\nb\n", {"a", "b"}},
      {"no final end", "a\r\nb", {"a", "b"}},
      {"mixed and empty lines", "a\r\n\r\n\nb\r\rc", {"a", "", "", "b", "", "c"}},
      {"lf cr is two ends", "a\n\rb", {"a", "", "b"}},
      {"empty file", "", {}},
      {"only an end", "\r\n", {""}},
      {"high bytes untouched", "\xa0\xe9\x80\r\n", {"\xa0\xe9\x80"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadLines(c.content), c.lines) << c.name;
}

TEST_F(VbFileTest, LineInputKeepsCrLfTogetherAcrossReadBlocks) {
  // The CR falls on the last byte of the first 64 KiB block, its LF on the
  // first byte of the next one; that must still be one line end.
  std::string first(65535, 'x');
  EXPECT_EQ(ReadLines(first + "\r\nsecond"), (Lines{first, "second"}));
  // 200000 bytes cross three 64 KiB boundaries, so the line has to be joined from four blocks.
  std::string longline(200000, 'y');
  EXPECT_EQ(ReadLines(longline + "\nz"), (Lines{longline, "z"}));
}

TEST_F(VbFileTest, PrintAndWriteProduceTheLanguagesText) {
  std::int16_t f = FreeFile();
  Open("C:\\out.txt", OpenMode::Output, f);
  Print(f, "one");
  Print(f, "two ", false);
  Print(f, "three");
  // The expected text keeps the inner quote undoubled, drops the zero before a decimal point and
  // writes 42.0 without a fraction.
  Write(f, {std::string("a, \"b"), 1.5, 0.25, -0.5, 42.0, true, false, WriteNull{}, 1e20});
  Close(f);
  const std::string written = "one\r\ntwo three\r\n\"a, \"b\",1.5,.25,-.5,42,#TRUE#,#FALSE#,#NULL#,1E+20\r\n";
  EXPECT_EQ(prefix_.ReadFile("C:\\out.txt"), written);

  Open("C:\\out.txt", OpenMode::Append, f);
  // Append starts just behind the last byte. The text is 68 bytes long, so the one-based position
  // is 69.
  EXPECT_EQ(Seek(f), static_cast<std::int32_t>(written.size()) + 1);
  Print(f, "four");
  Close(f);
  EXPECT_EQ(prefix_.ReadFile("C:\\out.txt"), written + "four\r\n");

  // Output replaces what was there.
  Open("C:\\out.txt", OpenMode::Output, f);
  Close(f);
  EXPECT_EQ(prefix_.ReadFile("C:\\out.txt"), "");
}

TEST_F(VbFileTest, InputFieldReadsCommaSeparatedFields) {
  // Blanks around an unquoted field are dropped, while blanks inside it and a comma between quotes
  // stay. Both a comma and a line end finish a field.
  prefix_.WriteFile("C:\\in.txt", "\"a, b\",  12 ,x y \r\n\"q\"\n");
  std::int16_t f = FreeFile();
  Open("C:\\in.txt", OpenMode::Input, f);
  std::vector<std::string> fields;
  while (!Eof(f)) fields.push_back(InputField(f));
  EXPECT_EQ(fields, (std::vector<std::string>{"a, b", "12", "x y", "q"}));
  EXPECT_EQ(ErrorOf([&] { InputField(f); }), kErrInputPastEnd);
}

TEST_F(VbFileTest, BinaryGetAndPutUseOneBasedPositions) {
  std::int16_t f = FreeFile();
  Open("C:\\bin.dat", OpenMode::Binary, f);
  EXPECT_EQ(LOF(f), 0);
  // "XY" takes bytes 5 and 6, which gives length 6, next position 7 and last position 6.
  Put(f, 5, "XY");  // past the end: the gap reads as zero bytes
  EXPECT_EQ(LOF(f), 6);
  EXPECT_EQ(Seek(f), 7);
  EXPECT_EQ(Loc(f), 6);
  Put(f, kCurrentPosition, "Z");
  Put(f, 1, "ab");

  std::string buf(4, '.');
  Get(f, 2, buf);
  // The explicit length is needed because a plain literal would stop at the first zero byte. Bytes
  // 2 to 5 are "b", two gap bytes and "X".
  EXPECT_EQ(buf, std::string("b\0\0X", 4));
  EXPECT_FALSE(Eof(f));
  EXPECT_EQ(Seek(f), 6);

  // A Get that runs past the end fills what it can and sets EOF.
  std::string tail = "------";
  Get(f, 6, tail);
  EXPECT_EQ(tail, "YZ----");
  EXPECT_TRUE(Eof(f));
  Seek(f, 1);
  EXPECT_FALSE(Eof(f));
  EXPECT_EQ(Input(3, f), std::string("ab\0", 3));
  EXPECT_EQ(Seek(f), 4);
  // Four bytes remain from position 4. Unlike `Get`, `Input` raises an error when it cannot
  // deliver the full count.
  EXPECT_EQ(ErrorOf([&] { Input(10, f); }), kErrInputPastEnd);
  EXPECT_EQ(ErrorOf([&] { Seek(f, 0); }), 63);
  EXPECT_EQ(ErrorOf([&] { Get(f, -1, buf); }), 63);
  Close(f);
  EXPECT_EQ(prefix_.ReadFile("C:\\bin.dat"), std::string("ab\0\0XYZ", 7));
}

TEST_F(VbFileTest, RandomRecordsAreAddressedByNumber) {
  std::int16_t f = FreeFile();
  // The last argument is the record length of 4, so record 2 covers bytes 5 to 8.
  Open("C:\\rec.dat", OpenMode::Random, f, OpenAccess::Default, OpenLock::Shared, 4);
  Put(f, 2, "bbbb");
  Put(f, 1, "aa");
  // Positions count records here: after writing record 1 the next is 2, although only two
  // characters were given.
  EXPECT_EQ(Seek(f), 2);
  EXPECT_EQ(Loc(f), 1);
  std::string rec(4, ' ');
  Get(f, 2, rec);
  EXPECT_EQ(rec, "bbbb");
  EXPECT_EQ(ErrorOf([&] { Put(f, 3, "ccccc"); }), 59);
  // Two records of 4 bytes; the refused third record did not lengthen the file.
  EXPECT_EQ(LOF(f), 8);
}

TEST_F(VbFileTest, LofEofAndSeekFollowSequentialReading) {
  prefix_.WriteFile("C:\\s.txt", "abc\r\ndef");
  std::int16_t f = FreeFile();
  Open("C:\\s.txt", OpenMode::Input, f);
  EXPECT_EQ(LOF(f), 8);
  EXPECT_EQ(Seek(f), 1);
  EXPECT_EQ(LineInput(f), "abc");
  // Three characters and the two-byte line end are consumed, so the next position is 6.
  EXPECT_EQ(Seek(f), 6);
  EXPECT_EQ(Input(2, f), "de");
  EXPECT_FALSE(Eof(f));
  Seek(f, 2);
  EXPECT_EQ(LineInput(f), "bc");
  EXPECT_EQ(LineInput(f), "def");
  EXPECT_TRUE(Eof(f));
}

TEST_F(VbFileTest, FileNumbersAreHandedOutAndReleased) {
  EXPECT_EQ(FreeFile(), 1);
  // `FreeFile` reserves nothing: 1 is still free for the `Open` below. The argument 1 selects the
  // range starting at 256.
  EXPECT_EQ(FreeFile(1), 256);
  Open("C:\\a.txt", OpenMode::Output, 1);
  Open("C:\\b.txt", OpenMode::Output, 2);
  EXPECT_EQ(FreeFile(), 3);
  Close(1);
  Close(1);  // closing a closed number is no error
  EXPECT_EQ(FreeFile(), 1);
  Print(2, "kept");
  CloseAll();
  EXPECT_FALSE(IsOpen(2));
  EXPECT_EQ(prefix_.ReadFile("C:\\b.txt"), "kept\r\n");
}

TEST_F(VbFileTest, OpenRefusesWhatTheLanguageRefuses) {
  prefix_.WriteFile("C:\\d\\f.txt", "x");
  prefix_.MakeDir("C:\\d\\sub");
  struct Case {
    const char* name;
    std::function<void()> call;
    int error;
  } cases[] = {
      {"input of a missing file", [] { Open("C:\\d\\none.txt", OpenMode::Input, 1); }, kErrFileNotFound},
      {"binary read-only of a missing file",
       [] { Open("C:\\d\\none.txt", OpenMode::Binary, 1, OpenAccess::Read); }, kErrFileNotFound},
      {"missing folder", [] { Open("C:\\nodir\\f.txt", OpenMode::Output, 1); }, kErrPathNotFound},
      {"input from a missing folder", [] { Open("C:\\nodir\\f.txt", OpenMode::Input, 1); }, kErrPathNotFound},
      {"a folder", [] { Open("C:\\d\\sub", OpenMode::Input, 1); }, kErrPathFileAccess},
      {"a folder for output", [] { Open("C:\\d\\sub", OpenMode::Output, 1); }, kErrPathFileAccess},
      {"number 0", [] { Open("C:\\d\\f.txt", OpenMode::Input, 0); }, kErrBadFileNameOrNumber},
      {"number 512", [] { Open("C:\\d\\f.txt", OpenMode::Input, 512); }, kErrBadFileNameOrNumber},
      {"unmapped drive", [] { Open("E:\\f.txt", OpenMode::Input, 1); }, kErrDeviceUnavailable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.call), c.error) << c.name;
    // A case that opened number 1 unexpectedly would otherwise make the following ones fail with
    // the wrong error.
    CloseAll();
  }
}

TEST_F(VbFileTest, OpenRefusesNumbersAndFilesAlreadyInUse) {
  prefix_.WriteFile("C:\\f.txt", "x");
  Open("C:\\f.txt", OpenMode::Output, 1);
  EXPECT_EQ(ErrorOf([] { Open("C:\\other.txt", OpenMode::Output, 1); }), kErrFileAlreadyOpen);
  // The names differ only in case and still count as the same file.
  EXPECT_EQ(ErrorOf([] { Open("C:\\F.TXT", OpenMode::Input, 2); }), kErrFileAlreadyOpen);
  EXPECT_EQ(ErrorOf([] { Open("C:\\f.txt", OpenMode::Append, 2); }), kErrFileAlreadyOpen);
  Close(1);
  // Reading may share a file under several numbers; writing sequentially may not.
  Open("C:\\f.txt", OpenMode::Input, 1);
  Open("C:\\f.txt", OpenMode::Binary, 2);
  EXPECT_EQ(ErrorOf([] { Open("C:\\f.txt", OpenMode::Output, 3); }), kErrFileAlreadyOpen);
  EXPECT_EQ(prefix_.ReadFile("C:\\f.txt"), "");  // emptied by the first Output only
}

TEST_F(VbFileTest, ReadOnlyFileRefusesWritingOpens) {
  prefix_.WriteFile("C:\\ro.txt", "keep");
  std::filesystem::permissions(prefix_.NativeExact("C:\\ro.txt"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(ErrorOf([] { Open("C:\\ro.txt", OpenMode::Output, 1); }), kErrPathFileAccess);
  EXPECT_EQ(ErrorOf([] { Open("C:\\ro.txt", OpenMode::Append, 1); }), kErrPathFileAccess);
  EXPECT_EQ(ErrorOf([] { Open("C:\\ro.txt", OpenMode::Binary, 1, OpenAccess::Write); }), kErrPathFileAccess);
  // Binary without an Access clause still opens, for reading.
  Open("C:\\ro.txt", OpenMode::Binary, 1);
  EXPECT_EQ(Input(4, 1), "keep");
  EXPECT_EQ(ErrorOf([] { Put(1, 1, "x"); }), kErrBadFileMode);
  // The refused Output open must not have emptied the file.
  EXPECT_EQ(prefix_.ReadFile("C:\\ro.txt"), "keep");
}

TEST_F(VbFileTest, LockedOpenKeepsOtherLockersOutUntilClosed) {
  Open("C:\\lock.txt", OpenMode::Binary, 1, OpenAccess::ReadWrite, OpenLock::LockReadWrite);
  EXPECT_EQ(ErrorOf([] { Open("C:\\lock.txt", OpenMode::Binary, 2, OpenAccess::Read, OpenLock::LockWrite); }),
            kErrPermissionDenied);
  EXPECT_FALSE(IsOpen(2));
  Close(1);
  // Same arguments as the refused open, so closing number 1 is what lets it through.
  Open("C:\\lock.txt", OpenMode::Binary, 2, OpenAccess::Read, OpenLock::LockWrite);
}

TEST_F(VbFileTest, StatementsRefuseTheWrongMode) {
  prefix_.WriteFile("C:\\f.txt", "abc");
  // Numbers 1 and 3 share one file, so their differing refusals depend on how each was opened.
  Open("C:\\f.txt", OpenMode::Input, 1);
  Open("C:\\g.txt", OpenMode::Output, 2);
  Open("C:\\f.txt", OpenMode::Binary, 3, OpenAccess::Read);
  std::string buf(1, ' ');
  struct Case {
    const char* name;
    std::function<void()> call;
    int error;
  } cases[] = {
      {"print to input", [] { Print(1, "x"); }, kErrBadFileMode},
      {"line input from output", [] { LineInput(2); }, kErrBadFileMode},
      {"get from input", [&] { Get(1, 1, buf); }, kErrBadFileMode},
      {"put to read-only binary", [] { Put(3, 1, "x"); }, kErrBadFileMode},
      {"line input from binary", [] { LineInput(3); }, kErrBadFileMode},
      {"number not open", [] { LOF(9); }, kErrBadFileNameOrNumber},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.name;
}

}  // namespace
}  // namespace velto::runtime
