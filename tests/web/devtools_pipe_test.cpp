/*
 * Checks the framing and call layer that talks to a browser over two pipes, without a browser. A
 * reader cuts the byte stream into messages at NUL bytes. Above it, a scripted peer sits at the
 * far ends of the pipes and shares the test's one event loop, so it can read and answer only while
 * a call or RunNestedUntil is running that loop. The tests set `respond` first, then make calls
 * and compare the status they get with the commands the peer recorded.
 */
#include "web/devtools_pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/loop.h"

namespace velto::web {
namespace {

TEST(DevToolsFrameReaderTest, MessagesSplitAtEveryByteComeOutWhole) {
  // The explicit length 22 keeps the embedded NULs, which a plain C string would end at. It covers
  // four terminated messages, the third of them empty (two NULs in a row). The tail has no
  // terminator, so it must not come out at any cut.
  const std::string stream = std::string("{\"a\":1}\0{}\0\0{\"b\":\"x\"}\0", 22) + "{\"tail";
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    DevToolsFrameReader reader;
    std::vector<std::string> got;
    auto take = [&](std::string&& m) { got.push_back(std::move(m)); };
    ASSERT_TRUE(reader.Feed(std::string_view(stream).substr(0, cut), take));
    ASSERT_TRUE(reader.Feed(std::string_view(stream).substr(cut), take));
    EXPECT_EQ(got, (std::vector<std::string>{"{\"a\":1}", "{}", "", "{\"b\":\"x\"}"})) << cut;
  }
}

TEST(DevToolsFrameReaderTest, OversizedMessageFailsForGood) {
  DevToolsFrameReader reader(8);
  int count = 0;
  auto take = [&](std::string&&) { ++count; };
  // Eight bytes plus the terminator fit a limit of 8: the limit counts the message without its
  // NUL.
  EXPECT_TRUE(reader.Feed(std::string_view("12345678\0", 9), take));
  // 4 + 5 = 9 bytes with no terminator yet, so the reader has to give up on length alone instead
  // of buffering until a NUL comes. Either Feed may be the one that fails.
  EXPECT_FALSE(reader.Feed("1234", take) && reader.Feed("56789", take));
  EXPECT_TRUE(reader.Failed());
  // Even a well-formed message after the failure is refused, and the count stays at 1.
  EXPECT_FALSE(reader.Feed(std::string_view("\0{}\0", 4), take));
  EXPECT_EQ(count, 1);
}

// A scripted browser at the far end of two pipes: it reads commands and
// answers through `respond` (which may also send events or nothing).
class FakePeer {
 public:
  using Respond = std::function<void(FakePeer& peer, const JsonValue& command)>;
  // Pipe a carries commands to the peer and pipe b carries answers back. The peer closes only its
  // own two ends; pipe_to_ and pipe_from_ are handed to the DevToolsPipe under test.
  FakePeer() {
    int a[2], b[2];
    EXPECT_EQ(::pipe2(a, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(b, O_CLOEXEC), 0);
    pipe_to_ = a[1];
    peer_in_ = a[0];
    peer_out_ = b[1];
    pipe_from_ = b[0];
    platform::WatchFd(peer_in_, platform::kIoRead, [this](int, unsigned) { Read(); });
  }
  ~FakePeer() { Hangup(); }
  void Send(const std::string& text) {
    // The trailing NUL ends the message; without it the reader at the other side would go on
    // waiting for more.
    const std::string framed = text + std::string(1, '\0');
    ASSERT_EQ(::write(peer_out_, framed.data(), framed.size()), static_cast<ssize_t>(framed.size()));
  }
  // Echoes the command's id, and its session only if it had one, so the pipe can match the answer.
  // result_json is pasted in as it is and must be valid JSON.
  void Answer(const JsonValue& cmd, const std::string& result_json) {
    std::string session = cmd.Has("sessionId") ? ",\"sessionId\":\"" + cmd.Get("sessionId").AsString() + "\"" : "";
    std::int64_t id = 0;
    cmd.Get("id").AsInt(id);
    Send("{\"id\":" + std::to_string(id) + session + ",\"result\":" + result_json + "}");
  }
  // May run more than once: from a test's `respond`, at end of file and from the destructor. The
  // -1 makes later runs do nothing. The watch is removed before the close, so the loop holds no
  // watch on a closed descriptor.
  void Hangup() {
    if (peer_in_ >= 0) {
      platform::UnwatchFd(peer_in_);
      ::close(peer_in_);
      ::close(peer_out_);
      peer_in_ = peer_out_ = -1;
    }
  }
  int pipe_to_ = -1, pipe_from_ = -1;
  Respond respond;
  std::vector<JsonValue> seen;

 private:
  void Read() {
    char buf[4096];
    ssize_t n = ::read(peer_in_, buf, sizeof buf);
    if (n <= 0) {
      Hangup();
      return;
    }
    // One read may hold several commands or part of one; reader_ keeps the unfinished rest for the
    // next read.
    reader_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), [this](std::string&& m) {
      JsonValue cmd;
      std::string reason;
      ASSERT_TRUE(JsonParse(m, cmd, reason)) << reason;
      // Recorded before `respond` runs, so a script that looks at `seen` finds the current command
      // in it.
      seen.push_back(cmd);
      if (respond) respond(*this, cmd);
    });
  }
  int peer_in_ = -1, peer_out_ = -1;
  DevToolsFrameReader reader_;
};

class DevToolsPipeTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetLoopForTest(); }
  void TearDown() override { platform::ResetLoopForTest(); }
};

TEST_F(DevToolsPipeTest, CallsGetTheirAnswersAndEventsRunAfterTheRead) {
  FakePeer peer;
  DevToolsPipe pipe(peer.pipe_to_, peer.pipe_from_);
  std::vector<std::string> events;
  pipe.SetEventHandler([&](const std::string& method, const JsonValue& params, const std::string& session) {
    events.push_back(method + "|" + params.Get("v").AsString() + "|" + session);
    // A handler may itself call; its answer arrives inside the handler's wait.
    if (method == "Page.loadEventFired") {
      // Uses the event's own session, so the peer must see "S1" on this second command.
      CallResult r = pipe.Call("Runtime.evaluate", {}, session, 20000);
      events.push_back(r.ok() ? "nested " + r.result.Get("v").AsString() : "nested failed");
    }
  });
  peer.respond = [](FakePeer& p, const JsonValue& cmd) {
    const std::string& m = cmd.Get("method").AsString();
    if (m == "Target.getTargets") {
      // The event comes before the answer, in the same read.
      p.Send(R"({"method":"Page.loadEventFired","params":{"v":"e"},"sessionId":"S1"})");
      p.Answer(cmd, R"({"v":"targets"})");
    } else if (m == "Runtime.evaluate") {
      p.Answer(cmd, R"({"v":"inner"})");
    } else {
      std::int64_t id = 0;
      cmd.Get("id").AsInt(id);
      p.Send("{\"id\":" + std::to_string(id) + R"(,"error":{"code":-32601,"message":"'x' wasn't found"}})");
    }
  };
  JsonValue params = JsonValue::MakeObject();
  // Quotes and line ends must be escaped on the way out and arrive unchanged at the peer.
  params.Set("text", JsonValue::Str("a\"b\r\n"));
  CallResult r = pipe.Call("Target.getTargets", params, "", 20000);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.result.Get("v").AsString(), "targets");
  // The call may return before its event has been handled, so the loop runs on until both the
  // event and the nested answer are recorded.
  ASSERT_TRUE(platform::RunNestedUntil([&] { return events.size() >= 2; }, 20000));
  EXPECT_EQ(events, (std::vector<std::string>{"Page.loadEventFired|e|S1", "nested inner"}));
  EXPECT_EQ(peer.seen.at(0).Get("params").Get("text").AsString(), "a\"b\r\n");
  EXPECT_EQ(peer.seen.at(1).Get("sessionId").AsString(), "S1");
  // An empty session means the member is left out altogether, not sent as an empty string.
  EXPECT_FALSE(peer.seen.at(0).Has("sessionId"));

  // "x" falls to the script's last branch, whose error object must come back as status, code and
  // message.
  CallResult e = pipe.Call("x", {}, "", 20000);
  EXPECT_EQ(e.status, CallStatus::kError);
  EXPECT_EQ(e.code, -32601);
  EXPECT_EQ(e.message, "'x' wasn't found");
}

