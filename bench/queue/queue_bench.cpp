// Entries appended and taken per second through one queue file, the way the
// programs use it: one writer process appends (entry, then MaxNo, under the
// folder lock) while one reader process takes what is there, then erases the
// entries taken and marks them finished together, as the fetcher's poll does.
// Beside it the floor: the same two processes on a plain append-only file,
// each line written and each read made under the same folder lock; the ratio
// of the two is printed. Also the two halves alone in one process, and the
// writer's part of a round alone (its appends to a fresh queue: they decide
// whether the reader's second look finds them all). Run:
//   build/<dir>/bench/queue/queue_bench
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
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
// benchmark started again with "--reader=<queue|plain>" and the root,
// started once per run and kept for all its rounds, as the fetcher is one
// program that polls for as long as it runs. Each round the writer hands it
// the round's file (one line: the Windows path, a tab, the native path) and
// starts the clock once the reader says it is set up for it (one byte, "r"),
// as the fetcher is before its next poll: the queue reader's state loaded
// from the queue file, the plain reader's file opened. The reader ends the
// round with "d" (it took every entry) or "x". The reader's start is not
// measured, and it shares no memory with the writer (a forked copy would
// make the writer fault its own pages in again one by one). Each run begins
// with a round that is not timed: a program's first take runs its code for
// the first time (pages of the program read in, symbols bound), which the
// fetcher pays once and not for every three hundred entries.
class ReaderProcess {
 public:
  explicit ReaderProcess(const char* kind) {
    int to_reader[2], from_reader[2];
    if (::pipe(to_reader) != 0) return;
    if (::pipe(from_reader) != 0) {
      ::close(to_reader[0]);
      ::close(to_reader[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_reader[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_reader[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, to_reader[1]);
    posix_spawn_file_actions_addclose(&actions, from_reader[0]);
    const std::string flag = std::string("--reader=") + kind;
    std::vector<char*> args = {const_cast<char*>("queue_bench"), const_cast<char*>(flag.c_str()),
                               const_cast<char*>(g_root.c_str()), nullptr};
    if (posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_reader[0]);
    ::close(from_reader[1]);
    to_ = to_reader[1];
    from_ = from_reader[0];
  }
  ~ReaderProcess() {
    // End of its input: the reader ends.
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    if (from_ >= 0) ::close(from_);
  }
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  // Hands the reader a round's file; true once it says it is set up.
  bool Begin(const std::string& file, const std::string& native) {
    const std::string line = file + "\t" + native + "\n";
    return pid_ > 0 && ::write(to_, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && Said() == 'r';
  }
  // True when the reader ended the round having taken every entry.
  bool TookAll() { return Said() == 'd'; }

 private:
  char Said() {
    char byte = 0;
    return ::read(from_, &byte, 1) == 1 ? byte : 0;
  }
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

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

// One round: the reader set up for a fresh queue, then the appends; the
// time until the reader has taken them all, or a negative time when the
// reader lost entries or did not answer.
double QueueRound(ReaderProcess& reader) {
  const std::string queue = FreshQueue();
  if (!reader.Begin(queue, "")) return -1;
  const double start = runtime::MonoSeconds();
  for (int i = 1; i <= kPerRound; ++i) Q_Append(queue, Entry(i), 2, kQSideFileSize);
  return reader.TookAll() ? runtime::MonoSeconds() - start : -1;
}

void BM_AppendAndTakeTwoProcesses(benchmark::State& state) {
  Setup();
  ReaderProcess reader("queue");
  if (QueueRound(reader) < 0) state.SkipWithError("the reader did not start");
  for (auto _ : state) {
    if (state.error_occurred()) break;
    const double took = QueueRound(reader);
    if (took < 0) {
      state.SkipWithError("reader lost entries");
      break;
    }
    state.SetIterationTime(took);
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

// One round of the floor, as QueueRound.
double PlainRound(ReaderProcess& reader) {
  const std::string file = FreshQueue() + ".log";
  const std::string native = runtime::ToNative(file);
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (!reader.Begin(file, native)) {
    ::close(fd);
    return -1;
  }
  const double start = runtime::MonoSeconds();
  bool written = true;
  for (int i = 1; i <= kPerRound; ++i) {
    const std::string line = std::to_string(i) + "=" + Entry(i) + "\r\n";
    platform::ProfileLock lock(file);
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) written = false;
  }
  ::close(fd);
  return reader.TookAll() && written ? runtime::MonoSeconds() - start : -1;
}

void BM_PlainAppendFloorTwoProcesses(benchmark::State& state) {
  Setup();
  ReaderProcess reader("plain");
  if (PlainRound(reader) < 0) state.SkipWithError("the reader did not start");
  for (auto _ : state) {
    if (state.error_occurred()) break;
    const double took = PlainRound(reader);
    if (took < 0) {
      state.SkipWithError("reader lost lines");
      break;
    }
    state.SetIterationTime(took);
  }
  state.SetItemsProcessed(state.iterations() * kPerRound);
}
BENCHMARK(BM_PlainAppendFloorTwoProcesses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The writer's part of a round alone: a fresh queue (its files made as the
// appends need them) and the round's appends.
void BM_AppendRoundToAFreshQueue(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    const std::string queue = FreshQueue();
    for (int i = 1; i <= kPerRound; ++i) Q_Append(queue, Entry(i), 2, kQSideFileSize);
  }
  state.SetItemsProcessed(state.iterations() * kPerRound);
}
BENCHMARK(BM_AppendRoundToAFreshQueue)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AppendOnly(benchmark::State& state) {
  Setup();
  const std::string queue = FreshQueue();
  int i = 0;
  for (auto _ : state) Q_Append(queue, Entry(++i), 2, kQSideFileSize);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendOnly)->Unit(benchmark::kMicrosecond);

// Appends as the localiser and the fetcher post their results: a few
// entries at a time (Q_AppendMany), MaxNo written once after them.
void BM_AppendManyOnly(benchmark::State& state) {
  Setup();
  const std::string queue = FreshQueue();
  int i = 0;
  for (auto _ : state) {
    std::vector<std::pair<std::int32_t, std::string>> entries;
    for (int k = 0; k < 3; ++k) entries.emplace_back(2, Entry(++i));
    Q_AppendMany(queue, entries, kQSideFileSize);
  }
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_AppendManyOnly)->Unit(benchmark::kMicrosecond);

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

// The reader program: for each file it is handed, says it is set up, takes
// every entry and says how that went; ends with its input.
int RunReader(const std::string& kind, const char* root) {
  g_root = root;
  runtime::SetPrefix(g_root);
  TXT_InitConsts();
  char line[4096];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos) return 2;
    const std::string file = text.substr(0, tab), native = text.substr(tab + 1);
    // 1. Set up as the fetcher is before a poll: the reader's state loaded
    // from the queue file (its first look at the file), or the plain file
    // opened.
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
    if (::write(STDOUT_FILENO, taken == kPerRound ? "d" : "x", 1) != 1) return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string reader = "--reader=";
  if (argc == 3 && std::string(argv[1]).rfind(reader, 0) == 0) {
    return RunReader(std::string(argv[1]).substr(reader.size()), argv[2]);
  }
  // A reader that died ends its round with an error, not this program.
  std::signal(SIGPIPE, SIG_IGN);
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
