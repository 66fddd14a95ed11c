/*
 * Checks the notes kept for a page, each a kind number with a detail text, and the wording they
 * are turned into. The tests add notes directly or through the host hook, read the stored text
 * from UAU_ExtraInfoList, and ask UAU_ErrText for the wording by element number, which is not the
 * page index. A page finds its element through its field kUauFldExtraInfo. The fixture fills the
 * table first, because a page without a key gets no element.
 */
#include "pages/uau_extra.h"

#include <gtest/gtest.h>

#include "channel/fetcherr.h"
#include "channel/lcl_want.h"
#include "common/core/host_hooks.h"
#include "pages/uau_table.h"
#include "tests/pages/pages_test_support.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {
namespace {

class UauExtraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuietErrorsTo("C:\\VeltErr.LOG");
    UAU_Init();
    UAU_ResetExtraInfo();
    for (int i = 1; i <= 8; ++i) {
      bool added = false;
      // Keys are indexed from 1, so after UAU_Init the pages get the indexes 1 to 8 that the tests
      // use directly.
      const std::int32_t p = UAU_AppendKey("", "http://a.com/" + std::to_string(i), added);
      UAU_AddPage("C:\\pages\\" + std::to_string(i), "HTML", 0, -1, p, added);
    }
  }
  void TearDown() override {
    WU_State().reset();
    // The hook outlives the fixture, so it is cleared here for the tests that follow.
    HostHooks().PG_AddExtraInfo = nullptr;
  }
  TempPrefix prefix_;
};

TEST_F(UauExtraTest, FirstNoteMakesTheElementAndFieldFour) {
  UAU_AddExtraInfo(7, 3, "14 Dec 2026 09:05:00");
  EXPECT_EQ(UAU_ExtraInfoList()(0), "");
  // The element holds the page index, then each note in braces as kind and detail. Page 7 gets
  // element 1 because it is the first page noted, and page 2 gets element 2 below.
  EXPECT_EQ(UAU_ExtraInfoList()(1), "7|{3|14 Dec 2026 09:05:00}");
  EXPECT_EQ(UAU_GetFld(kUauFldExtraInfo, 7), "1");
  UAU_AddExtraInfo(2, 5, "");
  EXPECT_EQ(UAU_GetFld(kUauFldExtraInfo, 2), "2");
  EXPECT_EQ(UAU_ErrText(1), "**1. * Re-Requested at 09:05 // 14 Dec\r");
}

TEST_F(UauExtraTest, RepeatedNoteIsStoredOnceInARow) {
  // Through the host operation, as the localisation engine adds notes.
  UAU_InstallExtraInfo();
  PG_AddExtraInfo(4, 4, "5000");
  PG_AddExtraInfo(4, 4, "5000");
  PG_AddExtraInfo(4, 5, "");
  PG_AddExtraInfo(4, 4, "5000");
  // Only a note equal to the one just before it is dropped. The second call adds nothing, but the
  // fourth repeats the first after {5|} and is stored again, which leaves three notes.
  EXPECT_EQ(UAU_ExtraInfoList()(1), "4|{4|5000}|{5|}|{4|5000}");
  EXPECT_EQ(UAU_ExtraInfoList().Ubound(), 1);
}

TEST_F(UauExtraTest, ErrTextListsNotesNewestFirst) {
  UAU_AddExtraInfo(3, 1, "404");
  EXPECT_EQ(UAU_ErrText(1), "**1. " + DC_FetchErrText(404) + "\r");
  UAU_AddExtraInfo(3, 9, "80");
  UAU_AddExtraInfo(3, 3, "14 Dec 2026 09:05:00|True|6");
  UAU_AddExtraInfo(3, 42, "odd");
  // Numbers follow the order of adding, so the newest of the four comes first. The unknown kind 42
  // keeps its number with an empty text, and the kind 3 note is worded from the code 6 in its last
  // part.
  EXPECT_EQ(UAU_ErrText(1), "[Double click to see all]\r"
                            "**4. \r"
                            "**3. " + DC_FetchErrText(6) + " [* Will cause AUTO. rerequest *]\r"
                            "**2. Disk problem. Velto cache directory. Internal Error Code: 80\r"
                            "**1. " + DC_FetchErrText(404) + "\r");
}

TEST_F(UauExtraTest, KindWordings) {
  struct Case {
    std::int32_t kind;
    const char* text;
    std::string want;
  } cases[] = {
      {2, "bad state", "- Internal error   bad state"},
      {4, "1200", "Disk Problem. HTML truncated at byte 1200"},
      {5, "", "Disk Problem. File on disk cannot be accessed."},
      {6, "", "Circular frame references - Page with URL xxx contains frame with URL SRC=xxx"},
      {7, "Access denied",
       "Disk Problem. Cache File cannot be opened or has been deleted. Windows error message:Access denied"},
      {8, "", "Invalid Link. Error 404 from site - requested page not found. Page is 404 info from site."},
      {9, "", "Disk problem. Velto cache directory."},
      {9, "no space", "Disk problem. Velto cache directory.no space"},
      {3, "not a date", "* Re-Requested at not a date"},
  };
  std::int32_t page = 1;
  for (const auto& c : cases) {
    // Starting afresh for each case leaves its note alone in element 1, the one read below.
    UAU_Init();
    UAU_ResetExtraInfo();
    bool added = false;
    page = UAU_AppendKey("", "http://a.com/", added);
    UAU_AddPage("C:\\pages\\x", "HTML", 0, -1, page, added);
    UAU_AddExtraInfo(page, c.kind, c.text);
    EXPECT_EQ(UAU_ErrText(1), "**1. " + c.want + "\r") << c.kind << " " << c.text;
  }
}

TEST_F(UauExtraTest, UnknownIndexesAndPagesOutsideTheTable) {
  EXPECT_EQ(UAU_ErrText(0), "Error details UNKNOWN.");
  EXPECT_EQ(UAU_ErrText(-1), "Error details UNKNOWN.");
  // Page 1 has no note yet, and an empty field reads as -1.
  EXPECT_EQ(UAU_GetFldNum(kUauFldExtraInfo, 1), -1);
  // A page without a key gets no element.
  UAU_AddExtraInfo(500, 1, "6");
  // Storage is asked for first, so Ubound is not called on a list without any. An unused list and
  // one with only element 0 both pass.
  EXPECT_FALSE(UAU_ExtraInfoList().HasStorage() && UAU_ExtraInfoList().Ubound() > 0);
  UAU_AddExtraInfo(1, 1, "6");
  // Only element 1 exists here. Indexes of 0 and below give the fixed text, but one above the last
  // element throws.
  EXPECT_THROW(UAU_ErrText(2), runtime::VbError);
}

}  // namespace
}  // namespace velto::testing
