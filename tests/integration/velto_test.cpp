// Velto as a whole: velto with the real velto-pagegrabber and
// velto-backgroundlocalise in a temporary prefix, watched through their
// windows, queue files and standard error.
#include <signal.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "channel/fetcherr.h"
#include "tests/integration/http_server.h"
#include "tests/integration/velto_harness.h"
#include "tests/support/queue_waiting.h"

namespace velto::testing {
namespace {

// A ping from the test itself (letter "T") with its own reply queue: true
// when the program answers in time. The localiser's ping goes through the
// page fetcher, which forwards it to the localiser's input queue.
bool Answers(std::string_view target) {
  Q_State().reset();
  Q_State().own_letter = "T";
  const std::string reply = VeltoHarness::Param("T_replies.ini");
  const std::string forward = target == kQLetterLocaliser ? VeltoHarness::Param("DC_get2locl.ini") : "";
  std::string key;
  Q_SendPing(target, kQSideFileSize, VeltoHarness::Param("DC_ReqURL.ini"), kQSideFileSize, reply, false, key,
             forward.empty() ? 0 : kQSideFileSize, forward);
  std::vector<std::int32_t> next;
  return VeltoHarness::WaitFor([&] {
    platform::ProfileClearCache();
    QueueReadOptions options;
    options.chan_filter = "1";
    while (Q_ReadNext(reply, next, kQSideFileSize, options).found) {
    }
    return Q_HasReply(key);
  });
}

// Starts Velto with `h`'s settings on a prefix with a pages folder and
// waits until it runs with its fetcher registered under a client id of its
// own (not the stale one the harness lays out).
pid_t StartRegistered(VeltoHarness& h) {
  h.prefix().MakeDir("C:\\Velto Data\\pages");
  const pid_t velto = h.Start();
  EXPECT_TRUE(h.WaitUp()) << h.Stderr(velto);
  EXPECT_TRUE(VeltoHarness::WaitFor([&] {
    const std::string now = h.ClientId();
    return now.starts_with("Hoard2") && now != "Hoard20250101_1.5_42";
  }));
  return velto;
}

// Stops the program with the window `caption` (process `stopped`) until
// Velto has put another process in its place, and returns that process (0
// when none came). A process stopped while it holds the queue folder's file
// lock blocks every other program until it goes on (the profile lock has no
// time limit): then it is let go briefly and stopped again. `on_first_stop`
// runs once, right after the first stop.
std::int32_t StopUntilReplaced(std::int32_t stopped, const char* caption,
                               const std::function<void()>& on_first_stop = {}) {
  std::int32_t replacement = 0;
  for (int attempt = 0; attempt < 5 && replacement == 0; ++attempt) {
    ::kill(stopped, SIGSTOP);
    if (attempt == 0 && on_first_stop) on_first_stop();
    VeltoHarness::WaitFor([&] {
      const std::int32_t now = VeltoHarness::WindowPid(caption);
      if (now != 0 && now != stopped) replacement = now;
      return replacement != 0;
    }, 30000);
    if (replacement == 0) {
      ::kill(stopped, SIGCONT);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  return replacement;
}

TEST(Velto, StartsRestoresRegistersAndEndsInOrder) {
  VeltoHarness h;
  // A missing and a damaged parameter file.
  std::filesystem::remove(h.prefix().NativeExact("C:\\Velto Data\\param\\Hoarddetl.ini"));
  h.prefix().WriteFile("C:\\Velto Data\\param\\HoardSets.ini", std::string("[Main]\r\n\0\0\0", 11));
  // A client id of an earlier run.
  INI_PutV("Main", "CDSwwwgetClients", "{Hoard20250101_1.5_42}", VeltoHarness::Param("Hoardix.ini"), 0);
  INI_PutV("Main", "Hoard20250101_1.5_42", "x", VeltoHarness::Param("DC_ReqURL.ini"), 0);

  const pid_t velto = h.Start();
  ASSERT_TRUE(h.WaitUp()) << h.Stderr(velto);
  const std::int32_t fetcher = VeltoHarness::WindowPid("Velto.wwwget");
  const std::int32_t localiser = VeltoHarness::WindowPid("Velto.locl");
  EXPECT_TRUE(Answers(kQLetterFetcher));
  EXPECT_TRUE(Answers(kQLetterLocaliser));

  // Restored from the installation copies; the damaged file kept aside.
  EXPECT_EQ(h.prefix().ReadFile("C:\\Velto Data\\param\\Hoarddetl.ini"),
            h.prefix().ReadFile("C:\\Velto Data\\param\\install\\Hoarddetl.ini"));
  EXPECT_TRUE(h.prefix().Exists("C:\\Velto Data\\param\\HoardSets.ini.damaged"));
  // The earlier client is dead, this run's client registered.
  ASSERT_TRUE(VeltoHarness::WaitFor([&] {
    const std::string now = h.ClientId();
    return now.starts_with("Hoard2") && now != "Hoard20250101_1.5_42";
  }));
  const std::string id = h.ClientId();
  EXPECT_NE(id, "Hoard20250101_1.5_42");
  platform::ProfileClearCache();
  EXPECT_EQ(INI_GetV("Dead", "Hoard20250101_1.5_42", VeltoHarness::Param("DC_ReqURL.ini"), INI_MissingMode::kEmpty), "True");
  EXPECT_EQ(INI_GetV("Main", id, VeltoHarness::Param("DC_ReqURL.ini"), INI_MissingMode::kEmpty), VeltoHarness::Param("DC_get2locl.ini"));
  // Steps of later parts are named once, not faked; the status window is built.
  const std::string err = h.Stderr(velto);
  EXPECT_EQ(err.find("status window: not available yet"), std::string::npos) << err;
  // The shipped files hold every entry a first start reads: it asks nothing
  // (each question would be a dialog on a display).
  EXPECT_EQ(err.find("Entry or section of ini file missing"), std::string::npos) << err;
  std::set<std::string> notes;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("not available yet") != std::string::npos) EXPECT_TRUE(notes.insert(line).second) << line;
  }

  // Closing Velto asks both background programs to quit; all three end, no
  // caption stays.
  ::kill(velto, SIGTERM);
  EXPECT_EQ(VeltoHarness::WaitExit(velto), 0) << h.Stderr(velto);
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return ::kill(fetcher, 0) != 0 && ::kill(localiser, 0) != 0; }));
  EXPECT_EQ(platform::FindWindow("", "Velto MainTmrFrm"), 0);
  EXPECT_EQ(platform::FindWindow("", "Velto.wwwget"), 0);
  EXPECT_EQ(platform::FindWindow("", "Velto.locl"), 0);
  // The restored sets file holds the one new set this start made.
  platform::ProfileClearCache();
  EXPECT_EQ(INI_GetV("Main", "SetsLdd", VeltoHarness::Param("HoardSets.ini"), INI_MissingMode::kEmpty), "1");
  EXPECT_EQ(INI_GetV("Main", "MaxSetNo", VeltoHarness::Param("HoardSets.ini"), INI_MissingMode::kEmpty), "1");
  // A set without marks shows Amber or Green next; the Yellow counter's
  // loading text is no show-next mark.
  EXPECT_EQ(INI_GetV("1", "CDSSelInx", VeltoHarness::Param("HoardSets.ini"), INI_MissingMode::kEmpty), "2|3");
}

