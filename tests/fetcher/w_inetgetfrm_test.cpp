/*
 * Drives slot windows against loopback servers and checks what reaches the routines behind them:
 * fetch events, redirects, errors raised in handlers and the time-out check. The fixture swaps the
 * event routine in the global table for one that writes each event down as text, and the tests run
 * a nested event loop until the text they expect comes last. The routine table, the error hook and
 * the slot state are global, so each is put back after use; otherwise one test would act on the
 * next.
 */
#include "fetcher/w_inetgetfrm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/core/host_hooks.h"
#include "fetcher/wwwgetsub.h"
#include "runtime/clock.h"
#include "runtime/vb_error.h"
#include "tests/fetcher/client_fixture.h"
#include "tests/fetcher/loopback_server.h"

namespace velto::testing {
namespace {

class SlotWindowTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The standard routines go in first and one is then replaced, so the others keep their normal
    // behaviour. Events are noted as slot, kind, value and code: "5 -3 3 -1" is slot 5, kind -3,
    // value 3, code -1.
    WGS_Routines() = WGS_SlotRoutines();
    WGS_Routines().WGS_SlotEvent = [this](std::int16_t slot, std::int32_t kind, std::int64_t value,
                                          std::int32_t why) {
      calls_.push_back(std::to_string(slot) + " " + std::to_string(kind) + " " + std::to_string(value) + " " +
                       std::to_string(why));
    };
  }
  // The installed lambdas refer to the fixture and to locals of the test, so they must not stay in
  // the global tables.
  void TearDown() override {
    WGS_Routines() = WGS_SlotRoutines();
    HostHooks().ErrorHandler = nullptr;
    ClientTest::TearDown();
  }
  // Compares the latest event only, so it suits an event that nothing follows, such as the end of
  // a fetch.
  bool RunUntil(const std::string& call) {
    return platform::RunNestedUntil(
        [&] { return !calls_.empty() && calls_.back() == call; }, 60000);
  }
  std::vector<std::string> calls_;
};

TEST_F(SlotWindowTest, EventsReachTheSlotRoutines) {
  LoopbackServer server([](Conn& c) {
    c.ReadHeader();
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc");
  });
  w_inetgetFrm slot(5);
  slot.fInetGet_Slot.W_GetURL_OK(Url(server.port()), OutFile());
  ASSERT_TRUE(RunUntil("5 -4 0 -1"));
  EXPECT_EQ(calls_, (std::vector<std::string>{"5 -2 0 -1", "5 -3 3 -1", "5 -4 0 -1"}));
  calls_.clear();
  // No event loop runs between this call and the check, so the failure has to be reported before
  // the call returns.
  slot.fInetGet_Slot.W_GetURL_OK("ftp://x/", OutFile());
  EXPECT_EQ(calls_, (std::vector<std::string>{"5 1 0 12"}));
}

