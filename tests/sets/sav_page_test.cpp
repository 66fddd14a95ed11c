// Saving the page shown in the browser: the proposed names, the files a save
// leaves (page file as captured, frames in the component folder, request
// file in "~data"), the items it adds, and what a page that cannot be read
// or written, a cancel or a hostile page leave behind. Captures are written
// by the key-request server's page saver over the fake browser.
#include "sets/saving/sav_page.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "browse/chkky_pages.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "pages/req_add.h"
#include "pages/req_files.h"
#include "platform/loop.h"
#include "runtime/clock.h"
#include "sets/grab/grab_links.h"
#include "sets/window/run_msg.h"
#include "sets/saving/sav_item.h"
#include "sets/saving/sav_frames.h"
#include "tests/keys/status_line_recorder.h"
#include "tests/pages/fake_set_win.h"
#include "tests/pages/pages_test_support.h"
#include "tests/pages/stand_in_checks.h"
#include "tests/sets/page_check_fixture.h"
#include "tests/sets/save_answers.h"
#include "tests/support/json_values.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {
namespace {

using web::FakeIeAccess;
using web::JsonValue;

// 2025-01-01 12:00 local time.
constexpr double kNoon = 45658.5;
// Every default name at kNoon begins with this stamp. It stops at the minute, so two saves under
// the fixed clock propose the same name.
constexpr const char* kStamp = "2025.01.01 12-00.";


TEST(SavNamesTest, NamesFromUrlsAndTitles) {
  runtime::ScopedVirtualClock clock(kNoon);
  struct UrlCase {
    const char* url;
    std::int32_t max;
    const char* want;
  } urls[] = {
      {"http://www.example.com", 50, "www.example"},
      {"http://h.test/dir/page.htm?q=1", 50, "h.test-dir-page"},
      {"h.test/a/", 50, "h.test-a-"},
      {"http://h.test/a-very-long-folder-name/and-a-long-page-name.html", 20, "h.test-a-very-lon---"},
  };
  for (const auto& c : urls) EXPECT_EQ(SAV_NameFromURL(c.url, c.max), c.want) << c.url;

  // A blank title falls back to the name made from the URL. Characters a file name cannot hold
  // become blanks, and a run of them with its neighbouring blanks shrinks to one: the quote,
  // blank, equals sign, blank and apostrophe between "hi" and "x" leave a single blank.
  struct TitleCase {
    const char* title;
    const char* url;
    std::string want;
  } titles[] = {
      {"  My Page  ", "http://h.test/x.htm", std::string(kStamp) + "My Page"},
      {" ", "http://www.example.com", std::string(kStamp) + "www.example"},
      {"a/b\\c:d*e?f", "", std::string(kStamp) + "a b c d e f"},
      {"Say \"hi\" = 'x'", "", std::string(kStamp) + "Say hi x"},
      {"..\r\n..\\..\\evil", "", std::string(kStamp) + ".. .. .. evil"},
  };
  for (const auto& c : titles) EXPECT_EQ(SAV_DfltName(c.title, c.url), c.want) << c.title;

  // A long title of multi-byte characters gives a name every file system
  // takes, cut between characters.
  std::string long_title;
  // Each character is two bytes in UTF-8, so the title is 400 bytes long.
  for (int i = 0; i < 200; ++i) long_title += "\xC3\xA9";
  const std::string name = SAV_DfltName(long_title, "");
  EXPECT_LE(name.size(), kSavMaxNameLen);
  // The stamp is 17 single-byte characters and each title character adds two, so an uncut name has
  // an odd length. A cut through the middle of a character would make it even.
  EXPECT_EQ(name.size() % 2, std::string(kStamp).size() % 2);
  std::string bad;
  EXPECT_TRUE(PAFN_FindBadChars(name, bad, kTrue)) << bad;
}

// The text before the first separator is the top document; after it the pieces are taken in threes
// as url, name and html. A trailing group of one or two pieces is dropped, and the top document is
// still returned. Three separators alone make four empty pieces, hence an empty top and one frame
// with empty fields.
TEST(SavFramesTest, SplitterKeepsCompleteTriplesOnly) {
  const std::string sep(kSavFrameSep);
  struct Case {
    std::string text;
    std::size_t frames;
    std::string top;
  } cases[] = {
      {"top", 0, "top"},
      {"top" + sep + "u" + sep + "n" + sep + "html", 1, "top"},
      {"top" + sep + "u" + sep + "n", 0, "top"},
      {"top" + sep + "u1" + sep + "n1" + sep + "h1" + sep + "u2" + sep + "n2" + sep + "h2" + sep + "u3", 2, "top"},
      {sep + sep + sep, 1, ""},
  };
  for (const auto& c : cases) {
    const SavCapture cap = SAV_SplitCapture(c.text);
    EXPECT_EQ(cap.top, c.top);
    EXPECT_EQ(cap.frames.size(), c.frames) << c.text;
  }
  // The fourth case has two full triples and a lone "u3". Reading the second frame proves the
  // field order and that the leftover piece did not shift it.
  const SavCapture two = SAV_SplitCapture(cases[3].text);
  EXPECT_EQ(two.frames[1].url, "u2");
  EXPECT_EQ(two.frames[1].name, "n2");
  EXPECT_EQ(two.frames[1].html, "h2");
}

TEST(SavFramesTest, FrameLinksResolveAgainstBaseAndSkipIframes) {
  L_ListS names(0, 0), urls(0, 0);
  SAV_FrameLinks("<frameset><frame name=a src='a.htm?x=1&amp;y=2'><iframe name=i src='i.htm'>"
                 "<base href='http://b.test/sub/'><FRAME NAME=\"b\" SRC=\"../../b.htm\"><frame src=c.htm></frameset>",
                 names, urls, "http://h.test/dir/page.htm?q#f");
  ASSERT_EQ(L_UbndS(names, 0), 3);
  EXPECT_EQ(names(1), "a");
  EXPECT_EQ(urls(1), "http://h.test/dir/a.htm?x=1&amp;y=2");
  EXPECT_EQ(names(2), "b");
  EXPECT_EQ(urls(2), "http://b.test/b.htm");
  EXPECT_EQ(names(3), "");
  EXPECT_EQ(urls(3), "http://b.test/sub/c.htm");
}

// Joins the fake browser, the answering dialog and the recorders of messages and status lines. A
// test calls Show() to put a capture on disk and list it, runs a save for the same section, then
// checks the files, the set's request list and what the user was told.
class SavPageTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    platform::ResetLoopForTest();
    web::IE_SetAccess(&fake_);
    checks_.check = FileCheck;
    checks_.Install();
    SET_State().CurrentSetWin = &win_;
    GRAB_State().reset();
    // Show() lists its captures in this file, under the section name that the tests then hand to
    // SAV_SavePage.
    GRAB_State().DetlIni = param_ + "Hoarddetl.ini";
    prefix_.MakeDir(dir_);
    prefix_.MakeDir(pages_ + "~saved");
    // The default answer accepts the proposed name and saves into dir_; a test changes single
    // fields before it saves.
    save_ui_.dir = dir_;
    save_ui_.complete = true;
    save_ui_.comment = "kept for later";
    save_ui_.set_win = &win_;
  }
  void TearDown() override {
    // The registered pointer leads to a member of this fixture, so it is withdrawn before that
    // member is destroyed.
    web::IE_SetAccess(nullptr);
    PagesTest::TearDown();
  }
  // The browser shows a page (with frames when given); its capture is
  // listed in section PB1 as the key-request server lists it.
  std::string Show(const std::string& url, const std::string& title, const std::string& html,
                   const std::vector<std::array<std::string, 3>>& frames = {}, const std::string& file = "cap.htm") {
    // Assigning a fresh value drops the windows and frames of an earlier Show() while the object
    // keeps its address, so the pointer registered in SetUp() stays valid.
    fake_ = FakeIeAccess();
    web::BrowserRef b = fake_.AddWindow(url, title);
    // The empty key stands for the top document; frames are keyed by their zero-based index as
    // text.
    fake_.frames[""] = Obj({{"Frames.length", N(static_cast<double>(frames.size()))},
                            {"Title", S(title)},
                            {"outerHTML", S(html)}});
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // Each array holds name, address and html in that order, which differs from the url, name,
      // html order inside a capture.
      fake_.frames[std::to_string(i)] =
          Obj({{"Name", S(frames[i][0])}, {"location.href", S(frames[i][1])}, {"outerHTML", S(frames[i][2])}});
    }
    AcReqRec rec;
    rec.SaveMode = "c";
    rec.InfoFile = pages_ + "~saved\\" + file;
    rec.WantFrames = frames.empty() ? "False" : "True";
    std::string files;
    CHKKY_WritePageFile(rec, b, files);
    // Captures not yet saved stay listed: a second Show() appends its file after a "|", so one
    // save can meet several pages. Only the file of this call is returned.
    const std::string listed = INI_GetV("PB1", "PList", GRAB_State().DetlIni, INI_MissingMode::kEmpty);
    INI_PutV("PB1", "PList", listed.empty() ? files : listed + "|" + files, GRAB_State().DetlIni);
    return files;
  }
  // The request files listed for set "1", the set win_ stands for, separated as the CHUNK
  // functions expect; empty when nothing was saved.
  std::string ReqList() { return Get("1", "SrcPAFNs4Hoardix", sets_); }
  // Everything a failed save must not leave.
  void ExpectNothingLeft(const std::string& capture) {
    // The status line reports successful saves, so a failed or cancelled one must leave it empty.
    EXPECT_TRUE(status_.empty());
    EXPECT_EQ(ReqList(), "");
    EXPECT_EQ(win_.pUbndLst(-1), 0);
    EXPECT_EQ(win_.dCDSPinis(), "");
    EXPECT_FALSE(Exists(dir_ + "~data\\page.INI"));
    // A save that fails or is cancelled keeps the capture on disk, while a successful one removes
    // it. Callers pass an empty string when there is no capture to look for.
    if (!capture.empty()) EXPECT_TRUE(Exists(capture));
  }

  runtime::ScopedVirtualClock clock_{kNoon};
  FakeIeAccess fake_;
  FakeSetWin win_{"1"};
  StandInChecks checks_;
  const std::string dir_ = "C:\\Saved\\";
  // Declared before the recorders below, which write into these vectors and so must be destroyed
  // first.
  std::vector<std::string> messages_, status_;
  StatusLineRecorder status_line_{status_};
  // Installs itself as the dialog when constructed and puts the previous one back when destroyed.
  AnsweringSaveUi save_ui_;
  ScopedRunMessages run_messages_{[this](const std::string& text) { messages_.push_back(text); }};
};

