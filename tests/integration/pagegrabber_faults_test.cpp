// velto-pagegrabber under faults, as a whole program: killed again and again
// while requests flow, its request queue damaged under it, and its prefix on
// a small file system that fills up. Every check waits for an outcome (with
// generous limits); none measures time.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "channel/queue_repair.h"
#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"

namespace velto::testing {
namespace {

namespace stdfs = std::filesystem;
using Reply = HttpServer::Reply;

// "/p/<name>" a small page; "/slow/<name>" the same once Release() was called.
Reply Pages(const HttpServer::Request& req, HttpServer& server) {
  Reply r;
  r.headers.push_back({"Content-Type", "text/html"});
  if (req.path.rfind("/slow/", 0) == 0) server.WaitForRelease();
  r.body = "<html><body>page " + req.path + "</body></html>";
  return r;
}

std::string Body(const std::string& path) { return "<html><body>page " + path + "</body></html>"; }

// Results posted so far (the reply queue's MaxNo: one small read).
std::int32_t PostedCount(const FetcherHarness& h) {
  std::string maxno, section;
  return Q_NextNo(h.ReplyQueue(), kDCReqChannel, maxno, section) - 1;
}

// Every result posted, by request id.
std::map<std::string, std::vector<PostedResult>> ResultsById(const FetcherHarness& h) {
  std::map<std::string, std::vector<PostedResult>> by_id;
  for (const auto& r : h.Results()) by_id[r.Field(1)].push_back(r);
  return by_id;
}

// Waits until `count` distinct requests have results (checking the whole
// reply queue only when its MaxNo has moved).
bool WaitForDistinct(FetcherHarness& h, std::size_t count, int timeout_ms) {
  std::int32_t seen = -1;
  return h.WaitFor(
      [&] {
        const std::int32_t now = PostedCount(h);
        if (now == seen || now < static_cast<std::int32_t>(count)) return false;
        seen = now;
        return ResultsById(h).size() >= count;
      },
      timeout_ms);
}

// A request posted more than once (killed after posting, before erasing)
// carries the same outcome every time: event, code, status and size.
void ExpectOneOutcomePerRequest(const std::map<std::string, std::vector<PostedResult>>& by_id) {
  for (const auto& [id, results] : by_id) {
    for (const auto& r : results) {
      EXPECT_EQ(r.Field(8), results[0].Field(8)) << "request " << id;
      EXPECT_EQ(r.Field(9), results[0].Field(9)) << "request " << id;
      EXPECT_EQ(r.Field(11), results[0].Field(11)) << "request " << id;
      EXPECT_EQ(r.Field(7), results[0].Field(7)) << "request " << id;
    }
  }
}

// 2,000 requests, appended in batches while the fetcher runs, and 20 kill -9
// at random moments, each after some progress: every request is posted, none
// is lost, none posted twice with different outcomes, every page is whole.
TEST(PageGrabberFaults, KillNineLoopLosesNothingAndPostsNoConflict) {
  HttpServer server(Pages);
  FetcherHarness h;
  constexpr int kRequests = 2000;
  constexpr int kKills = 20;
  constexpr int kBatch = kRequests / kKills;
  std::mt19937 rng(15);
  std::int32_t pid = h.Start();
  int appended = 0;
  for (int k = 0; k < kKills; ++k) {
    for (int i = 0; i < kBatch; ++i, ++appended) {
      h.Request(appended + 1, server.Url("/p/" + std::to_string(appended)), h.OutFile("k" + std::to_string(appended)));
    }
    const std::int32_t before = PostedCount(h);
    ASSERT_TRUE(h.WaitFor([&] { return PostedCount(h) > before; }, 120000)) << "no progress before kill " << k;
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 150));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(h.WaitForExit(pid, 60000));
    pid = h.Start();
  }
  ASSERT_TRUE(WaitForDistinct(h, kRequests, 900000)) << ResultsById(h).size() << " of " << kRequests << " posted";
  const auto by_id = ResultsById(h);
  ASSERT_EQ(by_id.size(), static_cast<std::size_t>(kRequests));
  ExpectOneOutcomePerRequest(by_id);
  for (const auto& [id, results] : by_id) {
    EXPECT_EQ(results[0].Field(11), "200") << "request " << id;
    const int i = std::stoi(id) - 1;
    EXPECT_EQ(h.prefix().ReadFile(h.OutFile("k" + std::to_string(i))), Body("/p/" + std::to_string(i))) << i;
  }
}

