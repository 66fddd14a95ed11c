// The whole road on a disk that fills up, with Velto itself running and
// supervising: the real velto loads a set whose request file lists many
// pages of a loopback server, and its own page fetcher and localiser fetch
// and localise them into a data folder on a small tmpfs, which fills up
// midway. While it is full the localiser is killed and Velto starts it
// again; then the space comes back and the run goes on. Without a restart,
// every page must end fetched and localised (a download that met the full
// disk is fetched again, never failed); no request is left unanswered in
// any queue; no file under a page's final name is cut short or raw. After
// all three programs are ended and started again, Velto's lists still hold
// every page and none is fetched again.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "common/ui/err_handler.h"
#include "tests/integration/http_server.h"
#include "tests/integration/small_disk.h"
#include "tests/integration/velto_harness.h"
#include "tests/support/queue_waiting.h"

namespace velto::testing {
namespace {

constexpr std::size_t kPageBytes = 30000;
constexpr int kPages = 100;
// Room left when Velto starts: about half of the pages fit.
constexpr std::uint64_t kRoomAtStart = 1792 * 1024;

std::string PagePath(int i) { return "/p" + std::to_string(i) + ".htm"; }

class DiskFullWithVelto : public ::testing::Test {
 protected:
  DiskFullWithVelto()
      : server_([](const HttpServer::Request& req, HttpServer&) {
          HttpServer::Reply r;
          r.headers.push_back({"Content-Type", "text/html"});
          r.body = TestPage(req.path, kPageBytes);
          return r;
        }),
        h_({{"PingAfter", "1"}, {"KillNRestartIfNoRespAfter", "2"}}) {}

  // Set "1" loads at every start; its request file lists the pages.
  void WriteSet() {
    std::string text = "[Main]\r\nEN=True\r\nEP=True\r\nEM=False\r\nAbsURLs=";
    for (int i = 1; i <= kPages; ++i) text += (i > 1 ? "|" : "") + std::to_string(i);
    text += "\r\nMaxNo=" + std::to_string(kPages) + "\r\n";
    for (int i = 1; i <= kPages; ++i) {
      text += "[" + std::to_string(i) + "]\r\nAbsURLs=" + server_.Url(PagePath(i)) + "\r\nLnkTxts=p" +
              std::to_string(i) + "\r\n";
    }
    h_.prefix().MakeDir("C:\\Velto Data\\req");
    h_.prefix().MakeDir("C:\\Velto Data\\pages");
    h_.prefix().WriteFile("C:\\Velto Data\\req\\pages.ini", text);
    h_.prefix().WriteFile("C:\\Velto Data\\param\\HoardSets.ini",
                          "[Main]\r\nMaxSetNo=1\r\nSetsLdd=1\r\n[1]\r\nDisplayInx=0|0|0|0|0\r\nCDSSelInx=2|3\r\n"
                          "SrcPAFNs4Hoardix=C:\\Velto Data\\req\\pages.ini\r\n");
    INI_PutV("Main", "StartupSelSets", "False", VeltoHarness::Param("Hoardix.ini"), 0);
    // One localiser entry every 20 ms keeps the run short.
    INI_PutV("Main", "LoclInterval", "{1|0.02}", VeltoHarness::Param("Hoardix.ini"), 0);
  }

  // The file under the page's final name, "" when there is none.
  std::string PageFile(int i) const {
    const std::string name = "p" + std::to_string(i) + ".htm";
    std::error_code ec;
    for (const auto& dir : std::filesystem::directory_iterator(data_ + "/pages", ec)) {
      if (dir.is_directory() && std::filesystem::exists(dir.path() / name)) return (dir.path() / name).string();
    }
    return "";
  }
  std::string Log() const { return h_.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG"); }
  // The fetcher's record of the page's failure with its code, from the log.
  // While the log cannot be written its records are held and written later;
  // past the number held, the log says how many were dropped, and those are
  // looked for in the programs' standard error.
  std::string FailureRecord(int i, const std::string& log, const std::string& err) const {
    const std::string url = "URL: " + server_.Url(PagePath(i)) + ">>";
    for (const std::string* text : {&log, &err}) {
      if (text == &err && log.find("earlier records could not be written") == std::string::npos) break;
      const std::size_t at = text->find(url);
      if (at == std::string::npos) continue;
      const std::size_t start = text->rfind("failed with code", at);
      if (start != std::string::npos) return text->substr(start, at - start);
    }
    return "";
  }

  // No request, result or localiser entry left unanswered.
  static bool QueuesWorkedOff() {
    return QueueEntriesUnfinished(VeltoHarness::Param("DC_ReqURL.ini"), kDCReqChannel) == 0 &&
           QueueEntriesUnfinished(VeltoHarness::Param("DC_get2locl.ini"), kDCReqChannel) == 0 &&
           QueueEntriesUnfinished(VeltoHarness::Param("DC_locl2velto.ini"), kDCReqChannel) == 0;
  }
  // Every page is present or its failure is in the log, and every queue is
  // worked off; looked at every 300 ms at most (reading is not free). The
  // pages take longer on a loaded machine: the wait gives up only when no
  // page has ended for `stall_ms`.
  bool WaitAllEnded(pid_t velto, int stall_ms, bool failures_allowed) {
    auto next = std::chrono::steady_clock::now();
    std::int64_t ended = 0;
    return VeltoHarness::WaitWhileMoving(
        [&] {
          if (std::chrono::steady_clock::now() < next) return false;
          next = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
          const std::string log = failures_allowed ? Log() : "";
          const std::string err = failures_allowed ? h_.Stderr(velto) : "";
          ended = 0;
          for (int i = 1; i <= kPages; ++i) {
            if (!PageFile(i).empty() || (failures_allowed && !FailureRecord(i, log, err).empty())) ++ended;
          }
          return ended == kPages && QueuesWorkedOff();
        },
        [&] { return ended; }, stall_ms);
  }
  bool WaitGone(std::int32_t pid) {
    return VeltoHarness::WaitFor([&] { return ::kill(pid, 0) != 0; });
  }

  HttpServer server_;
  VeltoHarness h_;
  const std::string data_ = h_.prefix().drive_c() + "/Velto Data";
};

TEST_F(DiskFullWithVelto, AFillingDiskLosesNoPageAndEveryPageEndsWithoutARestart) {
  SmallDisk disk(data_, h_.prefix().root() + "/data-aside", "16m");
  if (!disk.mounted()) GTEST_SKIP() << "no small file system for the data folder: " << disk.reason();
  WriteSet();
  ASSERT_TRUE(disk.FillLeaving(kRoomAtStart)) << disk.FreeBytes();
  const pid_t velto = h_.Start();
  ASSERT_TRUE(h_.WaitUp()) << h_.Stderr(velto);

  // 1. The disk fills before the pages are all done.
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return disk.FreeBytes() < 64 * 1024; })) << disk.FreeBytes();
  int present = 0;
  for (int i = 1; i <= kPages; ++i) present += PageFile(i).empty() ? 0 : 1;
  EXPECT_LT(present, kPages) << "the disk filled only after the last page";