// Two of the three frames share one address, so they compete for a single file in the component
// folder.
TEST_F(SavPageTest, FramedPageIsSavedAsCapturedWithItsRequestAndItem) {
  // The encoded script text and quotes show whether the save decodes entities: decoded once, the
  // harmless paragraph would turn into a live script element.
  const std::string top =
      "<html><head><title>T</title></head><frameset>"
      "<frame name=left src='f.htm'><frame name=right src='f.htm'><frame name=up src='../../../up.htm'>"
      "</frameset><p title=\"a &quot;b&quot;\">&lt;script&gt;alert(1)&lt;/script&gt;</p></html>";
  const std::string left = "<html>left &lt;script&gt;x()&lt;/script&gt;</html>";
  // A doubly encoded ampersand, so that even one round of decoding would change the text.
  const std::string right = "<html>right &amp;amp;</html>";
  const std::string capture = Show("http://h.test/dir/page.htm", "Framed", top,
                                   {{"left", "http://h.test/dir/f.htm", left},
                                    {"right", "http://h.test/dir/f.htm", right},
                                    {"up", "http://h.test/up.htm", "<html>up</html>"}});
  SAV_SavePage("PB1", false);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(save_ui_.asked, (std::vector<std::string>{std::string("SvPg ") + kStamp + "Framed"}));
  // The page file: the capture's top document, byte for byte.
  const std::string name = std::string(kStamp) + "Framed";
  const std::string page = dir_ + name + ".htm";
  ASSERT_TRUE(Exists(page));
  const std::string text = Raw(page);
  EXPECT_NE(text.find(top), std::string::npos);
  EXPECT_EQ(text.find(kSavFrameSep), std::string::npos);
  // The capture is used up by a successful save.
  EXPECT_FALSE(Exists(capture));
  // Frames in the component folder: one file per URL, holding the later
  // document whole; a "../" address stays inside.
  const std::string comp = dir_ + name + "\\";
  // "left" and "right" both point to f.htm and "right" is captured second, so its document is the
  // one that remains. Frame files end with an added line break.
  EXPECT_EQ(Raw(Local("http://h.test/dir/f.htm", comp)), right + "\r\n");
  EXPECT_EQ(Raw(Local("http://h.test/up.htm", comp)), "<html>up</html>\r\n");
  // The request file in "~data", listed in the set and in this run.
  const std::string req = ReqList();
  // With exactly one entry the list is itself the path of the request file and can be passed to
  // Get() below.
  ASSERT_EQ(CHUNK_Count(req), 1);
  EXPECT_EQ(FN_Dir(req), dir_ + "~data\\");
  EXPECT_EQ(Get("Main", "UseCacheDir", req), comp);
  EXPECT_EQ(Get("Main", "Save_Comments", req), "kept for later");
  EXPECT_EQ(Get("Main", "Pafn", req), page);
  EXPECT_EQ(Get("Main", "locationname", req), "Framed");
  EXPECT_EQ(Get("Main", "EM", req), "True");
  // The request ties the page's web address to the saved file, so the address leads to the copy on
  // disk.
  EXPECT_EQ(Get("2", "AbsURLs", req), "http://h.test/dir/page.htm");
  EXPECT_EQ(CHUNK_Get(1, Get("2", "OverrdPAFN", req)), page);
  EXPECT_EQ(win_.dCDSPinis(), req);
  EXPECT_EQ(win_.pUbndLst(-1), 1);
  ASSERT_EQ(status_.size(), 1u);
  EXPECT_TRUE(status_[0].starts_with(std::string(kSavSavedText))) << status_[0];
  EXPECT_TRUE(status_[0].ends_with(std::string(kSavBlueText))) << status_[0];
}

