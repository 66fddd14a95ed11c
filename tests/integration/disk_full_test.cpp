// The road on a disk that fills up: the real fetcher and localiser with the
// data folder on a small tmpfs (or, where none can be mounted, with the
// programs' test switch that makes every write fail as on a full disk). The
// disk fills while pages are being fetched and localised, stays full a
// while, and then gets room again. Every page requested must end fetched
// and localised, or failed with its code: none lost, none left behind in a
// queue, and no file under its final name that is cut short or not
// localised. The failures and the recovery reach the error log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "runtime/test_faults.h"
#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"
#include "tests/integration/small_disk.h"
#include "tests/support/queue_waiting.h"

namespace velto::testing {
namespace {

constexpr int kWaitMs = 90000;
// Once room is back every page still has to be fetched and localised at the
// localiser's own pace (one entry per tick), after the fetcher's full-disk
// back-off (up to 60 s) has run out: a wait that holds on a loaded machine.
constexpr int kFinishWaitMs = 180000;
constexpr std::size_t kPageBytes = 30000;

class DiskFull : public ::testing::Test {
 protected:
  DiskFull()
      : server_([](const HttpServer::Request& req, HttpServer&) {
          HttpServer::Reply r;
          r.headers.push_back({"Content-Type", "text/html"});
          r.body = TestPage(req.path, kPageBytes);
          return r;
        }) {
    // One entry every 20 ms keeps the run short.
    INI_PutV("Main", "LoclInterval", IniValue("{1|0.02}"), h_.ParamPath("Hoardix.ini"), 0);
  }
  ~DiskFull() override { ::unsetenv("VELTO_TEST_DISK_FULL_FLAG"); }

  // The last record of each request, by request id.
  std::map<std::int32_t, DCReqRec> Finished() const {
    std::map<std::int32_t, DCReqRec> by_id;
    for (const auto& e : h_.Entries(result_queue_)) {
      DCReqRec r = DC_TextToRec(e.text);
      if (r.ReqId > 0 && (r.State.FollowUp & kDCFollowFinished)) by_id[r.ReqId] = r;
    }
    return by_id;
  }
  // Waits with a look at most every 300 ms (reading the queues is not free).
  bool WaitForFinished(std::size_t count, int timeout_ms) {
    auto next = std::chrono::steady_clock::now();
    return h_.WaitFor(
        [&] {
          if (std::chrono::steady_clock::now() < next) return false;
          next = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
          return Finished().size() >= count;
        },
        timeout_ms);
  }

  void StartAndRequest(int pages) {
    h_.Start();
    h_.StartLocaliser();
    DCReqOpts opts;
    opts.CacheFolder = "gPAFN_DirPages";
    opts.KindList = "HTML";
    for (int i = 1; i <= pages; ++i) {
      h_.Request(i, server_.Url("/p" + std::to_string(i) + ".htm"), h_.OutFile("p" + std::to_string(i) + ".htm"),
                 opts);
    }
  }

