// Shared set-up of the HTTP client tests: sockets started, a temporary
// folder for output files, a listener that records every event, and a fetch
// helper that runs the message loop until the fetch ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fetcher/http_client.h"
#include "fetcher/media_types.h"
#include "fetcher/w_inetgetsub.h"
#include "platform/loop.h"
#include "platform/net.h"
#include "platform/window.h"
#include "runtime/module_state.h"
#include "runtime/paths.h"

namespace velto::testing {

// Records a client's events in order.
class Recorder : public WInetGetEvents {
 public:
  void WComplete(std::int32_t) override { End("complete", -1); }
  void WFailed(std::int32_t why, std::int32_t) override { End("failed " + std::to_string(why), why); }
  void WBytesRecd(std::int64_t count, std::int32_t) override { bytes = count; ++bytes_events; }
  void WReqSent(std::int32_t) override { events.push_back("sent"); }
  void WObjectMoved(std::string& url, std::int32_t, std::string_view body, std::int64_t count) override {
    moved_body = std::string(body);
    moved_count = count;
    End("moved " + url, -3);
    if (on_moved) on_moved(url);
  }
  void WErr(std::int32_t error) override { events.push_back("err " + std::to_string(error)); }

  void End(const std::string& event, std::int32_t code) {
    events.push_back(event);
    ended = true;
    why = code;
    ++ends;
  }
  void Clear() { *this = Recorder(); }

  std::vector<std::string> events;
  bool ended = false;
  int ends = 0;
  std::int32_t why = -2;  // -1 complete, -3 moved, else the failure code
  std::int64_t bytes = 0;
  int bytes_events = 0;
  std::string moved_body;
  std::int64_t moved_count = 0;
  std::function<void(std::string&)> on_moved;
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetLoopForTest();
    runtime::ResetModuleStates();
    WIG_SharedStatus() = W_GUStatus();
    WIG_UserAgentLine().clear();
    DCS_MediaTypeRules() = MediaTypeRules();
    std::string description;
    ASSERT_TRUE(WIG_Startup(description));
    char templ[] = "/tmp/velto_fetch_XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
  }

  void TearDown() override {
    WIG_Cleanup();
    platform::net::ResetNetForTest();
    platform::DestroyAllWindowsForTest();
    platform::ResetLoopForTest();
    runtime::ResetModuleStates();
    std::filesystem::remove_all(dir_);
  }

  // The Windows form of an output file in the temporary folder.
  std::string OutFile(const std::string& name = "page.htm") const {
    return runtime::ToWindows(dir_ + "/" + name);
  }
  std::string ReadOut(const std::string& name = "page.htm") const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Runs the loop until every recorder has ended or `timeout_ms` passed. The
  // wait ends as soon as they have: the limit only has to hold on a loaded
  // machine.
  static bool RunUntilEnded(const std::vector<Recorder*>& recorders, int timeout_ms = 60000) {
    return platform::RunNestedUntil(
        [&] {
          for (const Recorder* r : recorders) {
            if (!r->ended) return false;
          }
          return true;
        },
        timeout_ms);
  }

  struct Outcome {
    std::vector<std::string> events;
    std::int32_t why = -2;
    W_GUStatus status;
    std::string body;
    FetchFailure failure = FetchFailure::kNone;
    std::string failure_text;
  };

  Outcome Fetch(const std::string& url, const WInetGetParms* parms = nullptr, bool allow_cache = false,
                bool use_auth = false, const std::string& user = {}, const std::string& pass = {}) {
    w_inetget client;
    Recorder rec;
    client.SetListener(&rec);
    if (parms) client.W_SetInstNProxyParm(*parms);
    client.W_GetURL_OK(url, OutFile(), allow_cache, use_auth, user, pass);
    EXPECT_TRUE(RunUntilEnded({&rec})) << url;
    // Nothing may follow the final event.
    platform::RunNestedUntil([] { return false; }, 10);
    EXPECT_EQ(rec.ends, 1) << url;
    Outcome o{rec.events, rec.why, client.Status(), ReadOut(), client.LastFailure(), client.LastFailureText()};
    // Once ended, nothing is in progress (a redirect leaves its connection
    // to the listener).
    if (rec.why != -3) {
      EXPECT_TRUE(client.phase() == w_inetget::Phase::kClosing || client.phase() == w_inetget::Phase::kIdle)
          << url << ": " << w_inetget::PhaseName(client.phase());
    }
    return o;
  }

  static WInetGetParms Proxy(std::int32_t type, const std::string& host, std::int32_t port) {
    WInetGetParms p;
    p.OptnlPacketSize_IN = 1024;
    p.ProxyType_IN = type;
    p.ProxyHost_IN = host;
    p.ProxyPort_IN = port;
    return p;
  }

  static std::string Url(std::uint16_t port, const std::string& path = "/") {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  std::string dir_;
};

}  // namespace velto::testing