// DC_ReqURL.ini damaged under the running fetcher while requests flow: the
// file is set aside and repaired, fetching goes on for the requests before
// and after, and only a bounded number of files is made. (That the repair is
// logged is shown by the queue's own tests.)
TEST(PageGrabberFaults, DamagedRequestQueueIsRepairedWhileRequestsFlow) {
  struct Case {
    const char* name;
    std::function<void(const std::string& native)> damage;
  } cases[] = {
      {"cut mid-line",
       [](const std::string& native) {
         const auto size = stdfs::file_size(native);
         stdfs::resize_file(native, size / 2 + 3);
       }},
      {"random bytes",
       [](const std::string& native) {
         std::mt19937 rng(7);
         std::string junk(4096, '\0');
         for (char& c : junk) c = static_cast<char>(rng() % 256);
         std::ofstream(native, std::ios::binary | std::ios::trunc) << junk;
       }},
      {"10 MB line",
       [](const std::string& native) {
         std::ofstream(native, std::ios::binary | std::ios::app) << std::string(10 << 20, 'x') << "\r\n";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server(Pages);
    FetcherHarness h;
    h.Start();
    constexpr int kEach = 30;
    for (int i = 0; i < kEach; ++i) h.Request(i + 1, server.Url("/p/a" + std::to_string(i)), h.OutFile("a" + std::to_string(i)));
    ASSERT_TRUE(h.WaitFor([&] { return PostedCount(h) >= 5; }, 120000));

    const std::string param = h.prefix().drive_c() + "/Velto Data/param";
    c.damage(param + "/DC_ReqURL.ini");
    // The first program to look at the queue (the fetcher's poll, or the
    // client answering its ping) finds the damage and sets the file aside;
    // or a rewrite made under the lock from the version read before the
    // damage (the damage did not take the lock) replaces it whole. Either
    // way the queue file is sound again.
    auto set_aside = [&] {
      int n = 0;
      for (const auto& e : stdfs::directory_iterator(param)) n += e.path().filename().string().find(".damaged-") != std::string::npos;
      return n;
    };
    ASSERT_TRUE(h.WaitFor([&] { return !Q_FindDamage(h.prefix().ReadFile(h.ReqQueue())).damaged(); }, 120000));

    for (int i = 0; i < kEach; ++i) {
      h.Request(kEach + i + 1, server.Url("/p/b" + std::to_string(i)), h.OutFile("b" + std::to_string(i)));
    }
    ASSERT_TRUE(WaitForDistinct(h, 2 * kEach, 300000)) << ResultsById(h).size() << " posted";
    const auto by_id = ResultsById(h);
    ExpectOneOutcomePerRequest(by_id);
    for (const auto& [id, results] : by_id) EXPECT_EQ(results[0].Field(11), "200") << "request " << id;
    // The installed files, the queue, its results queue, their side files
    // and at most the kept damaged copies: nothing piles up.
    std::size_t files = 0, shipped = 0;
    for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(param)) ++files;
    for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(std::string(VELTO_SOURCE_DIR) + "/data/param")) {
      ++shipped;
    }
    EXPECT_LE(set_aside(), kQKeptDamagedFiles);
    EXPECT_LT(files, shipped + 9u);
  }
}

