#include "fetcher/queue_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <poll.h>

#include "platform/loop.h"
#include "tests/support/temp_folder.h"

namespace velto {
namespace {

// Counts the descriptors the loop's wait found ready: each is a wake-up of
// a fetcher blocked in that wait.
class CountingBackend : public platform::LoopBackend {
 public:
  int Wait(std::vector<pollfd>& fds, int timeout_ms) override {
    const int n = LoopBackend::Wait(fds, timeout_ms);
    if (n > 0) ready += n;
    return n;
  }
  int ready = 0;
};

class QueueWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetLoopForTest();
    platform::SetLoopBackend(&backend_);
  }
  void TearDown() override {
    watch_.Stop();
    platform::SetLoopBackend(nullptr);
    platform::ResetLoopForTest();
  }

  // Starts watching the queue file; false when the watch could not be had.
  bool Start() {
    return watch_.Start(queue_, [this] { ++changes_; });
  }
  // The changes reported by the loop's next pass.
  int Reported() {
    changes_ = 0;
    platform::DoEvents();
    return changes_;
  }
  void Append(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::app) << text; }
  // Writes `text` to a new file and renames it over `path`.
  void Replace(const std::string& path, const std::string& text) {
    const std::string temp = folder_.Path("new.tmp");
    std::ofstream(temp) << text;
    std::filesystem::rename(temp, path);
  }

  CountingBackend backend_;
  testing::TempFolder folder_{"velto-queue-watch"};
  const std::string queue_ = folder_.Path("DC_ReqURL.ini");
  QueueWatch watch_;
  int changes_ = 0;
};

TEST_F(QueueWatchTest, WritesToOtherFilesOfTheFolderDoNotWake) {
  // The result queues exist already; what goes on is writing to them.
  Append(queue_, "[Main]\r\n");
  Append(folder_.Path("DC_get2locl.ini"), "[Main]\r\n");
  Append(folder_.Path("DC_get2locl2.0.ini"), "");
  ASSERT_TRUE(Start());
  Append(folder_.Path("DC_get2locl.ini"), "MaxNo=|1\r\n");
  Append(folder_.Path("DC_get2locl2.0.ini"), "[2]\r\n1=x\r\n");
  backend_.ready = 0;
  EXPECT_EQ(Reported(), 0);
  EXPECT_EQ(backend_.ready, 0);
  Append(queue_, "MaxNo=|1\r\n");
  EXPECT_EQ(Reported(), 1);
}

// The watch on a replaced file would follow the old inode: every write after
// a replacement must still wake, and so must the writes to a file made after
// the watch began.
TEST_F(QueueWatchTest, FileReplacedOrMadeLaterKeepsWaking) {
  struct Case {
    const char* name;
    bool exists_at_start;
  };
  for (const Case& c : {Case{"replaced by rename", true}, Case{"made after start", false}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(queue_);
    if (c.exists_at_start) Append(queue_, "[Main]\r\n");
    ASSERT_TRUE(Start());
    if (c.exists_at_start) {
      Replace(queue_, "[Main]\r\nMaxNo=|1\r\n");
    } else {
      Append(queue_, "[Main]\r\n");
    }
    EXPECT_EQ(Reported(), 1);
    for (int i = 0; i < 2; ++i) {
      Append(queue_, "MaxNo=|" + std::to_string(i + 2) + "\r\n");
      EXPECT_EQ(Reported(), 1) << "write " << i;
    }
    watch_.Stop();
  }
}

}  // namespace
}  // namespace velto
