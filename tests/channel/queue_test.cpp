#include "channel/queue.h"
#include "channel/queue_repair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/channel/channel_test_support.h"
#include "tests/support/child_process.h"
#include "common/text/chunk.h"
#include "platform/loop.h"
#include "runtime/paths.h"

namespace velto::testing {
namespace {

class QueueTest : public ChannelTest {
 protected:
  QueueEntry Next(QueueReader& r, const std::string& queue, const std::string& filter = "",
                  const std::string& default_reply = "", bool ctl = true) {
    QueueReadOptions options;
    options.chan_filter = filter;
    options.default_reply = default_reply;
    options.handle_ctl = ctl;
    return Q_ReadNext(queue, r.NextToRead, kQSideFileSize, options);
  }
  // A control entry of nine fields.
  static std::string Ctl(std::string_view kind, std::string_view target, std::string_view origin,
                         const std::string& reply, bool exit_flag, const std::string& forward = "") {
    return std::string(kind) + "|" + std::string(target) + "|" + std::string(origin) + "|100|" + reply +
           "|" + (exit_flag ? "True" : "False") + "|" + std::string(origin) + "123.5|100|" + forward;
  }
  std::vector<std::string> Drain(QueueReader& r, const std::string& queue) {
    std::vector<std::string> all;
    for (QueueEntry x = Next(r, queue); x.found; x = Next(r, queue)) all.push_back(x.text);
    return all;
  }

  const std::string rslt_ = param_ + "DC_RsltGetURL.ini";
  const std::string fwd_ = param_ + "DC_fwd.ini";
  const std::string dflt_ = param_ + "DC_default.ini";
};

TEST_F(QueueTest, FirstAppendCreatesMaxNoAndAnOwnerOnlySideFile) {
  EXPECT_EQ(Q_Append(q_, "hello", 2, kQSideFileSize), 1);
  EXPECT_EQ(Get("Main", "MaxNo", q_), "|1");
  const std::string side = param_ + "DC_get2locl2.0.ini";
  EXPECT_EQ(Get("2", "1", side), "hello");
  EXPECT_EQ(Mode(q_), 0600u);
  EXPECT_EQ(Mode(side), 0600u);
  EXPECT_EQ(Q_Append(q_, "x", 1, kQSideFileSize), 1);
  EXPECT_EQ(Q_Append(q_, "y", 2, kQSideFileSize), 2);
  EXPECT_EQ(Get("Main", "MaxNo", q_), "1|2");
}

// MaxNo as any writer may have left it: an append numbers on from the
// channel's chunk read by the chunk and number rules, and sets that chunk
// as CHUNK_Put would, whatever the list looks like (plain numbers, leading
// zeros, blanks, empty or missing chunks).
TEST_F(QueueTest, AppendReadsAndSetsItsMaxNoChunkByTheChunkRules) {
  struct Case {
    std::string maxno;
    std::int32_t ch;
  };
  const std::vector<Case> cases = {{"", 1},       {"", 3},         {"7", 1},      {"7", 2},    {"0|12", 1},
                                   {"7|12", 2},   {"1|2|3", 2},    {"1|2|3", 3},  {"007|3", 1}, {"7||3", 2},
                                   {"7||3", 3},   {" 5|6", 1},     {"5|6x", 2},   {"9|1", 4},   {"99|999999999", 1},
                                   {"|5", 2},      {"|5", 1},       {"5|", 2},     {"|", 1},     {"|0012", 2}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("MaxNo \"" + c.maxno + "\", channel " + std::to_string(c.ch));
    const std::string q = param_ + "DC_chunks" + std::to_string(++round) + ".ini";
    if (!c.maxno.empty()) ASSERT_EQ(platform::WritePrivateProfileStringA("Main", "MaxNo", c.maxno, q), 1);
    std::string expected_maxno = Get("Main", "MaxNo", q);
    const auto expected_n = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(c.ch, expected_maxno))) + 1;
    CHUNK_Put(c.ch, expected_maxno, std::to_string(expected_n));
    EXPECT_EQ(Q_Append(q, "entry", c.ch, kQSideFileSize), expected_n);
    EXPECT_EQ(Get("Main", "MaxNo", q), expected_maxno);
  }
}

