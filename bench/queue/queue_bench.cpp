// Entries appended and taken per second through one queue file, the way the
// programs use it: one writer process appends (entry, then MaxNo, under the
// folder lock) while one reader process takes what is there, then erases the
// entries taken and marks them finished together, as the fetcher's poll does.
// Beside it the floor: the same two processes on a plain append-only file,
// each line written and each read made under the same folder lock; the ratio
// of the two is printed. Also the two halves alone in one process. Run:
//   build/<dir>/bench/queue/queue_bench
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/median_reporter.h"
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

constexpr int kReaderPollMs = 10;
constexpr int kPerRound = 300;

// The reader side runs in a program of its own, as the fetcher does: this
// benchmark started again with "--reader=<queue|plain>", the root, the file
// and its native path. Started before the clock runs; the clock starts
// once the reader says it is ready (one byte on its standard output), so
// neither its start nor a forked copy of the writer's memory (whose pages
// the writer would fault in again one by one) is measured. The programs
// never share memory that way. Ready means set up as the fetcher is at its
// start, before its first poll: the queue reader's state loaded from the
// queue file, the plain reader's file opened. Timed, that one-time set-up
// made the queue reader's first look late and by chance in the middle of
// the writer's appends.
pid_t StartReader(const char* kind, const std::string& file, const std::string& native, int& ready_fd_OUT) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  const std::string flag = std::string("--reader=") + kind;
  std::vector<char*> args = {const_cast<char*>("queue_bench"), const_cast<char*>(flag.c_str()),
                             const_cast<char*>(g_root.c_str()), const_cast<char*>(file.c_str()),
                             const_cast<char*>(native.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  char byte = 0;
  if (pid > 0 && ::read(pipe_fds[0], &byte, 1) != 1) {
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ready_fd_OUT = pipe_fds[0];
  return pid;
}

// True when the reader took every entry.
bool ReaderTookAll(pid_t reader, int ready_fd) {
  int status = 0;
  ::waitpid(reader, &status, 0);
  ::close(ready_fd);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads until `count` entries were taken through `reader` (loaded by the
// caller); returns how many were. Each pass
// looks whether anything is new (without the lock, as the fetcher's poll
// does), then under one lock takes what is there, erases it and marks it
// finished.
int ReadAll(const std::string& queue, int count, QueueReader& reader) {
  int taken = 0;
  const double limit = runtime::MonoSeconds() + 120;
  QueueReadOptions plain;
  plain.handle_ctl = false;
  while (taken < count && runtime::MonoSeconds() < limit) {
    if (!Q_HasUnread(queue, reader.NextToRead)) {
      // Nothing new: the next look a moment later, as a poll makes it (the
      // fetcher's poll interval is 10 ms).
      std::this_thread::sleep_for(std::chrono::milliseconds(kReaderPollMs));
      continue;
    }
    platform::ProfileLock lock(queue);
    std::vector<std::int32_t> numbers;
    std::int32_t ch = 0;
    QueueEntry end;
    for (const QueueEntry& e : Q_ReadMany(queue, reader.NextToRead, kQSideFileSize, kPerRound, end, plain)) {
      Q_MarkTaken(reader, e.ch, e.n);
      numbers.push_back(e.n);
      ch = e.ch;
    }
    if (numbers.empty()) continue;
    Q_EraseEntries(queue, ch, numbers, kQSideFileSize);
    bool moved = false;
    for (std::int32_t n : numbers) moved = Q_FinishTaken(reader, ch, n) || moved;
    if (moved) Q_WriteNextNos(reader, queue);
    taken += static_cast<int>(numbers.size());
  }
  return taken;
}

void BM_AppendAndTakeTwoProcesses(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    const std::string queue = FreshQueue();
    int ready = -1;
    const pid_t reader = StartReader("queue", queue, "", ready);
    if (reader < 0) {
      state.SkipWithError("the reader did not start");
      break;
    }
    const double start = runtime::MonoSeconds();
    for (int i = 1; i <= kPerRound; ++i) Q_Append(queue, Entry(i), 2, kQSideFileSize);
    if (!ReaderTookAll(reader, ready)) state.SkipWithError("reader lost entries");
    state.SetIterationTime(runtime::MonoSeconds() - start);
  }
  state.SetItemsProcessed(state.iterations() * kPerRound);
}
BENCHMARK(BM_AppendAndTakeTwoProcesses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: a plain append-only file, one line appended per entry under the
// folder's profile lock, while a reader process takes what is new by reading
// the tail, under the same lock. Both sides work as the queue's do: the
// writer one append per entry (its file kept open), the reader one look at
// the file's size per pass without the lock, the same pause when nothing is
// new, and a locked read of the new bytes only.
int TakeTail(const std::string& file, int fd, int count) {
  const double limit = runtime::MonoSeconds() + 120;
  int lines = 0;
  off_t taken_to = 0;
  std::string partial;
  while (lines < count && runtime::MonoSeconds() < limit) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= taken_to) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kReaderPollMs));
      continue;
    }
    platform::ProfileLock lock(file);
    char buf[65536];
    for (;;) {
      const ssize_t got = ::pread(fd, buf, sizeof buf, taken_to);
      if (got <= 0) break;
      taken_to += got;
      partial.append(buf, static_cast<std::size_t>(got));
    }
    // Whole lines only: a line being written stays for the next pass.
    std::size_t start = 0;
    for (std::size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1) ++lines;
    partial.erase(0, start);
  }
  return lines;
}

