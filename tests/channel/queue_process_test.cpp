#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/channel/channel_test_support.h"
#include "tests/support/child_process.h"

namespace velto::testing {
namespace {

using QueueProcess = ChannelTest;

// Two writer processes append to channels 2 and 3 of one queue file (and
// so both rewrite its MaxNo) while a third process reads, erases and marks
// finished. Every entry must arrive exactly once, in order per channel.
TEST_F(QueueProcess, TwoWritersAndAReaderLoseNothingAndNeverGoBack) {
  const std::string out = prefix_.root() + "/reader.out";
  pid_t reader = SpawnChild("queue_reader", {prefix_.root(), q_, "2", out, "60"});
  pid_t w2 = SpawnChild("queue_writer", {prefix_.root(), q_, "2", "3"});
  pid_t w3 = SpawnChild("queue_writer", {prefix_.root(), q_, "3", "3"});
  ASSERT_GT(reader, 0);
  ASSERT_GT(w2, 0);
  ASSERT_GT(w3, 0);
  EXPECT_EQ(WaitChild(w2), 0);
  EXPECT_EQ(WaitChild(w3), 0);
  ASSERT_EQ(WaitChild(reader), 0);

  std::ifstream in(out);
  std::map<int, int> last;  // channel -> last number read
  std::map<int, bool> ended;
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    ASSERT_NE(line.rfind("BACK", 0), 0u) << line;
    std::istringstream fields(line);
    int ch = 0, n = 0;
    std::string text;
    fields >> ch >> n >> text;
    ASSERT_TRUE(ch == 2 || ch == 3) << line;
    ASSERT_FALSE(ended[ch]) << "after the end marker: " << line;
    ASSERT_EQ(n, last[ch] + 1) << "missing, repeated or out of order: " << line;
    last[ch] = n;
    const std::string prefix = "W" + std::to_string(ch) + "|";
    if (text == prefix + "END") {
      ended[ch] = true;
    } else {
      ASSERT_EQ(text, prefix + std::to_string(n)) << line;
    }
  }
  EXPECT_TRUE(ended[2]);
  EXPECT_TRUE(ended[3]);
  EXPECT_GT(lines, 60) << "each writer appends at least 30 entries and an end marker";
  EXPECT_EQ(Get("Main", "NextNoToStart", q_), "0|" + std::to_string(last[2] + 1) + "|" +
                                                   std::to_string(last[3] + 1));
}

// A reader that keeps finding no queue file (and so no longer asks the disk
// for it) still reads the first entry as soon as another process has
// written the file.
TEST_F(QueueProcess, AQueueFileWrittenByAnotherProcessIsReadAtOnce) {
  std::vector<std::int32_t> next;
  QueueReadOptions options;
  options.chan_filter = "2";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Q_ReadNext(q_, next, kQSideFileSize, options).found);
  EXPECT_TRUE(runtime::KnownMissing(q_)) << "the file's absence is known without the disk";
  EXPECT_FALSE(Exists(q_)) << "reading an absent queue writes nothing";
  pid_t writer = SpawnChild("queue_writer", {prefix_.root(), q_, "2", "0"});
  ASSERT_GT(writer, 0);
  ASSERT_EQ(WaitChild(writer), 0);
  const QueueEntry e = Q_ReadNext(q_, next, kQSideFileSize, options);
  EXPECT_TRUE(e.found);
  EXPECT_EQ(e.text, "W2|1");
}

}  // namespace
}  // namespace velto::testing