// The queue's files stay plain profile files both ways: what the queue
// writes reads back entry for entry through GetPrivateProfileStringA, and
// what a peer writes with plain WritePrivateProfileStringA calls (entries
// first, then MaxNo, the way the queue does) is read, told apart as new and
// taken in order. Texts include the ones the reading rules touch: quotes,
// blanks inside, "=" and "|" inside, bytes above 127 (a text the INI layer
// escapes, such as one opening with a quote, is stored escaped by design).
TEST_F(QueueTest, PlainProfileCallsAndTheQueueReadEachOthersFiles) {
  const std::vector<std::string> texts = {"plain", "with \"quotes\" inside", "a = b | c", "caf\xe9 \xa0x",
                                          std::string(300, 'z')};
  auto plain_get = [](const std::string& section, const std::string& key, const std::string& file) {
    std::string out;
    const std::uint32_t n = platform::GetPrivateProfileStringA(section, key, "<none>", out, 70000, file);
    return out.substr(0, n);
  };
  // 1. Written by the queue (120 entries of channel 2 span two side files),
  // read with plain calls.
  std::vector<std::string> written;
  for (int i = 0; i < 120; ++i) {
    written.push_back(texts[static_cast<std::size_t>(i) % texts.size()] + std::to_string(i));
    ASSERT_EQ(Q_Append(q_, written.back(), 2, kQSideFileSize), i + 1);
  }
  Q_Append(q_, "control", 1, kQSideFileSize);
  EXPECT_EQ(plain_get("Main", "MaxNo", q_), "1|120");
  for (int n = 1; n <= 120; ++n) {
    EXPECT_EQ(plain_get("2", std::to_string(n), Q_SideFileName(n, 2, q_, kQSideFileSize)), written[n - 1]) << n;
  }

  // 2. Written by plain calls into another queue, read by the queue.
  const std::string peer = param_ + "DC_peer.ini";
  for (int n = 1; n <= 105; ++n) {
    const std::string text = texts[static_cast<std::size_t>(n) % texts.size()] + "#" + std::to_string(n);
    ASSERT_EQ(platform::WritePrivateProfileStringA("3", std::to_string(n), text,
                                                   Q_SideFileName(n, 3, peer, kQSideFileSize)), 1);
    ASSERT_EQ(platform::WritePrivateProfileStringA("Main", "MaxNo", "0|0|" + std::to_string(n), peer), 1);
  }
  QueueReader r;
  Q_LoadReader(r, peer);
  EXPECT_TRUE(Q_HasUnread(peer, r.NextToRead));
  for (int n = 1; n <= 105; ++n) {
    const QueueEntry x = Next(r, peer);
    ASSERT_TRUE(x.found) << n;
    EXPECT_EQ(x.ch, 3);
    EXPECT_EQ(x.n, n);
    EXPECT_EQ(x.text, texts[static_cast<std::size_t>(n) % texts.size()] + "#" + std::to_string(n));
  }
  EXPECT_FALSE(Next(r, peer).found);
  EXPECT_FALSE(Q_HasUnread(peer, r.NextToRead));
  // The queue numbers on from the peer's MaxNo.
  EXPECT_EQ(Q_Append(peer, "mine", 3, kQSideFileSize), 106);
  EXPECT_TRUE(Q_HasUnread(peer, r.NextToRead));
}

// A batch is written one side file at a time; a side file that cannot be
// written ends it there: the entries of the files before count (MaxNo
// names them), the rest are numbered again by the next batch.
TEST_F(QueueTest, BatchAppendStopsAtTheFirstSideFileThatCannotBeWritten) {
  std::vector<std::pair<std::int32_t, std::string>> batch;
  for (int i = 1; i <= 95; ++i) batch.emplace_back(2, "first" + std::to_string(i));
  batch.emplace_back(3, "other");
  ASSERT_EQ(Q_AppendMany(q_, batch, kQSideFileSize).size(), 96u);
  EXPECT_EQ(Get("Main", "MaxNo", q_), "|95|1");

  batch.clear();
  for (int i = 96; i <= 105; ++i) batch.emplace_back(2, "second" + std::to_string(i));
  platform::ProfileTesting().unwritable_name = "DC_get2locl2.1.ini";
  const std::vector<std::int32_t> numbers = Q_AppendMany(q_, batch, kQSideFileSize);
  platform::ProfileTesting().unwritable_name.clear();
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{96, 97, 98, 99}));
  EXPECT_EQ(Get("Main", "MaxNo", q_), "|99|1");

  batch.erase(batch.begin(), batch.begin() + 4);
  EXPECT_EQ(Q_AppendMany(q_, batch, kQSideFileSize), (std::vector<std::int32_t>{100, 101, 102, 103, 104, 105}));
  EXPECT_EQ(Get("Main", "MaxNo", q_), "|105|1");
  for (int n : {1, 95, 96, 99, 100, 105}) {
    std::string out;
    const std::string file = Q_SideFileName(n, 2, q_, kQSideFileSize);
    const std::uint32_t got = platform::GetPrivateProfileStringA("2", std::to_string(n), "<none>", out, 200, file);
    EXPECT_EQ(out.substr(0, got), (n <= 95 ? "first" : "second") + std::to_string(n)) << n;
  }
  EXPECT_EQ(Get("3", "1", Q_SideFileName(1, 3, q_, kQSideFileSize)), "other");
}

