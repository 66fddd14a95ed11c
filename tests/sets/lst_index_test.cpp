// A set's index page written from a set window: display records from the
// lists, link lists, page table and request files; LastIndex.htm replaced on
// a second writing; the page shown through the browser entry.
#include "sets/lists/lst_index.h"

#include <gtest/gtest.h>

#include "channel/fetcherr.h"
#include "common/text/url.h"
#include "pages/uau_table.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

class LstIndexTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    UAU_Init();
    Record("IE_OpenURLInWindow");
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"genitop.txt", "<top>"},
             {"genilsum-hdr.txt", "<sum>"},
             {"genilsum.txt", "<s>##Cnt##</s>"},
             {"genilhdr.txt", "<h>"},
             {"geniline.txt", "<e ##Seq##>##link.text##|##comments.text##|##from.text##|##from.href##|##date.text##</e>"},
             {"genilend.txt", "</h>"},
             {"genieof.txt", "<eof>"}}) {
      prefix_.WriteFile("C:\\Velto Data\\param\\" + name, text);
    }
    prefix_.WriteFile("C:\\req\\r0.ini",
                      "[Main]\r\nlocationname=Home <b>\r\nlocationurl=http://h.com/\r\nPafn=C:\\Velto Data\\pages\\home.htm\r\n"
                      "Save_Comments=request-wide\r\n[4]\r\nSave_Comments=own <note>\r\n");
    UAU_Table().ReqFileList.ReDim(0, 0);
    UAU_Table().ReqFileList(0) = "C:\\req\\r0.ini|True|False|True|False|True";
    prefix_.WriteFile("C:\\Velto Data\\pages\\a.htm", "<p>a</p>");
    win_ = NewWindow();
    win_->dSetSecName = "S1";
    // Two links of the one request file: link 1 to a.htm, link 2 to b.htm.
    for (const char* url : {"http://a.com/a", "http://b.com/b"}) {
      bool added = false;
      const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", url, added);
      UAU_AddPage(std::string("C:\\Velto Data\\pages\\") + url[7] + ".htm", "HTML", 0, -1, page, true);
      const std::int32_t src = win_->pPutArr_Inx(-2, -1, "C:\\req\\r0.ini|Text " + std::string(1, url[7]), 0, 0);
      pages_.push_back(std::to_string(page));
      links_.push_back(std::to_string(win_->pPutArr_Inx(-1, -1, std::to_string(page) + "|" + std::to_string(src), 0, 0)));
    }
    Calls();
  }
  void TearDown() override {
    UAU_Init();
    SetWinTest::TearDown();
  }
  std::string Read(const std::string& path) { return prefix_.ReadFile(path); }
  // Items name a link by its position in the link list.
  std::string Item(std::int32_t page, std::int32_t link, const std::string& rest) {
    return pages_[static_cast<std::size_t>(page)] + "|" + links_[static_cast<std::size_t>(link)] + "|" + rest;
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (const auto& c : Calls()) {
      if (c.rfind("IE_OpenURLInWindow", 0) == 0) shown.push_back(c);
    }
    return shown;
  }
  std::shared_ptr<BlocksSetfrm> win_;
  std::vector<std::string> pages_, links_;
};

TEST_F(LstIndexTest, EntriesCarryCommentsTitlesAndDatesAndReplaceTheLastPage) {
  win_->pPutArr_Inx(-3, -1, Item(0, 0, "0;4"), 0, kColGreen);
  win_->pPutArr_Inx(-3, -1, Item(1, 1, "0;5"), 0, kColGreen);
  // The " List All " button's entry writes and shows the page.
  SET_Ops().SET_IndexPage(*win_);
  const std::string path = "C:\\Velto Data\\temp\\LastIndex.htm";
  const std::string page = Read(path);
  const std::string from = "|Home &lt;b&gt;|" + H_PathToFileURL("C:\\Velto Data\\pages\\home.htm") + "|";
  // Green first, then Purple, Amber, Blue, Red; the link's own comment, else
  // the request-wide one; a missing local file has no date.
  EXPECT_EQ(page.substr(0, page.find("<e 1>")), "<top><sum><s>2</s><s>0</s><s>0</s><s>0</s><s>0</s><h>");
  EXPECT_NE(page.find("<e 1>Text a|own &lt;note&gt;" + from), std::string::npos) << page;
  EXPECT_NE(page.find("<e 2>Text b|request-wide" + from + "&nbsp;</e></h>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<e 1>Text a|own &lt;note&gt;" + from + "&nbsp;"), std::string::npos) << "a.htm has a date";
  EXPECT_EQ(Shown(), std::vector<std::string>{"IE_OpenURLInWindow(" + H_PathToFileURL(path) + ")"});
  // A second page replaces the first under the same name.
  win_->pPutArr_Inx(-3, -1, Item(0, 0, "0;4"), 0, kColPurple);
  EXPECT_EQ(LST_WriteIndexPage(*win_, "", false), path);
  EXPECT_NE(Read(path).find("<s>2</s><s>1</s>"), std::string::npos);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LstIndexTest, DisplayRecordsOfRedAndAmberItems) {
  // Page 1 has no notes: the Red text is the fetch outcome of chunk 4.
  win_->pPutArr_Inx(-3, -1, Item(1, 1, "0;5|3"), 0, kColRed);
  // Page 0 has a note: the Red text is its details, one mark for it.
  UAU_PutFld(kUauFldExtraInfo, std::stoi(pages_[0]), "0");
  win_->pPutArr_Inx(-3, -1, Item(0, 0, "0;4|3::ERR::"), 0, kColAmber);
  win_->pPutArr_Inx(-3, -1, Item(0, 0, "0;4|x|-5|-6"), 0, kColAmber);
  std::vector<ListDispRec> recs;
  bool marked = false;
  LST_ReadDispRecs(kColRed, *win_->ColourList(kColRed), win_->SetLinkArr(), win_->SetLinkSrcArr(), recs, marked,
                   {});
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_TRUE(marked);
  EXPECT_EQ(recs[1].ErrText, DC_FetchErrText(3));
  EXPECT_EQ(recs[1].URL, "http://b.com/b");
  EXPECT_EQ(recs[1].LinkText, "Text b");
  EXPECT_EQ(recs[1].ReqFile, "C:\\req\\r0.ini");
  EXPECT_EQ(recs[1].FromTitle, "");  // not asked
  LST_ReadDispRecs(kColAmber, *win_->ColourList(kColAmber), win_->SetLinkArr(), win_->SetLinkSrcArr(), recs,
                   marked, {.from_url_and_site = true, .from_title = true});
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[1].Marks, 1);  // one error mark (field 4 of 0 is no note)
  EXPECT_EQ(recs[2].Marks, 2);  // two pending components
  EXPECT_EQ(recs[1].FromTitle, "Home <b>");
  EXPECT_EQ(recs[1].FromSite, "H");
  EXPECT_EQ(recs[1].LocalFile, "C:\\Velto Data\\pages\\a.htm");
  // A Blue list never marks.
  marked = false;
  LST_ReadDispRecs(kColBlue, *win_->ColourList(kColBlue), win_->SetLinkArr(), win_->SetLinkSrcArr(), recs, marked,
                   {});
  EXPECT_FALSE(marked);
  EXPECT_EQ(recs.size(), 1u);
}

}  // namespace
}  // namespace velto::testing