  // 2. While it is full the localiser is killed; Velto starts it again.
  const std::int32_t localiser = VeltoHarness::WindowPid(std::string(kLocaliserCaption));
  ASSERT_GT(localiser, 0);
  ::kill(localiser, SIGKILL);
  std::int32_t again = 0;
  ASSERT_TRUE(VeltoHarness::WaitFor([&] {
    again = VeltoHarness::WindowPid(std::string(kLocaliserCaption));
    return again != 0 && again != localiser;
  })) << h_.Stderr(velto);
  // (The filler is still there: the programs' own files come and go.)
  EXPECT_LT(disk.FreeBytes(), 1024 * 1024U) << "the disk had room again when the localiser was started again";

  // 3. Room again, without a restart: every page is fetched and localised.
  //    A download that met the full disk was not failed but kept queued.
  ASSERT_TRUE(disk.RemoveFiller());
  ASSERT_TRUE(WaitAllEnded(velto, kVeltoWaitMs, false)) << h_.Stderr(velto) << Log().substr(0, 4000);
  const std::string log = Log();
  std::map<int, int> fetched;  // page -> fetches so far
  for (int i = 1; i <= kPages; ++i) {
    SCOPED_TRACE(PagePath(i));
    fetched[i] = server_.Count(PagePath(i));
    EXPECT_EQ(WholeLocalisedPageFault(PageFile(i), PagePath(i), kPageBytes), "");
  }
  for (const std::string& text : {log, h_.Stderr(velto)}) {
    const std::size_t code7 = text.find("failed with code 7");
    EXPECT_EQ(code7, std::string::npos) << text.substr(code7 > 300 ? code7 - 300 : 0, 600);
  }
  // The full disk and its end reach the log with the system's reason. The
  // end is logged by the process that met the full disk, once it writes
  // again. A page fetcher cannot post its answer to a ping on a full disk:
  // the watchdog may restart it while the disk is full (the longer the
  // disk stays full, as on a loaded machine, the likelier), and its spell
  // ends with it. The end is then looked for only when no page fetcher was
  // restarted.
  EXPECT_NE(log.find("No space left on device"), std::string::npos) << log.substr(0, 4000);
  if (log.find("Restarting page fetcher") == std::string::npos) {
    EXPECT_NE(log.find("works again"), std::string::npos) << log.substr(0, 4000);
  }
  // Whole records only, though the log lies on the disk that filled.
  for (std::size_t at = 0, end; at < log.size(); at = end + 2) {
    end = std::min(log.find("\r\n", at), log.size());
    const std::string line = log.substr(at, end - at);
    std::string fields[12];
    EXPECT_TRUE(ERR_ParseRecord(line, fields) || line.ends_with("earlier records could not be written)")) << line;
  }
  const std::size_t success = log.find(": Success");
  EXPECT_EQ(success, std::string::npos) << log.substr(success > 300 ? success - 300 : 0, 600);

  // 4. All three programs end and start again: Velto's set still lists every
  //    page, and none is fetched again.
  const std::int32_t fetcher = VeltoHarness::WindowPid(std::string(kFetcherCaption));
  ::kill(velto, SIGTERM);
  ASSERT_EQ(VeltoHarness::WaitExit(velto), 0) << h_.Stderr(velto);
  EXPECT_TRUE(WaitGone(fetcher));
  EXPECT_TRUE(WaitGone(again));
  const pid_t velto2 = h_.Start();
  ASSERT_TRUE(h_.WaitUp()) << h_.Stderr(velto2);
  ASSERT_TRUE(WaitAllEnded(velto2, kVeltoWaitMs, false)) << h_.Stderr(velto2) << Log().substr(0, 4000);
  for (int i = 1; i <= kPages; ++i) {
    SCOPED_TRACE(PagePath(i));
    EXPECT_EQ(WholeLocalisedPageFault(PageFile(i), PagePath(i), kPageBytes), "");
    EXPECT_EQ(server_.Count(PagePath(i)), fetched[i]);
  }
  ::kill(velto2, SIGTERM);
  EXPECT_EQ(VeltoHarness::WaitExit(velto2), 0) << h_.Stderr(velto2);
}

}  // namespace
}  // namespace velto::testing