// A file that no process can change while this lives: the immutable
// attribute where the file system has one, else a read-only bind mount of
// the file over itself. `reason` says why neither was possible.
class FrozenFile {
 public:
  explicit FrozenFile(const std::string& native) : path_(native) {
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
    if (immutable_) return;
    if (::mount(native.c_str(), native.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      reason = "neither the immutable attribute nor a bind mount is allowed here (needs root)";
      return;
    }
    mounted_ = true;
    if (::mount(nullptr, native.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      reason = "cannot make a bind mount read-only here";
    }
  }
  ~FrozenFile() { Thaw(); }
  void Thaw() {
    if (immutable_) {
      const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      int flags = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) ::close(fd);
      immutable_ = false;
    }
    if (mounted_) {
      ::umount2(path_.c_str(), MNT_DETACH);
      mounted_ = false;
    }
  }
  std::string reason;

 private:
  std::string path_;
  bool immutable_ = false;
  bool mounted_ = false;
};

// DC_ReqURL.ini made unwritable (immutable, or read-only) while requests
// flow: the requests already queued are still fetched and posted, the
// failed writes are logged, at most one alternative file is made for the
// queue, its settings stay readable, and once the file is writable again new
// requests are fetched as before.
TEST(PageGrabberFaults, UnwritableRequestQueueKeepsFetchingAndMakesOneAlternativeFile) {
  HttpServer server(Pages);
  FetcherHarness h;
  const std::int32_t pid = h.Start();
  constexpr int kEach = 30;
  // The first fetches are held at the server until the file is frozen, so
  // that erasing what they took (and taking the rest) must meet the
  // unwritable file however fast the fetcher is.
  for (int i = 0; i < kEach; ++i) h.Request(i + 1, server.Url("/slow/a" + std::to_string(i)), h.OutFile("a" + std::to_string(i)));
  ASSERT_TRUE(h.WaitFor([&] { return server.Active() >= 5; }, 120000));

  const std::string param = h.prefix().drive_c() + "/Velto Data/param";
  const std::string before = h.prefix().ReadFile(h.ReqQueue());
  FrozenFile frozen(param + "/DC_ReqURL.ini");
  if (!frozen.reason.empty()) {
    server.Release();
    GTEST_SKIP() << frozen.reason;
  }
  server.Release();

  auto alternatives = [&] {
    int n = 0;
    for (const auto& e : stdfs::directory_iterator(param)) n += e.path().filename().string().rfind("DC_ReqURL~", 0) == 0;
    return n;
  };
  ASSERT_TRUE(WaitForDistinct(h, kEach, 300000)) << ResultsById(h).size() << " posted";
  // The fetcher keeps trying to mark and erase what it took; give it time to
  // pile up files if it would.
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(platform::IsProcessAlive(pid)) << "the fetcher died on the unwritable queue";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LE(alternatives(), 1);
  EXPECT_EQ(h.prefix().ReadFile(h.ReqQueue()), before);
  EXPECT_EQ(INI_GetV("Main", "TimeOutSecs", h.ReqQueue(), INI_MissingMode::kEmpty), "10");
  const std::string log = h.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG");
  EXPECT_NE(log.find("DC_ReqURL.ini"), std::string::npos) << "the failed writes were not logged";

  frozen.Thaw();
  for (int i = 0; i < kEach; ++i) {
    h.Request(kEach + i + 1, server.Url("/p/b" + std::to_string(i)), h.OutFile("b" + std::to_string(i)));
  }
  ASSERT_TRUE(WaitForDistinct(h, 2 * kEach, 300000)) << ResultsById(h).size() << " posted";
  const auto by_id = ResultsById(h);
  ExpectOneOutcomePerRequest(by_id);
  for (const auto& [id, results] : by_id) EXPECT_EQ(results[0].Field(11), "200") << "request " << id;
  EXPECT_LE(alternatives(), 1);
  EXPECT_EQ(INI_GetV("Main", "TimeOutSecs", h.ReqQueue(), INI_MissingMode::kEmpty), "10");
  EXPECT_TRUE(platform::IsProcessAlive(pid));
}

// The prefix on a 6 MiB file system that fills up while fetches are under
// way: the fetcher lives on, keeps the results it could not post, posts them
// once space is freed, and fetches new requests as before.
TEST(PageGrabberFaults, FullDiskIsSurvivedAndFetchingResumesWhenSpaceReturns) {
  char mount_point[] = "/tmp/velto-small-XXXXXX";
  ASSERT_NE(mkdtemp(mount_point), nullptr);
  if (::mount("tmpfs", mount_point, "tmpfs", 0, "size=6m") != 0) {
    ::rmdir(mount_point);
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  struct Unmount {
    const char* at;
    ~Unmount() {
      ::umount2(at, MNT_DETACH);
      ::rmdir(at);
    }
  } unmount{mount_point};
  const char* tmp = std::getenv("TMPDIR");
  const std::string saved_tmp = tmp ? tmp : "";
  ::setenv("TMPDIR", mount_point, 1);
  HttpServer server(Pages);
  auto h = std::make_unique<FetcherHarness>();
  if (saved_tmp.empty()) {
    ::unsetenv("TMPDIR");
  } else {
    ::setenv("TMPDIR", saved_tmp.c_str(), 1);
  }
  const std::int32_t pid = h->Start();

  // 1. Twenty fetches held by the server, then the disk filled to the last byte.
  constexpr int kHeld = 20;
  for (int i = 0; i < kHeld; ++i) h->Request(i + 1, server.Url("/slow/" + std::to_string(i)), h->OutFile("s" + std::to_string(i)));
  ASSERT_TRUE(h->WaitFor([&] { return server.Active() >= 16; }, 120000));
  const std::string filler = std::string(mount_point) + "/filler";
  {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(64 << 10, 'f');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
      while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    }
    ::close(fd);
  }

  // 2. The fetches end with nowhere to write; the fetcher lives on.
  server.Release();
  auto all_served = [&] {
    for (int i = 0; i < kHeld; ++i) {
      if (server.Count("/slow/" + std::to_string(i)) == 0) return false;
    }
    return server.Active() == 0;
  };
  ASSERT_TRUE(h->WaitFor(all_served, 120000));
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(platform::IsProcessAlive(pid)) << "the fetcher died on the full disk";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // 3. Space again: everything held is posted, and new requests are fetched.
  stdfs::remove(filler);
  constexpr int kAfter = 10;
  for (int i = 0; i < kAfter; ++i) {
    h->Request(kHeld + i + 1, server.Url("/p/n" + std::to_string(i)), h->OutFile("n" + std::to_string(i)));
  }
  ASSERT_TRUE(WaitForDistinct(*h, kHeld + kAfter, 300000)) << ResultsById(*h).size() << " posted";
  EXPECT_TRUE(platform::IsProcessAlive(pid));
  const auto by_id = ResultsById(*h);
  ExpectOneOutcomePerRequest(by_id);
  // A fetch whose page could not be written whole failed as a disk problem
  // (code 7); none is reported complete with a cut page.
  for (int i = 0; i < kHeld; ++i) {
    const auto it = by_id.find(std::to_string(i + 1));
    ASSERT_NE(it, by_id.end());
    if (it->second[0].Field(9) != "7") {
      EXPECT_EQ(it->second[0].Field(11), "200") << i;
      EXPECT_EQ(h->prefix().ReadFile(h->OutFile("s" + std::to_string(i))), Body("/slow/" + std::to_string(i))) << i;
    }
  }
  for (int i = 0; i < kAfter; ++i) {
    const auto it = by_id.find(std::to_string(kHeld + i + 1));
    ASSERT_NE(it, by_id.end());
    EXPECT_EQ(it->second[0].Field(11), "200");
    EXPECT_EQ(h->prefix().ReadFile(h->OutFile("n" + std::to_string(i))), Body("/p/n" + std::to_string(i)));
  }
  h.reset();
}

}  // namespace
}  // namespace velto::testing