TEST_F(DevToolsPipeTest, UnansweredCallHangsItsSessionUntilTheLateAnswer) {
  FakePeer peer;
  DevToolsPipe pipe(peer.pipe_to_, peer.pipe_from_);
  peer.respond = [](FakePeer& p, const JsonValue& cmd) {
    if (cmd.Get("sessionId").AsString() != "SPIN") p.Answer(cmd, "{}");
  };
  int ticks = 0;
  platform::LoopTimer timer([&] { ++ticks; });
  timer.SetInterval(5);
  timer.SetEnabled(true);
  // The peer stays silent for SPIN, so this call uses up its whole 150 ms.
  CallResult r = pipe.Call("Runtime.evaluate", {}, "SPIN", 150);
  EXPECT_EQ(r.status, CallStatus::kTimedOut);
  EXPECT_GT(ticks, 0);  // timers ran on during the wait
  EXPECT_TRUE(pipe.IsHung("SPIN"));
  // Fails without waiting out the 20 seconds, because the session is already marked as hung.
  EXPECT_EQ(pipe.Call("Runtime.evaluate", {}, "SPIN", 20000).status, CallStatus::kHung);
  EXPECT_EQ(peer.seen.size(), 1u);  // the hung session got no second command
  // Other sessions and the browser itself still answer.
  EXPECT_TRUE(pipe.Call("Target.getTargets", {}, "", 20000).ok());
  EXPECT_TRUE(pipe.Call("Runtime.evaluate", {}, "OTHER", 20000).ok());
  // The late answer ends the hang.
  std::int64_t late_id = 0;
  // The late answer must carry the id of the call that timed out, which is the first command
  // recorded.
  peer.seen.at(0).Get("id").AsInt(late_id);
  peer.Send("{\"id\":" + std::to_string(late_id) + R"(,"sessionId":"SPIN","result":{}})");
  ASSERT_TRUE(platform::RunNestedUntil([&] { return !pipe.IsHung("SPIN"); }, 20000));
  // The first script ignores SPIN, so it has to be replaced before the session can answer again.
  peer.respond = [](FakePeer& p, const JsonValue& cmd) { p.Answer(cmd, "{}"); };
  EXPECT_TRUE(pipe.Call("Runtime.evaluate", {}, "SPIN", 20000).ok());
}

TEST_F(DevToolsPipeTest, CommandsSentTogetherAreAllOutBeforeAnyAnswerAndComeBackInTheirOrder) {
  FakePeer peer;
  DevToolsPipe pipe(peer.pipe_to_, peer.pipe_from_);
  // The browser answers nothing until it holds all three, then answers them
  // last first; one waiting between commands would never see an answer.
  peer.respond = [](FakePeer& p, const JsonValue&) {
    if (p.seen.size() != 3) return;
    // Counts i through 2, 1, 0. Each answer carries its command's method name, so r[0] holding
    // "Page.enable" proves that results are placed by id and not by arrival.
    for (std::size_t i = 3; i-- > 0;) p.Answer(p.seen[i], "{\"n\":\"" + p.seen[i].Get("method").AsString() + "\"}");
  };
  std::vector<DevToolsCommand> commands = {{"Page.enable", {}}, {"Page.addScript", {}}, {"Runtime.run", {}}};
  const std::vector<CallResult> r = pipe.CallAll(std::move(commands), "S1", 20000);
  ASSERT_EQ(r.size(), 3u);
  for (const CallResult& each : r) EXPECT_TRUE(each.ok()) << each.message;
  EXPECT_EQ(r[0].result.Get("n").AsString(), "Page.enable");
  EXPECT_EQ(r[2].result.Get("n").AsString(), "Runtime.run");
  ASSERT_EQ(peer.seen.size(), 3u);
  EXPECT_EQ(peer.seen[1].Get("method").AsString(), "Page.addScript");
  EXPECT_EQ(peer.seen[2].Get("sessionId").AsString(), "S1");

  // One left unanswered: the others keep their answers, the session hangs.
  peer.seen.clear();
  peer.respond = [](FakePeer& p, const JsonValue& cmd) {
    if (cmd.Get("method").AsString() != "Runtime.run") p.Answer(cmd, "{}");
  };
  commands = {{"Page.enable", {}}, {"Runtime.run", {}}};
  // The time-out belongs to the unanswered command alone: part[0] keeps its answer while part[1]
  // reports kTimedOut.
  const std::vector<CallResult> part = pipe.CallAll(std::move(commands), "S2", 150);
  EXPECT_TRUE(part[0].ok());
  EXPECT_EQ(part[1].status, CallStatus::kTimedOut);
  EXPECT_TRUE(pipe.IsHung("S2"));
  commands = {{"Page.enable", {}}};
  // The peer would answer Page.enable, so kHung here comes from the session's state, with one
  // result per command even then.
  EXPECT_EQ(pipe.CallAll(std::move(commands), "S2", 20000).at(0).status, CallStatus::kHung);
}

