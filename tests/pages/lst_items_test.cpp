/*
 * Checks the functions that resolve a list item string to its link section, request file, cache
 * folder, page file, display copy and address, and those that find a page's items in a set window.
 * The fixture writes two request files and fills the shared address table, which the item strings
 * then refer to by number. In an item such as "1|1|1;17" the first chunk is the page key, and the
 * third gives the request before the ";" and its section after it. The last test also puts a
 * window and a service into shared state and takes them out again.
 */
#include "pages/lst_items.h"

#include <gtest/gtest.h>


#include "common/core/err.h"
#include "common/text/chunk.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "runtime/vb_error.h"
#include "tests/pages/fake_set_win.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {
namespace {

class LstItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ERR_State().reset();
    ERR_State().ERR_AutoAnswer = true;
    UAU_Init();
    // Request 0 is a grab into the pages folder, request 1 a saved page
    // whose links live in another cache folder and override their files.
    prefix_.WriteFile("C:\\req\\r0.ini", "[Main]\r\nAbsURLs=1|2\r\n[1]\r\nURL=http://a.com/x\r\n");
    // An override reads file|number|kind. Section 17 leaves the kind blank, which comes back as
    // "HTML", while section 18 names its own.
    prefix_.WriteFile("C:\\req\\r1.ini",
                      "[Main]\r\nUseCacheDir=C:\\saved\\\r\n[17]\r\nOverrdPAFN=C:\\saved\\p.htm|3|\r\n"
                      "[18]\r\nOverrdPAFN=C:\\saved\\i.gif|0|IMG.SRC\r\n");
    auto& list = UAU_Table().ReqFileList;
    // The bounds are inclusive, so only requests 0 and 1 exist.
    list.ReDim(0, 1);
    list(0) = "C:\\req\\r0.ini|True|False|True|False|True";
    list(1) = "C:\\req\\r1.ini|False|False|False|False|False";
    bool added = false;
    page_ = UAU_AppendKey("gPAFN_DirPages", "http://a.com/x", added);
    UAU_AddPage("C:\\pages\\a.com\\x.htm", "HTML", 0, -1, page_, added);
  }
  TempPrefix prefix_;
  std::int32_t page_ = 0;
};