// The clock stands still and the title is the same, so both saves propose one name. The page file,
// the component folder and the request file must each get a name of their own, and the first page
// must keep its text.
TEST_F(SavPageTest, SavingTwiceInOneMinuteStepsTheNames) {
  Show("http://h.test/dir/page.htm", "Twice", "<html>one</html>");
  SAV_SavePage("PB1", false);
  Show("http://h.test/dir/page.htm", "Twice", "<html>two</html>");
  SAV_SavePage("PB1", true);
  const std::string list = ReqList();
  ASSERT_EQ(CHUNK_Count(list), 2);
  const std::string first = Get("Main", "Pafn", CHUNK_Get(1, list));
  const std::string second = Get("Main", "Pafn", CHUNK_Get(2, list));
  EXPECT_NE(first, second);
  EXPECT_NE(Raw(first).find("<html>one</html>"), std::string::npos);
  EXPECT_NE(Raw(second).find("<html>two</html>"), std::string::npos);
  EXPECT_NE(Get("Main", "UseCacheDir", CHUNK_Get(1, list)), Get("Main", "UseCacheDir", CHUNK_Get(2, list)));
  EXPECT_NE(CHUNK_Get(1, list), CHUNK_Get(2, list));
}

TEST_F(SavPageTest, NoCaptureShowsTheMessageAndCancelSavesNone) {
  // Nothing is listed in the section yet, so the reason is shown and the dialog is never opened.
  SAV_SavePage("PB1", false);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].ends_with(std::string(kSavNoIEReason)));
  EXPECT_TRUE(save_ui_.asked.empty());

  // Separate file names let both captures stand on disk at once.
  const std::string one = Show("http://h.test/dir/page.htm", "One", "<html>1</html>", {}, "one.htm");
  const std::string two = Show("http://h.test/dir/page.htm", "Two", "<html>2</html>", {}, "two.htm");
  save_ui_.cancel = true;
  SAV_SavePage("PB1", false);
  // Two pages are waiting but one question was asked: a cancel ends the whole save, not just the
  // page it was asked for. Both captures stay.
  EXPECT_EQ(save_ui_.asked.size(), 1u);
  ExpectNothingLeft(one);
  EXPECT_TRUE(Exists(two));
}