  // Every request ends finished, complete and localised or failed with a
  // code other than 7 (the full disk fails no download); every file under a page's final name is the whole localised page;
  // the input queues are empty; the log tells of the spell and its end.
  void ExpectNothingLost(int pages) {
    ASSERT_TRUE(WaitForFinished(static_cast<std::size_t>(pages), kFinishWaitMs))
        << "finished: " << Finished().size() << " of " << pages;
    int complete = 0;
    for (const auto& [id, rec] : Finished()) {
      SCOPED_TRACE(id);
      if (rec.LastEvent == kDCEventComplete) {
        ++complete;
        EXPECT_TRUE(rec.State.FollowUp & kDCFollowLocalised);
      } else {
        EXPECT_EQ(rec.LastEvent, kDCEventFailed);
        EXPECT_GT(rec.ErrCode, 0);
        // A download that met the full disk is fetched again, never failed.
        EXPECT_NE(rec.ErrCode, 7) << rec.URL;
      }
    }
    EXPECT_GT(complete, pages / 2);
    // No file under its final name that is not whole and localised.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data_ + "/pages")) {
      const std::string name = entry.path().filename().string();
      if (name.size() < 5 || name.compare(name.size() - 4, 4, ".htm") != 0 || name[0] != 'p') continue;
      ++files;
      EXPECT_EQ(WholeLocalisedPageFault(entry.path().string(), "/" + name, kPageBytes), "") << name;
    }
    EXPECT_EQ(files, complete);
    // Every entry of the input queues was finished: none is left at or after
    // its reader's restart point (an entry whose erase failed while the disk
    // was full may stay behind it, finished, until the next start's purge).
    auto unfinished = [](const std::string& queue) { return QueueEntriesUnfinished(queue, kDCReqChannel); };
    EXPECT_TRUE(h_.WaitFor([&] { return unfinished(h_.ReplyQueue()) == 0; }, kWaitMs))
        << unfinished(h_.ReplyQueue()) << " unfinished results left in DC_get2locl.ini";
    EXPECT_TRUE(h_.WaitFor([&] { return unfinished(h_.ReqQueue()) == 0; }, kWaitMs))
        << unfinished(h_.ReqQueue()) << " unfinished requests left in DC_ReqURL.ini";
    // The spell and its end, with the system's reason, reach the log.
    const std::string log = h_.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG");
    EXPECT_NE(log.find("No space left on device"), std::string::npos) << log.substr(0, 4000);
    EXPECT_NE(log.find("works again"), std::string::npos) << log.substr(0, 4000);
  }

  HttpServer server_;
  FetcherHarness h_;
  const std::string data_ = h_.prefix().drive_c() + "/Velto Data";
  const std::string result_queue_ = h_.ParamPath("DC_locl2velto.ini");
};

TEST_F(DiskFull, TmpfsThatFillsMidwayLosesNoPageAndAllAreDoneOnceItGrows) {
  constexpr int kPages = 300;
  SmallDisk disk(data_, h_.prefix().root() + "/data-aside", "6m");
  if (!disk.mounted()) GTEST_SKIP() << "no small file system for the data folder: " << disk.reason();
  StartAndRequest(kPages);
  // 1. The disk fills before the pages are all done.
  ASSERT_TRUE(h_.WaitFor([&] { return disk.FreeBytes() < 64 * 1024; }, kWaitMs)) << "free: " << disk.FreeBytes();
  const std::size_t at_fill = Finished().size();
  EXPECT_LT(at_fill, static_cast<std::size_t>(kPages)) << "the disk filled only after the last page";
  // 2. Full for a while: the programs keep trying and lose nothing.
  h_.WaitFor([] { return false; }, 3000);
  // 3. Room again, without a restart.
  ASSERT_TRUE(disk.Grow("64m"));
  ExpectNothingLost(kPages);
}

TEST_F(DiskFull, InjectedFullDiskMidwayLosesNoPageAndAllAreDoneOnceItClears) {
  constexpr int kPages = 150;
  if (!runtime::TestWriteFaultsBuiltIn()) GTEST_SKIP() << "built without the full-disk switch";
  const std::string flag = h_.prefix().root() + "/disk-full";
  ::setenv("VELTO_TEST_DISK_FULL_FLAG", flag.c_str(), 1);
  StartAndRequest(kPages);
  // 1. The disk "fills" a third of the way.
  ASSERT_TRUE(WaitForFinished(kPages / 3, kWaitMs));
  { std::ofstream(flag).put('x'); }
  const std::size_t at_fill = Finished().size();
  // 2. Full for a while: nothing more is finished, nothing is lost.
  h_.WaitFor([] { return false; }, 3000);
  EXPECT_LT(Finished().size(), static_cast<std::size_t>(kPages));
  EXPECT_LE(Finished().size(), at_fill + 2) << "results were posted while every write fails";
  // 3. Room again.
  std::filesystem::remove(flag);
  ExpectNothingLost(kPages);
}

}  // namespace
}  // namespace velto::testing
