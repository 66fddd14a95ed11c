// Page-info files on the fake backend: a golden file of every line kind, a
// hostile page whose block reads back with the system's keys only, the
// access-error line, file naming and the all-windows mode.
#include "browse/chkky_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "channel/lcl_block.h"
#include "common/core/err.h"
#include "platform/loop.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "testing/ie_access_fake.h"
#include "tests/support/json_values.h"
#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

using web::BrowserRef;
using web::FakeIeAccess;
using web::JsonValue;
using testing::B;
using testing::N;
using testing::Obj;
using testing::S;

// Reads a file by its Windows path. Binary mode keeps the \r\n pairs that the tests compare; a
// file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& windows_path) {
  std::ifstream in(runtime::ToNative(windows_path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}


// Saves pages from a fake window table into C:\pages under a temporary prefix. A test describes
// its page in fake_, builds a record with Record and compares the files that CHKKY_SavePages
// writes and the list of names it hands back.
class ChkKyPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetLoopForTest();
    // The folder must be there first, since saving does not create folders.
    std::filesystem::create_directories(prefix_.NativeExact("C:\\pages"));
    web::IE_SetAccess(&fake_);
  }
  void TearDown() override {
    // The fake belongs to the fixture, so its address is withdrawn before it is destroyed.
    web::IE_SetAccess(nullptr);
    ERR_State().reset();
  }
  // A page with two frames (the second holding the selection and a frame of
  // its own), a form, and every document member.
  BrowserRef FramedPage() {
    BrowserRef b = fake_.AddWindow("http://a.test/index.htm", "Index");
    // Frames are keyed by their path of indexes: the empty key is the page itself, 0 and 1 are its
    // frames, and 1.0 is the first frame inside frame 1.
    fake_.frames[""] = Obj({{"Frames.length", N(2)},
                            {"Title", S("Index")},
                            {"referrer", S("http://a.test/")},
                            {"lastmodified", S("12/14/2026 10:00:00")},
                            {"outerHTML", S("<html><body>page</body></html>")},
                            {"bgcolor", S("#ffffff")},
                            {"Charset", S("UTF-8")},
                            {"domain", S("a.test")},
                            {"body.lang", S("en")},
                            {"body.topmargin", S("")}});
    fake_.frames["0"] = Obj({{"Name", S("left")},
                             {"location.href", S("http://a.test/left.htm")},
                             {"outerHTML", S("<html>left</html>")},
                             {"Selection.Type", S("None")}});
    // The frame with the selection. Frame 0 reports None, so a search for selected text has to go
    // on past it.
    fake_.frames["1"] = Obj({{"Name", S("main")},
                             {"Frames.length", N(1)},
                             {"location.href", S("http://a.test/main.htm")},
                             {"outerHTML", S("<html>main</html>")},
                             {"Selection.Type", S("Text")},
                             {"Selection.htmlText", S("<b>picked</b>")}});
    fake_.frames["1.0"] = Obj({{"Name", S("inner")},
                               {"location.href", S("http://a.test/inner.htm")},
                               {"outerHTML", S("<html>inner</html>")}});
    fake_.AddElement(b, {{"tagname", S("FORM")}, {"Action", S("/post")}});
    // The tab in the value tests how a control character is written to a line.
    fake_.AddElement(b, {{"tagname", S("INPUT")}, {"Type", S("text")}, {"Name", S("who")}, {"Value", S("Ann\tB")}});
    // A password field with a value, next to ordinary fields, so the form part of the golden file
    // covers this type too.
    fake_.AddElement(b, {{"tagname", S("INPUT")}, {"Type", S("password")}, {"Name", S("pw")}, {"Value", S("secret")}});
    fake_.AddElement(b, {{"tagname", S("INPUT")}, {"Type", S("radio")}, {"Name", S("g")}, {"Value", S("y")},
                         {"CHECKED", B(true)}});
    // The same name as the radio button above but another value; name and value together tell the
    // two apart.
    fake_.AddElement(b, {{"tagname", S("INPUT")}, {"Type", S("radio")}, {"Name", S("g")}, {"Value", S("n")},
                         {"CHECKED", B(false)}});
    // The second field called who, so the form part meets a repeated name.
    fake_.AddElement(b, {{"tagname", S("INPUT")}, {"Type", S("text")}, {"Name", S("who")}, {"Value", S("again")}});
    return b;
  }
  // The smallest record used here: save the current window to the given file. Each test switches
  // on what else it needs.
  AcReqRec Record(const std::string& info) {
    AcReqRec rec;
    rec.SaveMode = "c";
    rec.InfoFile = info;
    return rec;
  }

  velto::testing::TempPrefix prefix_;
  FakeIeAccess fake_;
};