void BM_PlainAppendFloorTwoProcesses(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    const std::string file = FreshQueue() + ".log";
    const std::string native = runtime::ToNative(file);
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
      state.SkipWithError("open");
      break;
    }
    int ready = -1;
    const pid_t reader = StartReader("plain", file, native, ready);
    if (reader < 0) {
      ::close(fd);
      state.SkipWithError("the reader did not start");
      break;
    }
    const double start = runtime::MonoSeconds();
    for (int i = 1; i <= kPerRound; ++i) {
      const std::string line = std::to_string(i) + "=" + Entry(i) + "\r\n";
      platform::ProfileLock lock(file);
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) state.SkipWithError("write");
    }
    ::close(fd);
    if (!ReaderTookAll(reader, ready)) state.SkipWithError("reader lost lines");
    state.SetIterationTime(runtime::MonoSeconds() - start);
  }
  state.SetItemsProcessed(state.iterations() * kPerRound);
}
BENCHMARK(BM_PlainAppendFloorTwoProcesses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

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
    QueueReader reader;
    Q_LoadReader(reader, queue);
    if (ReadAll(queue, kPerRound, reader) != kPerRound) state.SkipWithError("entries missing");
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

// The reader program: says it is ready, takes every entry, and ends with 0
// when it took them all.
int RunReader(const std::string& kind, char** args) {
  g_root = args[0];
  runtime::SetPrefix(g_root);
  TXT_InitConsts();
  const std::string file = args[1], native = args[2];
  // 1. Set up as the fetcher is before its first poll: the reader's state
  // loaded from the queue file (its first look at the file), or the plain
  // file opened.
  QueueReader reader;
  int fd = -1;
  if (kind == "queue") {
    Q_LoadReader(reader, file);
  } else if ((fd = ::open(native.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600)) < 0) {
    return 2;
  }
  // 2. Ready: the clock runs from here.
  if (::write(STDOUT_FILENO, "r", 1) != 1) return 2;
  const int taken = kind == "queue" ? ReadAll(file, kPerRound, reader) : TakeTail(file, fd, kPerRound);
  if (fd >= 0) ::close(fd);
  return taken == kPerRound ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string reader = "--reader=";
  if (argc == 5 && std::string(argv[1]).rfind(reader, 0) == 0) {
    return RunReader(std::string(argv[1]).substr(reader.size()), argv + 2);
  }
  benchmark::Initialize(&argc, argv);
  velto::bench::MedianReporter rates;
  benchmark::RunSpecifiedBenchmarks(&rates);
  const double queue = rates.Rate("BM_AppendAndTakeTwoProcesses");
  const double floor = rates.Rate("BM_PlainAppendFloorTwoProcesses");
  if (queue > 0 && floor > 0) {
    std::printf("entries/s appended and taken: queue %.0f, plain append-only file %.0f, ratio %.2f\n", queue, floor,
                queue / floor);
  }
  std::filesystem::remove_all(g_root);
  return 0;
}
