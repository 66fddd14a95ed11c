// Grabbing an entered URL: which texts are taken and how they are written,
// the stub page that keeps entered markup inert, the request file and the
// item in a headless set window, the recent list, the dialog's buttons and
// a URL list read from a file.
#include "sets/grab/grab_url.h"

#include <fstream>
#include <iterator>

#include "channel/lcl_state.h"
#include "common/text/chunk.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "sets/grab/grab_links.h"
#include "sets/window/set_win_view.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/keys/status_line_recorder.h"
#include "tests/pages/stand_in_checks.h"
#include "tests/sets/set_fixture.h"
#include "tests/sets/table_only_check.h"
#include "tests/support/error_of.h"
#include "tests/support/files_outside.h"
#include "tests/support/shipped_param.h"

namespace velto::testing {
namespace {

using platform::Form;

std::int16_t AllBlue(bool, bool, const std::string&, std::string&) { return kClrBlue; }

TEST(GrabEnteredUrl, TakesHttpAndFileOnly) {
  struct Case {
    std::string entered, url;  // url "": refused
  } cases[] = {
      {"www.a.com/x/y.htm", "http://www.a.com/x/y.htm"},
      {"http://a.com/p;q?r=1#top", "http://a.com/p;q?r=1#top"},
      {"HTTP://a.com/", "HTTP://a.com/"},
      {"file:///C:/Velto/x.htm", "file:///C:/Velto/x.htm"},
      {"a.com/?q=<script>", "http://a.com/?q=<script>"},
      // A port without a scheme reads as the scheme "a.com".
      {"a.com:8080/x", ""},
      {"ftp://a.com/f", ""},
      {"https://a.com/", ""},
      {"javascript:alert(1)", ""},
      {"mailto:a@b.c", ""},
      // An http address needs a host name: a text with blanks or characters
      // no host holds would only be fetched and fail as if offline.
      {"not a url | & stuff", ""},
      {"http:///x.htm", ""},
      {"http://a b.com/", ""},
      {"http://-a.com/", ""},
      {"http://a.com:80x/", ""},
      {"http://user@a-b_c.example.com:8080/x", "http://user@a-b_c.example.com:8080/x"},
      {"http://127.0.0.1/", "http://127.0.0.1/"},
      {"http://[::1]:8080/", "http://[::1]:8080/"},
  };
  for (const auto& c : cases) {
    std::string url = "stale";
    EXPECT_EQ(GRAB_EnteredURL(c.entered, url), !c.url.empty()) << c.entered;
    EXPECT_EQ(url, c.url) << c.entered;
  }
}

TEST(GrabStubPage, EntersTextAndUrlEscapedAndDecodesNothing) {
  // 2025-01-01 10:05 was a Wednesday.
  EXPECT_EQ(GRAB_StubPage("a.com/?q=<script>alert(1)</script>&amp;'", "http://a.com/?q=<script>", 45658.0 + 10.0 / 24 + 5.0 / 1440),
            "<HTML><BODY>URL entered: <SPAN style='background-color: yellow;'>"
            "a.com/?q=&lt;script&gt;alert(1)&lt;/script&gt;&amp;amp;&#39;</SPAN> [http://a.com/?q=&lt;script&gt;]"
            "<BR><BR>on Wed. 01 Jan 2025, 10:05</BODY>");
}

class GrabUrlTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    WriteSettings("CntRows=3\r\nMinWd=300\r\nLastUrl2Grab=http://old.com/|HTTP://A.COM/\r\n");
    UAU_Init();
    SET_State().HoardSetsIni = sets_;
    prefix_.WriteFile(sets_, "[Main]\r\n[S1]\r\nMaxReqNo=4\r\n");
    prefix_.WriteFile("C:\\Velto Data\\param\\screens.ini", ShippedParam("screens.ini"));
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    prefix_.MakeDir(day_);
    LCL_State().DatedReqPath = day_ + "hd0101.htm";
    checks_.check = TableOnlyCheck(/*present=*/false, /*split_fragment=*/false);
    checks_.Install();
    checks_.colour = AllBlue;
    GRAB_State().reset();
    SET_InstallServices();
    win_ = NewWindow();
    win_->dSetSecName = "S1";
    Calls();
  }
  void TearDown() override {
    win_.reset();
    SET_Services().reset();
    SET_State().reset();
    UAU_Init();
    SetWinTest::TearDown();
  }
  std::string Read(const std::string& path) {
    std::ifstream in(prefix_.NativeExact(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Answers the next message box with OK and keeps its text.
  void ExpectMessage() {
    user_.AnswerWith([this](Form& f) {
      messages_.push_back(Dlg(f).fMsg.Caption());
      user_.PressKey(platform::vbKeyReturn);
    });
  }
  std::string Main(const std::string& key) { return INI_GetV("Main", key, settings_, INI_MissingMode::kEmpty); }

  const std::string sets_ = "C:\\Velto Data\\param\\HoardSets.ini";
  const std::string day_ = "C:\\Velto Data\\pages\\~data\\2025-01\\";
  std::shared_ptr<BlocksSetfrm> win_;
  StandInChecks checks_;
  std::vector<std::string> status_, messages_;
  StatusLineRecorder status_line_{status_};
};

TEST_F(GrabUrlTest, AnEnteredUrlBecomesARequestAnItemAndAnInertStubPage) {
  const auto outside = FilesOutside(prefix_, "C:\\Velto Data");
  GRAB_URL("a.com/x?q=<script>alert(1)</script>", "my note");
  // The stub page: the text shown, never run.
  const std::string stub = Read(day_ + "hd0101.htm");
  EXPECT_NE(stub.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << stub;
  EXPECT_EQ(stub.find("<script>"), std::string::npos);
  // The request file, named after the day's page.
  EXPECT_EQ(Read(day_ + "hd0101.INI"),
            "[Main]\r\nReqSeqNo=5\r\nlocationurl=http://a.com/x?q=<script>alert(1)</script>\r\n"
            "SelFromFramDoc.location.href=http://a.com/x?q=<script>alert(1)</script>\r\n"
            "locationname=URL entered: a.com/x?q=<script>alert(1)</script>\r\nEM=False\r\nEN=False\r\nEP=False\r\n"
            "AbsURLs=2\r\nMaxNo=2\r\nPafn=C:\\Velto Data\\pages\\~data\\2025-01\\hd0101.htm\r\n"
            "Save_Comments=my note\r\n[2]\r\nAbsURLs=http://a.com/x?q=<script>alert(1)</script>\r\n"
            "LnkTxts=Grab URL: a.com/x?q=<script>alert(1)</script>\r\nOverrdPAFN=|0|\r\n");
  EXPECT_EQ(INI_GetV("S1", "MaxReqNo", sets_, INI_MissingMode::kEmpty), "5");
  // One Blue item in the window, the request file among this run's.
  ASSERT_EQ(win_->pUbndLst(kClrBlue), 1);
  const std::int32_t page = UAU_FindKeyInTable("", "http://a.com/x?q=<script>alert(1)</script>");
  EXPECT_EQ(CHUNK_GetN(1, L_GetS(*win_->ColourList(kClrBlue), 1, "")), page);
  EXPECT_EQ(win_->View().dCDSPinis(), day_ + "hd0101.INI");
  EXPECT_EQ(status_, (std::vector<std::string>{"Page requested & added to current set [S1]. "}));
  EXPECT_EQ(Main("TTLPg"), "1");
  // Every file written lies in the data folder.
  EXPECT_EQ(FilesOutside(prefix_, "C:\\Velto Data"), outside);

  // The second URL of the day gets free names of its own.
  GRAB_URL("http://b.com/", "");
  const std::string second = CHUNK_Get(2, win_->View().dCDSPinis());
  ASSERT_NE(second, day_ + "hd0101.INI");
  const std::string stub2 = INI_GetV("Main", "Pafn", second, INI_MissingMode::kEmpty);
  ASSERT_NE(stub2, day_ + "hd0101.htm");
  EXPECT_NE(Read(stub2).find("[http://b.com/]"), std::string::npos);
  EXPECT_EQ(win_->pUbndLst(kClrBlue), 2);
  EXPECT_EQ(Main("TTLPg"), "2");
}

TEST_F(GrabUrlTest, RefusedOrUnwritableUrlsLeaveNoTrace) {
  // A scheme other than http or file: the message, nothing written.
  ExpectMessage();
  GRAB_URL("ftp://a.com/<b>x</b>", "");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("URL: ftp://a.com/<b>x</b> cannot be grabbed."), std::string::npos);
  EXPECT_NE(messages_[0].find("Only http: or file: addresses are accepted."), std::string::npos);
  // The day's folder gone: no name for the stub page, error 8622 for the
  // caller's handler, no request number.
  LCL_State().DatedReqPath = "C:\\Velto Data\\pages\\~data\\missing\\hd0101.htm";
  EXPECT_EQ(ErrorOf([] { GRAB_URL("a.com", ""); }), kErrNoStubName);
  EXPECT_EQ(INI_GetV("S1", "MaxReqNo", sets_, INI_MissingMode::kEmpty), "4");
  EXPECT_EQ(win_->pUbndLst(-1), 0);
  EXPECT_TRUE(status_.empty());
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

TEST_F(GrabUrlTest, RecentListKeepsEachItemOnceNewestFirst) {
  struct Case {
    std::string item, list;
  } cases[] = {
      {"http://a.com/", "http://a.com/|http://old.com/"},  // the other case's copy goes
      {"http://new.com/", "http://new.com/|http://a.com/|http://old.com/"},
      {"http://old.com/", "http://old.com/|http://new.com/|http://a.com/"},
      {"http://old.com/", "http://old.com/|http://new.com/|http://a.com/"},
  };
  for (const auto& c : cases) {
    GRAB_RecentURLToTop(c.item);
    EXPECT_EQ(Main("LastUrl2Grab"), c.list) << c.item;
  }
  SAV_RecentFrmDirToTop("C:\\Forms\\");
  EXPECT_EQ(Main("LastFrmDataDir"), "C:\\Forms\\");
}

TEST_F(GrabUrlTest, DialogButtons) {
  // Cancel: the status text, no URL.
  user_.AnswerWith([this](Form& f) { user_.Click(Button(f, "&Cancel")); });
  std::string url, comment;
  EXPECT_FALSE(GRAB_URLDlg(url, comment));
  EXPECT_EQ(status_, (std::vector<std::string>{"Grab URL Cancelled."}));

  // OK with a URL and a comment typed: both stored, the URL on top of the
  // recent list.
  user_.AnswerWith([this](Form& f) {
    Msgbxform& d = Dlg(f);
    std::vector<platform::TextBox*> boxes;
    for (std::int32_t i : d.fTextBox.Indexes()) {
      if (d.fTextBox(i).Visible()) boxes.push_back(&d.fTextBox(i));
    }
    ASSERT_EQ(boxes.size(), 2u);
    boxes[0]->SetText("typed.com/p");
    boxes[1]->SetText("why");
    user_.Click(Button(f, "&OK"));
  });
  EXPECT_TRUE(GRAB_URLDlg(url, comment));
  EXPECT_EQ(url, "typed.com/p");
  EXPECT_EQ(comment, "why");
  EXPECT_EQ(Main("LastUrl2Grab"), "typed.com/p|http://old.com/|HTTP://A.COM/");

  // The recent list: the one chosen comes back and moves to the top.
  user_.AnswerWith([this](Form& f) { user_.Click(Button(f, "&Recent URLs ...")); });
  user_.AnswerWith([this](Form& f) {
    Msgbxform& d = Dlg(f);
    bool chose = false;
    for (std::int32_t i : d.fListBox.Indexes()) {
      platform::ListBox& l = d.fListBox(i);
      for (std::int32_t k = 0; l.Visible() && k < l.ListCount(); ++k) {
        if (l.List(k) == "http://old.com/") {
          l.SetListIndex(k);
          chose = true;
        }
      }
    }
    EXPECT_TRUE(chose);
    for (const char* caption : {"Move &Up", "Move Do&wn", "R&emove URL", "&Cancel"}) Button(f, caption);
    user_.Click(Button(f, "&OK"));
  });
  EXPECT_TRUE(GRAB_URLDlg(url, comment));
  EXPECT_EQ(url, "http://old.com/");
  EXPECT_EQ(Main("LastUrl2Grab"), "http://old.com/|typed.com/p|HTTP://A.COM/");
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

TEST_F(GrabUrlTest, UrlListFromAFileSkipsBlankLines) {
  prefix_.WriteFile("C:\\lists\\urls.txt", "http://a.com/1\r\n\r\n   \r\nb.com/2,extra\r\n");
  user_.AnswerWith([this](Form& f) {
    Dlg(f).fTextBox(0).SetText("C:\\lists\\urls.txt");
    user_.Click(Button(f, "&OK"));
  });
  GRAB_URLsFromFile();
  EXPECT_EQ(win_->pUbndLst(kClrBlue), 2);
  const std::string list = win_->View().dCDSPinis();
  ASSERT_EQ(CHUNK_Count(list), 2);
  EXPECT_EQ(INI_GetV("2", "AbsURLs", CHUNK_Get(1, list), INI_MissingMode::kEmpty), "http://a.com/1");
  EXPECT_EQ(INI_GetV("2", "AbsURLs", CHUNK_Get(2, list), INI_MissingMode::kEmpty), "http://b.com/2");
  EXPECT_EQ(INI_GetV("Main", "Save_Comments", CHUNK_Get(2, list), INI_MissingMode::kEmpty),
            "From C:\\lists\\urls.txt");
}

TEST_F(GrabUrlTest, LineBreaksInTheTextsAreDroppedNotTheValues) {
  // A text taken from a page may hold line breaks: none reaches the request
  // file, where it would either start entries of its own or lose the value.
  GRAB_URL("http://a.com/x\r\n[3]\r\nAbsURLs=file:///C:/secret\t", "note\r\nPafn=C:\\evil.htm");
  const std::string req = win_->View().dCDSPinis();
  ASSERT_FALSE(req.empty());
  const std::string url = "http://a.com/x[3]AbsURLs=file:///C:/secret";
  EXPECT_EQ(INI_GetV("Main", "AbsURLs", req, INI_MissingMode::kEmpty), "2");
  EXPECT_EQ(INI_GetV("2", "AbsURLs", req, INI_MissingMode::kEmpty), url);
  EXPECT_EQ(INI_GetV("Main", "locationname", req, INI_MissingMode::kEmpty), "URL entered: " + url);
  EXPECT_EQ(INI_GetV("Main", "Pafn", req, INI_MissingMode::kEmpty), day_ + "hd0101.htm");
  EXPECT_EQ(INI_GetV("Main", "Save_Comments", req, INI_MissingMode::kEmpty), "note Pafn=C:\\evil.htm");
  EXPECT_EQ(INI_GetV("3", "AbsURLs", req, INI_MissingMode::kMarker), INI_NotFound);
  EXPECT_EQ(win_->pUbndLst(kClrBlue), 1);
}

}  // namespace
}  // namespace velto::testing