TEST_F(SavPageTest, UnwritableFolderLeavesNoRequest) {
  // A target folder below a file cannot be made (by any user, root too).
  const std::string capture = Show("http://h.test/dir/page.htm", "Blocked", "<html>b</html>");
  prefix_.WriteFile("C:\\blocker", "a file");
  save_ui_.dir = "C:\\blocker\\sub\\";
  // Left unset, these two keep what the dialog proposed, so the failure is also run with the
  // proposed values.
  save_ui_.complete.reset();
  save_ui_.comment.reset();
  SAV_SavePage("PB1", false);
  EXPECT_FALSE(errors_.empty());
  ExpectNothingLeft(capture);
  // The user who asked for the save is told it failed, and why.
  ASSERT_EQ(messages_.size(), 1u);
  // The message names the part of the path that stopped the save, "blocker", not the "sub" folder
  // below it that was asked for.
  EXPECT_EQ(messages_[0],
            "Page not saved.\r\rThe folder " + prefix_.drive_c() + "/blocker/ cannot be written to: Not a directory.");
}

TEST_F(SavPageTest, ItemInUnwritableFolderIsToldNotSaved) {
  prefix_.WriteFile("C:\\blocker", "a file");
  save_ui_.dir = "C:\\blocker\\sub\\";
  // An item is saved from its address without a captured page, so there is no capture to check
  // afterwards.
  SAV_SaveItem("http://h.test/img/pic.png", "Doc", "http://h.test/dir/page.htm", "pic", false, "GrabIMG");
  ExpectNothingLeft("");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            "Item not saved.\r\rThe folder " + prefix_.drive_c() + "/blocker/ cannot be written to: Not a directory.");
  // Cancelled: nothing is said.
  save_ui_.cancel = true;
  SAV_SaveItem("http://h.test/img/pic.png", "Doc", "http://h.test/dir/page.htm", "pic", false, "GrabIMG");
  // Still the one message from the failed save above.
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(SavPageTest, UnreadableCaptureLeavesNoRequest) {
  const std::string gone = Show("http://h.test/dir/page.htm", "Gone", "<html>g</html>");
  // Deleted after it was listed, so the section still names a file that no longer exists.
  std::filesystem::remove(prefix_.NativeExact(gone));
  SAV_SavePage("PB1", false);
  ASSERT_FALSE(errors_.empty());
  EXPECT_NE(errors_.back().find(std::to_string(kErrSavCannotRead)), std::string::npos) << errors_.back();
  // The test removed the capture itself, so its survival is not checked.
  ExpectNothingLeft("");
  // The call throws for a missing folder, so this expects "~data" to exist and to hold no
  // half-made request.
  EXPECT_TRUE(std::filesystem::is_empty(prefix_.NativeExact(dir_ + "~data")));
  ASSERT_EQ(messages_.size(), 1u);
  // Compares the start only; the rest of the path and the system's reason may vary.
  EXPECT_EQ(messages_[0].rfind("Page not saved.\r\rThe captured page " + prefix_.drive_c() + "/", 0), 0u)
      << messages_[0];
}

