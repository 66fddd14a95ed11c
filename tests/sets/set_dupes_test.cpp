// Deleting items and duplicates: which item of a page survives in which
// order of lists, within one set and across sets; the deleted links leave
// their request files; fetches are withdrawn only when no Blue or Amber item
// anywhere still needs the page, with page indexes past 32,767.
#include <gtest/gtest.h>

#include "channel/dcreq.h"
#include "channel/queue.h"
#include "common/ini/ini.h"
#include "common/ui/mse.h"
#include "pages/uau_table.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
#include "sets/store/set_delete.h"
#include "sets/store/set_dupes.h"
#include "sets/lists/lst_itemsreqd.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

using Items = std::vector<std::string>;

// Runs the real deletion code on loaded set windows and compares what it leaves behind: the lists,
// the request file, the fetch queue and the progress calls. Window fills a window from five lists
// and Lists reads them back in the same colour order, so a test can compare whole states at once.
// QueuedPage and Queued do the same for a page's fetch. The hooks installed in SetUp collect
// errors and progress calls in errors_ and pis_. The page table and the channel state are shared
// between tests, so they are cleared around each one.
class SetDupesTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    UAU_Init();
    // Adds pSetCnt to the operations the base fixture already replaced with recorders, so counter
    // updates show up in Calls().
    Record("pSetCnt");
    // Points the channel code at the same queue file that QueuedPage fills and Queued reads;
    // otherwise a withdrawn fetch would not be seen here.
    DC_State().req_queue = queue_;
    HostHooks().ErrorHandler = [this](std::int32_t err_no, HookForm, std::string& proc, std::string&) {
      errors_.push_back(proc + ": " + std::to_string(err_no));
    };
    HostHooks().PIS_Start = [this](const std::string& info, const std::string& unit, double total,
                                   const std::string&, std::int32_t& report, float, std::int16_t mode) {
      // Hands out report number 3, which the update and done hooks must then receive, so progress
      // sent to another report fails the test.
      report = 3;
      pis_.push_back(info + "|" + unit + "|" + std::to_string(static_cast<int>(total)) + "|" +
                     std::to_string(mode));
    };
    HostHooks().PIS_Update = [this](double& pos, const std::string&, std::int32_t report, std::int16_t inc,
                                    std::int16_t) {
      // The position is owned by the caller and advanced here, and only for a non-zero increment.
      // The last value seen therefore equals the number of counted steps.
      if (inc != 0) pos += 1;
      last_pos_ = pos;
      EXPECT_EQ(report, 3);
    };
    HostHooks().PIS_Done = [this](std::int32_t report, std::int16_t) {
      pis_.push_back("done " + std::to_string(report));
    };
  }
  void TearDown() override {
    UAU_Init();
    DC_State().reset();
    SetWinTest::TearDown();
  }
  // Builds a loaded window with the given section. Entries of lists are matched to colours by
  // position, Red first; a shorter outer vector, such as {}, leaves the remaining colours without
  // items.
  std::shared_ptr<BlocksSetfrm> Window(const std::string& section, const std::vector<Items>& lists) {
    auto w = NewWindow();
    w->dSetSecName = section;
    const std::int16_t colours[] = {kColRed, kColBlue, kColAmber, kColGreen, kColPurple};
    for (std::size_t c = 0; c < lists.size(); ++c) {
      for (const auto& i : lists[c]) w->pPutArr_Inx(-3, -1, i, 0, colours[c]);
    }
    // Drops the calls recorded while filling the window, so that a later Calls() shows only what
    // the tested operation did.
    Calls();
    return w;
  }
  static std::vector<Items> Lists(BlocksSetfrm& w) {
    std::vector<Items> out;
    for (std::int16_t c : {kColRed, kColBlue, kColAmber, kColGreen, kColPurple}) {
      const auto& all = w.ColourList(c)->Items();
      // Entry 0 of a list is a placeholder and real items start at 1, so it is skipped; a list
      // without any entries gives an empty result too.
      out.push_back(all.empty() ? Items{} : Items(all.begin() + 1, all.end()));
    }
    return out;
  }
  // A page with a queued fetch: its key, its record's fetch id and the
  // queue entry.
  std::int32_t QueuedPage(const std::string& url, std::int32_t& entry_OUT) {
    bool added = false;
    const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", url, added);
    UAU_AddPage("C:\\Velto Data\\pages\\p" + std::to_string(page), "HTML", 0, -1, page, true);
    entry_OUT = Q_Append(queue_, "request " + std::to_string(page), 2, kQSideFileSize);
    // The fetch id joins the channel and the queue entry: entry 7 on channel 2 becomes "2]7". It
    // has to match the Q_Append above, or the deletion could not find the entry from the page's
    // record.
    UAU_PutFld(kUauFldFetchId, page, "2]" + std::to_string(entry_OUT));
    UAU_AddPending(page);
    return page;
  }
  // A missing key reads as an empty string, so non-empty text means that the request is still in
  // channel 2's queue.
  bool Queued(std::int32_t entry) {
    return !INI_GetV(Q_ChanSection(queue_, 2), std::to_string(entry), Q_SideFileName(entry, 2, queue_, kQSideFileSize),
                     INI_MissingMode::kEmpty)
                .empty();
  }

  const std::string queue_ = "C:\\Velto Data\\param\\DC_ReqURL.ini";
  std::vector<std::string> errors_;
  std::vector<std::string> pis_;
  double last_pos_ = 0;
};

