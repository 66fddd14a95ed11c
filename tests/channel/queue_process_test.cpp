#include <gtest/gtest.h>

#include <unistd.h>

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

// A reader made by fork alone (no exec) starts with its parent's caches, in
// which the queue file was known to be missing. The parent then appends and
// goes on looking names up and reading the file, as a writer does; the child
// still finds every entry (its caches took none of the notices of the
// parent's writes, and the parent's looks took none of the child's).
TEST_F(QueueProcess, AReaderForkedWhileTheQueueWasMissingReadsWhatItsParentAppends) {
  std::vector<std::int32_t> next;
  QueueReadOptions options;
  options.chan_filter = "2";
  EXPECT_FALSE(Q_ReadNext(q_, next, kQSideFileSize, options).found);
  ASSERT_TRUE(runtime::KnownMissing(q_));
  int ready[2], appended[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(appended), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 1. The child looks once before anything is there, as a polling reader does.
    int code = Q_ReadNext(q_, next, kQSideFileSize, options).found ? 2 : 0;
    char c = 'r';
    if (::write(ready[1], &c, 1) != 1 || ::read(appended[0], &c, 1) != 1) ::_exit(3);
    // 2. Every entry the parent appended is there now.
    for (int n = 1; n <= 3 && code == 0; ++n) {
      const QueueEntry e = Q_ReadNext(q_, next, kQSideFileSize, options);
      if (!e.found) code = 10 + n;
      else if (e.text != "E" + std::to_string(n)) code = 20 + n;
    }
    ::_exit(code);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(Q_Append(q_, "E" + std::to_string(n), 2, kQSideFileSize), n);
  // The parent's own looks after its writes take whatever notices it has.
  EXPECT_FALSE(runtime::KnownMissing(q_));
  ASSERT_EQ(::write(appended[1], &c, 1), 1);
  EXPECT_EQ(WaitChild(child), 0) << "11-13: an entry not found by the child, 2: found before it was there";
  for (int fd : {ready[0], ready[1], appended[0], appended[1]}) ::close(fd);
}

}  // namespace
}  // namespace velto::testing