TEST_F(DevToolsPipeTest, SessionEndingFailsItsWaitingCallsAtOnce) {
  FakePeer peer;
  DevToolsPipe pipe(peer.pipe_to_, peer.pipe_from_);
  peer.respond = [](FakePeer& p, const JsonValue& cmd) {
    // The page closes instead of answering; another session is not touched.
    if (cmd.Get("sessionId").AsString() == "GONE") {
      // The ended session is named inside params; the event itself has no sessionId at the top
      // level.
      p.Send(R"({"method":"Target.detachedFromTarget","params":{"sessionId":"GONE","targetId":"T"}})");
    } else {
      p.Answer(cmd, "{}");
    }
  };
  CallResult r = pipe.Call("Runtime.evaluate", {}, "GONE", 60000);
  EXPECT_EQ(r.status, CallStatus::kDetached);
  EXPECT_TRUE(pipe.IsOpen());
  EXPECT_TRUE(pipe.Call("Runtime.evaluate", {}, "OTHER", 60000).ok());
}

TEST_F(DevToolsPipeTest, BrowserGoneFailsTheWaitingCallAndEveryLaterOne) {
  FakePeer peer;
  DevToolsPipe pipe(peer.pipe_to_, peer.pipe_from_);
  std::vector<std::string> closed;
  pipe.SetClosedHandler([&](const std::string& why) { closed.push_back(why); });
  // Closes both of the peer's ends while the call is still waiting, as a dying browser would.
  peer.respond = [](FakePeer& p, const JsonValue&) { p.Hangup(); };
  CallResult r = pipe.Call("Page.navigate", {}, "S", 60000);
  EXPECT_EQ(r.status, CallStatus::kClosed);
  EXPECT_FALSE(pipe.IsOpen());
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(pipe.Call("Page.navigate", {}, "S", 60000).status, CallStatus::kClosed);
  // The handler runs once, when the channel closes; a later call on the closed pipe fails without
  // running it again.
  EXPECT_EQ(closed.size(), 1u);
}

TEST_F(DevToolsPipeTest, GarbageFromTheBrowserEndsTheChannel) {
  // Three ways to be unreadable: not JSON at all, valid JSON that is not an object, and an object
  // spoiled by a trailing comma.
  for (const std::string bad : {"not json", "[1,2]", "{\"id\":1,}"}) {
    // Each text needs a new peer and pipe, since the one before has closed its channel.
    FakePeer peer;
    DevToolsPipe pipe(peer.pipe_to_, peer.pipe_from_);
    std::string why;
    pipe.SetClosedHandler([&](const std::string& w) { why = w; });
    peer.respond = [&](FakePeer& p, const JsonValue&) { p.Send(bad); };
    EXPECT_EQ(pipe.Call("Target.getTargets", {}, "", 60000).status, CallStatus::kClosed) << bad;
    EXPECT_NE(why.find("unreadable message"), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace velto::web
