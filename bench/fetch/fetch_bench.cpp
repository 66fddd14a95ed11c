// Pages per second over loopback: 1,000 small files fetched by 16 HTTP
// clients on the one loop thread, beside curl fetching the same files with 16
// parallel transfers from the same server in the same run. Prints the ratio.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/curl_peer.h"
#include "fetcher/http_client.h"
#include "fetcher/w_inetgetsub.h"
#include "platform/loop.h"
#include "runtime/paths.h"
#include "tests/support/loopback_listen.h"

namespace {

// Both benchmarks take kFiles and kClients, so the two sides do equal work. With 16 transfers and
// 8 server threads, connections beyond the eighth wait in the listen queue.
constexpr int kFiles = 1000;
constexpr int kClients = 16;
constexpr int kServerThreads = 8;

// A small multi-threaded HTTP/1.1 server: one response per connection.
class FileServer {
 public:
  // The listener must exist before the threads start, since Serve reads fd_ at once.
  FileServer() {
    fd_ = velto::testing::ListenLoopback(1024, port_);
    for (int i = 0; i < kServerThreads; ++i) threads_.emplace_back([this] { Serve(); });
  }
  // The shutdown makes the blocked accept4 calls fail, which ends each Serve loop. The descriptor
  // is closed only after the joins, so no thread can accept on a reused number.
  ~FileServer() {
    ::shutdown(fd_, SHUT_RDWR);
    for (auto& t : threads_) t.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  void Serve() {
    for (;;) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::string request;
      char buf[2048];
      // TCP may deliver the request head in pieces, so reading goes on until the blank line that
      // ends it.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      // For "GET /f7.htm HTTP/1.1" the first space is at 3, so start is 4; the next space is at
      // 11, which leaves the 7 characters "/f7.htm".
      const std::size_t start = request.find(' ') + 1;
      const std::string path = request.substr(start, request.find(' ', start) - start);
      // Every file is 512 bytes of text that names it.
      std::string body = "<html><body>" + path + "</body></html>\n";
      // For "/f7.htm" the body is 34 bytes, so 478 dots fill it up.
      body.resize(512, '.');
      const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      ::send(c, response.data(), response.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<std::thread> threads_;
};

FileServer& Server() {
  static FileServer server;
  return server;
}

std::string Folder() {
  static std::string dir = [] {
    char templ[] = "/tmp/velto_bench_fetch_XXXXXX";
    return std::string(::mkdtemp(templ));
  }();
  return dir;
}

std::string FileUrl(int i) {
  return "http://127.0.0.1:" + std::to_string(Server().port()) + "/f" + std::to_string(i) + ".htm";
}

// One slot: fetches the next file each time its fetch ends.
class Slot : public velto::WInetGetEvents {
 public:
  Slot(int* next, int* done, int* failed) : next_(next), done_(done), failed_(failed) {
    client_.SetListener(this);
  }
  // The index is claimed before the fetch starts, so no two slots take the same file. Plain ints
  // suffice because the slots share one loop thread. Once 1000 files are claimed, the slot stays
  // idle.
  void Next() {
    if (*next_ >= kFiles) return;
    const int i = (*next_)++;
    client_.W_GetURL_OK(FileUrl(i), velto::runtime::ToWindows(Folder() + "/v" + std::to_string(i)), true);
  }
  void WComplete(std::int32_t) override {
    ++*done_;
    Next();
  }
  // A failure counts as done too; otherwise the wait in BM_VeltoClients would never see all files
  // ended.
  void WFailed(std::int32_t, std::int32_t) override {
    ++*done_;
    ++*failed_;
    Next();
  }

 private:
  velto::w_inetget client_;
  int* next_;
  int* done_;
  int* failed_;
};

void BM_VeltoClients(benchmark::State& state) {
  std::string description;
  velto::WIG_Startup(description);
  for (auto _ : state) {
    int next = 0, done = 0, failed = 0;
    // Declared after the counters, so the slots are destroyed before the ints they point to.
    std::vector<std::unique_ptr<Slot>> slots;
    for (int i = 0; i < kClients; ++i) slots.push_back(std::make_unique<Slot>(&next, &done, &failed));
    const auto start = std::chrono::steady_clock::now();
    for (auto& s : slots) s->Next();
    // Waits on done, not next: when the last file is claimed, up to 16 fetches are still running.
    velto::platform::RunNestedUntil([&] { return done >= kFiles; }, 120000);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (failed > 0) state.SkipWithError("fetches failed");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_VeltoClients)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CurlParallel(benchmark::State& state) {
  const std::string config = Folder() + "/curl.cfg";
  {
    std::ofstream out(config);
    for (int i = 0; i < kFiles; ++i) {
      velto::bench::CurlFetchEntry(out, FileUrl(i), Folder() + "/c" + std::to_string(i));
    }
  }
  velto::bench::TimeCurlParallel(state, config, kClients, kFiles);
}
BENCHMARK(BM_CurlParallel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  velto::bench::RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The name must match the registered benchmark, and the figures exist only after the run above.
  reporter.PrintRatioToCurl("BM_VeltoClients", "velto");
  std::filesystem::remove_all(Folder());
  benchmark::Shutdown();
  return 0;
}