TEST_F(ChkKyPagesTest, EveryLineKindMatchesTheGoldenFile) {
  BrowserRef b = FramedPage();
  AcReqRec rec = Record("C:\\pages\\p.txt");
  rec.WantFormContents = rec.WantSelection = rec.WantBrowserProps = rec.WantDocProps = true;
  rec.WantFrames = "True";
  rec.SelTextFile = "C:\\pages\\sel.txt";
  rec.ShowSavedStatus = true;
  std::string files;
  CHKKY_SavePages(rec, true, 0, {b}, files);
  // The names come back joined by a bar, the info file first and the file with the selected text
  // after it.
  EXPECT_EQ(files, "C:\\pages\\p.txt|C:\\pages\\sel.txt");
  // Without a template the status text is built from the same list of names.
  EXPECT_EQ(fake_.windows[0].members["StatusText"].AsString(), "Saved: C:\\pages\\p.txt|C:\\pages\\sel.txt");
  const std::string golden = std::string(VELTO_SOURCE_DIR) + "/tests/browse/golden/";
  // Both files are compared byte for byte, so a change in the order, the spacing or the line ends
  // of any line shows up here.
  for (const char* name : {"p.txt", "sel.txt"}) {
    std::ifstream in(golden + name, std::ios::binary);
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(ReadAll(std::string("C:\\pages\\") + name), want.str()) << name;
  }
  // Page files are private to the user.
  EXPECT_EQ(std::filesystem::status(runtime::ToNative("C:\\pages\\p.txt")).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ChkKyPagesTest, HostilePageTextReadsBackWithTheSystemsKeysOnly) {
  // The title tries to add a line of its own and then to close the block early with the end
  // marker.
  BrowserRef b = fake_.AddWindow("http://a.test/x", "T\r\nCacheDir=C:\\evil\r\nORL-->");
  fake_.frames[""] = Obj({{"Frames.length", N(1)},
                          {"Title", S("a\r\nNewImgPAFN=C:\\evil.gif")},
                          {"body.lang", S("en\r\nCacheDir=C:\\evil")},
                          {"outerHTML", S("<html>ORL--> -->>><<<!-- text</html>")}});
  // The frame's name and address contain the separator of the frame lines, and its HTML has it as
  // well, so each part of the line is attacked once.
  fake_.frames["0"] = Obj({{"Name", S("f-->>><<<!--\r\nCacheDir=x")},
                           {"location.href", S("http://b.test/-->>><<<!--")},
                           {"outerHTML", S("<html>frame -->>><<<!-- text\r\nmore</html>")}});
  // Here the field name, which becomes part of a key, carries the line break, and the value
  // carries another one.
  fake_.AddElement(b, {{"tagname", S("INPUT")}, {"Type", S("text")}, {"Name", S("n\r\nCacheDir=C:\\evil")},
                       {"Value", S("v\r\nNewImgPAFN=y")}});
  AcReqRec rec = Record("C:\\pages\\h.txt");
  rec.WantFormContents = rec.WantDocProps = rec.WantSelection = true;
  rec.WantFrames = "True";
  std::string files;
  CHKKY_SavePages(rec, true, 0, {b}, files);
  const std::string text = ReadAll("C:\\pages\\h.txt");
  std::vector<std::string> keys, values;
  LCL_ParseInfoBlock(text, keys, values, 0);
  // The full list of keys this page may produce. A forged CacheDir or NewImgPAFN line would parse
  // as a key outside this set.
  const std::set<std::string> allowed = {"",
                                         "locationname",
                                         "locationurl",
                                         "document.location.href",
                                         "document.title",
                                         "document.selection.type",
                                         "HvFrames",
                                         "document.body.lang",
                                         "[FormContents]",
                                         "V#n%0D%0ACacheDir%3DC:\\evil",
                                         "AllUQID",
                                         "SelFromFramDoc.location.href"};
  for (const std::string& k : keys) EXPECT_TRUE(allowed.count(k)) << "unexpected key " << k;
  // Line breaks become %0D%0A, and the > of the end marker becomes %3E, so it no longer closes the
  // block. The equals sign may stay in a value; in the field key above it is written as %3D,
  // because there it would end the key.
  EXPECT_EQ(LCL_InfoGet(keys, values, "locationname"), "T%0D%0ACacheDir=C:\\evil%0D%0AORL--%3E");
  // No frame reports a selection, so the page's own address is given.
  EXPECT_EQ(LCL_InfoGet(keys, values, "SelFromFramDoc.location.href"), "http://a.test/x");
  // The page's own separators are gone; the one frame line has exactly three.
  const std::size_t frame_line = text.rfind("\r\n-->>><<<!--");
  ASSERT_NE(frame_line, std::string::npos);
  // Skips the \r\n, so the text begins with the separator itself.
  const std::string last = text.substr(frame_line + 2);
  std::size_t seps = 0;
  // Steps on by 11, the length of the separator, to count each one once. The three stand before
  // the address, the name and the HTML.
  for (std::size_t p = 0; (p = last.find("-->>><<<!--", p)) != std::string::npos; p += 11) ++seps;
  EXPECT_EQ(seps, 3u);
  // The separator has been taken out of the name, while its line break is kept in encoded form.
  EXPECT_NE(last.find("-->>><<<!--f%0D%0ACacheDir=x-->>><<<!--"), std::string::npos) << last;
  EXPECT_EQ(text.find("-->>><<<!-- text"), std::string::npos);
}

// The first frame can be read, the second refuses access. The error goes into the file as a line
// of its own, and the save goes on to the end markers.
TEST_F(ChkKyPagesTest, DeniedFrameWritesTheAccessErrorLineAndStillClosesTheBlock) {
  BrowserRef b = fake_.AddWindow("http://a.test/x", "X");
  // The address of the first frame is what the error line names after the bar.
  fake_.frames[""] = Obj({{"Frames.length", N(2)}, {"FirstFrameSrc", S("http://b.test/f.htm")}});
  fake_.frames["0"] = Obj({{"Selection.Type", S("None")}});
  fake_.frames["1"] = Obj({{"Denied", B(true)}});
  AcReqRec rec = Record("C:\\pages\\d.txt");
  rec.WantSelection = true;
  rec.WantPageHtml = false;
  std::string files;
  CHKKY_SavePages(rec, true, 0, {b}, files);
  const std::string line =
      "<<AccessErr>>=IE security problem. Usually due to frames from *DIFFERRENT* site: Blocked a frame from "
      "accessing a cross-origin frame.|http://b.test/f.htm.<<AccessErr>>\r\n";
  // The whole file is compared: the error line comes three times in a row, then the block still
  // ends with ORL-->, and the selection part is there although it is empty.
  EXPECT_EQ(ReadAll("C:\\pages\\d.txt"),
            "<!--ORL\r\nlocationname=X\r\nlocationurl=http://a.test/x\r\ndocument.location.href=http://a.test/x\r\n"
            "document.selection.type=None\r\nHvFrames=True\r\n" +
                line + line + line + "ORL-->\r\n<!--selectedHTML\r\nselectedHTML-->\r\n\r\n");
}

// One record is saved four times with different switches, and each step builds on the files left
// by the one before.
TEST_F(ChkKyPagesTest, ExistingFileGetsASteppedNameUnlessAppendedOrReplaced) {
  BrowserRef b = fake_.AddWindow("http://a.test/x", "X");
  AcReqRec rec = Record("C:\\pages\\e.txt");
  rec.WantPageHtml = false;
  std::string files;
  CHKKY_SavePages(rec, true, 0, {b}, files);
  EXPECT_EQ(files, "C:\\pages\\e.txt");
  CHKKY_SavePages(rec, true, 0, {b}, files);
  // The name is filled up with digits to eight characters: e takes seven of them, counting from 0.
  EXPECT_EQ(files, "C:\\pages\\e0000000.txt");
  rec.ShowSavedStatus = true;
  // %1 in the template is replaced by the file name, in place of the standard text.
  rec.StatusTemplate = "Done %1";
  rec.ReplaceFile = true;
  CHKKY_SavePages(rec, true, 0, {b}, files);
  // With replacing on, the first name is used again although the file exists.
  EXPECT_EQ(files, "C:\\pages\\e.txt");
  EXPECT_EQ(fake_.windows[0].members["StatusText"].AsString(), "Done C:\\pages\\e.txt");
  const std::size_t one = ReadAll("C:\\pages\\e.txt").size();
  // ReplaceFile is still on, so this also shows that appending wins over replacing.
  rec.AppendToFile = true;
  CHKKY_SavePages(rec, true, 0, {b}, files);
  // The same page saved twice gives exactly twice the size, so nothing was cut off or written
  // differently the second time.
  EXPECT_EQ(ReadAll("C:\\pages\\e.txt").size(), 2 * one);
}

// The program's own save requests name the pages folder: every save gets a
// file of a new name inside it, never the folder itself or one above.
TEST_F(ChkKyPagesTest, AFolderGetsANewFileInsideItOnEverySave) {
  BrowserRef b = fake_.AddWindow("http://a.test/x", "X");
  // The path ends in a backslash, so there is no file name to start from.
  AcReqRec rec = Record("C:\\pages\\");
  rec.WantPageHtml = false;
  std::string first, second;
  CHKKY_SavePages(rec, true, 0, {b}, first);
  CHKKY_SavePages(rec, true, 0, {b}, second);
  // With no name to keep, all eight characters are digits. The second save finds this one taken
  // and counts on to 1.
  EXPECT_EQ(first, "C:\\pages\\00000000");
  EXPECT_EQ(second, "C:\\pages\\00000001");
  EXPECT_EQ(ReadAll(second).rfind("<!--ORL\r\nlocationname=X\r\n", 0), 0u) << ReadAll(second);
  // A folder that does not exist gets nothing.
  rec.InfoFile = "C:\\pages\\gone\\";
  std::string files;
  EXPECT_THROW(CHKKY_SavePages(rec, true, 0, {b}, files), runtime::VbError);
  // The failed save must not have created the folder either.
  EXPECT_FALSE(std::filesystem::exists(prefix_.NativeExact("C:\\pages\\gone")));
}

TEST_F(ChkKyPagesTest, NoFreeNameRaises8151ForTheNamedFolderAndWritesNothingAbove) {
  BrowserRef b = fake_.AddWindow("http://a.test/x", "X");
  AcReqRec rec = Record("C:\\pages\\gone\\p.txt");
  std::string files;
  try {
    CHKKY_SavePages(rec, true, 0, {b}, files);
    // Without this line a save that raises nothing would pass.
    ADD_FAILURE() << "no error";
  } catch (const runtime::VbError& e) {
    EXPECT_EQ(e.Number(), kErrChkKyNoFreeName);
    // The message has to name the folder that was asked for, so the user can see where the save
    // failed.
    EXPECT_NE(e.Description().find("C:\\pages\\gone\\"), std::string::npos) << e.Description();
  }
  // A name search that fell back to the parent folder would leave a file here.
  EXPECT_TRUE(std::filesystem::is_empty(prefix_.NativeExact("C:\\pages")));
}

TEST_F(ChkKyPagesTest, AllWindowsFromTheCurrentOneWrapAroundAndCountPages) {
  std::vector<BrowserRef> list = {fake_.AddWindow("http://a.test/1", "1"), fake_.AddWindow("http://a.test/2", "2"),
                                  fake_.AddWindow("http://a.test/3", "3")};
  AcReqRec rec = Record("C:\\pages\\all.txt");
  // This mode is not fixed in the record: the save looks it up in the ini through the three fields
  // below, and the value a written there means all windows.
  rec.SaveMode = "i7";
  rec.ModeSection = "Main";
  rec.ModeKey = "Mode";
  rec.ModeIni = "C:\\pages\\mode.ini";
  rec.WantPageHtml = false;
  rec.ShowSavedStatus = true;
  {
    // The inner block closes the stream, so the text is on disk before the save reads it.
    std::ofstream ini(runtime::ToNative(rec.ModeIni), std::ios::binary);
    ini << "[Main]\r\nMode=a\r\n";
  }
  std::string files;
  // Starting at index 1, the windows are saved in the order 2, 3, 1.
  CHKKY_SavePages(rec, true, 1, list, files);
  // The name all has three characters, so five digits fill it up to eight.
  EXPECT_EQ(files, "C:\\pages\\all.txt|C:\\pages\\all00000.txt|C:\\pages\\all00001.txt");
  EXPECT_NE(ReadAll("C:\\pages\\all.txt").find("locationurl=http://a.test/2\r\n"), std::string::npos);
  EXPECT_NE(ReadAll("C:\\pages\\all00000.txt").find("locationurl=http://a.test/3\r\n"), std::string::npos);
  EXPECT_NE(ReadAll("C:\\pages\\all00001.txt").find("locationurl=http://a.test/1\r\n"), std::string::npos);
  // The status text goes to the window the save started from, and with several files only the
  // first is named.
  EXPECT_EQ(fake_.windows[1].members["StatusText"].AsString(),
            "Saved 3 page(s) to 3 file(s). First File: C:\\pages\\all.txt");
}

TEST_F(ChkKyPagesTest, CurrentModeWithoutAFoundWindowWritesNothing) {
  BrowserRef b = fake_.AddWindow("http://a.test/x", "X");
  // An old value, to show that the list is emptied even when nothing is saved.
  std::string files = "old";
  CHKKY_SavePages(Record("C:\\pages\\n.txt"), false, 0, {b}, files);
  EXPECT_EQ(files, "");
  // Now a window is found but does not answer. It is treated like no window: no error, no name and
  // no file.
  fake_.SetSwitch(FakeIeAccess::Switch::kHung);
  CHKKY_SavePages(Record("C:\\pages\\n.txt"), true, 0, {b}, files);
  EXPECT_EQ(files, "");
  EXPECT_TRUE(std::filesystem::is_empty(prefix_.NativeExact("C:\\pages")));
}

}  // namespace
}  // namespace velto