TEST_F(SavPageTest, HostileTitleAndFrameAddressesStayInTheirFolders) {
  // This file lies in the page cache, and the "v" frame's file address below points straight at
  // it.
  const std::string victim = pages_ + "victim.htm";
  prefix_.WriteFile(victim, "cached page");
  const std::string top = "<frameset><frame name=a src='../../../../a.htm'><frame name=v src='file:///C:/Velto%20Data/pages/victim.htm'></frameset>";
  std::string title = "../..\\..\r\nevil/";
  // Far longer than a name may be, so the title must be both cleaned of separators and cut.
  title += std::string(400, 'x');
  // The third frame is not mentioned in the top document and hides its ".." steps as "%2e%2e".
  Show("http://h.test/dir/page.htm", title, top,
       {{"a", "http://h.test/a.htm", "<html>a</html>"},
        {"v", "file:///C:/Velto%20Data/pages/victim.htm", "<html>overwritten</html>"},
        {"unnamed", "http://h.test/%2e%2e/%2e%2e/x.htm", "<html>x</html>"}});
  SAV_SavePage("PB1", false);
  const std::string req = ReqList();
  ASSERT_EQ(CHUNK_Count(req), 1);
  const std::string page = Get("Main", "Pafn", req);
  // The folder must be exactly dir_: separators in the title may neither climb out nor create
  // subfolders.
  EXPECT_EQ(FN_Dir(page), dir_);
  // The four extra characters are the ".htm" extension, which the limit on the name does not
  // include.
  EXPECT_LE(FN_FileName(page).size(), kSavMaxNameLen + 4);
  // The cached page is untouched; every frame file is inside the component folder.
  EXPECT_EQ(Raw(victim), "cached page");
  const std::string comp = Get("Main", "UseCacheDir", req);
  EXPECT_EQ(Raw(Local("http://h.test/a.htm", comp)), "<html>a</html>\r\n");
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(prefix_.NativeExact(comp))) {
    if (e.is_regular_file()) ++files;
  }
  // A lower bound, because the file names given to the odd addresses are not fixed here.
  EXPECT_GE(files, 2u);
  for (const auto& e : std::filesystem::recursive_directory_iterator(prefix_.NativeExact(dir_))) {
    const std::string p = e.path().string();
    EXPECT_TRUE(p.starts_with(prefix_.NativeExact(dir_))) << p;
  }
}

