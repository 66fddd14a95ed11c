// Entries appended and taken per second through one queue file, the way the
// programs use it: one writer process appends (entry, then MaxNo, under the
// folder lock) while one reader process reads, erases and marks finished.
// Also the two halves alone in one process. Run:
//   build/<dir>/bench/queue/queue_bench
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "channel/dcreq.h"
#include "channel/queue.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "platform/profile.h"
#include "runtime/clock.h"
#include "runtime/paths.h"

namespace {

using namespace velto;

std::string g_root;
int g_round = 0;

void Setup() {
  if (!g_root.empty()) return;
  g_root = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/velto-queue-bench-" +
           std::to_string(getpid());
  std::filesystem::remove_all(g_root);
  std::filesystem::create_directories(g_root + "/drive_c/q");
  runtime::SetPrefix(g_root);
  TXT_InitConsts();
}

// A fresh queue file per round.
std::string FreshQueue() {
  return "C:\\q\\DC_bench" + std::to_string(++g_round) + ".ini";
}

std::string Entry(int i) {
  DCReqRec r;
  r.ReqId = i;
  r.URL = "http://example.test/page" + std::to_string(i) + ".htm";
  r.OutFile = "C:\\Velto Data\\pages\\example.test\\page" + std::to_string(i) + ".htm.###";
  r.ClientID = "Hoard3600.5";
  return DC_RecToText(r);
}

// Reads until `count` entries were taken; returns how many were.
int ReadAll(const std::string& queue, int count) {
  QueueReader reader;
  Q_LoadReader(reader, queue);
  int taken = 0;
  const double limit = runtime::MonoSeconds() + 120;
  while (taken < count && runtime::MonoSeconds() < limit) {
    std::string text, section;
    std::int32_t ch = 0, n = 0;
    bool hole = false;
    if (Q_ReadNext(queue, text, reader.NextToRead, kQSideFileSize, ch, section, n, hole, "", "",
                   kQSideFileSize, false)) {
      Q_EraseEntry(queue, n, ch, kQSideFileSize);
      Q_PutNextNo(reader, ch, n, queue);
      ++taken;
    }
  }
  return taken;
}

constexpr int kPerRound = 300;

void BM_AppendAndTakeTwoProcesses(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    const std::string queue = FreshQueue();
    const double start = runtime::MonoSeconds();
    pid_t reader = fork();
    if (reader == 0) _exit(ReadAll(queue, kPerRound) == kPerRound ? 0 : 1);
    for (int i = 1; i <= kPerRound; ++i) Q_Append(queue, Entry(i), 2, kQSideFileSize);
    int status = 0;
    waitpid(reader, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("reader lost entries");
    state.SetIterationTime(runtime::MonoSeconds() - start);
  }
  state.SetItemsProcessed(state.iterations() * kPerRound);
}
BENCHMARK(BM_AppendAndTakeTwoProcesses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AppendOnly(benchmark::State& state) {
  Setup();
  const std::string queue = FreshQueue();
  int i = 0;
  for (auto _ : state) Q_Append(queue, Entry(++i), 2, kQSideFileSize);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendOnly)->Unit(benchmark::kMicrosecond);

void BM_TakeOnly(benchmark::State& state) {
  Setup();
  const std::string queue = FreshQueue();
  for (int i = 1; i <= kPerRound; ++i) Q_Append(queue, Entry(i), 2, kQSideFileSize);
  for (auto _ : state) {
    if (ReadAll(queue, kPerRound) != kPerRound) state.SkipWithError("entries missing");
    state.PauseTiming();
    INI_PutV("Main", "NextNoToStart", IniValue(""), queue, 0);
    for (int i = 1; i <= kPerRound; ++i) {
      INI_PutV("2", std::to_string(i), IniValue(Entry(i)), Q_SideFileName(i, 2, queue, kQSideFileSize), 0);
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPerRound);
}
BENCHMARK(BM_TakeOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(g_root);
  return 0;
}