// An item goes when its page is found in another place that still holds it, so checking a list
// early costs it its items. In the default order page 2 is in Red (link 2) and Amber (link 7): Red
// is checked first and loses its item, and Amber's is then the only one left.
TEST_F(SetDupesTest, TheItemInTheListCheckedLastSurvives) {
  // Lists in the order Red, Blue, Amber, Green, Purple.
  const std::vector<Items> mine = {{"1|1|1;1", "2|2|1;2"},
                                   {"1|3|1;3", "3|4|1;4", "3|5|1;5"},
                                   {"4|6|1;6", "2|7|1;7"},
                                   {"1|8|1;8", "4|9|1;9"},
                                   {"3|10|1;10", "5|11|1;11"}};
  // The other set holds only page 5, which is also in Purple of the first window. Link 11
  // therefore goes only when all sets are compared and the two sections differ; this list itself
  // must never change.
  const std::vector<Items> theirs = {{}, {}, {}, {"5|1|1;1"}, {}};
  struct Case {
    const char* name;
    std::string order;
    bool all_sets;
    std::string other_section;
    std::vector<Items> after;
    std::int32_t removed;
    int total;
    std::string links_left;
  };
  // The total counts the items in the lists named by the order, not the whole window: 11 for the
  // default order, 2 for Green alone, 4 for Purple and Green. In the first case links 1 to 6 and
  // 11 go, which makes 7 removed and leaves 7|8|9|10 in the request file.
  const Case cases[] = {
      {"default order, all sets", "1|0|2|3|5", true, "2",
       {{}, {}, {"2|7|1;7"}, {"1|8|1;8", "4|9|1;9"}, {"3|10|1;10"}}, 7, 11, "7|8|9|10"},
      {"this set only", "1|0|2|3|5", false, "2",
       {{}, {}, {"2|7|1;7"}, {"1|8|1;8", "4|9|1;9"}, {"3|10|1;10", "5|11|1;11"}}, 6, 11, "7|8|9|10|11"},
      {"the other window has this set's section", "1|0|2|3|5", true, "1",
       {{}, {}, {"2|7|1;7"}, {"1|8|1;8", "4|9|1;9"}, {"3|10|1;10", "5|11|1;11"}}, 6, 11, "7|8|9|10|11"},
      {"Green only; 4 and 9 name no list", "3|4|9", true, "2",
       {mine[0], mine[1], mine[2], {}, mine[4]}, 2, 2, "1|2|3|4|5|6|7|10|11"},
      {"Purple, then Green", "5|3", true, "2", {mine[0], mine[1], mine[2], {}, {}}, 4, 4, "1|2|3|4|5|6|7"},
  };
  const std::string req = "C:\\Velto Data\\sets\\r1.ini";
  L_PutS(UAU_Table().ReqFileList, -1, "");
  L_PutS(UAU_Table().ReqFileList, -1, req + "|1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, because the case before has taken links out of it.
    prefix_.WriteFile(req, "[Main]\r\nAbsURLs=1|2|3|4|5|6|7|8|9|10|11\r\n");
    auto w = Window("1", mine);
    // NewWindow makes this second window the current one, so the call on w below also shows that
    // the operation works on its own window and not on the current one.
    auto other = Window(c.other_section, theirs);
    pis_.clear();
    last_pos_ = 0;
    std::int32_t removed = 5;  // the caller's running count grows
    w->pDeleteFromMultiLists_DupeItems(c.order, &removed, "All sets: ", c.all_sets);
    EXPECT_EQ(Lists(*w), c.after);
    EXPECT_EQ(Lists(*other), theirs);
    EXPECT_EQ(removed, 5 + c.removed);
    EXPECT_EQ(pis_, (Items{"All sets: Checking for duplicate items in all lists.|Pages|" + std::to_string(c.total) +
                               "|-1",
                           "done 3"}));
    // One step is reported for each item checked, whether it is deleted or kept.
    EXPECT_EQ(last_pos_, c.total);
    EXPECT_EQ(INI_GetV("Main", "AbsURLs", req, INI_MissingMode::kEmpty), c.links_left);
    // Both windows are unloaded so that the next case compares only its own two sets.
    other->Unload();
    w->Unload();
  }
  EXPECT_EQ(errors_, Items{});
}