TEST(Velto, OneOfTwoRunsAndContextCommandsAreHandedOver) {
  VeltoHarness h;
  const pid_t a = h.Start();
  const pid_t b = h.Start();
  // Exactly one of two started together runs; the other ends with code 1.
  pid_t refused = 0, runs = 0;
  ASSERT_TRUE(VeltoHarness::WaitFor([&] {
    if (!VeltoHarness::Running(a)) refused = a, runs = b;
    if (!VeltoHarness::Running(b)) refused = b, runs = a;
    return refused != 0;
  }));
  ASSERT_TRUE(h.WaitUp());
  EXPECT_TRUE(VeltoHarness::Running(runs));
  EXPECT_NE(h.Stderr(refused).find("Cannot start two copies of Velto"), std::string::npos);

  // Two commands 0.1 s apart: both handed over, both taken once.
  const pid_t c1 = h.Start({"/FromIEContext/EIB"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const pid_t c2 = h.Start({"/FromIEContext/EIG"});
  EXPECT_EQ(VeltoHarness::WaitExit(c1), 0);
  EXPECT_EQ(VeltoHarness::WaitExit(c2), 0);
  // A code no menu of the toolbar or the context menu lists is refused.
  const pid_t c3 = h.Start({"/FromIEContext/EOXXI"});
  EXPECT_EQ(VeltoHarness::WaitExit(c3), 0);
  ASSERT_TRUE(VeltoHarness::WaitFor([&] {
    const std::string err = h.Stderr(runs);
    return err.find("\"EIB\" taken") != std::string::npos && err.find("\"EIG\" taken") != std::string::npos &&
           err.find("context command refused") != std::string::npos;
  })) << h.Stderr(runs);
  EXPECT_EQ(h.Stderr(runs).find("\"EOXXI\" taken"), std::string::npos);
  const std::string err = h.Stderr(runs);
  // Each taken once. Two programs started 0.1 s apart may hand over in either
  // order on a loaded machine, so the order is not part of the check.
  EXPECT_EQ(err.find("\"EIB\" taken"), err.rfind("\"EIB\" taken"));
  EXPECT_EQ(err.find("\"EIG\" taken"), err.rfind("\"EIG\" taken"));
  ::kill(runs, SIGTERM);
  EXPECT_EQ(VeltoHarness::WaitExit(runs), 0);
}

TEST(Velto, WatchdogRestartsKilledOrStoppedProgramsAndLosesNoRequest) {
  // The first fetch of /p7 hangs, so that request is in flight when its
  // fetcher dies; the restarted fetcher must fetch it again.
  HttpServer server([](const HttpServer::Request& req, HttpServer& s) {
    HttpServer::Reply r;
    r.headers.push_back({"Content-Type", "text/html"});
    r.body = "<html>page</html>";
    if (req.path == "/p7" && s.Count("/p7") <= 1) r.hold_open = true;
    return r;
  });
  VeltoHarness h({{"PingAfter", "1"}, {"KillNRestartIfNoRespAfter", "2"}, {"ShellTimeout", "20"},
                  {"WWWGetRESTARTCnt4Msg", "3"}});
  const pid_t velto = StartRegistered(h);
  ASSERT_FALSE(::testing::Test::HasFailure());

  DC_State().reset();
  DC_InitReqQueue(kVParam);
  DC_State().client_id = h.ClientId();
  auto request = [&](std::int32_t id, const std::string& name) {
    DCReqOpts page;
    page.CacheFolder = "gPAFN_DirPages";
    page.KindList = "HTML";
    page.EM = kTrue;
    page.ReqTime = 0;
    std::string req_id;
    DC_QueueURLReq(id, "C:\\Velto Data\\pages\\" + name + ".htm.###", server.Url("/" + name), page, false,
                   false, "", "", false, kDCReqChannel, req_id);
  };
  // The fetcher is killed while it fetches. Each program is looked up right
  // before its kill (once it has a window): with an answer wait of 2 s the
  // watchdog may already have restarted a program that a loaded machine kept
  // from answering in time.
  request(7, "p7");
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return server.Count("/p7") >= 1; }));
  std::int32_t first = 0;
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return (first = VeltoHarness::WindowPid("Velto.wwwget")) != 0; }))
      << h.Stderr(velto);
  ::kill(first, SIGKILL);
  std::int32_t second = 0;
  ASSERT_TRUE(VeltoHarness::WaitFor([&] {
    second = VeltoHarness::WindowPid("Velto.wwwget");
    return second != 0 && second != first;
  })) << h.Stderr(velto);
  // The request made before the kill arrives after it.
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return server.Count("/p7") >= 2; }));
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return h.prefix().Exists("C:\\Velto Data\\pages\\p7.htm"); }));

  // Then the localiser is killed; a page fetched meanwhile waits in its input
  // queue for the restarted localiser, which hands the result to Velto.
  std::int32_t locl_first = 0;
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return (locl_first = VeltoHarness::WindowPid("Velto.locl")) != 0; }))
      << h.Stderr(velto);
  ::kill(locl_first, SIGKILL);
  request(8, "p8");
  std::int32_t locl_second = 0;
  ASSERT_TRUE(VeltoHarness::WaitFor([&] {
    locl_second = VeltoHarness::WindowPid("Velto.locl");
    return locl_second != 0 && locl_second != locl_first;
  })) << h.Stderr(velto);
  const std::string results = VeltoHarness::Param("DC_locl2velto.ini");
  EXPECT_TRUE(VeltoHarness::WaitFor([&] {
    std::string maxno, section;
    platform::ProfileClearCache();
    return h.prefix().Exists("C:\\Velto Data\\pages\\p8.htm") &&
           Q_NextNo(results, kDCReqChannel, maxno, section) >= 3 && QueueEntriesWaiting(results, kDCReqChannel) == 0;
  })) << h.Stderr(velto);
  // The localiser finishes its input entry only after it posted the result
  // (an end in between localises the entry again): it goes a moment later.
  EXPECT_TRUE(VeltoHarness::WaitFor([&] {
    platform::ProfileClearCache();
    return QueueEntriesWaiting(VeltoHarness::Param("DC_get2locl.ini"), kDCReqChannel) == 0;
  })) << h.Stderr(velto);

  // A fetcher that stops answering is ended and started again.
  const std::int32_t third = StopUntilReplaced(second, "Velto.wwwget");
  ASSERT_NE(third, 0) << h.Stderr(velto) << h.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG");
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return ::kill(second, 0) != 0; }));
  // Three restarts reach the configured count: the warning appears.
  EXPECT_TRUE(VeltoHarness::WaitFor([&] {
    return h.Stderr(velto).find("restarted more times than allowed") != std::string::npos;
  })) << h.Stderr(velto);
  server.Stop();
  ::kill(velto, SIGTERM);
  EXPECT_EQ(VeltoHarness::WaitExit(velto), 0) << h.Stderr(velto);
}

