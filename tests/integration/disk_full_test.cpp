// The road on a disk that fills up: the real fetcher and localiser with the
// data folder on a small tmpfs (or, where none can be mounted, with the
// programs' test switch that makes every write fail as on a full disk). The
// disk fills while pages are being fetched and localised, stays full a
// while, and then gets room again. Every page requested must end fetched
// and localised, or failed with its code: none lost, none left behind in a
// queue, and no file under its final name that is cut short or not
// localised. The failures and the recovery reach the error log.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "channel/lcl_block.h"
#include "runtime/test_faults.h"
#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"

namespace velto::testing {
namespace {

constexpr int kWaitMs = 90000;
constexpr std::size_t kPageBytes = 30000;
constexpr char kEnd[] = "<!-- end of page -->";

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs a shell command quietly; true when it succeeded.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class DiskFull : public ::testing::Test {
 protected:
  DiskFull()
      : server_([](const HttpServer::Request& req, HttpServer&) {
          HttpServer::Reply r;
          r.headers.push_back({"Content-Type", "text/html"});
          const std::string head = "<html><head><title>" + req.path + "</title></head><body><a href=\"/x" +
                                   req.path + "\">x</a>";
          const std::string tail = std::string(kEnd) + "</body></html>";
          r.body = head + std::string(kPageBytes - head.size() - tail.size(), 'w') + tail;
          return r;
        }) {
    // One entry every 20 ms keeps the run short.
    INI_PutV("Main", "LoclInterval", IniValue("{1|0.02}"), h_.ParamPath("Hoardix.ini"), 0);
  }
  ~DiskFull() override {
    // Lazily: the programs still hold files there until the harness ends them.
    if (mounted_) Shell("umount -l '" + data_ + "'");
    ::unsetenv("VELTO_TEST_DISK_FULL_FLAG");
  }

  // The data folder moved onto a tmpfs of `size`; false when no tmpfs can
  // be mounted here.
  bool MountSmallDataFolder(const std::string& size) {
    const std::string aside = h_.prefix().root() + "/data-aside";
    if (!Shell("cp -a '" + data_ + "' '" + aside + "'")) return false;
    if (!Shell("mount -t tmpfs -o size=" + size + ",mode=0755 tmpfs '" + data_ + "'")) return false;
    mounted_ = true;
    if (!Shell("cp -a '" + aside + "/.' '" + data_ + "/'")) return false;
    platform::ProfileClearCache();
    return true;
  }
  std::uint64_t FreeBytes() const {
    struct statvfs st{};
    if (::statvfs(data_.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  }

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

  // Entries of channel 2 at or after the queue's restart point.
  std::size_t Unfinished(const std::string& queue) const {
    const std::int32_t restart = static_cast<std::int32_t>(
        TXT_Val(CHUNK_Get(kDCReqChannel, INI_GetV("Main", "NextNoToStart", queue, INI_MissingMode::kEmpty))));
    std::size_t n = 0;
    for (const auto& e : h_.Entries(queue)) n += e.entry >= restart ? 1 : 0;
    return n;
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
  // code; every file under a page's final name is the whole localised page;
  // the input queues are empty; the log tells of the spell and its end.
  void ExpectNothingLost(int pages) {
    ASSERT_TRUE(WaitForFinished(static_cast<std::size_t>(pages), kWaitMs))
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
      }
    }
    EXPECT_GT(complete, pages / 2);
    // No file under its final name that is not whole and localised.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data_ + "/pages")) {
      const std::string name = entry.path().filename().string();
      if (name.size() < 5 || name.compare(name.size() - 4, 4, ".htm") != 0 || name[0] != 'p') continue;
      ++files;
      SCOPED_TRACE(name);
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(Occurrences(page, std::string(kLclBlockStart)), 1) << "not localised";
      EXPECT_EQ(Occurrences(page, kEnd), 1) << "cut short: " << page.size() << " bytes";
      EXPECT_EQ(Occurrences(page, "<title>/" + name), 1);
    }
    EXPECT_EQ(files, complete);
    // Every entry of the input queues was finished: none is left at or after
    // its reader's restart point (an entry whose erase failed while the disk
    // was full may stay behind it, finished, until the next start's purge).
    EXPECT_TRUE(h_.WaitFor([&] { return Unfinished(h_.ReplyQueue()) == 0; }, kWaitMs))
        << Unfinished(h_.ReplyQueue()) << " unfinished results left in DC_get2locl.ini";
    EXPECT_TRUE(h_.WaitFor([&] { return Unfinished(h_.ReqQueue()) == 0; }, kWaitMs))
        << Unfinished(h_.ReqQueue()) << " unfinished requests left in DC_ReqURL.ini";
    // The spell and its end, with the system's reason, reach the log.
    const std::string log = h_.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG");
    EXPECT_NE(log.find("No space left on device"), std::string::npos) << log.substr(0, 4000);
    EXPECT_NE(log.find("works again"), std::string::npos) << log.substr(0, 4000);
  }

  HttpServer server_;
  FetcherHarness h_;
  const std::string data_ = h_.prefix().drive_c() + "/Velto Data";
  const std::string result_queue_ = h_.ParamPath("DC_locl2velto.ini");
  bool mounted_ = false;
};

TEST_F(DiskFull, TmpfsThatFillsMidwayLosesNoPageAndAllAreDoneOnceItGrows) {
  constexpr int kPages = 300;
  if (::geteuid() != 0 || !MountSmallDataFolder("6m")) GTEST_SKIP() << "no tmpfs can be mounted here";
  StartAndRequest(kPages);
  // 1. The disk fills before the pages are all done.
  ASSERT_TRUE(h_.WaitFor([&] { return FreeBytes() < 64 * 1024; }, kWaitMs)) << "free: " << FreeBytes();
  const std::size_t at_fill = Finished().size();
  EXPECT_LT(at_fill, static_cast<std::size_t>(kPages)) << "the disk filled only after the last page";
  // 2. Full for a while: the programs keep trying and lose nothing.
  h_.WaitFor([] { return false; }, 3000);
  // 3. Room again, without a restart.
  ASSERT_TRUE(Shell("mount -o remount,size=64m '" + data_ + "'"));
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
