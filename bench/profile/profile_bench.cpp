// Reads and writes of a queue-like INI file: "[Q]" with keys 1..2000 holding
// 100-character values. Reads of one key come from the parsed-file cache or,
// with the cache bypassed, from a fresh parse every time; the ratio of the two
// is printed at the end. Cached reads are made as the programs make them, in
// a turn of the event loop (where the change watch is looked at once per
// turn); the same reads made outside any loop, where every read looks at the
// watch, are printed beside them. Writes are measured on a disk folder and,
// where there is one, an in-memory folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/median_reporter.h"
#include "platform/loop.h"
#include "platform/profile.h"
#include "runtime/paths.h"

namespace vp = velto::platform;
namespace stdfs = std::filesystem;

namespace {

constexpr int kKeys = 2000;
const char* const kQueue = "C:\\q\\queue.ini";

std::string g_root;

std::string Value(int i) {
  std::string v = "http://example.com/page" + std::to_string(i) + "|";
  v.resize(100, 'x');
  return v;
}

// A fresh prefix under `base` holding the queue file.
void MakeQueue(const std::string& base) {
  if (!g_root.empty()) stdfs::remove_all(g_root);
  std::string tmpl = base + "/velto-profile-bench-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  g_root = tmpl;
  velto::runtime::SetPrefix(g_root);
  stdfs::create_directories(g_root + "/drive_c/q");
  std::ofstream out(g_root + "/drive_c/q/queue.ini", std::ios::binary);
  out << "[Main]\r\nMaxNo=|" << kKeys << "\r\n[Q]\r\n";
  for (int i = 1; i <= kKeys; ++i) out << i << "=" << Value(i) << "\r\n";
  vp::ProfileClearCache();
}

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (int i = 1; i <= kKeys; ++i) keys.push_back(std::to_string(i));
  return keys;
}

void Read(benchmark::State& state, bool cached) {
  vp::ProfileTesting().bypass_cache = !cached;
  const auto keys = Keys();
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    auto n = vp::GetPrivateProfileStringA("Q", keys[i++ % keys.size()], "*** not found ***", out, 200, kQueue);
    if (n != 100) state.SkipWithError("wrong value");
    benchmark::DoNotOptimize(out.data());
  }
  vp::ProfileTesting().bypass_cache = false;
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadCached(benchmark::State& state) {
  // The reads run as a task of one pass of the loop.
  vp::RunOnLoop([&state] { Read(state, true); });
  vp::DoEvents();
}
void BM_ReadCachedOutsideLoop(benchmark::State& state) { Read(state, true); }
void BM_ReadUncached(benchmark::State& state) { Read(state, false); }

// state.range(0): 0 the disk folder of the prefix, 1 an in-memory folder.
void BM_Write(benchmark::State& state) {
  const bool memory = state.range(0) == 1;
  if (memory && !stdfs::is_directory("/dev/shm")) {
    state.SkipWithError("no /dev/shm");
    return;
  }
  MakeQueue(memory ? "/dev/shm" : stdfs::temp_directory_path().string());
  const auto keys = Keys();
  std::size_t i = 0;
  for (auto _ : state) {
    // Alternate two values so every write changes the file.
    std::string v = Value(static_cast<int>(i)) + (i % 2 ? "a" : "b");
    if (vp::WritePrivateProfileStringA("Q", keys[i % keys.size()], v, kQueue) != 1) state.SkipWithError("write failed");
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  MakeQueue(stdfs::temp_directory_path().string());  // back to a settled disk file for the reads
}

BENCHMARK(BM_ReadCached);
BENCHMARK(BM_ReadCachedOutsideLoop);
BENCHMARK(BM_ReadUncached);
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MakeQueue(stdfs::temp_directory_path().string());
  // The cache trusts a file on its status alone only once the file has
  // settled (time stamps move in coarse ticks): let it settle, as a
  // long-lived settings or queue file is.
  std::this_thread::sleep_for(std::chrono::nanoseconds(vp::ProfileTesting().settle_ns) +
                              std::chrono::milliseconds(100));
  velto::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double cached = reporter.Time("BM_ReadCached");
  const double uncached = reporter.Time("BM_ReadUncached");
  const double outside = reporter.Time("BM_ReadCachedOutsideLoop");
  if (cached > 0 && uncached > 0)
    std::printf("cached/uncached read speed ratio: %.1fx (%.2f us vs %.2f us per read)\n", uncached / cached,
                cached / 1000.0, uncached / 1000.0);
  if (outside > 0 && uncached > 0)
    std::printf("outside the loop (a look per read): %.1fx (%.2f us per read)\n", uncached / outside,
                outside / 1000.0);
  stdfs::remove_all(g_root);
  return 0;
}