// A localiser that stops answering (stopped, not dead: its window stays) is
// asked to quit, ended and started again once. The quit meant for it passed
// the page fetcher into the localiser's input queue; it must not end the
// localiser started in its place, which localises the pages requested
// meanwhile at once and stays, round after round.
TEST(Velto, AStoppedLocaliserIsReplacedOnceAndTheReplacementStays) {
  HttpServer server([](const HttpServer::Request&, HttpServer&) {
    HttpServer::Reply r;
    r.headers.push_back({"Content-Type", "text/html"});
    r.body = "<html>page</html>";
    return r;
  });
  constexpr int kAnswerWaitSecs = 4;
  constexpr int kPingAfterSecs = 1;
  // One watchdog round: ping the fetcher, wait, ping the localiser, wait, rest.
  constexpr int kRoundMs = (2 * kAnswerWaitSecs + kPingAfterSecs) * 1000;
  VeltoHarness h({{"PingAfter", std::to_string(kPingAfterSecs)},
                  {"KillNRestartIfNoRespAfter", std::to_string(kAnswerWaitSecs)},
                  {"ShellTimeout", "20"},
                  {"WWWGetRESTARTCnt4Msg", "100"}});
  const pid_t velto = StartRegistered(h);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::int32_t stopped = VeltoHarness::WindowPid("Velto.locl");
  ASSERT_NE(stopped, 0);
  DC_State().reset();
  DC_InitReqQueue(kVParam);
  DC_State().client_id = h.ClientId();
  auto localised = [&](const std::string& name) {
    platform::ProfileClearCache();
    return h.prefix().Exists("C:\\Velto Data\\pages\\" + name + ".htm");
  };
  auto restarts_logged = [&] {
    const std::string log = h.prefix().Exists("C:\\Velto Data\\VeltErr.LOG")
                                ? h.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG")
                                : std::string();
    std::size_t n = 0;
    for (std::size_t at = log.find("Restarting background localise process"); at != std::string::npos;
         at = log.find("Restarting background localise process", at + 1)) {
      ++n;
    }
    return n;
  };

  // Stopped, with a page requested while it hangs.
  DCReqOpts page;
  page.CacheFolder = "gPAFN_DirPages";
  page.KindList = "HTML";
  page.ReqTime = 0;
  std::string req_id;
  const std::int32_t replacement = StopUntilReplaced(stopped, "Velto.locl", [&] {
    DC_QueueURLReq(1, "C:\\Velto Data\\pages\\p1.htm.###", server.Url("/p1"), page, false, false, "", "",
                   false, kDCReqChannel, req_id);
  });
  ASSERT_NE(replacement, 0) << h.Stderr(velto) << h.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG");
  const std::size_t restarts = restarts_logged();
  EXPECT_GE(restarts, 1u);
  // The page requested while it hung is localised by the replacement within
  // one round (the margin is for a loaded machine; it takes a moment).
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return localised("p1"); }, kRoundMs + 20000)) << h.Stderr(velto);
  EXPECT_EQ(VeltoHarness::WindowPid("Velto.locl"), replacement);
  // The replacement stays through two more rounds of the watchdog, and no
  // further restart is logged; pages requested now are localised by it.
  DC_QueueURLReq(2, "C:\\Velto Data\\pages\\p2.htm.###", server.Url("/p2"), page, false, false, "", "", false,
                 kDCReqChannel, req_id);
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return localised("p2"); }, kRoundMs + 20000)) << h.Stderr(velto);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * kRoundMs);
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(VeltoHarness::WindowPid("Velto.locl"), replacement)
        << h.Stderr(velto) << h.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(restarts_logged(), restarts) << h.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG");
  server.Stop();
  ::kill(velto, SIGTERM);
  EXPECT_EQ(VeltoHarness::WaitExit(velto), 0) << h.Stderr(velto);
}

}  // namespace
}  // namespace velto::testing