TEST_F(SetDupesTest, AnEmptyWindowOpensAndClosesTheReportAndAsksNothing) {
  auto w = Window("1", {});
  std::int32_t removed = 2;
  w->pDeleteFromMultiLists_DupeItems(std::string(kSetDupeOrder), &removed);
  EXPECT_EQ(removed, 2);
  // The report is opened even with a total of 0 and is closed again, and the caller's count of 2
  // stays as it was.
  EXPECT_EQ(pis_, (Items{"Checking for duplicate items in all lists.|Pages|0|-1", "done 3"}));
  // Every list checked has its counter redrawn, in the order checked.
  EXPECT_EQ(Calls(), (Items{"LST_CntCaption(1|False)", "LST_CntCaption(0|False)", "LST_CntCaption(2|False)",
                            "LST_CntCaption(3|False)", "LST_CntCaption(5|False)"}));
  // While a guarded event pump runs nothing happens at all.
  MseEventsOff off;
  w->pDeleteFromMultiLists_DupeItems(std::string(kSetDupeOrder), &removed);
  // Still the two entries from the first call, so the second one did not even open a report.
  EXPECT_EQ(pis_.size(), 2u);
}

// Duplicates are looked for in this set only, but the need for a fetch is judged across all sets.
// Deleting the Amber item of 40001 puts 40001, 40003 and 40004 up for withdrawal, and only 40004
// is kept, for the other set's Amber item.
TEST_F(SetDupesTest, DeletedItemsLeaveTheirRequestFilesAndOnlyUnneededFetchesGo) {
  const std::string req = "C:\\Velto Data\\sets\\r1.ini";
  prefix_.WriteFile(req, "[Main]\r\nAbsURLs=1|2|3\r\nMaxNo=3\r\n");
  L_PutS(UAU_Table().ReqFileList, -1, "");
  L_PutS(UAU_Table().ReqFileList, -1, req + "|1");
  // Pages 7235 and 40003 share their low 15 bits; so do 7236 and 40004.
  std::int32_t entry[40005] = {};
  // Keys are appended from 1 upward without gaps so that each page's index equals its number; the
  // expectation below checks this for the queued pages. The others only take up an index and have
  // no record or fetch.
  for (std::int32_t p = 1; p <= 40004; ++p) {
    const std::string url = "http://a.com/" + std::to_string(p);
    if (p == 7235 || p == 7236 || p >= 40001) {
      EXPECT_EQ(QueuedPage(url, entry[p]), p);
    } else {
      bool added = false;
      UAU_AppendKey("gPAFN_DirPages", url, added);
    }
  }
  // Page 40001's Amber item waits for 40003 and 40004; its Green copy makes
  // it a duplicate. Another set's Amber item still waits for 40004, and a
  // Green item (no fetch needed) names 40003.
  auto w = Window("1", {{}, {}, {"40001|1|1;1|-40003|-40004|"}, {"40001|2|1;2||"}, {}});
  auto other = Window("2", {{}, {"7235|1|1;1"}, {"7236|2|1;2|-40004|"}, {"40003|3|1;3||"}, {}});
  std::int32_t removed = 0;
  // The order names Amber alone, so the Green copy of 40001 is what the item is compared with and
  // is not checked itself.
  w->pDeleteFromMultiLists_DupeItems("2", &removed, "", false);
  EXPECT_EQ(removed, 1);
  EXPECT_TRUE(w->ColourList(kColAmber)->Items().size() == 1);
  EXPECT_NE(prefix_.ReadFile(req).find("AbsURLs=2|3\r\n"), std::string::npos) << prefix_.ReadFile(req);
  EXPECT_FALSE(Queued(entry[40001]));
  // Cut to 15 bits, 40003 would read as 7235, whose Blue item still waits, and this fetch would
  // wrongly stay. The Green item naming 40003 does not hold it either.
  EXPECT_FALSE(Queued(entry[40003]));
  EXPECT_TRUE(Queued(entry[40004]));
  EXPECT_TRUE(Queued(entry[7235]));
  EXPECT_TRUE(Queued(entry[7236]));
  EXPECT_FALSE(UAU_IsPending(40001));
  EXPECT_FALSE(UAU_IsPending(40003));
  EXPECT_TRUE(UAU_IsPending(40004));
  EXPECT_TRUE(UAU_IsPending(7235));
  // The record keeps its fetch id; a new request overwrites it.
  EXPECT_EQ(UAU_GetFld(kUauFldFetchId, 40003), "2]" + std::to_string(entry[40003]));
  EXPECT_TRUE(errors_.empty());
}

