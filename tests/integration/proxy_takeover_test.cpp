// The proxy of the system taken over at installation and used by the page
// fetcher: velto /1INST reads http_proxy, writes the fetcher's proxy into
// the request queue, and the real velto-pagegrabber then fetches a page of a
// loopback server through a real tinyproxy. Skipped when tinyproxy is not
// installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"
#include "tests/support/peer_process.h"

namespace velto::testing {
namespace {

constexpr char kTinyproxy[] = "/usr/bin/tinyproxy";
// Every wait is bounded with room for a loaded machine.
constexpr int kWaitMs = 90000;

// Sets environment values for the test's lifetime and puts the old ones back.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1) : ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

#ifdef VELTO_VELTO_EXE
TEST(ProxyTakeOver, FirstInstallTakesTheSystemProxyAndTheFetcherUsesIt) {
  if (::access(kTinyproxy, X_OK) != 0) GTEST_SKIP() << "tinyproxy is missing: install the Debian package tinyproxy";
  std::mutex m;
  std::vector<std::string> seen;
  HttpServer server([&](const HttpServer::Request& req, HttpServer&) {
    {
      std::lock_guard<std::mutex> lock(m);
      seen.push_back(req.header);
    }
    HttpServer::Reply r;
    r.headers.push_back({"Content-Type", "text/html"});
    r.body = "<html><body>through the proxy</body></html>";
    return r;
  });
  FetcherHarness h;
  // 1. tinyproxy on a free loopback port, in the foreground, with its
  //    configuration, log and process-id file in the test's own folder.
  const std::string dir = h.prefix().root() + "/tinyproxy";
  std::filesystem::create_directories(dir);
  Peer proxy(
      [&](std::uint16_t port) {
        std::ofstream(dir + "/tinyproxy.conf") << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 8\n"
                                               << "Allow 127.0.0.1\nLogLevel Info\nLogFile \"" << dir
                                               << "/tinyproxy.log\"\nPidFile \"" << dir << "/tinyproxy.pid\"\n";
        return std::vector<std::string>{kTinyproxy, "-d", "-c", dir + "/tinyproxy.conf"};
      },
      dir + "/output.txt");
  ASSERT_TRUE(proxy.ready()) << "tinyproxy did not start; see " << dir;
  const std::uint16_t port = proxy.port();
  // 2. The system's proxy, switched on; velto's installation step takes it over.
  ScopedEnv env;
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(port) + "/";
  env.Set("http_proxy", proxy_url.c_str());
  for (const char* name : {"HTTP_PROXY", "no_proxy", "NO_PROXY"}) env.Set(name, nullptr);
  const std::string velto = h.prefix().drive_c() + "/Program Files/Velto/velto";
  std::filesystem::create_symlink(VELTO_VELTO_EXE, velto);
  const std::int32_t pid = platform::StartProcess("C:\\Program Files\\Velto\\velto.exe", {"/1INST"},
                                                  platform::SW_MINIMIZE);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(h.WaitForExit(pid, kWaitMs));
  platform::ProfileClearCache();
  EXPECT_EQ(INI_GetV("Main", "ProxyAddress", h.ReqQueue(), INI_MissingMode::kMarker), "127.0.0.1");
  EXPECT_EQ(INI_GetV("Main", "ProxyPort", h.ReqQueue(), INI_MissingMode::kMarker), std::to_string(port));
  // 3. The page fetcher fetches through it: the page arrives, and the origin
  //    saw the proxy's Via field.
  h.Request(7, server.Url("/p/proxied"), h.OutFile("proxied"));
  h.Start();
  ASSERT_TRUE(h.WaitForResults(1, kWaitMs));
  const PostedResult r = h.Results()[0];
  EXPECT_EQ(r.Field(11), "200") << r.text;
  EXPECT_EQ(h.prefix().ReadFile(h.OutFile("proxied")), "<html><body>through the proxy</body></html>");
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("tinyproxy"), std::string::npos) << seen[0];
}
#endif

}  // namespace
}  // namespace velto::testing