namespace velto::testing {
namespace {

TEST(Velto, FailedStartsEndWithACodeAndAMessage) {
  VeltoHarness h;
  // No data folder.
  h.prefix().WriteFile("C:\\Program Files\\Velto\\Dir.ini", "[Main]\r\nMain Data Dir=C:\\Nowhere\r\n");
  pid_t v = h.Start();
  EXPECT_EQ(VeltoHarness::WaitExit(v), 2);
  // One message, once, naming the entry and the folder.
  const std::string err = h.Stderr(v);
  const std::size_t at = err.find("no data folder");
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_EQ(at, err.rfind("no data folder")) << err;
  EXPECT_NE(err.find("\"C:\\Nowhere\", which does not exist"), std::string::npos) << err;
  EXPECT_EQ(err.find("Error in setup"), std::string::npos) << err;
  // The main settings file missing and no installation copy to restore it.
  h.prefix().WriteFile("C:\\Program Files\\Velto\\Dir.ini", "[Main]\r\nMain Data Dir=C:\\Velto Data\r\n");
  std::filesystem::remove(h.prefix().NativeExact("C:\\Velto Data\\param\\Hoardix.ini"));
  std::filesystem::remove(h.prefix().NativeExact("C:\\Velto Data\\param\\install\\Hoardix.ini"));
  v = h.Start();
  EXPECT_EQ(VeltoHarness::WaitExit(v), 3);
  EXPECT_NE(h.Stderr(v).find("Hoardix.ini is missing or damaged"), std::string::npos) << h.Stderr(v);
  EXPECT_EQ(platform::FindWindow("", "Velto.wwwget"), 0);
  EXPECT_EQ(platform::FindWindow("", "Velto MainTmrFrm"), 0);
  // --help says what the program is and ends at once.
  v = h.Start({"--help"});
  EXPECT_EQ(VeltoHarness::WaitExit(v), 0);
}

}  // namespace
}  // namespace velto::testing

