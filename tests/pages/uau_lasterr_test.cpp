// The error details of a page: the values its page information file keeps,
// the missing ones marked, and Open File showing the cache file's head with
// its path on the clipboard before the details come back.
#include "pages/uau_lasterr.h"

#include <filesystem>

#include "channel/fetcherr.h"
#include "channel/lcl_pageinfo.h"
#include "channel/lcl_state.h"
#include "pages/uau_table.h"
#include "platform/clipboard.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/dialogs/dialog_fixture.h"

namespace velto::testing {
namespace {

using platform::Form;

constexpr const char* kPages = "C:\\Velto Data\\pages\\";

// Drives the message boxes of UAU_ShowLastErr with a scripted user. Answer queues one reply for
// each box, so all replies must be queued before the call, and seen_ keeps the box texts in the
// order they appeared.
class UauLastErrTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    LCL_State().gPAFN_DirPages = kPages;
    prefix_.MakeDir(kPages);
    UAU_Init();
    platform::SetClipboardText("");
  }
  std::int32_t Page(const std::string& file) {
    bool added = false;
    const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", "http://h/" + file, added);
    UAU_AddPage(std::string(kPages) + file, "HTML", 0, -1, page, added);
    return page;
  }
  // Records the message, then presses the button of that caption (or Esc).
  void Answer(const std::string& press) {
    user_.AnswerWith([this, press](Form& f) {
      // The text is read before the press, since the press may close the form.
      seen_.push_back(Dlg(f).fMsg.Caption());
      if (press == "Esc") {
        user_.PressKey(platform::vbKeyEscape);
      } else {
        user_.Click(Button(f, press));
      }
    });
  }
  std::vector<std::string> seen_;
};

TEST_F(UauLastErrTest, DetailsShowTheKeptValuesAndMarkTheMissingOnes) {
  const std::int32_t bare = Page("a.htm");
  // Nothing was stored for this page, so the failure code reads as 0, while the reply code, bytes
  // and header each show the marker.
  EXPECT_EQ(UAU_LastErrText(bare), "InxUAU=" + std::to_string(bare) + "\rWhyFailed: 0 - " + DC_FetchErrText(0) +
                                       "\r\rHTTP Reply Code: *** not found ***\r\rBytes: *** not found ***"
                                       "\r\rHTTP Header:\r*** not found ***");
  const std::int32_t failed = Page("b.htm");
  LclFetchErrRecord rec;
  rec.LastErr = 5;
  rec.HTTPReply = 206;
  rec.HttpHdr = "HTTP/1.1 206 Partial\r\nContent-Length: 9";
  // The value holds a bar, and must come back whole as 9|4 in the details.
  rec.Bytes = "9|4";
  LCL_PutFetchErr(std::string(kPages) + "b.htm", rec);
  const std::string text = UAU_LastErrText(failed);
  EXPECT_NE(text.find("WhyFailed: 5 - " + DC_FetchErrText(5) + "\r\r"), std::string::npos) << text;
  EXPECT_NE(text.find("HTTP Reply Code: 206\r\rBytes: 9|4\r\rHTTP Header:\rHTTP/1.1 206 Partial"), std::string::npos)
      << text;
}

TEST_F(UauLastErrTest, OpenFileShowsTheHeadOfTheCacheFileThenTheDetailsAgain) {
  const std::int32_t page = Page("big.htm");
  const std::string file = std::string(kPages) + "big.htm";
  // The file is four bytes longer than the limit, hence the length 10004 in the message, and TAIL
  // is just the part that must not be shown.
  prefix_.WriteFile(file, std::string(kUauShowFileLimit, 'x') + "TAIL");
  // The replies go to the details, to the file view, and to the details shown again, where Esc
  // ends the call.
  Answer("Open &File");
  Answer("&OK");
  Answer("Esc");
  UAU_ShowLastErr(page);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].rfind("InxUAU=", 0), 0u);
  EXPECT_NE(seen_[1].find("PAFN (has been copied to clipboard): \r" + file + "\r  FileLength: 10004 "
                          "[Showing first 10k bytes ONLY]"),
            std::string::npos)
      << seen_[1];
  EXPECT_EQ(seen_[1].find("TAIL"), std::string::npos);
  EXPECT_NE(seen_[1].find("Contents of file: \rxxx"), std::string::npos);
  EXPECT_EQ(seen_[2], seen_[0]);
  // SetUp emptied the clipboard, so the path can only have come from this run.
  EXPECT_EQ(platform::ClipboardText(), file);
  // A cache file that is gone says why instead of stopping.
  std::filesystem::remove(prefix_.NativeExact(file));
  Answer("Open &File");
  Answer("&OK");
  Answer("&OK");
  UAU_ShowLastErr(page);
  // seen_ still holds the three texts of the first run, so the second run fills 3 to 5 and its
  // file view is number 4.
  ASSERT_EQ(seen_.size(), 6u);
  EXPECT_NE(seen_[4].find("FileLength: -1 [Showing All]\r\rError message when open: \r"), std::string::npos) << seen_[4];
}

}  // namespace
}  // namespace velto::testing