TEST_F(LstItemsTest, LinkSectionNumbersOfChunkThree) {
  // In "1|2|3;4;5|-7|" the third chunk is "3;4;5", and the number wanted is the 5 after its last
  // ";". A third chunk without a ";", or no third chunk, gives 0.
  const struct {
    const char* item;
    std::int32_t want;
  } cases[] = {
      {"1|2|2;17", 17}, {"1|2|2", 0}, {"1|2|", 0}, {"1|2|3;4;5|-7|", 5}, {"1|2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LST_ItemLinkSecNo(3, c.item, ";"), c.want) << c.item;
}

TEST_F(LstItemsTest, RequestFileCacheFolderAndPageFileOfAnItem) {
  std::string link_no;
  EXPECT_EQ(LST_ItemReqFile("1|1|0;1|", link_no), "C:\\req\\r0.ini");
  EXPECT_EQ(link_no, "1");
  // This item has no ";" part, so the link number left from the call before must be cleared.
  EXPECT_EQ(LST_ItemReqFile("1|1|1", link_no), "C:\\req\\r1.ini");
  EXPECT_EQ(link_no, "");
  // No UseCacheDir: the pages folder token.
  EXPECT_EQ(LST_ItemCacheDir("1|1|0;1"), "gPAFN_DirPages");
  EXPECT_EQ(LST_ItemCacheDir("1|1|1;17"), "C:\\saved\\");
  std::int32_t num = -1;
  std::string kind;
  EXPECT_EQ(LST_ItemPageFile("1|1|1;17", num, kind), "C:\\saved\\p.htm");
  EXPECT_EQ(num, 3);
  EXPECT_EQ(kind, "HTML");
  EXPECT_EQ(LST_ItemPageFile("1|1|1;18", num, kind), "C:\\saved\\i.gif");
  EXPECT_EQ(kind, "IMG.SRC");
  // A link without an override names no file.
  EXPECT_EQ(LST_ItemPageFile("1|1|0;1", num, kind), "");
}

TEST_F(LstItemsTest, RequestIndexOutsideTheListRaisesForTheCaller) {
  std::string link_no;
  // The list ends at 1. The last item's index does not even fit 32 bits and must still raise the
  // subscript error, not another.
  for (const char* item : {"1|1|2;1", "1|1|-1;1", "1|1|99999999999;1"}) {
    try {
      LST_ItemCacheDir(item);
      ADD_FAILURE() << item;
    } catch (const runtime::VbError& e) {
      EXPECT_EQ(e.Number(), runtime::kErrSubscript) << item;
    }
    EXPECT_THROW(LST_ItemReqFile(item, link_no), runtime::VbError) << item;
  }
}

TEST_F(LstItemsTest, ShowFileIsTheDisplayCopyWhenThereIsOne) {
  const std::string item = std::to_string(page_) + "|1|0;1";
  // Starts non-empty so that clearing it can be seen.
  std::string other = "x";
  EXPECT_EQ(LST_ItemShowFile(item, other), "C:\\pages\\a.com\\x.htm");
  EXPECT_EQ(other, "");
  UAU_PutFld(kUauFldContainer, page_, "C:\\pages\\~_container\\x.htm");
  EXPECT_EQ(LST_ItemShowFile(item, other), "C:\\pages\\~_container\\x.htm");
  EXPECT_EQ(other, "C:\\pages\\a.com\\x.htm");
}

TEST_F(LstItemsTest, LinkInfoJoinsPageUrlFragmentAndLinkSource) {
  L_ListS links(0, 2), sources(0, 1);
  // Link entries read page key|source index|fragment. Both point to source 1, and only the second
  // adds "#part2" to the address.
  links(1) = std::to_string(page_) + "|1|";
  links(2) = std::to_string(page_) + "|1|part2";
  sources(1) = "C:\\req\\r0.ini|The link";
  std::string text, url, from;
  LST_ItemLinkInfo(1, links, sources, text, url, from);
  EXPECT_EQ(url, "http://a.com/x");
  EXPECT_EQ(text, "The link");
  EXPECT_EQ(from, "C:\\req\\r0.ini");
  LST_ItemLinkInfo(2, links, sources, text, url, from);
  EXPECT_EQ(url, "http://a.com/x#part2");
  EXPECT_EQ(LST_LinkFragment(links(1)), "");
  EXPECT_THROW(LST_ItemLinkInfo(3, links, sources, text, url, from), runtime::VbError);
}

TEST_F(LstItemsTest, ItemsOfPageFollowTheColourOrderAndStepPastPrevious) {
  FakeSetWin win("1");
  for (const auto& [colour, item] : std::vector<std::pair<std::int16_t, std::string>>{
           {kClrBlue, "7|1|0;1"}, {kClrBlue, "8|2|0;2"}, {kClrGreen, "7|3|0;3"}, {kClrGreen, "7|4|0;4"},
           {kClrRed, "8|5|0;5"}}) {
    win.pPutArr_Inx(kArrColourList, -1, item, 0, colour, true);
  }
  std::string marked;
  // Captured by reference, so each case below can change what the service returns.
  SET_Services().LST_MarkedColours = [&marked](SetWin&) { return marked; };
  SET_State().CurrentSetWin = &win;
  const struct {
    // `previous` is colour|position, counted over all items of that colour's list. For page 8,
    // "0|2" names Blue's second item, the page's only one there, so the search goes on to Red.
    std::string marked, previous;
    std::int32_t page;
    bool found;
    std::int16_t colour;
    std::int32_t pos;
  } cases[] = {
      {"", "", 7, true, kClrGreen, 1},     // Green comes before Blue
      {"0", "", 7, true, kClrBlue, 1},     // a marked colour comes first
      {"", "3|1", 7, true, kClrGreen, 2},  // the second item of the same colour
      {"", "3|2", 7, true, kClrGreen, 1},  // previous names another item
      {"0", "0|1", 7, true, kClrGreen, 1}, // only one item there: the next colour
      {"", "0|2", 8, true, kClrRed, 1},    // Blue's one item skipped, then Red
      {"", "", 9, false, -1, -1},          // no item of the page
  };
  for (const auto& c : cases) {
    marked = c.marked;
    SetWin* found_win = nullptr;
    std::string item;
    std::int16_t colour = -1;
    std::int32_t pos = -1;
    EXPECT_EQ(LST_ItemsOfPage(c.page, found_win, item, colour, pos, c.previous), c.found) << c.marked << c.previous;
    // Holds for page 9 too: the window is set even when no item is found.
    EXPECT_EQ(found_win, &win);
    if (!c.found) continue;
    EXPECT_EQ(colour, c.colour) << c.marked << "/" << c.previous;
    EXPECT_EQ(pos, c.pos) << c.marked << "/" << c.previous;
    EXPECT_EQ(CHUNK_Get(1, item), std::to_string(c.page));
  }
  // The window and `marked` are locals of this test; left in the shared state, the pointer and the
  // lambda would outlive them.
  SET_State().CurrentSetWin = nullptr;
  SET_Services().reset();
}

}  // namespace
}  // namespace velto::testing
