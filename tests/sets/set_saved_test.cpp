/*
 * Checks that a set survives being saved to a .velts file and loaded again. Saving runs in two
 * steps: SET_SaveListPages copies the pages of one colour list and notes them in a
 * SaveSourceTable, then SET_WriteSavedSet writes the set's section and the request files in that
 * table. Loading puts the entries into a section of the settings file and fills the current window
 * from them. The remaining tests cover the reader, the recent list, folder checks, failed copies
 * and target names. Settings, page table and current window are global, so a test that plays a
 * fresh machine must replace all three.
 */
#include "sets/saved/set_saved.h"

#include <gtest/gtest.h>

#include <map>

#include "common/files/fn.h"
#include "common/ini/ini.h"
#include "pages/req_add.h"
#include "pages/req_files.h"
#include "pages/sav_copy.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "sets/window/run_msg.h"
#include "tests/pages/fake_set_win.h"
#include "tests/pages/stand_in_checks.h"
#include "tests/sets/page_check_fixture.h"
#include "tests/pages/pages_test_support.h"

namespace velto::testing {
namespace {

// Turns a window's list into the 1-based kind that the save functions take. Slot 0 of the vector
// holds no item and is left out, so a vector of size 4 gives three entries.
L_ListS ToList(const std::vector<std::string>& items) {
  L_ListS l(0, 0);
  for (std::size_t i = 1; i < items.size(); ++i) L_PutS(l, -1, items[i]);
  return l;
}

// Save and Shown both go through these lists, so a colour left out here would be neither saved nor
// compared.
constexpr std::int16_t kColours[] = {kClrBlue, kClrAmber, kClrGreen, kClrPurple, kClrRed};

// Links a fake window to the real save and load code. Page checks look at the files on the test
// drive, questions are answered with answer_ and kept in asked_, and run messages are collected in
// shown_.
class SavedSetTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    checks_.check = FileCheck;
    checks_.Install();
    checks_.colour = PresentIsGreen;
    // The return value is the button pressed: 1 goes on with the save and 2 is No. A test sets
    // answer_ before the call that may ask.
    HostHooks().MB_Msg = [this](const std::string& msg, const std::string&, const std::string&, const std::string&,
                                std::string&, std::string&, std::string&, std::string&, std::string&,
                                std::string&) {
      asked_.push_back(msg);
      return answer_;
    };
    SET_State().CurrentSetWin = &win_;
    prefix_.MakeDir(folder_);
    prefix_.MakeDir(pages_ + "~grab");
  }
  void TearDown() override {
    PagesTest::TearDown();
  }
  // A grab of links into the current window; the pages whose URL is in
  // `present` are in the cache.
  std::string Grab(const std::string& page, const L_ListS& urls, const L_ListS& texts) {
    // Each URL gets a file at its local path holding "page " and the URL, so the links come up as
    // present and a later copy can be traced to its source.
    for (std::int32_t i = 1; i <= urls.Ubound(); ++i) prefix_.WriteFile(Local(urls(i)), "page " + urls(i));
    std::string section, file;
    std::int32_t no = 0;
    REQ_NextNo(section, no);
    ShowFlags flags;
    REQ_WriteFile(pages_ + "~grab\\" + page, section, no, "T", "http://a.com/", "", file, urls, texts, List({}), flags,
                  0, "");
    std::string files = file;
    bool missing = false;
    GRAB_AddReqToLists(files, win_, nullptr, false, missing, false);
    return file;
  }
  // Save Set of every list of the window.
  std::string Save(FakeSetWin& win, const std::string& section, std::string path = "", bool replace = false) {
    // One table serves all the lists, so links of one request file that lie in different colours
    // end up in the same row. It must be complete before the saved set is written, as the request
    // file copies are made from its rows.
    SaveSourceTable table;
    for (std::int16_t c : kColours) {
      SET_SaveListPages("*", ToList(win.list(c)), folder_, ToList(win.links()), ToList(win.link_srcs()), true, table,
                        "", replace);
    }
    EXPECT_TRUE(SET_WriteSavedSet(table, folder_, section, path, replace));
    return path;
  }
  // What the lists show: per colour, each item's link text and URL.
  static std::map<int, std::vector<std::string>> Shown(const FakeSetWin& win) {
    // A colour without items gets no key here, so two windows compare equal only if the same lists
    // are filled with the same items in the same order.
    std::map<int, std::vector<std::string>> out;
    for (std::int16_t c : kColours) {
      for (std::size_t i = 1; i < win.list(c).size(); ++i) {
        std::string url, req;
        const std::string text = win.LinkTextForListItem(win.list(c)[i], url, req);
        out[c].push_back(text + " -> " + url);
      }
    }
    return out;
  }

