// Start-up time of Velto: wall time from starting velto until all three
// programs answer a ping (velto echoes its client ping, the page fetcher and
// the localiser answer queue pings), beside the floors: the page fetcher
// started alone until it answers, and the localiser started alone until it
// answers. Then the same start with 50 loaded sets of 1,000 pages each
// (50,000 pages, none on disk, so every page is queued for its fetch),
// beside the start with no sets in the same round. The sets' lists are
// loaded once a 51st, empty set's window is up (sets load in order), and the
// three programs then answer as before. Prints the medians, the ratio of the
// whole start to the fetcher's floor and of the start with sets to the one
// without, velto's CPU time by then (under load velto gets a share of one
// core, so its wall time follows its CPU time), and velto's peak resident
// memory (VmHWM, read once all three answer, before velto is stopped) with
// sets and without.
//
//   bench_startup [rounds] [sets]     (default 5 rounds, 50 sets)
//
// VELTO_STARTUP_KEEP names a new or empty folder: the data folder of the
// last start with sets is copied there once its last set window is up (the
// queue files and request files velto wrote, for comparing two builds).
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/support/keep_copy.h"
#include "bench/support/process_cpu.h"
#include "platform/process.h"
#include "tests/integration/velto_harness.h"

namespace {

using velto::testing::VeltoHarness;
using Clock = std::chrono::steady_clock;

// Sends a ping from "T" into `queue` for `target`; true when it answers in
// time. With a forward queue the ping passes the fetcher first.
bool Answers(std::string_view target, const std::string& queue, const std::string& forward = "") {
  velto::Q_State().reset();
  velto::Q_State().own_letter = "T";
  const std::string reply = VeltoHarness::Param("T_replies.ini");
  std::string key;
  velto::Q_SendPing(target, velto::kQSideFileSize, queue, velto::kQSideFileSize, reply, false, key,
                    forward.empty() ? 0 : velto::kQSideFileSize, forward);
  std::vector<std::int32_t> next;
  return VeltoHarness::WaitFor([&] {
    velto::platform::ProfileClearCache();
    velto::QueueReadOptions options;
    options.chan_filter = "1";
    while (velto::Q_ReadNext(reply, next, velto::kQSideFileSize, options).found) {
    }
    return velto::Q_HasReply(key);
  });
}

// Velto's liveness echo: a client ping written where the fetcher writes it
// comes back in the request queue once velto's result tick ran.
bool VeltoAnswers(const std::string& client_id) {
  const std::string value = client_id + "|bench" + std::to_string(velto::platform::CurrentProcessId());
  velto::INI_PutV("Main", "PingClient", value, VeltoHarness::Param("DC_RsltGetURL.ini"), 0);
  return VeltoHarness::WaitFor([&] {
    velto::platform::ProfileClearCache();
    return velto::INI_GetV("Main", "PingClient", VeltoHarness::Param("DC_ReqURL.ini"),
                           velto::INI_MissingMode::kEmpty) == value;
  });
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// One background program started alone until it answers a ping posted
// straight into its own input queue.
double Alone(const char* exe, const char* caption, std::string_view letter, const char* queue) {
  VeltoHarness h;
  const auto start = Clock::now();
  const std::int32_t pid = velto::platform::StartProcess(exe, {}, velto::platform::SW_MINIMIZE);
  const bool ok = VeltoHarness::WaitFor([&] { return VeltoHarness::WindowPid(caption) != 0; }) &&
                  Answers(letter, VeltoHarness::Param(queue));
  const double t = Seconds(start);
  velto::platform::TerminateProcess(pid, 5000);
  return ok ? t : -1;
}

constexpr int kReqFilesPerSet = 10;
constexpr int kLinksPerFile = 100;

// `sets` sets of kReqFilesPerSet request files of kLinksPerFile links each,
// loaded at start without the selection dialog, then one empty set whose
// window says the others are in. The pages point at a closed local port, so
// their fetches fail at once.
void WriteSets(const VeltoHarness& h, int sets) {
  std::string hoard = "[Main]\r\nMaxSetNo=" + std::to_string(sets + 1) + "\r\nSetsLdd=";
  for (int s = 1; s <= sets + 1; ++s) hoard += (s > 1 ? "|" : "") + std::to_string(s);
  hoard += "\r\nSetSecName_Save=1\r\n";
  for (int s = 1; s <= sets; ++s) {
    std::string files;
    for (int f = 0; f < kReqFilesPerSet; ++f) {
      const std::string name = "C:\\Velto Data\\req\\s" + std::to_string(s) + "r" + std::to_string(f) + ".INI";
      std::string list, body;
      for (int l = 0; l < kLinksPerFile; ++l) {
        const int n = l + 2;
        list += (l ? "|" : "") + std::to_string(n);
        body += "[" + std::to_string(n) + "]\r\nAbsURLs=http://127.0.0.1:9/s" + std::to_string(s) + "/p" +
                std::to_string(f * kLinksPerFile + l) + ".htm\r\nLnkTxts=Link " + std::to_string(l) +
                "\r\nOverrdPAFN=||\r\n";
      }
      h.prefix().WriteFile(name, "[Main]\r\nReqSeqNo=" + std::to_string(f + 1) +
                                     "\r\nEM=False\r\nEN=False\r\nEP=False\r\nAbsURLs=" + list +
                                     "\r\nMaxNo=" + std::to_string(kLinksPerFile + 1) + "\r\n" + body);
      files += (f ? "|" : "") + name;
    }
    hoard += "[" + std::to_string(s) + "]\r\nDisplayInx=0|0|0|0|0\r\nCDSSelInx=3\r\nMaxReqNo=" + std::to_string(kReqFilesPerSet) +
             "\r\nSrcPAFNs4Hoardix=" + files + "\r\n";
  }
  hoard += "[" + std::to_string(sets + 1) + "]\r\nDisplayInx=0|0|0|0|0\r\nCDSSelInx=3\r\n";
  h.prefix().WriteFile("C:\\Velto Data\\param\\HoardSets.ini", hoard);
  velto::INI_PutV("Main", "StartupSelSets", "False", VeltoHarness::Param("Hoardix.ini"), 0);
  velto::platform::ProfileClearCache();
}

// Copies the data folder into the folder VELTO_STARTUP_KEEP names, once the
// last set window is up.
void KeepData(const VeltoHarness& h, const std::string& last_window) {
  if (!velto::bench::KeepWanted("VELTO_STARTUP_KEEP")) return;
  VeltoHarness::WaitFor([&] { return VeltoHarness::WindowPid(last_window) != 0; }, 600000);
  velto::bench::KeepCopy("VELTO_STARTUP_KEEP", h.prefix().drive_c() + "/Velto Data", "data");
}

// Velto started (with `sets` loaded sets, or none) until all three programs
// answer; peak_mb_OUT gets velto's peak resident memory by then, cpu_OUT
// the CPU seconds velto used until then.
double WholeVelto(double& peak_mb_OUT, double& cpu_OUT, int sets = 0) {
  VeltoHarness h;
  if (sets > 0) {
    WriteSets(h, sets);
    // At a real start the request files are older than the INI cache's
    // settling time.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  }
  const std::string last = " Velto - " + std::to_string(sets + 1) + "/" + std::to_string(sets + 1);
  const auto start = Clock::now();
  const pid_t velto = h.Start();
  const bool ok = h.WaitUp() &&
                  (sets == 0 || VeltoHarness::WaitFor([&] { return VeltoHarness::WindowPid(last) != 0; }, 600000)) && VeltoHarness::WaitFor([&] { return h.ClientId().starts_with("Hoard"); }) &&
                  Answers(velto::kQLetterFetcher, VeltoHarness::Param("DC_ReqURL.ini")) &&
                  Answers(velto::kQLetterLocaliser, VeltoHarness::Param("DC_ReqURL.ini"),
                          VeltoHarness::Param("DC_get2locl.ini")) &&
                  VeltoAnswers(h.ClientId());
  const double t = Seconds(start);
  if (sets > 0) KeepData(h, last);
  cpu_OUT = velto::bench::CpuSeconds(velto);
  const long peak_kb = velto::bench::PeakRssKb(velto);
  peak_mb_OUT = peak_kb < 0 ? -1 : static_cast<double>(peak_kb) / 1024.0;
  ::kill(velto, SIGTERM);
  VeltoHarness::WaitExit(velto);
  return ok ? t : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int sets = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  std::vector<double> fetcher, localiser, whole, with_sets, whole_mb, with_sets_mb, whole_cpu, with_sets_cpu;
  double mb = -1, cpu = -1;
  for (int i = 0; i < rounds; ++i) {
    fetcher.push_back(Alone("C:\\Program Files\\Velto\\velto-pagegrabber.exe", "Velto.wwwget",
                            velto::kQLetterFetcher, "DC_ReqURL.ini"));
    localiser.push_back(Alone("C:\\Program Files\\Velto\\velto-backgroundlocalise.exe", "Velto.locl",
                              velto::kQLetterLocaliser, "DC_get2locl.ini"));
    whole.push_back(WholeVelto(mb, cpu));
    whole_mb.push_back(mb);
    whole_cpu.push_back(cpu);
    with_sets.push_back(WholeVelto(mb, cpu, sets));
    with_sets_mb.push_back(mb);
    with_sets_cpu.push_back(cpu);
  }
  const double f = Median(fetcher), l = Median(localiser), w = Median(whole), ws = Median(with_sets);
  std::printf("page fetcher alone until it answers:   %.3f s (median of %d)\n", f, rounds);
  std::printf("localiser alone until it answers:      %.3f s (median of %d)\n", l, rounds);
  std::printf("velto until all three programs answer: %.3f s (median of %d)\n", w, rounds);
  if (f > 0 && w > 0) std::printf("ratio velto / page fetcher alone:      %.2f\n", w / f);
  std::printf("velto with %d sets / %d pages:       %.3f s (median of %d)\n", sets,
              sets * kReqFilesPerSet * kLinksPerFile, ws, rounds);
  if (w > 0 && ws > 0) std::printf("ratio with sets / no sets:             %.2f\n", ws / w);
  std::printf("velto CPU until all answer, no sets:   %.3f s (median of %d)\n", Median(whole_cpu), rounds);
  std::printf("velto CPU until all answer, with sets: %.3f s (median of %d)\n", Median(with_sets_cpu), rounds);
  const auto [mb_min, mb_max] = std::minmax_element(with_sets_mb.begin(), with_sets_mb.end());
  std::printf("velto peak memory, no sets:            %.1f MB (median of %d)\n", Median(whole_mb), rounds);
  std::printf("velto peak memory, with sets:          %.1f MB (median of %d; %.1f to %.1f)\n",
              Median(with_sets_mb), rounds, *mb_min, *mb_max);
  return f > 0 && l > 0 && w > 0 && ws > 0 ? 0 : 1;
}
