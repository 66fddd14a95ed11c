/*
 * Checks the INI operations that work on whole sections, entry lists and files. The cases lay down
 * raw text where the exact layout matters, or build entries through INI_PutV, and then look at
 * output arguments or read the file back. The fixture gives each case a fresh prefix and clean
 * module state, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include "common/text/chunk.h"
#include "common/ini/chunk_ini.h"
#include "runtime/clock.h"
#include "tests/common/ini/ini_test_support.h"

namespace velto::testing {
namespace {

using IniText = IniTest;

TEST_F(IniText, ReadSectionsTextStopsAfterTheStopSectionAndClearsNames) {
  prefix_.WriteFile(file_, "a=1\r\n[X]\r\nb=2\r\n[Y]\r\nc=3\r\n");
  VbArray<std::string> names(0, 5), texts;
  names(5) = "stale";
  std::string f = file_;
  ASSERT_TRUE(INI_ReadSectionsText(f, names, texts, "X", "", ""));
  // Index 0 holds the text before the first header, so [X] lands at index 1. [Y] follows the stop
  // section and is left out, and the stale name at index 5 is gone.
  EXPECT_EQ(names.UBound(), 1);
  EXPECT_EQ(names(1), "X");
  EXPECT_EQ(texts(0), "a=1\r\n");
  EXPECT_EQ(texts(1), "[X]\r\nb=2\r\n");
  std::string missing = "C:\\none.ini";
  EXPECT_FALSE(INI_ReadSectionsText(missing, names, texts, "", "", ""));
}

TEST_F(IniText, ReadSectionEntriesKeepsTheLaterValue) {
  const std::string page = "C:\\p.htm";
  prefix_.WriteFile(page, "<html>\r\n<!--ORL\r\nk=1\r\nx=2\r\nk=3\r\nORL-->\r\nz=9\r\n");
  VbArray<std::string> keys, values;
  ASSERT_TRUE(INI_ReadSectionEntries(page, keys, values, "<!--ORL", "ORL-->", 0));
  // The later k=3 replaces the value in the slot that k=1 took, so k stays at 1 and x at 2. z=9
  // comes after the end mark and adds no key.
  ASSERT_EQ(keys.UBound(), 2);
  EXPECT_EQ(keys(1), "k");
  EXPECT_EQ(values(1), "3");
  EXPECT_EQ(values(2), "2");
}

TEST_F(IniText, FindSectionMatchesWholeHeaderLines) {
  prefix_.WriteFile(file_, "[Main2]\r\nx=1\r\n[Main]\r\na=v[1]\r\nb=2\r\n[AltNo.Q]\r\n[Q]\r\nq=1\r\n");
  std::int32_t pos = 1;
  std::string text;
  // The text holds two near misses: [Main2] merely begins with the name, and the bracket in a=v[1]
  // must not end the section.
  ASSERT_TRUE(INI_FindSectionInFile(file_, "Main", false, pos, text));
  EXPECT_EQ(text, "a=v[1]\r\nb=2\r\n");
  // Section names in order, pointer sections skipped.
  pos = 1;
  std::vector<std::string> names;
  while (INI_FindSectionInFile(file_, "", false, pos, text)) {
    names.push_back(text);
    // Stepping past the found position keeps the next search from returning the same section. The
    // failed search sets pos to the largest 32-bit value, which is not incremented because the
    // loop has ended.
    ++pos;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Main2", "Main", "Q"}));
  EXPECT_EQ(pos, 2147483647);
}

TEST_F(IniText, CopyEntryNeverCopiesAMissingSource) {
  for (INI_MissingMode mode : {INI_MissingMode::kMarker, INI_MissingMode::kEmpty, INI_MissingMode::kSkipCopy}) {
    INI_MissingMode m = mode;
    std::string s, k, f;
    INI_CopyEntry("S", "missing", file_, m, s, k, f);
  }
  EXPECT_EQ(Raw(file_), "");
  INI_PutV("S", "k", "v", file_);
  INI_MissingMode m = INI_MissingMode::kMarker;
  std::string s = "D", k, f;
  INI_CopyEntry("S", "k", file_, m, s, k, f);
  EXPECT_EQ(INI_GetV("D", "k", file_, INI_MissingMode::kMarker), "v");
}

TEST_F(IniText, NewEntryNamesAreUniqueIgnoringCase) {
  std::string f = file_, msg;
  INI_PutV("Rules", "List", "rule1", file_);
  // Blanks around the name and its case are ignored, so it collides with rule1.
  EXPECT_FALSE(INI_CheckNewEntryName("Rules", "List", f, "  Rule1 ", false, msg, kFalse));
  EXPECT_EQ(msg.rfind("Name already exists.", 0), 0u);
  EXPECT_FALSE(INI_CheckNewEntryName("Rules", "List", f, "AltNo.x", false, msg, kFalse));
  EXPECT_EQ(msg, "Name cannot be prefixed with \"AltNo.\" or \"SplitEntry..\".");
  EXPECT_TRUE(INI_CheckNewEntryName("Rules", "List", f, "Rule2", false, msg, kFalse));
  // An accepted name is also appended to the list, so a successful check changes the file.
  EXPECT_EQ(INI_GetV("Rules", "List", file_, INI_MissingMode::kMarker), "rule1|Rule2");

  runtime::ScopedVirtualClock clock(46000.0);  // 2025-12-09
  INI_PutV("Rules", "Dated", "20251209.1|20251209.2", file_);
  EXPECT_EQ(INI_NewDatedEntryName("Rules", "Dated", f, 0, msg, kFalse), "20251209.3");
}

TEST_F(IniText, RepairCarriesEntriesAndNeverLeavesTheLiveFileMissing) {
  const std::string inst = "C:\\Velto Data\\param\\install\\";
  const std::string live = "C:\\Velto Data\\param\\";
  prefix_.WriteFile(inst + "a.ini", "[Main]\r\nnew=1\r\nkeep=default\r\n");
  prefix_.WriteFile(inst + "b.ini", "[Main]\r\nfresh=1\r\n");
  prefix_.WriteFile(live + "a.ini", "[Main]\r\nkeep=user\r\n");
  // Main0 names an entry whose live value must win over the installed default. Main1 names one
  // that neither a.ini has, which must pass without a message. b.ini has no live copy yet and must
  // be created.
  prefix_.WriteFile(inst + "reinstall.ini",
                    "[Main]\r\nParm=a.ini|b.ini\r\n[a.ini]\r\nParm=Main\r\nMain=1\r\nMain0=keep\r\nMain1=gone|True\r\n"
                    "[b.ini]\r\nParm=Main\r\nMain=0\r\nMain0=x\r\n");
  int messages = 0;
  HostHooks().MB_Msg = [&](auto&&...) { return ++messages; };
  INI_Repair(inst, live, inst + "reinstall.ini");
  EXPECT_EQ(INI_GetV("Main", "keep", live + "a.ini", INI_MissingMode::kMarker), "user");
  EXPECT_EQ(INI_GetV("Main", "new", live + "a.ini", INI_MissingMode::kMarker), "1");
  EXPECT_EQ(INI_GetV("Main", "fresh", live + "b.ini", INI_MissingMode::kMarker), "1");
  EXPECT_TRUE(prefix_.Exists(inst + "OLDa.ini"));
  EXPECT_EQ(messages, 0);
}

TEST_F(IniText, ItemListsInEntries) {
  VbBool added = kFalse;
  CHUNK_IniAddItem("L", "k", file_, "a|b", "|", CHUNK_NoExclude, kUqExact, kFalse, kFalse, added, INI_MissingMode::kEmpty);
  EXPECT_EQ(added, kTrue);
  CHUNK_IniAddItem("L", "k", file_, "c", "|", CHUNK_NoExclude, kUqExact, kFalse, kFalse, added, INI_MissingMode::kEmpty);
  VbArray<std::string> arr;
  CHUNK_IniGetArr("L", "k", file_, "|", CHUNK_NoExclude, arr, 1, INI_MissingMode::kEmpty);
  // The first item contains the separator, yet a|b comes back as one item and not two.
  ASSERT_EQ(arr.UBound(), 2);
  EXPECT_EQ(arr(1), "a|b");
  EXPECT_EQ(arr(2), "c");
  std::string positions;
  CHUNK_IniRemoveItem("L", "k", file_, "a|b", "|", CHUNK_NoExclude, kTrue, positions, INI_MissingMode::kEmpty);
  EXPECT_EQ(positions, "1");
  EXPECT_EQ(INI_GetV("L", "k", file_, INI_MissingMode::kMarker), "c");
  CHUNK_IniGetArr("L", "none", file_, "|", CHUNK_NoExclude, arr, 1, INI_MissingMode::kEmpty);
  // Items start at index 1, so an upper bound of 0 means none; slot 0 still exists and is blank.
  EXPECT_EQ(arr.UBound(), 0);
  EXPECT_EQ(arr(0), "");
}

}  // namespace
}  // namespace velto::testing
