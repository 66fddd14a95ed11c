#include "channel/queue_repair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "channel/queue.h"
#include "tests/channel/channel_test_support.h"

namespace velto::testing {
namespace {

class QueueRepairTest : public ChannelTest {
 protected:
  // A queue in use: settings, 150 entries appended on channel 2 (two side
  // files), the first 120 read and erased.
  void Fill() {
    INI_PutV("Main", "TimeOutSecs", "10", q_);
    QueueReader r;
    Q_LoadReader(r, q_);
    for (int i = 1; i <= 150; ++i) Q_Append(q_, "entry " + std::to_string(i), 2, kQSideFileSize);
    for (int i = 1; i <= 120; ++i) {
      QueueReadOptions plain;
      plain.handle_ctl = false;
      const QueueEntry e = Q_ReadNext(q_, r.NextToRead, kQSideFileSize, plain);
      ASSERT_TRUE(e.found);
      Q_EraseEntry(q_, e.n, e.ch, kQSideFileSize);
      Q_PutNextNo(r, e.ch, e.n, q_);
    }
  }
  std::size_t SetAside() const {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(prefix_.NativeExact(param_))) {
      if (e.path().filename().string().find(".damaged-") != std::string::npos) ++n;
    }
    return n;
  }
};

TEST_F(QueueRepairTest, DamagedFileIsSetAsideRepairedAndNumbersGoOn) {
  std::mt19937 rng(7);
  const struct Case {
    const char* what;
    std::function<std::string(const std::string&)> damage;
    bool settings_kept;
  } cases[] = {
      {"cut mid-line", [](const std::string& t) { return t.substr(0, t.size() - 3); }, true},
      {"a 10 MB line", [](const std::string& t) { return t + std::string(10'000'000, 'x') + "\r\n"; }, true},
      {"random bytes",
       [&](const std::string&) {
         std::string junk(4000, '\0');
         for (char& c : junk) c = static_cast<char>(rng() & 0xFF);
         return junk;
       },
       false},
      {"emptied", [](const std::string&) { return std::string("\x01\x02"); }, false},
  };
  Fill();
  std::int32_t last = 150;
  for (const auto& c : cases) {
    prefix_.WriteFile(q_, c.damage(Raw(q_)));
    platform::ProfileClearCache();
    EXPECT_TRUE(Q_CheckQueueFile(q_, kQSideFileSize)) << c.what;
    EXPECT_FALSE(Q_FindDamage(Raw(q_)).damaged()) << c.what;
    EXPECT_EQ(Mode(q_), 0600u) << c.what;
    EXPECT_EQ(Get("Main", "TimeOutSecs", q_) == "10", c.settings_kept) << c.what;
    // MaxNo never goes back: the next append gets a number never used.
    const std::int32_t n = Q_Append(q_, "after " + std::string(c.what), 2, kQSideFileSize);
    EXPECT_GT(n, last) << c.what;
    last = n;
    EXPECT_FALSE(Q_CheckQueueFile(q_, kQSideFileSize)) << "sound now: " << c.what;
  }
  EXPECT_EQ(SetAside(), static_cast<std::size_t>(kQKeptDamagedFiles)) << "older copies removed";
  ASSERT_FALSE(errors_.empty());
  EXPECT_NE(errors_.back().find("Damaged queue file"), std::string::npos) << errors_.back();
  // Entries not yet read are still where they were.
  EXPECT_EQ(Get("2", "121", Q_SideFileName(121, 2, q_, kQSideFileSize)), "entry 121");
}

// Every entry read and erased, then the file lost to damage: no side file
// tells MaxNo any more, but the reader knows how far it read. Its next look
// raises MaxNo back, so the next request gets a number it has not passed.
TEST_F(QueueRepairTest, MaxNoLostWithEveryEntryReadIsRaisedByTheReader) {
  QueueReader r;
  Q_LoadReader(r, q_);
  for (int i = 1; i <= 30; ++i) Q_Append(q_, "entry " + std::to_string(i), 2, kQSideFileSize);
  QueueReadOptions plain;
  plain.handle_ctl = false;
  for (QueueEntry e = Q_ReadNext(q_, r.NextToRead, kQSideFileSize, plain); e.found;
       e = Q_ReadNext(q_, r.NextToRead, kQSideFileSize, plain)) {
    Q_EraseEntry(q_, e.n, e.ch, kQSideFileSize);
  }
  ASSERT_EQ(r.NextToRead[2], 31);
  prefix_.WriteFile(q_, "\x01garbage");
  platform::ProfileClearCache();

  EXPECT_FALSE(Q_HasUnread(q_, r.NextToRead));
  EXPECT_EQ(SetAside(), 1u);
  EXPECT_EQ(Q_Append(q_, "after", 2, kQSideFileSize), 31);
  EXPECT_TRUE(Q_HasUnread(q_, r.NextToRead));
  const QueueEntry e = Q_ReadNext(q_, r.NextToRead, kQSideFileSize, plain);
  EXPECT_TRUE(e.found);
  EXPECT_EQ(e.text, "after");
}

// The same loss, but the appender finds the damage before the reader looks:
// it numbers after the last entry it appended, never from 1, so the reader
// still finds the new entry at its position.
TEST_F(QueueRepairTest, MaxNoLostIsNotNumberedAgainByTheAppenderThatRepairs) {
  QueueReader r;
  Q_LoadReader(r, q_);
  for (int i = 1; i <= 30; ++i) Q_Append(q_, "entry " + std::to_string(i), 1, 0);
  QueueReadOptions plain;
  plain.handle_ctl = false;
  for (QueueEntry e = Q_ReadNext(q_, r.NextToRead, 0, plain); e.found; e = Q_ReadNext(q_, r.NextToRead, 0, plain)) {
    Q_EraseEntry(q_, e.n, e.ch, 0);
  }
  ASSERT_EQ(r.NextToRead[1], 31);
  prefix_.WriteFile(q_, "\x01garbage");
  platform::ProfileClearCache();

  EXPECT_EQ(Q_Append(q_, "after", 1, 0), 31);
  EXPECT_EQ(SetAside(), 1u);
  const QueueEntry e = Q_ReadNext(q_, r.NextToRead, 0, plain);
  EXPECT_TRUE(e.found);
  EXPECT_EQ(e.text, "after");
}

TEST_F(QueueRepairTest, SoundFileIsLeftAlone) {
  Fill();
  const std::string before = Raw(q_);
  EXPECT_FALSE(Q_CheckQueueFile(q_, kQSideFileSize));
  EXPECT_EQ(Q_RepairQueueFile(q_, kQSideFileSize), "");
  EXPECT_EQ(Raw(q_), before);
  EXPECT_EQ(SetAside(), 0u);
}

}  // namespace
}  // namespace velto::testing
