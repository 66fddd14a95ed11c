// Runs the real velto-pagegrabber in a temporary prefix laid out by
// scripts/install and talks to it only as Velto does: through the queue
// files of the param folder (client registration, PingClient echo, page
// requests, results, pings and quit requests) and its window caption.
#pragma once

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "channel/dcreq.h"
#include "channel/fetcherr.h"
#include "channel/queue.h"
#include "common/text/chunk.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "runtime/clock.h"
#include "runtime/module_state.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {

inline constexpr char kParam[] = "C:\\Velto Data\\param\\";
inline constexpr char kProgramExe[] = "C:\\Program Files\\Velto\\velto-pagegrabber.exe";
inline constexpr char kLocaliserExe[] = "C:\\Program Files\\Velto\\velto-backgroundlocalise.exe";

// One result entry as read from the reply queue.
struct PostedResult {
  std::int32_t entry = 0;
  std::string text;
  std::string Field(std::int32_t n) const { return CHUNK_Get(n, text); }
};

class FetcherHarness {
 public:
  // Lays out the prefix, links the built program and writes the settings
  // ("key=value" items of [Main] of DC_ReqURL.ini).
  explicit FetcherHarness(const std::map<std::string, std::string>& settings = {},
                          const std::string& client_id = "Hoard4711") {
    const std::string cmd = std::string("\"") + VELTO_SOURCE_DIR + "/scripts/install\" --no-programs \"" + prefix_.root() +
                            "\" >/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("scripts/install failed");
    std::filesystem::create_symlink(VELTO_PAGEGRABBER_EXE,
                                    prefix_.drive_c() + "/Program Files/Velto/velto-pagegrabber");
    prefix_.MakeDir("C:\\Velto Data\\pages");
    ::setenv("VELTO_PREFIX", prefix_.root().c_str(), 1);
    platform::ProfileClearCache();
    runtime::ResetModuleStates();
    TXT_InitConsts();
    DC_InitReqQueue(kParam);
    DC_InitRsltQueue(kParam);
    DC_State().client_id = client_id;
    reply_queue_ = std::string(kParam) + "DC_get2locl.ini";
    DC_State().reply_queue = reply_queue_;
    std::map<std::string, std::string> all = {{"TimeOutSecs", "10"}, {"ChkIntervalmsecs", "10"}};
    for (const auto& [k, v] : settings) all[k] = v;
    for (const auto& [k, v] : all) INI_PutV("Main", k, IniValue(v), ReqQueue(), 0);
    Register(client_id, reply_queue_);
  }
  ~FetcherHarness() {
    for (std::int32_t pid : pids_) {
      if (platform::IsProcessAlive(pid)) platform::TerminateProcess(pid, -1);
    }
    ::unsetenv("VELTO_PREFIX");
  }

  const TempPrefix& prefix() const { return prefix_; }
  const std::string& ReqQueue() const { return DC_State().req_queue; }
  const std::string& ReplyQueue() const { return reply_queue_; }
  std::string ParamPath(const std::string& name) const { return std::string(kParam) + name; }
  void Register(const std::string& client_id, const std::string& reply_queue) {
    INI_PutV("Main", client_id, IniValue(reply_queue), ReqQueue(), 0);
  }

  std::int32_t Start() {
    const std::int32_t pid = platform::StartProcess(kProgramExe, {}, platform::SW_MINIMIZE);
    pids_.push_back(pid);
    return pid;
  }
  bool WindowShown() { return platform::FindWindow("", "Velto.wwwget") != 0; }
#ifdef VELTO_LOCALISER_EXE
  // Links the built localiser into the program folder (once) and starts it.
  std::int32_t StartLocaliser() {
    const std::string link = prefix_.drive_c() + "/Program Files/Velto/velto-backgroundlocalise";
    if (!std::filesystem::exists(link)) std::filesystem::create_symlink(VELTO_LOCALISER_EXE, link);
    const std::int32_t pid = platform::StartProcess(kLocaliserExe, {}, platform::SW_MINIMIZE);
    pids_.push_back(pid);
    return pid;
  }
#endif

  // Appends a page request as Velto does; returns the entry number.
  std::int32_t Request(std::int32_t req_id, const std::string& url, const std::string& out_file,
                       const DCReqOpts& opts = {}) {
    std::string id;
    DC_QueueURLReq(req_id, out_file, url, opts, false, false, "", "", false, kDCReqChannel, id);
    return std::stoi(id.substr(id.find(']') + 1));
  }
  // The options of a page the localiser localises with its images.
  static DCReqOpts LocalisedPageOpts() {
    DCReqOpts o;
    o.CacheFolder = "gPAFN_DirPages";
    o.KindList = "HTML";
    o.EM = kTrue;
    o.FetchImages = kTrue;
    return o;
  }
  std::string OutFile(const std::string& name) const {
    return std::string("C:\\Velto Data\\pages\\") + name + ".###";
  }

  // Waits while echoing the fetcher's PingClient, as Velto's -41 tick does.
  bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      DC_AnswerPingClient();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Every entry of channel `ch` of `queue` numbered `from` or more, up to its
  // MaxNo. A poller passes the number after the last entry it saw and reads
  // only what is new: an entry below MaxNo is there for good (or is a hole).
  std::vector<PostedResult> Entries(const std::string& queue, std::int32_t ch = kDCReqChannel,
                                    std::int32_t from = 1) const {
    std::vector<PostedResult> out;
    std::string maxno, section;
    const std::int32_t next = Q_NextNo(queue, ch, maxno, section);
    for (std::int32_t n = std::max(from, 1); n < next; ++n) {
      const std::string file = Q_SideFileName(n, ch, queue, kQSideFileSize);
      std::string v = INI_GetV(section, std::to_string(n), file, INI_MissingMode::kMarker);
      if (v.rfind(INI_NotFound, 0) == 0) continue;
      out.push_back({n, v});
    }
    return out;
  }
  std::vector<PostedResult> Results() const { return Entries(reply_queue_); }
  bool WaitForResults(std::size_t count, int timeout_ms) {
    return WaitFor([&] { return Results().size() >= count; }, timeout_ms);
  }
  // The request entries still in the request queue.
  std::size_t PendingRequests() const { return Entries(ReqQueue()).size(); }

  bool WaitForExit(std::int32_t pid, int timeout_ms) {
    return WaitFor([&] { return !platform::IsProcessAlive(pid); }, timeout_ms);
  }

 private:
  TempPrefix prefix_;
  std::string reply_queue_;
  std::vector<std::int32_t> pids_;
};

}  // namespace velto::testing