TEST_F(SavPageTest, LocalisedCopyKeepsTheListedRequestsAddressesAndPageFile) {
  // A page of the set, listed with its request, and Velto's localised copy
  // of it that the browser shows.
  std::string first_req;
  REQ_WriteFile(pages_ + "first.htm", "1", 1, "First", "http://h.test/first.htm", "http://h.test/orig.htm", first_req,
                List({"http://h.test/orig.htm"}), List({"Orig"}), List({""}), ShowFlags(), 0, "");
  ASSERT_FALSE(first_req.empty());
  // Set to a path no save would produce, so finding it in the new request proves it was taken over
  // from the listed one.
  INI_PutV("Main", "Pafn", "C:\\Elsewhere\\orig.htm", first_req);
  std::string files = first_req;
  bool missing = false;
  GRAB_AddReqToLists(files, win_, nullptr, false, missing, false);
  const std::string copy = pages_ + "h.test\\orig.htm";
  // The header block carries the page's real address and title. The browser shows only a file
  // address and the title "orig.htm", so the expected values below can be told apart by their
  // source.
  prefix_.WriteFile(copy, "<!--ORL\r\nIs.Localised=True\r\nSelFromFramDoc.location.href=http://h.test/orig.htm\r\n"
                          "document.title=Original\r\nORL-->\r\n<html>local copy</html>");
  const std::string capture =
      Show("file:///C:/Velto%20Data/pages/h.test/orig.htm", "orig.htm", "<html>as the browser holds it</html>");
  SAV_SavePage("PB1", false);
  const std::string list = ReqList();
  ASSERT_EQ(CHUNK_Count(list), 2) << list;
  // The first entry is the request listed above; the save adds its own after it.
  const std::string req = CHUNK_Get(2, list);
  EXPECT_EQ(Get("Main", "locationurl", req), "http://h.test/first.htm");
  EXPECT_EQ(Get("Main", "locationname", req), "First");
  EXPECT_EQ(Get("Main", "SelFromFramDoc.location.href", req), "http://h.test/orig.htm");
  // Unlike an ordinary save, which records the new page file here, the listed request's page file
  // is kept.
  EXPECT_EQ(Get("Main", "Pafn", req), "C:\\Elsewhere\\orig.htm");
  // The copy's own text is saved, under the copy's title.
  EXPECT_EQ(save_ui_.asked, (std::vector<std::string>{std::string("SvPg ") + kStamp + "Original"}));
  const std::string page = dir_ + kStamp + "Original.htm";
  EXPECT_NE(Raw(page).find("<html>local copy</html>"), std::string::npos);
  // The capture is removed as after any successful save, although the page text came from the copy
  // on disk.
  EXPECT_FALSE(Exists(capture));
}

}  // namespace
}  // namespace velto::testing
