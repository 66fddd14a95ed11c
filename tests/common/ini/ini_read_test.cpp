/*
 * These tests pin down what reading an ini entry returns: for missing entries in each mode, for
 * stored text passed through the typed getters, for values stored in parts, and for entries that
 * the host answers or places elsewhere. Most write the file directly or through INI_PutV, read it
 * back and compare. The hooks under HostHooks() stand in for the message box, the error log and
 * the host's own lookups. The current missing-entry mode is state shared between reads, so several
 * tests check that it is back at kMessage afterwards. The later tests hold two shortcuts, the
 * single look at the file and IniFileReader, to the results of the plain way of reading.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/ini/ini_reader.h"
#include "runtime/vb_error.h"
#include "tests/common/ini/ini_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/error_of.h"

namespace velto::testing {
namespace {

using IniRead = IniTest;

// What each getter gives for a missing entry in each mode.
TEST_F(IniRead, MissingEntryModeByGetter) {
  struct Case {
    INI_MissingMode mode;
    std::string text;  // INI_GetV
    double num;        // INI_GetNum
    std::int16_t i;    // INI_GetInt
    bool b;            // INI_GetBool
  };
  // This is the text form of a missing entry. Its number form is 31313, which the numeric getters
  // return in the same modes, and the boolean getter then gives true.
  const std::string nf(INI_NotFound);
  using M = INI_MissingMode;
  const Case cases[] = {
      {M::kMessage, "", 0, 0, false},
      {M::kMarker, nf, 31313, 31313, true},
      {M::kEmpty, "", 0, 0, false},
      {M::kZero, "0", 0, 0, false},
      {M::kMissingTrue, nf, 31313, 31313, true},
      {M::kSkipCopy, nf, 31313, 31313, true},
      {static_cast<M>(17), nf, 31313, 31313, true},  // any other value acts as kMarker
  };
  // The four getters are called with the same mode one after another, so a getter that left its
  // own mode behind would show in the check at the end of the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(INI_GetV("S", "missing", file_, c.mode), c.text);
    EXPECT_EQ(INI_GetNum("S", "missing", file_, c.mode), c.num);
    EXPECT_EQ(INI_GetInt("S", "missing", file_, c.mode), c.i);
    EXPECT_EQ(INI_GetBool("S", "missing", file_, c.mode), c.b);
    EXPECT_EQ(INI_State().INI_CurMode, M::kMessage);
  }
  // Mode 2 raises 1001 from every getter.
  for (auto get : {+[](const std::string& f) { INI_GetV("S", "m", f, INI_MissingMode::kError); },
                   +[](const std::string& f) { INI_GetInt("S", "m", f, INI_MissingMode::kError); },
                   +[](const std::string& f) { INI_GetBool("S", "m", f, INI_MissingMode::kError); }}) {
    // The lambdas were turned into plain function pointers by the unary plus, which gives the list
    // one element type. They cannot capture, so the file is passed in.
    EXPECT_EQ(ErrorOf([&] { get(file_); }), kErrIniMissing);
  }
  // The boolean getter's own default.
  EXPECT_TRUE(INI_GetBoolOr("S", "m", file_, true));
  // Both defaults are tried, since a getter that ignored its last argument would pass with one of
  // them.
  EXPECT_FALSE(INI_GetBoolOr("S", "m", file_, false));
}

TEST_F(IniRead, CurrentModeLastsForOneRead) {
  int asked = 0;
  // The message must name the entry that is missing. Only the second read, of b, may reach this
  // hook, so the text is checked for b and not for a.
  HostHooks().MB_Msg = [&](const std::string& msg, const std::string& buttons, const std::string&,
                           const std::string&, std::string&, std::string&, std::string&, std::string&,
                           std::string&, std::string&) {
    ++asked;
    EXPECT_NE(msg.find("Entry or section of ini file missing."), std::string::npos);
    EXPECT_NE(msg.find(". Entry: b"), std::string::npos);
    EXPECT_EQ(buttons, "1");
    return 1;
  };
  // The mode is set once and used up by the first read. That read puts it back to kMessage, so the
  // second one, though also called with kCurrent, shows the message.
  INI_State().INI_CurMode = INI_MissingMode::kEmpty;
  EXPECT_EQ(INI_GetV("S", "a", file_, INI_MissingMode::kCurrent), "");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(INI_GetV("S", "b", file_, INI_MissingMode::kCurrent), "");  // mode now 0: asks
  EXPECT_EQ(asked, 1);
}

// The message for a missing entry runs an event loop whose timers read on
// this thread: they see what another process changed meanwhile, as every
// read outside the entry's own lookups does.
TEST_F(IniRead, ReadsWhileTheMissingEntryMessageIsShownSeeOtherProcessesChanges) {
  const std::string other = "C:\\Velto Data\\param\\other.ini";
  INI_PutV("S", "k", "1", other);
  // Reading the old value first gives the layer a chance to keep a copy, so a stale answer in the
  // nested read below would show.
  ASSERT_EQ(INI_GetV("S", "k", other, INI_MissingMode::kMarker), "1");
  std::string seen;
  HostHooks().MB_Msg = [&](auto&&...) {
    const pid_t child = fork();
    // The child leaves through _exit, so it runs neither the rest of the test nor the parent's
    // cleanup. Its exit code is 0 only if the write reported success.
    if (child == 0) _exit(platform::WritePrivateProfileStringA("S", "k", "2", other) == 1 ? 0 : 1);
    // Waiting here makes sure that the other process has finished writing before the nested read
    // starts.
    EXPECT_EQ(WaitChild(child), 0);
    seen = INI_GetV("S", "k", other, INI_MissingMode::kMarker);
    return 1;
  };
  // The outer read asks for a missing entry only to bring up the message; what matters is the
  // value the hook reads in the meantime.
  EXPECT_EQ(INI_GetV("S", "missing", file_, INI_MissingMode::kMessage), "");
  EXPECT_EQ(seen, "2");
}

TEST_F(IniRead, CancelInTheMissingEntryMessageRaises1066) {
  // The hook gives the button number that means cancel. The message returns the same number, 2, so
  // the answer counts as a cancel and not as an ordinary button.
  HostHooks().MB_InxCancel = [] { return std::int16_t{2}; };
  HostHooks().MB_Msg = [](const std::string&, const std::string&, const std::string&, const std::string&,
                          std::string&, std::string&, std::string&, std::string&, std::string&,
                          std::string&) { return 2; };
  EXPECT_EQ(ErrorOf([&] { INI_GetV("S", "a", file_, INI_MissingMode::kMessage); }), kErrUserCancel);
}

TEST_F(IniRead, HiddenMessagesGoToTheErrorLogOnly) {
  INI_State().IniHideMsgs = true;
  int shown = 0, logged = 0;
  bool silent = false;
  HostHooks().MB_Msg = [&](auto&&...) { return ++shown; };
  // The hook swaps in the new setting and returns the old one, which lets the caller restore it
  // after logging.
  HostHooks().ERR_ExchangeSilent = [&](bool s) {
    bool old = silent;
    silent = s;
    return old;
  };
  HostHooks().ErrorHandler = [&](std::int32_t n, HookForm, std::string& proc, std::string&) {
    ++logged;
    // Number 0 marks an entry that is logged without a runtime error behind it; the procedure name
    // tells what happened.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(proc, "INIMsg_Section_EN_Missing");
    EXPECT_TRUE(silent);
  };
  EXPECT_EQ(INI_GetV("S", "a", file_, INI_MissingMode::kMessage), "");
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(logged, 1);
  // Silence must last only for the logging call, or later errors would stay hidden as well.
  EXPECT_FALSE(silent);
}

TEST_F(IniRead, StoredTextsThroughTheTypedGetters) {
  prefix_.WriteFile(file_,
                    "[S]\r\nhalf=12.5\r\nup=13.5\r\nabc=abc\r\nbig=70000\r\nzero= 0 \r\nlower=false\r\n"
                    "marker=*** not found *** really\r\n");
  // Halves round to the even neighbour, so 12.5 gives 12 while 13.5 gives 14.
  EXPECT_EQ(INI_GetInt("S", "half", file_, INI_MissingMode::kMarker), 12);
  EXPECT_EQ(INI_GetInt("S", "up", file_, INI_MissingMode::kMarker), 14);
  // Text that is no number reads as 0 and raises nothing, unlike 70000 below, which does not fit
  // in 16 bits.
  EXPECT_EQ(INI_GetInt("S", "abc", file_, INI_MissingMode::kMarker), 0);
  EXPECT_THROW(INI_GetInt("S", "big", file_, INI_MissingMode::kMarker), runtime::VbError);
  // The blanks around the 0 do not matter.
  EXPECT_FALSE(INI_GetBool("S", "zero", file_, INI_MissingMode::kMarker));
  EXPECT_TRUE(INI_GetBool("S", "lower", file_, INI_MissingMode::kMarker));
  // A stored value that begins with the marker reads as missing.
  EXPECT_EQ(INI_GetV("S", "marker", file_, INI_MissingMode::kEmpty), "");
  // The cache starts at 0 and holds 2 after a false answer, so a cached false differs from the
  // starting value.
  std::int32_t cache = 0;
  EXPECT_FALSE(INI_CachedBool(cache, "S", "zero", file_, INI_MissingMode::kMarker));
  EXPECT_EQ(cache, 2);
}

TEST_F(IniRead, LongValuesAndTheReadLimit) {
  const std::string v199(199, 'x');
  prefix_.WriteFile(file_, "[S]\r\nv=" + v199 + "\r\nhuge=" + std::string(64000, 'y') + "\r\n");
  EXPECT_EQ(INI_GetV("S", "v", file_, INI_MissingMode::kMarker), v199);
  // A value over the limit raises an error; it is not cut short and returned as if complete.
  EXPECT_EQ(ErrorOf([&] { INI_GetV("S", "huge", file_, INI_MissingMode::kMarker); }), kErrIniTooLong);
}

TEST_F(IniRead, IncCounterStartsAtOneInModeThree) {
  // In this mode a missing counter reads as 0, so the first call gives 0 + 1 = 1. The second call
  // finds the stored 1 and gives 2.
  EXPECT_EQ(INI_IncCounter("Jobs", "n", file_, kTrue, INI_MissingMode::kEmpty), 1);
  EXPECT_EQ(INI_IncCounter("Jobs", "n", file_, kTrue, INI_MissingMode::kEmpty), 2);
  EXPECT_EQ(INI_GetV("Jobs", "n", file_, INI_MissingMode::kMarker), "2");
  // With the marker mode the missing counter reads as 31313, and the increment makes it 31314. A
  // caller that wants counting to start at one must therefore not use this mode.
  EXPECT_EQ(INI_IncCounter("Jobs", "other", file_, kFalse, INI_MissingMode::kMarker), 31314);
}

TEST_F(IniRead, HostHookAnswersFirstAndSectionFileResolves) {
  HostHooks().INI_HookVirtual = [](int op, const std::string&, const std::string& key,
                                   const std::string&, const std::string&) {
    // The hook answers reads of this one key, and an empty string means that it has no answer and
    // the file is used.
    return op == 1 && key == "MaxReq" ? std::string("42") : std::string();
  };
  HostHooks().INI_SectFile = [this](const std::string& section, const std::string&) {
    return section == "Main" ? file_ : std::string();
  };
  EXPECT_EQ(INI_GetInt("Main", "MaxReq", "::*", INI_MissingMode::kMarker), 42);
  // Writing through ::* asks the section hook for the file in the same way as reading, so the
  // entry can be read under either name.
  INI_PutV("Main", "Other", "v", std::string("::*"));
  EXPECT_EQ(INI_GetV("Main", "Other", file_, INI_MissingMode::kMarker), "v");
  EXPECT_EQ(INI_GetV("Main", "Other", "::*", INI_MissingMode::kMarker), "v");
}


// A value that may be stored in parts is settled by one look at the file
// where that is enough; every case below reads what reading the count of
// parts first and then the value gives.
TEST_F(IniRead, OneLookReadsWhatCountThenValueReads) {
  struct Case {
    const char* name;
    std::string text;      // the file's [S] section, without the header
    std::string expected;  // INI_GetV("S", "v", kMarker)
  };
  const std::string nf(INI_NotFound);
  // The count is the number of the last part, so SplitEntry.v=1 means parts 0 and 1, and ab and cd
  // give abcd. If one of them is missing the whole value counts as missing, even with a plain
  // value beside it. The NUL case passes the length 9, as the string would otherwise end at the
  // NUL. The escaped case splits its literal because the e of eq would be read as another hex
  // digit.
  const Case cases[] = {
      {"plain value", "v=plain\r\n", "plain"},
      {"missing", "w=other\r\n", nf},
      {"count beside a plain value: the parts win", "v=plain\r\nSplitEntry.v=1\r\nSplitEntry.0.v=ab\r\nSplitEntry.1.v=cd\r\n",
       "abcd"},
      {"count whose part is missing", "v=plain\r\nSplitEntry.v=1\r\nSplitEntry.0.v=ab\r\n", nf},
      {"count reading as the missing number", "v=plain\r\nSplitEntry.v=31313\r\n", "plain"},
      {"value beginning with the marker", "v=" + nf + " and more\r\n", nf},
      {"value cut at a NUL", std::string("v=ab\0cd\r\n", 9), "ab"},
      {"escaped equals sign", "v=a\xA0\xA0" "eq.b\r\n", "a=b"},
      {"value at the first read's edge", "v=" + std::string(199, 'x') + "\r\n", std::string(199, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefix_.WriteFile(file_, "[S]\r\n" + c.text);
    // The file was rewritten directly, not through the layer, so the cache is cleared to keep an
    // earlier case's contents out of this one.
    platform::ProfileClearCache();
    EXPECT_EQ(INI_GetV("S", "v", file_, INI_MissingMode::kMarker), c.expected);
  }
}

// The one look stands aside where the count's own read could see more than
// the file: the host answering the count, and the host placing the count in
// another file than the value.
TEST_F(IniRead, OneLookLeavesTheHostsCountToTheHost) {
  const std::string parts_file = "C:\\Velto Data\\param\\parts.ini";
  prefix_.WriteFile(file_, "[S]\r\nv=plain\r\nSplitEntry.0.v=hooked parts\r\n");
  prefix_.WriteFile(parts_file, "[S]\r\nSplitEntry.v=0\r\nSplitEntry.0.v=placed parts\r\n");
  // The count exists only in the hook's answer. It gives 0, which means the single part 0, so the
  // value comes from SplitEntry.0.v although a plain v is in the file. For ::* the hook stays out,
  // which leaves the count to the placed file below.
  HostHooks().INI_HookVirtual = [](int op, const std::string&, const std::string& key, const std::string& file,
                                   const std::string&) {
    return op == 1 && key == "SplitEntry.v" && file != "::*" ? std::string("0") : std::string();
  };
  EXPECT_EQ(INI_GetV("S", "v", file_, INI_MissingMode::kMarker), "hooked parts");
  // The value and its parts now live in different files: keys beginning with SplitEntry. go to
  // parts_file and the rest to file_.
  HostHooks().INI_SectFile = [&](const std::string&, const std::string& key) {
    return key.starts_with("SplitEntry.") ? parts_file : file_;
  };
  EXPECT_EQ(INI_GetV("S", "v", "::*", INI_MissingMode::kMarker), "placed parts");
  HostHooks().INI_HookVirtual = nullptr;
  // With the hook gone the file holds a part but no count, so the part is ignored and the plain
  // value is read.
  EXPECT_EQ(INI_GetV("S", "v", file_, INI_MissingMode::kMarker), "plain");
}


// Reading many entries of one file through one look gives what INI_GetV
// gives entry by entry, in every missing-entry mode and for every kind of
// entry the look leaves to INI_GetV.
TEST_F(IniRead, FileReaderReadsWhatGetVReads) {
  // Each entry needs a different treatment: marked begins with the missing-entry text, split has
  // an old plain value beside its parts, and k=1 and section [V] are stored under escaped names.
  prefix_.WriteFile(file_, "[S]\r\nplain=p\r\nmarked=" + std::string(INI_NotFound) +
                               "!\r\nesc=a\xA0\xA0" "eq.b\r\nhooked=file\r\nsplit=old\r\nSplitEntry.split=1\r\n"
                               "SplitEntry.0.split=ab\r\nSplitEntry.1.split=cd\r\nk\xA0\xA0" "eq.1=eq\r\n[T]\r\nplain=t\r\n"
                               "[\xA0\xA0(SQ.V\xA0\xA0SQ).]\r\nplain=v\r\n");
  platform::ProfileClearCache();
  HostHooks().INI_HookVirtual = [](int op, const std::string&, const std::string& key, const std::string&,
                                   const std::string&) {
    return op == 1 && key == "hooked" ? std::string("host") : std::string();
  };
  struct Case {
    const char* section;
    const char* key;
    INI_MissingMode mode;
  };
  using M = INI_MissingMode;
  // S plain comes up again after other sections and missing entries, to show that the reader's
  // answers do not depend on what it was asked before.
  const Case cases[] = {
      {"S", "plain", M::kMarker}, {"T", "plain", M::kEmpty},  {"S", "split", M::kMarker},
      {"S", "marked", M::kMarker}, {"S", "esc", M::kMarker},  {"S", "hooked", M::kMarker},
      {"S", "none", M::kMarker},  {"S", "none", M::kEmpty},   {"S", "none", M::kZero},
      {"U", "plain", M::kMarker}, {"S", "plain", M::kMarker}, {"S", "k=1", M::kMarker},
      {"S", "k=2", M::kMarker},   {"[V]", "plain", M::kMarker},
  };
  IniFileReader reader(file_);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.key);
    // One reader serves all the cases, while INI_GetV looks each entry up anew, so a difference
    // points to the reader.
    EXPECT_EQ(reader.GetV(c.section, c.key, c.mode), INI_GetV(c.section, c.key, file_, c.mode));
    EXPECT_EQ(INI_State().INI_CurMode, M::kMessage);
  }
  // The loop shows only that both ways agree. These fixed values show that they agree on the right
  // answer.
  EXPECT_EQ(reader.GetV("S", "split", M::kMarker), "abcd");
  EXPECT_EQ(reader.GetV("S", "esc", M::kMarker), "a=b");
  // Names holding what escaping replaces are looked up as the file holds them.
  EXPECT_EQ(reader.GetV("S", "k=1", M::kMarker), "eq");
  EXPECT_EQ(reader.GetV("[V]", "plain", M::kMarker), "v");
  EXPECT_EQ(reader.GetV("S", "hooked", M::kMarker), "host");
  EXPECT_EQ(ErrorOf([&] { reader.GetV("S", "none", M::kError); }), kErrIniMissing);
  // The host's file and a fresh reader after a write read as INI_GetV does.
  HostHooks().INI_SectFile = [this](const std::string&, const std::string&) { return file_; };
  IniFileReader host("::*");
  EXPECT_EQ(host.GetV("S", "plain", M::kMarker), "p");
  INI_PutV("S", "plain", "changed", file_);
  EXPECT_EQ(IniFileReader(file_).GetV("S", "plain", M::kMarker), "changed");
}

}  // namespace
}  // namespace velto::testing