// Positions refer to the list as it was before the call: "3|1|3" removes the first and third items
// and leaves the second, and the repeated 3 does not take another one.
TEST_F(SetDupesTest, DeleteItemsTakesEachPositionOnceAndRefusesPositionsOutsideTheList) {
  struct Case {
    std::string sel;
    Items after;
    bool refused;
  };
  const Case cases[] = {
      {"3|1|3", {"2|2|1"}, false},
      {"2", {"1|1|1", "3|3|1"}, false},
      {"0", {"1|1|1", "2|2|1", "3|3|1"}, true},
      {"1|4", {"1|1|1", "2|2|1", "3|3|1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sel);
    L_ListS list(0, 0);
    for (const char* i : {"1|1|1", "2|2|1", "3|3|1"}) L_PutS(list, -1, i);
    bool refused = false;
    try {
      // In the "1|4" case item 1 must still be there after the error, so a bad position has to be
      // found before anything is removed.
      LST_DeleteItems(c.sel, list);
    } catch (const runtime::VbError& e) {
      // Only a subscript error counts as a refusal; another error number leaves the flag false and
      // fails the case.
      refused = e.Number() == runtime::kErrSubscript;
    }
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(Items(list.Items().begin() + 1, list.Items().end()), c.after);
    EXPECT_EQ(list(0), "");
  }
}

TEST_F(SetDupesTest, ItemPagesAndCounterLists) {
  L_ListL pages;
  LST_ItemPages("40005|2|1;7|-40012|::ERR::3|-13|-40012|x", pages);
  // The item's own page comes first after the placeholder 0, then each negative field as a
  // positive page number. The second -40012 is dropped, and the link number, the ::ERR:: mark and
  // the x are passed over.
  EXPECT_EQ(pages.Items(), (std::vector<std::int32_t>{0, 40005, 40012, 13}));
  auto w = Window("1", {});
  L_ListI none;
  LST_SetCntArr(*w, none);
  // Entry 0 is again a placeholder, so only 3 and 5 are passed on and the remaining arguments are
  // filled up with -1; an empty list gives -1 throughout.
  L_ListI some(0, 2);
  some(0) = -1;
  some(1) = 3;
  some(2) = 5;
  LST_SetCntArr(*w, some);
  EXPECT_EQ(Calls(), (Items{"pSetCnt(-1|-1|-1|-1|-1)", "pSetCnt(3|5|-1|-1|-1)"}));
}

TEST_F(SetDupesTest, TheItemsRequiredDialogOpensOnlyForAColourListWithEventsOn) {
  // The first Red and Blue items each wait for a component of their own and
  // the window's one link points at a page of its own, so the grid's cells
  // (component file, link URL) tell which list, rows and links the dialog got.
  auto key = [](const std::string& url) {
    bool added = false;
    return std::to_string(UAU_AppendKey("gPAFN_DirPages", url, added));
  };
  const std::string linked = key("http://a.com/linked.htm");
  const std::string red = key("http://a.com/red.png");
  const std::string blue = key("http://a.com/blue.png");
  auto w = Window("S1", {});
  const std::int32_t src = w->pPutArr_Inx(-2, -1, "C:\\req\\none.ini|Link", 0, 0);
  // The rows refer to each other by index: the item names this link row, and the link row names
  // its page and the source row above. The returned indexes are used so that the chain holds
  // wherever the rows land.
  const std::string link = std::to_string(w->pPutArr_Inx(-1, -1, linked + "|" + std::to_string(src), 0, 0));
  const std::pair<std::int16_t, std::string> items[] = {
      {kColRed, "41000|" + link + "|0;1|-" + red}, {kColBlue, "42000|" + link + "|0;1|-" + blue},
      {kColBlue, "43000|" + link + "|0;1"}, {kColGreen, "44000|" + link + "|0;1"},
      // Its link is missing: the dialog fails on it.
      {kColAmber, "45000|99|0;1|-" + blue}};
  for (const auto& [colour, item] : items) w->pPutArr_Inx(-3, -1, item, 0, colour);
  std::vector<std::string> opened;
  // The user reads the message and the grid's rows, then presses `button`.
  auto answer = [&](std::string button) {
    // The button is captured by value because the answer runs later, when the dialog opens and
    // this call has already returned.
    user_.AnswerWith([&, button](platform::Form& f) {
      std::string seen = Dlg(f).fMsg.Caption();
      // With nothing to list the grid may be absent or hidden, and then only the message is noted.
      // Row 0 is left out of the rows read.
      if (Dlg(f).fGrid.Exists(0) && Dlg(f).fGrid(0).Visible()) {
        platform::FlexGrid& g = Dlg(f).fGrid(0);
        for (std::int32_t r = 1; r < g.Rows(); ++r) seen += "|" + g.TextMatrix(r, 1) + "," + g.TextMatrix(r, 4);
      }
      opened.push_back(seen);
      user_.Click(Button(f, button));
    });
  };
  struct Case {
    std::int16_t cinx;
    bool events_off;
    const char* button;  // nullptr: no dialog may open
    bool result;
    std::string opened;
  };
  // Blue is asked for items 1 and 2, so the message counts 2 links, yet only one row appears
  // because the second item waits for no component. The Green item has none at all, which gives
  // the message without rows.
  const Case cases[] = {
      {kColBlue, false, "&OK (Back To blue List)", true,
       "Items Required for 2 link(s) selected from blue list are:|BLUE.PNG,http://a.com/linked.htm"},
      {kColRed, false, "&Cancel", false,
       "Items Required for 1 link(s) selected from red list are:|RED.PNG,http://a.com/linked.htm"},
      {kColGreen, false, "&OK", true, std::string(kReqdNoRows)},
      {kColSets, false, nullptr, false, ""},
      {-1, false, nullptr, false, ""},
      {kColBlue, true, nullptr, false, ""},
  };
  const std::size_t notices = user_.Notices().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cinx);
    opened.clear();
    if (c.button != nullptr) answer(c.button);
    MSE_State().MSE_EventsOff = c.events_off ? kTrue : kFalse;
    // An arbitrary pointer value that the operation must put back, whether a dialog opens or not.
    MSE_State().MSE_CurPtr = 5;
    EXPECT_EQ(w->pDepList4CDSInxes(c.cinx, c.cinx == kColBlue ? "1|2" : "1"), c.result);
    EXPECT_EQ(opened, c.opened.empty() ? Items{} : Items{c.opened});
    // An answer still waiting here would mean that the expected dialog never opened.
    EXPECT_EQ(user_.PendingAnswers(), 0u);
    EXPECT_EQ(user_.Notices().size(), notices);
    EXPECT_EQ(MSE_State().MSE_CurPtr, 5);
  }
  // The last case switched events off; left so, the call below would return false without reaching
  // the failure it is meant to show.
  MSE_State().MSE_EventsOff = kFalse;
  // A failing dialog is reported under the operation's name, and the pointer
  // is put back.
  EXPECT_FALSE(w->pDepList4CDSInxes(kColAmber, "1"));
  // Exactly one entry, so the cases above reported no error either.
  EXPECT_EQ(errors_, Items{"pDepList4CDSInxes: " + std::to_string(runtime::kErrSubscript)});
  EXPECT_EQ(MSE_State().MSE_CurPtr, 5);
}

}  // namespace
}  // namespace velto::testing