  const std::string folder_ = "C:\\Saves\\";
  FakeSetWin win_{"1"};
  StandInChecks checks_;
  std::vector<std::string> asked_, shown_;
  // Declared after shown_, which its callback fills, so it is built later and destroyed earlier
  // than that vector.
  ScopedRunMessages run_messages_{[this](const std::string& msg) { shown_.push_back(msg); }};
  std::int32_t answer_ = 1;
};

// Values the layer has to escape or split, and names with every kind of
// character, come back unchanged and open the same items.
TEST_F(SavedSetTest, RoundTripKeepsValuesItemsAndNames) {
  const std::string long_name(240, 'n');
  const std::string today = runtime::Format(runtime::Variant::FromDate(runtime::Now()), "yyyy-mm-dd");
  struct Case {
    std::string user_name;
    std::string file_part;
  };
  // The second value is the name part of the file. Characters a file name cannot hold become -,
  // leading blanks go while trailing ones stay, and 240 letters are cut to 200. Without a user
  // name the part is the set's place among the loaded sets: section 1 is second in the list 3, 1,
  // 2, which gives "2-3".
  const std::vector<Case> cases = {{"a/b:c*?", "a-b-c--"}, {"<x>|y", "-x--y"},    {"  Set  ", "Set  "},
                                   {"[Main]", "[Main]"},   {"x=y", "x=y"},        {"\xC3\xA9", "\xC3\xA9"},
                                   {long_name, std::string(200, 'n')},            {"", "2-3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_name);
    prefix_.WriteFile(sets_, "[Main]\r\nMaxSetNo=3\r\n");
    platform::ProfileClearCache();
    UAU_Init();
    FakeSetWin win{"1"};
    SET_State().CurrentSetWin = &win;
    L_PutS(SET_State().LoadedSetList, 1, "3");
    L_PutS(SET_State().LoadedSetList, 2, "1");
    L_PutS(SET_State().LoadedSetList, 3, "2");
    if (!c.user_name.empty()) INI_PutV("1", "UserName4Set", c.user_name, sets_);
    // Values that are easily damaged in an INI file: lists split by |, a line break, quotes, and
    // blanks at the end.
    const std::map<std::string, std::string> values = {
        {"DisplayInx", "1|0|2|0|0"},
        {"CDSSelInx", "2|3"},
        {"Save_Comments", "Line one\r\n\"quoted\" line  "},
        {"SvPg_Dir", "\"C:\\Saves\\\" "},
    };
    for (const auto& [k, v] : values) INI_PutV("1", k, v, sets_);
    // What the settings file gives back is what the saved set must give.
    std::map<std::string, std::string> stored;
    for (const auto& [k, v] : values) stored[k] = Get("1", k, sets_);
    stored["UserName4Set"] = Get("1", "UserName4Set", sets_);
    std::string section, file;
    std::int32_t no = 0;
    REQ_NextNo(section, no);
    // A | in the path, the same character already escaped, and one in the fragment: the lists are
    // joined with |, so each of them could be split in the wrong place.
    const L_ListS urls = List({"http://a.com/p|q.htm", "http://a.com/%7C.htm", "http://a.com/f.htm#x|y"});
    for (std::int32_t i = 1; i <= urls.Ubound(); ++i) prefix_.WriteFile(Local(urls(i)), "page");
    REQ_WriteFile(pages_ + "~grab\\g.htm", "1", no, "T", "http://a.com/", "", file, urls,
                  List({"Pipe|text", "Escaped", "Fragment"}), List({}), ShowFlags(), 0, "");
    // Link sections in a request file start at 2, after [Main], so the second link is section 3.
    INI_PutV("3", "Viewed", "True", file);  // the second link is Purple
    std::string files = file;
    bool missing = false;
    GRAB_AddReqToLists(files, win, nullptr, false, missing, false);
    const auto before = Shown(win);
    // at() throws if either list is empty, so this also makes sure that both colours take part in
    // the comparison.
    ASSERT_EQ(before.at(kClrGreen).size() + before.at(kClrPurple).size(), 3u);

    const std::string path = Save(win, "1");
    EXPECT_EQ(FN_FileName(path), today + "." + c.file_part + ".velts");
    const std::string raw = Raw(path);
    EXPECT_EQ(raw.substr(0, 8), "[Main]\r\n");

    // Another machine: the folder alone, a fresh settings file and table.
    prefix_.WriteFile(sets_, "[Main]\r\nMaxSetNo=3\r\n[9]\r\nKeep=me\r\n");
    // The original request file is spoiled, so the items can only come from the copy in the save
    // folder.
    prefix_.WriteFile(file, "gone");
    platform::ProfileClearCache();
    UAU_Init();
    FakeSetWin loaded{"1"};
    SET_State().CurrentSetWin = &loaded;
    SET_LoadSavedSet(path, false);
    EXPECT_EQ(Shown(loaded), before);
    // Compared with what the settings file gave back before the save, not with the raw values,
    // because the INI layer itself may change quotes and outer blanks. Save_Comments must also
    // equal its raw value, line break included.
    for (const auto& [k, v] : stored) EXPECT_EQ(Get("1", k, sets_), v) << k;
    EXPECT_EQ(stored["Save_Comments"], values.at("Save_Comments"));
    EXPECT_EQ(Get("9", "Keep", sets_), "me");
    EXPECT_TRUE(shown_.empty());
  }
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// A list of 1,500 request files, stored over continuation keys, comes back
// whole, naming the copies in the folder's "~data".
TEST_F(SavedSetTest, LongRequestFileListSurvivesTheRoundTrip) {
  SaveSourceTable table;
  std::string list;
  for (int i = 0; i < 1500; ++i) {
    const std::string req = pages_ + "some.longer.host.name.example\\requests\\req" + std::to_string(i) + ".INI";
    prefix_.WriteFile(req, "[Main]\r\nReqSeqNo=" + std::to_string(i) + "\r\n");
    table.rows.push_back({req, "", "", "", ""});
    CHUNK_Append(list, req);
  }
  INI_PutV("4", "SrcPAFNs4Hoardix", list, sets_);
  // Guards the test itself: a list short enough for a single key would pass without ever reaching
  // the continuation keys.
  ASSERT_GT(list.size(), static_cast<std::size_t>(kIniSplitAbove));
  std::string path;
  ASSERT_TRUE(SET_WriteSavedSet(table, folder_, "4", path, false));
  // Empties the settings the list came from, so that section 7 can be filled only from the saved
  // set file.
  prefix_.WriteFile(sets_, "[Main]\r\n");
  platform::ProfileClearCache();
  ASSERT_TRUE(SET_LoadSavedSetEntries(path, "7"));
  VbArray<std::string> copies;
  CHUNK_Split(Get("7", "SrcPAFNs4Hoardix", sets_), copies, 1);
  ASSERT_EQ(copies.Count(), 1500);
  // The files are numbered from 0 and the list from 1, so entry 1500 is req1499 and entry 7 is
  // req6.
  EXPECT_EQ(copies(1500), folder_ + "~data\\req1499.INI");
  EXPECT_EQ(Raw(copies(7)).substr(0, 20), "[Main]\r\nReqSeqNo=6\r\n");
}

TEST_F(SavedSetTest, SecondSaveOfTheDayGetsItsOwnNameAndReplacingRecycles) {
  INI_PutV("1", "UserName4Set", "S", sets_);
  // With no rows there are no request files to copy, and only the set's settings are written.
  SaveSourceTable none;
  std::string first, second;
  ASSERT_TRUE(SET_WriteSavedSet(none, folder_, "1", first, false));
  ASSERT_TRUE(SET_WriteSavedSet(none, folder_, "1", second, false));
  EXPECT_NE(first, second);
  EXPECT_EQ(FN_Dir(second), folder_);
  // Replacing moves the old file into the data folder, never to a root.
  INI_PutV("1", "UserName4Set", "New", sets_);
  // The path goes in as the file to replace and must come back unchanged, even though the set's
  // new user name would give another file name.
  std::string replaced = first;
  ASSERT_TRUE(SET_WriteSavedSet(none, folder_, "1", replaced, true));
  EXPECT_EQ(replaced, first);
  EXPECT_EQ(Get("Main", "UserName4Set", first), "New");
  const std::string kept = "C:\\Velto Data\\recycled\\C-Saves-\\" + FN_FileName(first);
  EXPECT_EQ(Get("Main", "UserName4Set", kept), "S");
  EXPECT_FALSE(prefix_.Exists("Z:\\recycled"));
  // A set the file does not hold is not saved.
  std::string none_path;
  EXPECT_FALSE(SET_WriteSavedSet(none, folder_, "8", none_path, false));
  EXPECT_EQ(shown_, std::vector<std::string>{"Error when try to get set options. Set not saved."});
}

TEST_F(SavedSetTest, ReaderStopsAtEofAndLoadTouchesOnlyTheTarget) {
  const std::string path = folder_ + "hand.velts";
  prefix_.WriteFile(path,
                    "; note\r\n[Main]\r\nA=1\r\nnot a key\r\n[Other]\r\nB=2\r\nA=3\r\n[[EOF\r\nC=4\r\n");
  std::vector<std::string> keys, values;
  ASSERT_TRUE(SET_ReadSavedSet(path, keys, values));
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(values, (std::vector<std::string>{"3", "2"}));
  prefix_.WriteFile(sets_, "[Main]\r\nSetsLdd=1\r\n[1]\r\nA=old\r\n[2]\r\nA=x\r\n");
  platform::ProfileClearCache();
  ASSERT_TRUE(SET_LoadSavedSetEntries(path, "1"));
  EXPECT_EQ(Get("1", "A", sets_), "3");
  EXPECT_EQ(Get("1", "B", sets_), "2");
  EXPECT_EQ(Get("1", "C", sets_), "");
  EXPECT_EQ(Get("2", "A", sets_), "x");
  // The file's entries come from its own [Main], but they go to the target section and leave
  // [Main] of the settings file alone.
  EXPECT_EQ(Get("Main", "SetsLdd", sets_), "1");
  // No "[Main]" line, or no file: nothing is read.
  prefix_.WriteFile(path, "A=1\r\n");
  EXPECT_FALSE(SET_ReadSavedSet(path, keys, values));
  EXPECT_FALSE(SET_LoadSavedSetEntries(folder_ + "none.velts", "1"));
}

TEST_F(SavedSetTest, RecentListKeepsTwentyFiveMostRecentFirst) {
  // One more than the list holds, so the first name added, 1.velts, drops off the end.
  for (int i = 1; i <= 26; ++i) SET_AddRecentSavedSet("C:\\S\\" + std::to_string(i) + ".velts");
  L_ListS recent = SET_RecentSavedSets();
  ASSERT_EQ(recent.Ubound(), 25);
  EXPECT_EQ(recent(1), "C:\\S\\26.velts");
  EXPECT_EQ(recent(25), "C:\\S\\2.velts");
  // Names are compared without regard to case: number 10 moves to the front in its new spelling,
  // and the count stays at 25 instead of a second entry pushing out the oldest.
  SET_AddRecentSavedSet("c:\\s\\10.VELTS");
  recent = SET_RecentSavedSets();
  EXPECT_EQ(recent.Ubound(), 25);
  EXPECT_EQ(recent(1), "c:\\s\\10.VELTS");
  EXPECT_EQ(recent(2), "C:\\S\\26.velts");
}

TEST_F(SavedSetTest, FolderNamesWindowsRefusesAreRefused) {
  for (const std::string bad : {"C:\\a|b\\", "C:\\a<b", "C:\\a?\\"}) {
    std::string folder = bad, msg;
    EXPECT_FALSE(SET_CheckSaveFolder(folder, msg)) << bad;
    EXPECT_FALSE(msg.empty());
  }
  std::string good = "C:\\Saves\\x", msg;
  EXPECT_TRUE(SET_CheckSaveFolder(good, msg));
  // The accepted folder is completed in place with a closing backslash, so that file names can be
  // added to it directly.
  EXPECT_EQ(good, "C:\\Saves\\x\\");
}

// A page that cannot be copied asks; No skips the rest of that list only.
TEST_F(SavedSetTest, FailedCopyAnsweredNoEndsOnlyThatList) {
  const std::string file = Grab("g.htm", List({"http://a.com/1.htm", "http://a.com/2.htm", "http://a.com/3.htm"}),
                                List({"One", "Two", "Three"}));
  ASSERT_EQ(win_.list(kClrGreen).size(), 4u);
  prefix_.WriteFile(Local("http://a.com/1.htm"), "");
  // The page goes only after the grab has listed it as present, so its item is still in the Green
  // list when the copy fails.
  ASSERT_EQ(::remove(prefix_.NativeExact(Local("http://a.com/1.htm")).c_str()), 0);
  answer_ = 2;
  SaveSourceTable table;
  SET_SaveListPages("*", ToList(win_.list(kClrGreen)), folder_, ToList(win_.links()), ToList(win_.link_srcs()), true,
                    table, "", false);
  EXPECT_EQ(asked_, std::vector<std::string>{"Error. Cannot save Item: One" + gCRCR() +
                                             "Continue with save of other Items?"});
  // The row for the request file is made before the first page is copied, so it exists although no
  // link was saved.
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0].LinkNos, "");
  // Yes goes on with the others; a filter picks items by number.
  answer_ = 1;
  SET_SaveListPages("1|3", ToList(win_.list(kClrGreen)), folder_, ToList(win_.links()), ToList(win_.link_srcs()),
                    true, table, "", false);
  // Item 1 fails again but the answer is now Yes, so item 3 is saved. It is the third link and
  // therefore section 4.
  EXPECT_EQ(table.rows[0].LinkNos, "4");
  // A link saved again, in a later list or twice in one, is listed once.
  SET_SaveListPages("3|3", ToList(win_.list(kClrGreen)), folder_, ToList(win_.links()), ToList(win_.link_srcs()),
                    true, table, "", false);
  EXPECT_EQ(table.rows[0].LinkNos, "4");
  EXPECT_EQ(CHUNK_Count(table.rows[0].PageCopies), 1);
  std::string copy;
  ASSERT_TRUE(SET_SaveReqFileCopy(table.rows[0], folder_, copy, false, false));
  // AbsURLs in the copy lists just the saved link, whose OverrdPAFN names the copied page. The
  // sections of the other links stay in the file with their URLs.
  EXPECT_EQ(Get("Main", "AbsURLs", copy), "4");
  EXPECT_EQ(CHUNK_Get(1, Get("4", "OverrdPAFN", copy)), CHUNK_Get(1, table.rows[0].PageCopies));
  EXPECT_EQ(Raw(CHUNK_Get(1, table.rows[0].PageCopies)), "page http://a.com/3.htm");
  EXPECT_EQ(Get("2", "AbsURLs", copy), "http://a.com/1.htm");
}