namespace velto::testing {
namespace {

// Two saved sets load in their windows, the last one shown; ending on
// SIGTERM keeps them for the next start, which loads them again.
TEST(Velto, LoadsItsSetsAtEveryStart) {
  VeltoHarness h;
  // Sets as Velto writes them (each with its show-next marks).
  const std::string sets = "[Main]\r\nMaxSetNo=2\r\nSetsLdd=1|2\r\nSetSecName_Save=1\r\n"
                           "[1]\r\nDisplayInx=0|0|0|0|0\r\nCDSSelInx=2|3\r\n[2]\r\nDisplayInx=0|0|0|0|0\r\nCDSSelInx=3\r\n";
  h.prefix().WriteFile("C:\\Velto Data\\param\\HoardSets.ini", sets);
  INI_PutV("Main", "StartupSelSets", "False", VeltoHarness::Param("Hoardix.ini"), 0);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const pid_t velto = h.Start();
    ASSERT_TRUE(h.WaitUp()) << h.Stderr(velto);
    EXPECT_TRUE(VeltoHarness::WaitFor([] { return VeltoHarness::WindowPid(" Velto - 2/2") != 0; }))
        << h.Stderr(velto);
    EXPECT_EQ(VeltoHarness::WindowPid(" Velto - 2/2"), velto);
    ::kill(velto, SIGTERM);
    EXPECT_EQ(VeltoHarness::WaitExit(velto), 0) << h.Stderr(velto);
    // The shipped settings hold every entry a start reads: no question about
    // a missing one (each would be a dialog on a display).
    EXPECT_EQ(h.Stderr(velto).find("Entry or section of ini file missing"), std::string::npos) << h.Stderr(velto);
    platform::ProfileClearCache();
    EXPECT_EQ(INI_GetV("Main", "SetsLdd", VeltoHarness::Param("HoardSets.ini"), INI_MissingMode::kEmpty), "1|2");
    EXPECT_EQ(INI_GetV("Main", "MaxSetNo", VeltoHarness::Param("HoardSets.ini"), INI_MissingMode::kEmpty), "2");
    EXPECT_EQ(VeltoHarness::WindowPid(" Velto - 2/2"), 0);
  }
}

}  // namespace
}  // namespace velto::testing
