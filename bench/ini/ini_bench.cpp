// INI_GetV and INI_PutV against the raw profile calls on a queue-sized file,
// so that the layer's own overhead shows as a ratio. Run:
//   build/<dir>/bench/ini/ini_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "platform/profile.h"
#include "runtime/paths.h"

namespace {

const std::string kFile = "C:\\bench\\DC_ReqURL.ini";

// Every benchmark and main call this first; the static flag lets only the first call build the
// file. The library may enter a benchmark function several times while it settles the iteration
// count, and a rebuild each time would wipe the file under test.
void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string root = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/velto-ini-bench";
  // Clears what an earlier run left, so its w keys don't add to the section being searched.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/drive_c/bench");
  // Must precede the first INI_PutV: kFile is a C: path, and its folder was made under this root's
  // drive_c.
  velto::runtime::SetPrefix(root);
  velto::TXT_InitConsts();
  // A queue of 300 numbered records of about 120 characters.
  for (int i = 0; i < 300; ++i) {
    velto::INI_PutV("Queue", std::to_string(i),
                    "http://example.test/page" + std::to_string(i) + ".htm|0|1|2|C:\\cache\\x.htm|" +
                        std::string(60, 'r'),
                    kFile);
  }
}

void BM_IniGetV(benchmark::State& state) {
  Setup();
  int i = 0;
  // Cycles through keys 0 to 299, which Setup wrote, so the lookups hit; call 300 wraps to key 0.
  for (auto _ : state) benchmark::DoNotOptimize(velto::INI_GetV("Queue", std::to_string(i++ % 300), kFile, velto::INI_MissingMode::kMarker));
}
void BM_RawGet(benchmark::State& state) {
  Setup();
  int i = 0;
  std::string buf;
  for (auto _ : state) {
    // The longest record is 113 characters, so a size of 200 holds it whole.
    benchmark::DoNotOptimize(velto::platform::GetPrivateProfileStringA(
        std::string_view("Queue"), std::string_view(std::to_string(i++ % 300)),
        std::string_view("*** not found ***"), buf, 200, kFile));
  }
}
void BM_IniPutV(benchmark::State& state) {
  Setup();
  int i = 0;
  for (auto _ : state) {
    ++i;
    // Rewrites 50 keys, so the section stops growing at 350 entries. A key's next value differs
    // from its last: w1 gets "value 1", then "value 51".
    velto::INI_PutV("Queue", "w" + std::to_string(i % 50), "value " + std::to_string(i), kFile);
  }
}
void BM_RawWrite(benchmark::State& state) {
  Setup();
  int i = 0;
  for (auto _ : state) {
    ++i;
    const std::string k = "w" + std::to_string(i % 50), v = "value " + std::to_string(i);
    velto::platform::WritePrivateProfileStringA(std::string_view("Queue"), std::string_view(k),
                                                std::string_view(v), kFile);
  }
}
BENCHMARK(BM_IniGetV);
BENCHMARK(BM_RawGet);
BENCHMARK(BM_IniPutV);
BENCHMARK(BM_RawWrite);

// Per-second figures of a fixed number of calls, and the layer/raw ratios.
template <class F>
double PerSecond(int n, F f) {
  // Wall time, so waiting on the disk counts, as does building the key strings inside f.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f(i);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return n / s;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Does the work only when a filter left no benchmark to run.
  Setup();
  std::string buf;
  const double get = PerSecond(20000, [](int i) { velto::INI_GetV("Queue", std::to_string(i % 300), kFile, velto::INI_MissingMode::kMarker); });
  const double raw_get = PerSecond(20000, [&](int i) {
    velto::platform::GetPrivateProfileStringA(std::string_view("Queue"), std::string_view(std::to_string(i % 300)),
                                              std::string_view("*** not found ***"), buf, 200, kFile);
  });
  const double put = PerSecond(300, [](int i) { velto::INI_PutV("Queue", "w" + std::to_string(i % 50), "v" + std::to_string(i), kFile); });
  // Same keys and values as the loop above, yet each write still changes the file: w0 holds v250
  // when v0 arrives.
  const double raw_put = PerSecond(300, [](int i) {
    const std::string k = "w" + std::to_string(i % 50), v = "v" + std::to_string(i);
    velto::platform::WritePrivateProfileStringA(std::string_view("Queue"), std::string_view(k), std::string_view(v), kFile);
  });
  // Rates are inverse to times, so raw over layer gives the time ratio: 50000/s against a raw
  // 100000/s prints 2.00.
  std::printf("INI_GetV %.0f/s, raw read %.0f/s, layer/raw time ratio %.2f\n", get, raw_get, raw_get / get);
  std::printf("INI_PutV %.0f/s, raw write %.0f/s, layer/raw time ratio %.2f\n", put, raw_put, raw_put / put);
  benchmark::Shutdown();
  return 0;
}