// The extension comes from the URL when it is short: jpeg is kept, while phtml1 gives way to the
// default passed in. A URL with a query takes the default too, and a fragment is cut from both the
// URL and the name. With neither a URL nor a default the result is html.
TEST(SavCopyTest, TargetPathTakesShortExtensionsOnly) {
  struct Case {
    const char* url;
    const char* want;
  } cases[] = {{"http://a.com/x.jpeg", "C:\\D\\N.jpeg"},
               {"http://a.com/x.phtml1", "C:\\D\\N.htm"},
               {"http://a.com/x.php?a=1", "C:\\D\\N.htm"},
               {"http://a.com/x.gif#y.z", "C:\\D\\N.gif"},
               {"http://a.com/", "C:\\D\\N.htm"}};
  for (const auto& c : cases) EXPECT_EQ(SAV_TargetPath(c.url, "C:\\D\\", "N#frag", "htm", true), c.want) << c.url;
  EXPECT_EQ(SAV_TargetPath("", "C:\\D\\", "N", "", true), "C:\\D\\N.html");
  // The parts of a page go into a subfolder named after it, or straight into the target folder
  // when the third argument is true.
  EXPECT_EQ(SAV_ComponentDir("C:\\D\\", "N", false, true), "C:\\D\\N\\");
  EXPECT_EQ(SAV_ComponentDir("C:\\D\\", "N", true, true), "C:\\D\\");
}

}  // namespace
}  // namespace velto::testing