// A batch gives each entry the number, and leaves the queue file and its
// side files with the bytes, that appending its entries one at a time gives:
// entries of several channels taking turns (in the queue file itself, where
// one run holds them all), numbering on from the MaxNo the file has, and
// runs that fill a side file, end at its last number and start the next.
TEST_F(QueueTest, BatchAppendNumbersAndWritesAsSingleAppendsDo) {
  struct Case {
    const char* name;
    std::int32_t d;
    std::vector<std::int32_t> channels;
  };
  const std::vector<Case> cases = {
      {"channels taking turns, no side files", 0, {2, 2, 3, 2, 1, 1, 3, 3, 2}},
      {"side files across their ends", kQSideFileSize, std::vector<std::int32_t>(230, 2)},
      {"channels taking turns in side files", kQSideFileSize, {2, 2, 3, 3, 3, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    const std::string tag = std::to_string(&c - cases.data());
    const std::string one_by_one = "C:\\Velto Data\\param\\Single" + tag + ".ini";
    const std::string batched = "C:\\Velto Data\\param\\Batch" + tag + ".ini";
    for (const std::string& q : {one_by_one, batched}) INI_PutV("Main", "MaxNo", "|95|7", q, 0);
    std::vector<std::pair<std::int32_t, std::string>> batch;
    std::vector<std::int32_t> want;
    for (std::int32_t ch : c.channels) {
      batch.emplace_back(ch, "entry " + std::to_string(batch.size()));
      want.push_back(Q_Append(one_by_one, batch.back().second, ch, c.d));
    }
    EXPECT_EQ(Q_AppendMany(batched, batch, c.d), want) << c.name;
    EXPECT_EQ(Raw(batched), Raw(one_by_one)) << c.name;
    // The program's own record of the last number of each channel, which a
    // queue file repaired after losing MaxNo numbers on from, is the same.
    EXPECT_EQ(Q_State().last_appended[batched], Q_State().last_appended[one_by_one]) << c.name;
    for (std::int32_t ch = 1; ch <= 3; ++ch) {
      for (std::int32_t n : want) {
        if (c.d <= 0 || !Exists(Q_SideFileName(n, ch, one_by_one, c.d))) continue;
        EXPECT_EQ(Raw(Q_SideFileName(n, ch, batched, c.d)), Raw(Q_SideFileName(n, ch, one_by_one, c.d)))
            << c.name << " channel " << ch << " entry " << n;
      }
    }
  }
}

// An entry too long for one key ends a batch before anything of it is
// written: no part of it is left behind in the side file, and the entries
// before it count.
TEST_F(QueueTest, BatchAppendEndsBeforeAnEntryTooLongForOneKey) {
  const std::string huge(kIniSplitAbove + 1, 'u');
  EXPECT_FALSE(Q_EntryFits(huge));
  EXPECT_TRUE(Q_EntryFits(std::string(kIniSplitAbove, 'u')));
  // Escaped, a line end takes more than its two characters.
  std::string line_ends;
  for (int i = 0; i < kIniSplitAbove / 4; ++i) line_ends += "\r\n";
  EXPECT_FALSE(Q_EntryFits(line_ends));
  // Whatever a text holds, the answer is whether its escaped form fits.
  for (const std::string unit : {"\r\n", "\xA0\xA0", "\"", "a"}) {
    for (std::size_t length : {std::size_t{4000}, std::size_t{4571}, std::size_t{12000}, std::size_t{40000}}) {
      std::string text = "\"";
      while (text.size() + unit.size() < length) text += unit;
      text += "\" ";
      EXPECT_EQ(Q_EntryFits(text), INI_EscapeValue(text).size() <= static_cast<std::size_t>(kIniSplitAbove))
          << unit.size() << " " << length;
    }
  }
  const std::vector<std::pair<std::int32_t, std::string>> batch = {{2, "a"}, {2, "b"}, {2, huge}, {2, "c"}};
  EXPECT_EQ(Q_AppendMany(q_, batch, kQSideFileSize), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(Get("Main", "MaxNo", q_), "|2");
  const std::string side = prefix_.ReadFile(Q_SideFileName(3, 2, q_, kQSideFileSize));
  EXPECT_EQ(side.find(kIniSplitPrefix), std::string::npos) << side.substr(0, 200);
  EXPECT_EQ(side.find("uuuu"), std::string::npos);
  // The next batch numbers on from the last entry that counted.
  EXPECT_EQ(Q_AppendMany(q_, {{2, "c"}}, kQSideFileSize), (std::vector<std::int32_t>{3}));
}

// A batch whose entries are made on demand makes each once, in order, and
// only when its side file's turn comes: the first side file is on disk
// before the second entry of the next one is made (its first is made to
// find where the first file ends), and an entry after one too long for a
// key is never made.
TEST_F(QueueTest, BatchAppendMakesEachEntryOnceWhenItsSideFileIsWritten) {
  std::vector<std::size_t> made;
  std::string first_file_when_second_began;
  const std::vector<std::int32_t> numbers = Q_AppendMany(
      q_, 150,
      [&](std::size_t i) {
        made.push_back(i);
        if (i == 100) first_file_when_second_began = prefix_.ReadFile(Q_SideFileName(1, 2, q_, kQSideFileSize));
        return std::pair<std::int32_t, std::string>(2, "e" + std::to_string(i + 1));
      },
      kQSideFileSize);
  ASSERT_EQ(numbers.size(), 150u);
  EXPECT_EQ(numbers.front(), 1);
  EXPECT_EQ(numbers.back(), 150);
  std::vector<std::size_t> each_once(150);
  for (std::size_t i = 0; i < each_once.size(); ++i) each_once[i] = i;
  EXPECT_EQ(made, each_once);
  EXPECT_NE(first_file_when_second_began.find("99=e99"), std::string::npos);
  EXPECT_EQ(Get("Main", "MaxNo", q_), "|150");

  made.clear();
  const std::string huge(kIniSplitAbove + 1, 'u');
  EXPECT_EQ(Q_AppendMany(
                q_, 4,
                [&](std::size_t i) {
                  made.push_back(i);
                  return std::pair<std::int32_t, std::string>(2, i == 2 ? huge : "x");
                },
                kQSideFileSize),
            (std::vector<std::int32_t>{151, 152}));
  EXPECT_EQ(made, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(QueueNames, SideFilesHoldAHundredEntriesEach) {
  const std::string q = "C:\\D\\param\\DC_get2locl.ini";
  struct Case {
    std::int32_t n, ch, d;
    const char* file;
  } cases[] = {
      {0, 1, 100, "C:\\D\\param\\DC_get2locl1.0.ini"},
      {99, 1, 100, "C:\\D\\param\\DC_get2locl1.0.ini"},
      {100, 1, 100, "C:\\D\\param\\DC_get2locl1.1.ini"},
      {250, 1, 100, "C:\\D\\param\\DC_get2locl1.2.ini"},
      {250, 2, 100, "C:\\D\\param\\DC_get2locl2.2.ini"},
      {250, 2, 0, "C:\\D\\param\\DC_get2locl.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(Q_SideFileName(c.n, c.ch, q, c.d), c.file) << c.n;
  EXPECT_EQ(Q_SideFileName(5, 1, "C:\\D.x\\queue", 100), "C:\\D.x\\queue1.0.") << "no extension";
}

// Single appends that go from one queue, channel or side-file size to
// another each put their entry in the file that holds its number there.
TEST_F(QueueTest, AppendsSwitchingQueueChannelOrSizeLandInTheirOwnFiles) {
  struct Case {
    const std::string* queue;
    std::int32_t ch, d, n;
    std::string file;
  };
  const Case cases[] = {
      {&q_, 2, 100, 1, param_ + "DC_get2locl2.0.ini"},
      {&rslt_, 2, 100, 1, param_ + "DC_RsltGetURL2.0.ini"},
      {&q_, 1, 100, 1, param_ + "DC_get2locl1.0.ini"},
      {&q_, 2, 0, 2, q_},
      {&q_, 2, 1, 3, param_ + "DC_get2locl2.3.ini"},
      {&q_, 2, 100, 4, param_ + "DC_get2locl2.0.ini"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string text = "entry" + std::to_string(++i);
    SCOPED_TRACE(text);
    EXPECT_EQ(Q_Append(*c.queue, text, c.ch, c.d), c.n);
    EXPECT_EQ(Get(std::to_string(c.ch), std::to_string(c.n), c.file), text);
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(QueueTest, ReaderReportsHolesAndReadsEachChannelInOrder) {
  for (const char* t : {"a1", "a2", "a3"}) Q_Append(q_, t, 1, kQSideFileSize);
  Q_Append(q_, "b1", 2, kQSideFileSize);
  Q_EraseEntry(q_, 2, 1, kQSideFileSize);

  QueueReader r;
  Q_LoadReader(r, q_);
  QueueEntry x = Next(r, q_);
  EXPECT_TRUE(x.found);
  EXPECT_EQ(x.text, "a1");
  EXPECT_TRUE(x.hole) << "a fresh reader starts at key 0";
  x = Next(r, q_);
  EXPECT_EQ(x.text, "a3") << "the erased entry 2 is skipped in the same call";
  EXPECT_TRUE(x.hole);
  x = Next(r, q_);
  EXPECT_EQ(x.text, "b1");
  EXPECT_EQ(x.ch, 2);
  EXPECT_FALSE(Next(r, q_).found);

  QueueReader only2;
  Q_LoadReader(only2, q_);
  x = Next(only2, q_, "2");
  EXPECT_EQ(x.text, "b1") << "channel filter";
  EXPECT_FALSE(Next(only2, q_, "2").found);
}

// Inside one turn of the event loop, the entries this program appends are
// taken by its own reader and read back at once, and the queue's files,
// kept parsed, are not parsed again after each append.
TEST_F(QueueTest, OwnAppendsAreTakenAndReadInTheSameTurnWithoutParsingAgain) {
  std::vector<std::string> taken;
  std::string side_entry;
  std::uint64_t parses = 0;
  platform::RunOnLoop([&] {
    Q_Append(q_, "e0", 2, kQSideFileSize);
    QueueReader r;
    Q_LoadReader(r, q_);
    taken = Drain(r, q_);  // the files are read (and parsed) once here
    const std::uint64_t before = platform::ProfileParseCount();
    for (int i = 1; i <= 20; ++i) Q_Append(q_, "e" + std::to_string(i), 2, kQSideFileSize);
    parses = platform::ProfileParseCount() - before;
    for (std::string& t : Drain(r, q_)) taken.push_back(std::move(t));
    side_entry = Get("2", "21", param_ + "DC_get2locl2.0.ini");
  });
  platform::DoEvents();
  ASSERT_EQ(taken.size(), 21u);
  EXPECT_EQ(taken.front(), "e0");
  EXPECT_EQ(taken.back(), "e20");
  EXPECT_EQ(side_entry, "e20");
  EXPECT_EQ(parses, 0u);
}

// An entry another program appends during a turn is taken at once, as a
// take reads under the queue's lock, which looks at the change watch anew.
TEST_F(QueueTest, AnotherProgramsAppendIsTakenAtOnceInsideATurn) {
  Q_Append(q_, "mine", 2, kQSideFileSize);
  std::vector<std::string> first, second;
  platform::RunOnLoop([&] {
    QueueReader r;
    Q_LoadReader(r, q_);
    first = Drain(r, q_);
    const pid_t child = fork();
    if (child == 0) _exit(Q_Append(q_, "theirs", 2, kQSideFileSize) == 2 ? 0 : 1);
    if (WaitChild(child) != 0) return;
    second = Drain(r, q_);
  });
  platform::DoEvents();
  EXPECT_EQ(first, std::vector<std::string>{"mine"});
  EXPECT_EQ(second, std::vector<std::string>{"theirs"});
}

// The queue folder deleted while the programs run (a user, a clean-up) and
// made again: entries written there afterwards are read. Something still
// holding the old folder (here an open file of it, as a program's log or lock
// would) keeps the kernel from reporting it deleted until it lets go.
TEST_F(QueueTest, AQueueFolderDeletedAndMadeAgainIsReadAgain) {
  QueueReader r;
  Q_LoadReader(r, q_);
  EXPECT_TRUE(Drain(r, q_).empty());
  ASSERT_TRUE(runtime::KnownMissing(q_)) << "the folder is indexed: a missing queue costs no look";
  const std::string folder = prefix_.NativeExact("C:\\Velto Data\\param");
  prefix_.WriteFile("C:\\Velto Data\\param\\held.txt", "x");
  const int held = ::open((folder + "/held.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  std::filesystem::remove_all(folder);
  prefix_.MakeDir("C:\\Velto Data\\param");
  const pid_t child = fork();
  if (child == 0) _exit(Q_Append(q_, "after", 2, kQSideFileSize) == 1 ? 0 : 1);
  ASSERT_EQ(WaitChild(child), 0);
  EXPECT_FALSE(runtime::KnownMissing(q_));
  Q_LoadReader(r, q_);
  EXPECT_EQ(Drain(r, q_), std::vector<std::string>{"after"});
  ::close(held);
  Q_Append(q_, "later", 2, kQSideFileSize);
  EXPECT_EQ(Drain(r, q_), std::vector<std::string>{"later"});
}

// A batch read stops at its count, keeps the order of single reads (channel
// by channel, across side files), steps over holes and answers a control
// entry met on the way.
TEST_F(QueueTest, BatchReadTakesUpToItsCountInTheOrderOfSingleReads) {
  Q_State().own_letter = std::string(kQLetterFetcher);
  Q_Append(q_, Ctl(kQPing, "W", "B", rslt_, false), 1, kQSideFileSize);
  Q_Append(q_, "c1", 1, kQSideFileSize);
  for (int i = 1; i <= 102; ++i) Q_Append(q_, "e" + std::to_string(i), 2, kQSideFileSize);
  Q_EraseEntry(q_, 99, 2, kQSideFileSize);
  auto texts = [](const std::vector<QueueEntry>& v) {
    std::vector<std::string> out;
    for (const QueueEntry& e : v) out.push_back(e.text + (e.hole ? "*" : ""));
    return out;
  };

  QueueReader r;
  Q_LoadReader(r, q_);
  r.NextToRead = {0, 1, 1};
  QueueEntry end;
  EXPECT_TRUE(Q_ReadMany(q_, r.NextToRead, kQSideFileSize, 0, end).empty());
  EXPECT_EQ(r.NextToRead, (std::vector<std::int32_t>{0, 1, 1})) << "a batch of none reads nothing";
  EXPECT_EQ(texts(Q_ReadMany(q_, r.NextToRead, kQSideFileSize, 3, end)), (std::vector<std::string>{"c1", "e1", "e2"}));
  EXPECT_EQ(r.NextToRead, (std::vector<std::int32_t>{0, 3, 3}));
  EXPECT_EQ(Get("1", "1", param_ + "DC_RsltGetURL1.0.ini"), Ctl(kQReply, "W", "B", rslt_, false))
      << "the ping met on the way is answered";

  r.NextToRead[2] = 97;
  EXPECT_EQ(texts(Q_ReadMany(q_, r.NextToRead, kQSideFileSize, 10, end)),
            (std::vector<std::string>{"e97", "e98", "e100*", "e101*", "e102*"}));
  EXPECT_FALSE(end.found);
  EXPECT_TRUE(end.hole);
  EXPECT_EQ(r.NextToRead[2], 103);
  EXPECT_TRUE(Q_ReadMany(q_, r.NextToRead, kQSideFileSize, 10, end).empty());
}

TEST_F(QueueTest, ADamagedMaxNoIsReadPastInBoundedSteps) {
  INI_PutV("1", "1400", IniValue("late"), Q_SideFileName(1400, 1, q_, kQSideFileSize), 0);
  INI_PutV("Main", "MaxNo", IniValue("1500"), q_, 0);
  QueueReader r;
  Q_LoadReader(r, q_);
  QueueEntry x = Next(r, q_);
  EXPECT_FALSE(x.found);
  EXPECT_TRUE(x.hole);
  EXPECT_EQ(r.NextToRead[1], kQMaxHolesPerRead);
  x = Next(r, q_);
  EXPECT_TRUE(x.found);
  EXPECT_EQ(x.text, "late");
  EXPECT_FALSE(Next(r, q_).found);
}

TEST_F(QueueTest, FinishedEntriesMoveTheRestartPointPastTheSmallestTaken) {
  QueueReader r;
  Q_LoadReader(r, q_);
  r.NextToRead = {0, 9};
  Q_MarkTaken(r, 1, 5);
  Q_MarkTaken(r, 1, 7);
  Q_PutNextNo(r, 1, 5, q_);
  EXPECT_EQ(Get("Main", "NextNoToStart", q_), "7");
  Q_PutNextNo(r, 1, 7, q_);
  EXPECT_EQ(Get("Main", "NextNoToStart", q_), "9");

  // A restarted reader reads again from there.
  for (int i = 1; i <= 10; ++i) Q_Append(q_, "e" + std::to_string(i), 1, kQSideFileSize);
  QueueReader again;
  Q_LoadReader(again, q_);
  EXPECT_EQ(Next(again, q_).text, "e9");
  EXPECT_DOUBLE_EQ(Q_PendingCount(q_), 1.0);
}

// Finishing an entry takes its first mention out of the taken list and
// moves the restart point to the smallest entry still taken. Lists written
// some other way (blanks, leading zeros, empty chunks) read by the general
// number rules and are written back plain.
TEST(QueueTakenList, FinishDropsTheFirstMentionAndRestartsAtTheSmallestLeft) {
  struct Case {
    std::string taken;
    std::int32_t finished;
    std::string left;
    std::int32_t restart;  // NextToRead is 50
  } cases[] = {
      {"12|5|30", 12, "5|30", 5},      {"12|5|30", 5, "12|30", 12},  {"12|5|30", 30, "12|5", 5},
      {"7", 7, "", 50},                {"7|7|9", 7, "7|9", 7},        {"4|8", 6, "4|8", 4},
      {"", 3, "", 50},                 {"100000000|3", 3, "100000000", 100000000},
      {" 4|007|9", 7, "4|9", 4},       {"3||5", 5, "3|0", 3},         {"0|6", 6, "0", 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("taken \"" + c.taken + "\", finished " + std::to_string(c.finished));
    QueueReader r;
    r.NextToRead = {0, 50};
    r.NextNoToStart = {0, 1};
    r.Taken = {"", c.taken};
    EXPECT_TRUE(Q_FinishTaken(r, 1, c.finished));
    EXPECT_EQ(r.Taken[1], c.left);
    EXPECT_EQ(r.NextNoToStart[1], c.restart);
  }
}

// Entries finished mostly in the order taken, with one finished out of turn,
// one taken on the way and a second reader's list in between: each finish
// leaves the list and the restart point a finish of that one list gives.
TEST(QueueTakenList, FinishingInTheOrderTakenRestartsAtTheNextStillTaken) {
  QueueReader r, other;
  r.NextToRead = other.NextToRead = {0, 50};
  r.NextNoToStart = other.NextNoToStart = {0, 1};
  for (std::int32_t n = 1; n <= 5; ++n) Q_MarkTaken(r, 1, n);
  other.Taken = {"", "2|3|4|5"};
  struct Step {
    std::int32_t finished;
    std::string left;
    std::int32_t restart;
    bool moved;
  } steps[] = {{1, "2|3|4|5", 2, true}, {3, "2|4|5", 2, false}, {2, "4|5", 4, true},
               {4, "5|6", 5, true},     {6, "5", 5, false},     {5, "", 50, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE("finished " + std::to_string(step.finished));
    if (step.finished == 4) Q_MarkTaken(r, 1, 6);
    EXPECT_EQ(Q_FinishTaken(r, 1, step.finished), step.moved);
    EXPECT_EQ(r.Taken[1], step.left);
    EXPECT_EQ(r.NextNoToStart[1], step.restart);
    if (step.finished == 2) {
      // The other reader's list, the same text r had before, goes its own way.
      EXPECT_TRUE(Q_FinishTaken(other, 1, 2));
      EXPECT_EQ(other.Taken[1], "3|4|5");
      EXPECT_EQ(other.NextNoToStart[1], 3);
    }
  }
}

// A queue file that cannot be written fails every restart-point write alike:
// the log gets one record when the spell begins, one when writing works
// again, and one more for a second spell, not one per attempt.
TEST_F(QueueTest, FrozenQueueFileIsLoggedOncePerSpell) {
  INI_State().IniHideMsgs = true;  // messages go to the log, as in the fetcher
  for (int i = 1; i <= 20; ++i) Q_Append(q_, "e" + std::to_string(i), 1, kQSideFileSize);
  QueueReader r;
  Q_LoadReader(r, q_);
  auto finish_next = [&] {
    const QueueEntry e = Next(r, q_);
    ASSERT_TRUE(e.found);
    Q_MarkTaken(r, e.ch, e.n);
    Q_PutNextNo(r, e.ch, e.n, q_);
  };
  auto records = [&](std::string_view what) {
    return std::count_if(errors_.begin(), errors_.end(), [&](const std::string& e) {
      return e.find("DC_get2locl.ini") != std::string::npos && e.find(what) != std::string::npos;
    });
  };
  constexpr std::string_view kFailed = "Return code zero";
  constexpr std::string_view kAgain = "works again";
  auto& sw = platform::ProfileTesting();

  sw.unwritable_name = "DC_get2locl.ini";
  for (int i = 0; i < 5; ++i) finish_next();
  EXPECT_EQ(records(kFailed), 1) << ::testing::PrintToString(errors_);
  EXPECT_EQ(records(kAgain), 0);

  sw.unwritable_name.clear();
  for (int i = 0; i < 3; ++i) finish_next();
  EXPECT_EQ(records(kFailed), 1);
  EXPECT_EQ(records(kAgain), 1) << ::testing::PrintToString(errors_);
  EXPECT_EQ(Get("Main", "NextNoToStart", q_), "9");

  sw.unwritable_name = "DC_get2locl.ini";
  for (int i = 0; i < 4; ++i) finish_next();
  EXPECT_EQ(records(kFailed), 2);
  EXPECT_EQ(records(kAgain), 1);
}

// Appends whose counter cannot be written fail (no number handed out twice,
// none lost), the spell is logged once, and the first append that works
// again ends it in the log.
TEST_F(QueueTest, AppendsToAFrozenQueueFileFailAndTheSpellIsLoggedOnce) {
  INI_State().IniHideMsgs = true;
  auto records = [&](std::string_view what) {
    return std::count_if(errors_.begin(), errors_.end(), [&](const std::string& e) {
      return e.find("DC_get2locl.ini") != std::string::npos && e.find(what) != std::string::npos;
    });
  };
  auto& sw = platform::ProfileTesting();
  EXPECT_EQ(Q_Append(q_, "e1", 1, kQSideFileSize), 1);
  sw.unwritable_name = "DC_get2locl.ini";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Q_Append(q_, "lost", 1, kQSideFileSize), 0);
  EXPECT_EQ(records("Return code zero"), 1) << ::testing::PrintToString(errors_);
  sw.unwritable_name.clear();
  EXPECT_EQ(Q_Append(q_, "e2", 1, kQSideFileSize), 2);
  EXPECT_EQ(Q_Append(q_, "e3", 1, kQSideFileSize), 3);
  EXPECT_EQ(records("works again"), 1) << ::testing::PrintToString(errors_);
  EXPECT_EQ(Get("Main", "MaxNo", q_), "3");
  EXPECT_EQ(Get("1", "2", Q_SideFileName(2, 1, q_, kQSideFileSize)), "e2");
}

TEST_F(QueueTest, PurgeDeletesSideFilesBeforeTheRestartPoint) {
  // Entries 99, 199 and 260 of channel 1: side files 0, 1 and 2.
  for (int n : {99, 199, 260}) {
    INI_PutV("1", std::to_string(n), IniValue("e"), Q_SideFileName(n, 1, q_, kQSideFileSize), 0);
  }
  INI_PutV("Main", "MaxNo", IniValue("260"), q_, 0);
  INI_PutV("Main", "NextNoToStart", IniValue("250"), q_, 0);
  Q_PurgeSideFiles(q_, kQSideFileSize);
  EXPECT_FALSE(Exists(param_ + "DC_get2locl1.0.ini"));
  EXPECT_FALSE(Exists(param_ + "DC_get2locl1.1.ini"));
  EXPECT_TRUE(Exists(param_ + "DC_get2locl1.2.ini"));
  EXPECT_EQ(Get("Main", "Q_MaxFileNoKilled1", q_), "1");

  Q_PurgeSideFiles(q_, kQSideFileSize);  // file 1 again, quietly
  EXPECT_EQ(Get("Main", "Q_MaxFileNoKilled1", q_), "1");
  INI_PutV("Main", "NextNoToStart", IniValue("300"), q_, 0);
  Q_PurgeSideFiles(q_, kQSideFileSize);
  EXPECT_FALSE(Exists(param_ + "DC_get2locl1.2.ini"));
  EXPECT_EQ(Get("Main", "Q_MaxFileNoKilled1", q_), "2");
  EXPECT_TRUE(errors_.empty());
}

// An entry erased from a side file leaves a comment of its length there,
// its long parts too: the file stays sound for the damage check, a reader
// steps over the hole, and an append still goes at the end. Once MaxNo has
// passed the side file's last number and no entry is left in it, the
// section goes, so a finished side file takes no room until it is purged.
TEST_F(QueueTest, ErasedEntriesOfASideFileBecomeCommentsUntilTheFileIsFinished) {
  const std::string side = param_ + "DC_get2locl2.0.ini";
  for (int i = 1; i <= 3; ++i) Q_Append(q_, "e" + std::to_string(i), 2, kQSideFileSize);
  INI_PutV("2", std::string(kQLongPart1Key) + "2", IniValue("user"), side, 0);
  const std::size_t size = Raw(side).size();

  EXPECT_FALSE(Q_EraseEntry(q_, 2, 2, kQSideFileSize));
  EXPECT_EQ(Raw(side).size(), size);
  EXPECT_EQ(Raw(side).find("user"), std::string::npos);
  EXPECT_FALSE(Q_FindDamage(Raw(side)).damaged());
  QueueReader r;
  Q_LoadReader(r, q_);
  QueueEntry e = Next(r, q_);
  EXPECT_EQ(e.text, "e1");
  e = Next(r, q_);
  EXPECT_EQ(e.text, "e3");
  EXPECT_TRUE(e.hole);

  const std::string before = Raw(side);
  EXPECT_EQ(Q_Append(q_, "e4", 2, kQSideFileSize), 4);
  EXPECT_EQ(Raw(side).substr(0, before.size()), before);

  // The rest of side file 0 (numbers up to 99), erased in batches.
  std::vector<std::pair<std::int32_t, std::string>> more;
  for (int i = 5; i <= 100; ++i) more.emplace_back(2, "e" + std::to_string(i));
  ASSERT_EQ(Q_AppendMany(q_, more, kQSideFileSize).size(), more.size());
  EXPECT_FALSE(Q_EraseEntries(q_, 2, {1, 3, 4}, kQSideFileSize));
  EXPECT_NE(Raw(side), "");  // more entries could still come (MaxNo 100 is in file 1)
  std::vector<std::int32_t> rest;
  for (int n = 5; n <= 98; ++n) rest.push_back(n);
  EXPECT_FALSE(Q_EraseEntries(q_, 2, rest, kQSideFileSize));
  EXPECT_NE(Raw(side), "");  // entry 99 is left
  EXPECT_FALSE(Q_EraseEntry(q_, 99, 2, kQSideFileSize));
  EXPECT_EQ(Raw(side), "");
  EXPECT_EQ(Get("2", "100", param_ + "DC_get2locl2.1.ini"), "e100");

  // Side files 1 to 3 (numbers 100 to 399), each erased whole in one batch
  // once MaxNo has passed it: the section goes with the batch, long parts
  // and all. A key no entry of the batch owns keeps its section, the entries
  // turned into comments; so does an entry's number met twice (a damaged
  // file), whose later line is read once the first is erased.
  const std::string side1 = param_ + "DC_get2locl2.1.ini";
  const std::string side2 = param_ + "DC_get2locl2.2.ini";
  const std::string side3 = param_ + "DC_get2locl2.3.ini";
  more.clear();
  for (int i = 101; i <= 400; ++i) more.emplace_back(2, "e" + std::to_string(i));
  ASSERT_EQ(Q_AppendMany(q_, more, kQSideFileSize).size(), more.size());
  INI_PutV("2", std::string(kQLongPart1Key) + "150", IniValue("user"), side1, 0);
  INI_PutV("2", "note", IniValue("kept"), side2, 0);
  prefix_.WriteFile(side3, Raw(side3) + "350=again\r\n");
  platform::ProfileForget(side3);
  for (int file = 1; file <= 3; ++file) {
    std::vector<std::int32_t> all;
    for (int n = file * 100; n < (file + 1) * 100; ++n) all.push_back(n);
    EXPECT_FALSE(Q_EraseEntries(q_, 2, all, kQSideFileSize));
  }
  EXPECT_EQ(Raw(side1), "");
  EXPECT_EQ(Get("2", "note", side2), "kept");
  EXPECT_EQ(Raw(side2).find("=e2"), std::string::npos);
  EXPECT_FALSE(Q_FindDamage(Raw(side2)).damaged());
  EXPECT_EQ(Get("2", "350", side3), "again");
  EXPECT_EQ(Get("2", "400", param_ + "DC_get2locl2.4.ini"), "e400");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(QueueTest, PendingCountOfChannelsReadToTheEnd) {
  EXPECT_DOUBLE_EQ(Q_PendingCount(q_), 0.0);
  Q_Append(q_, "a", 1, kQSideFileSize);
  Q_Append(q_, "b", 2, kQSideFileSize);
  INI_PutV("Main", "NextNoToStart", IniValue("2|2"), q_, 0);
  EXPECT_DOUBLE_EQ(Q_PendingCount(q_), -2.0);
}

TEST_F(QueueTest, ControlMessagesAreAnsweredForwardedOrReadPast) {
  Q_State().own_letter = std::string(kQLetterFetcher);
  // 1: ping for me -> reply, erased. 2: ping for L with forward queue -> moved.
  // 3: ping for L without forward -> default queue. 4: reply for me.
  // 5: reply for another -> copied to the default queue, kept.
  Q_Append(q_, Ctl(kQPing, "W", "B", rslt_, false), 1, kQSideFileSize);
  Q_Append(q_, Ctl(kQPing, "L", "B", rslt_, false, fwd_), 1, kQSideFileSize);
  Q_Append(q_, Ctl(kQPing, "L", "B", rslt_, false), 1, kQSideFileSize);
  Q_Append(q_, Ctl(kQReply, "B", "W", rslt_, false), 1, kQSideFileSize);
  Q_Append(q_, Ctl(kQReply, "L", "B", rslt_, false), 1, kQSideFileSize);
  Q_Append(q_, "ordinary", 1, kQSideFileSize);
  Q_Append(q_, Ctl(kQPing, "W", "B", rslt_, false), 2, kQSideFileSize);

  QueueReader r;
  Q_LoadReader(r, q_);
  QueueEntry x = Next(r, q_, "", dflt_);
  EXPECT_EQ(x.text, "ordinary");
  x = Next(r, q_, "", dflt_);
  EXPECT_EQ(x.ch, 2);
  EXPECT_EQ(CHUNK_Get(1, x.text), kQPing) << "a ping on channel 2 is an ordinary entry";

  const std::string side = param_ + "DC_get2locl1.0.ini";
  EXPECT_EQ(Get("1", "1", side), "") << "answered ping erased";
  EXPECT_EQ(Get("1", "2", side), "") << "forwarded ping erased";
  EXPECT_EQ(Get("1", "3", side), "") << "ping sent on to the default queue";
  EXPECT_NE(Get("1", "4", side), "") << "replies stay";
  EXPECT_NE(Get("1", "5", side), "");

  EXPECT_EQ(Get("1", "1", param_ + "DC_RsltGetURL1.0.ini"), Ctl(kQReply, "W", "B", rslt_, false));
  EXPECT_EQ(Get("1", "1", param_ + "DC_fwd1.0.ini"), Ctl(kQPing, "L", "B", rslt_, false, fwd_));
  EXPECT_EQ(Get("1", "1", param_ + "DC_default1.0.ini"), Ctl(kQPing, "L", "B", rslt_, false));
  EXPECT_EQ(Get("1", "2", param_ + "DC_default1.0.ini"), Ctl(kQReply, "L", "B", rslt_, false));
  EXPECT_TRUE(Q_HasReply(Ctl(kQReply, "B", "W", rslt_, false).substr(4)));

  // Without forward or default queue the ping stays and is read past.
  const std::string q2 = param_ + "DC_other.ini";
  Q_Append(q2, Ctl(kQPing, "L", "B", rslt_, false), 1, kQSideFileSize);
  QueueReader r2;
  Q_LoadReader(r2, q2);
  EXPECT_FALSE(Next(r2, q2).found);
  EXPECT_NE(Get("1", "1", param_ + "DC_other1.0.ini"), "");
}

TEST_F(QueueTest, PingAndReplyRoundTripThroughTwoQueues) {
  const std::string req = param_ + "DC_ReqURL.ini";
  std::string key;
  Q_SendPing("W", kQSideFileSize, req, kQSideFileSize, rslt_, false, key);
  EXPECT_EQ(key.substr(0, 2), "W|");
  EXPECT_FALSE(Q_HasReply(key));

  Q_State().own_letter = "W";  // the fetcher reads its queue
  QueueReader fetcher;
  Q_LoadReader(fetcher, req);
  EXPECT_FALSE(Next(fetcher, req).found);

  Q_State().own_letter = "B";  // Velto reads the replies
  QueueReader velto;
  Q_LoadReader(velto, rslt_);
  EXPECT_FALSE(Next(velto, rslt_).found);
  EXPECT_TRUE(Q_HasReply(key));
}

TEST_F(QueueTest, QuitRequestErasesLaterQuitRequestsThenEnds) {
  Q_State().own_letter = "L";
  Q_Append(q_, Ctl(kQPing, "L", "B", rslt_, true), 1, kQSideFileSize);
  Q_Append(q_, "work 1", 2, kQSideFileSize);
  Q_Append(q_, Ctl(kQPing, "L", "B", rslt_, true), 1, kQSideFileSize);
  Q_Append(q_, Ctl(kQPing, "L", "B", rslt_, false), 1, kQSideFileSize);

  QueueReader r;
  Q_LoadReader(r, q_);
  EXPECT_THROW(Next(r, q_), platform::ProgramEnded);
  EXPECT_EQ(Get("1", "1", param_ + "DC_RsltGetURL1.0.ini"), Ctl(kQReply, "L", "B", rslt_, true));
  const std::string side1 = param_ + "DC_get2locl1.0.ini";
  EXPECT_EQ(Get("1", "1", side1), "");
  EXPECT_EQ(Get("1", "2", side1), "") << "a later quit request is erased";
  EXPECT_NE(Get("1", "3", side1), "") << "a plain ping stays";

  // The restarted program reads the rest again and does not quit at once.
  platform::ResetLoopForTest();
  Q_State().replies.clear();
  QueueReader again;
  Q_LoadReader(again, q_);
  QueueEntry x = Next(again, q_);
  EXPECT_TRUE(x.found);
  EXPECT_EQ(x.text, "work 1");
  EXPECT_FALSE(Next(again, q_).found);
}

}  // namespace
}  // namespace velto::testing