TEST_F(SlotWindowTest, RedirectKeepsTheOldConnectionsEndFromTheSlot) {
  LoopbackServer target([](Conn& c) {
    c.ReadHeader();
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  LoopbackServer moved([&](Conn& c) {
    c.ReadHeader();
    c.Send("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n\r\n");
    // Keeps the old connection open, so that its end comes from the client's own cancel and not
    // from the server.
    c.HoldUntilClientCloses();
  });
  w_inetgetFrm slot(2);
  std::string seen;
  // The routine gets the Location value as the server sent it, and starts the new fetch on the
  // same client while the old one is still being handled.
  WGS_Routines().WGS_Redirect = [&](std::int16_t, std::string& url) {
    seen = url;
    url = Url(target.port(), "/resolved");
    // Cancelling the old fetch raises WFailed 1, which the slot must not see.
    slot.fInetGet_Slot.W_Disconnect_OK();
    slot.fInetGet_Slot.W_GetURL_OK(url, OutFile());
  };
  slot.fInetGet_Slot.W_GetURL_OK(Url(moved.port()), OutFile());
  ASSERT_TRUE(RunUntil("2 -4 0 -1"));
  EXPECT_EQ(seen, "/elsewhere");
  for (const std::string& call : calls_) EXPECT_NE(call, "2 1 0 1");
  EXPECT_FALSE(slot.dRedirecting);
  EXPECT_EQ(ReadOut(), "ok");
}

TEST_F(SlotWindowTest, HandlerErrorsGoToTheErrorHandler) {
  std::string proc;
  std::int32_t number = 0;
  HostHooks().ErrorHandler = [&](std::int32_t err, HookForm, std::string& name, std::string&) {
    number = err;
    proc = name;
  };
  // The error is raised inside the slot's failure handler, which must catch it and pass on its
  // number and its own name. If it escaped, it would come out of W_GetURL_OK below.
  WGS_Routines().WGS_SlotEvent = [](std::int16_t, std::int32_t, std::int64_t, std::int32_t) {
    runtime::Raise(5);
  };
  w_inetgetFrm slot(0);
  slot.fInetGet_Slot.W_GetURL_OK("ftp://x/", OutFile());
  EXPECT_EQ(number, 5);
  EXPECT_EQ(proc, "fInetGet_Slot_WFailed");

  std::int32_t runtime_error = 0;
  WGS_Routines().WGS_RunTimeErr = [&](std::int32_t err) { runtime_error = err; };
  slot.WErr(13);
  EXPECT_EQ(runtime_error, 13);
}

TEST_F(SlotWindowTest, WatchdogSparesASlotWhoseDataWait) {
  // The server answers only when told, so the data can be left unread.
  std::atomic<bool> go{false};
  LoopbackServer server([&go](Conn& c) {
    c.ReadHeader();
    while (!go) c.Pause(1);
    // Four bytes of a promised 100 keep the fetch unfinished, so it can end only by being timed
    // out.
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
    c.HoldUntilClientCloses();
  });
  WGS_State().reset();
  WGS_State().windows[0] = std::make_unique<w_inetgetFrm>(0);
  w_inetget& client = WGS_State().windows[0]->fInetGet_Slot;
  DCSlotRec& r = WGS_State().slots[0];
  r.Req.Busy = true;
  // Idle time is limited to one second and the whole fetch to an hour, so only the idle limit can
  // be reached here.
  r.TimeLimitSecs = 1;
  r.FetchLimitSecs = 3600;
  r.StartMono = runtime::MonoMicros();
  ASSERT_TRUE(client.W_GetURL_OK(Url(server.port()), OutFile()));
  ASSERT_TRUE(platform::RunNestedUntil([&] { return client.phase() == w_inetget::Phase::kHeader; }, 60000));
  go = true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Sleeps instead of running the event loop, which would let the client read the data that must
  // stay waiting.
  while (client.BytesWaiting() == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GT(client.BytesWaiting(), 0u);
  // Idle for far longer than its limit as far as the slot knows, but its data
  // are there: not timed out.
  r.LastActivityMono = runtime::MonoMicros() - 10 * runtime::kMicrosPerSecond;
  // The last activity was set ten seconds back against a limit of one, so the waiting bytes alone
  // can spare the slot.
  WGS_CheckTimeOuts();
  EXPECT_FALSE(r.TimedOut);
  EXPECT_NE(client.phase(), w_inetget::Phase::kClosing);
  // Once they are read and nothing follows, the limit applies.
  ASSERT_TRUE(platform::RunNestedUntil([&] { return client.BytesWaiting() == 0 && client.Status().GU_BytesRecd == 4; },
                                       60000));
  WGS_CheckTimeOuts();
  EXPECT_TRUE(r.TimedOut);
  EXPECT_EQ(client.phase(), w_inetget::Phase::kClosing);
  // Destroys the window, after which the client reference is no longer valid.
  WGS_State().reset();
}

}  // namespace
}  // namespace velto::testing
