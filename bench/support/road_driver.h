// The background road driven as Velto drives it, for the benchmarks that
// measure it whole: the real fetcher and the real localiser started in a
// FetcherHarness's prefix, every page requested (with its images, into the
// local file Velto names for its address), then every component the
// localiser names in its result queue, until every request is answered.
//
// The localiser runs with LoclInterval {1|0}: it still takes at most one
// entry per 100 ms tick of its timer, so the wall time of a road is mostly
// that pace; its CPU time is the cost. VELTO_ROAD_LOCALISER names another
// localiser build (an older one, to compare) to run in place of the one the
// benchmark was built with. VELTO_ROAD_KEEP names a new or empty folder
// that receives a copy of the pages folder at the road's end (KeepPages), so
// the localised pages of two builds can be compared byte for byte. Needs
// VELTO_LOCALISER_EXE (the harness's).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/support/keep_copy.h"
#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "tests/integration/fetcher_harness.h"

namespace velto::bench {

// The two programs of a road, still running.
struct RoadPrograms {
  std::int32_t fetcher = 0, localiser = 0;
};

// What a road did.
struct RoadRun {
  double wall = 0;            // from the first request to the last answer
  std::size_t requests = 0;   // pages and the components asked for after them
  std::size_t entries = 0;    // result entries the localiser posted
  std::size_t open = 0;       // requests never answered (the time-out ran out)
  long failed = 0;            // requests answered with anything but a complete fetch
};

// Starts the fetcher and the localiser and waits (a minute at most) until the
// localiser's window is up.
inline RoadPrograms StartRoad(testing::FetcherHarness& h) {
  RoadPrograms p;
  INI_PutV("Main", "LoclInterval", IniValue("{1|0}"), h.ParamPath("Hoardix.ini"), 0);
  p.fetcher = h.Start();
  if (const char* other = std::getenv("VELTO_ROAD_LOCALISER")) {
    const std::string link = h.prefix().drive_c() + "/Program Files/Velto/velto-backgroundlocalise";
    std::filesystem::create_directories(std::filesystem::path(link).parent_path());
    std::filesystem::create_symlink(other, link);
  }
  p.localiser = h.StartLocaliser();
  h.WaitFor([] { return platform::FindWindow("", "Velto.locl") != 0; }, 60000);
  return p;
}

// Requests every page of `urls`, then each component the localiser names
// once, and waits (`timeout_ms` at most) until every request is answered.
inline RoadRun DriveRoad(testing::FetcherHarness& h, const std::vector<std::string>& urls,
                         int timeout_ms = 3600000) {
  RoadRun run;
  const auto start = std::chrono::steady_clock::now();
  DCReqOpts opts;
  opts.CacheFolder = "gPAFN_DirPages";
  opts.KindList = "HTML";
  opts.FetchImages = kTrue;
  std::int32_t id = 1;
  std::map<std::int32_t, bool> open;
  // Each page goes to the local file of its address, as Velto names it.
  LCL_State().gPAFN_DirPages = "C:\\Velto Data\\pages\\";
  for (const std::string& url : urls) {
    std::string scheme, norm, fragment;
    VbBool is_file = kFalse;
    const std::string local =
        LCL_LocalFileForURL(url, scheme, is_file, norm, fragment, "gPAFN_DirPages", kFalse, kFalse);
    h.Request(id, url, local + ".###", opts);
    open[id++] = true;
  }
  std::set<std::string> asked;
  const std::string results = h.ParamPath("DC_locl2velto.ini");
  std::size_t seen = 0;
  std::int32_t next_no = 1;  // the first result entry not read yet
  h.WaitFor(
      [&] {
        const auto entries = h.Entries(results, kDCReqChannel, next_no);
        for (const testing::PostedResult& entry : entries) {
          const DCReqRec r = DC_TextToRec(entry.text);
          if (r.ReqId > 0) {
            open.erase(r.ReqId);
            if (r.LastEvent != kDCEventComplete) ++run.failed;
          }
          if (r.ReqId == -1 && (r.State.FollowUp & kDCFollowRepost) && asked.insert(r.URL).second) {
            h.Request(id, r.URL, r.OutFile + ".###", r.Opts);
            open[id++] = true;
          }
        }
        seen += entries.size();
        if (!entries.empty()) next_no = entries.back().entry + 1;
        return open.empty();
      },
      timeout_ms);
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.entries = seen;
  run.requests = static_cast<std::size_t>(id - 1);
  run.open = open.size();
  return run;
}

// Copies the road's pages folder into the folder VELTO_ROAD_KEEP names,
// while the harness's prefix still exists. The folder must be new or empty:
// the copy never deletes or overwrites anything the user pointed it at.
inline void KeepPages(const testing::FetcherHarness& h) {
  KeepCopy("VELTO_ROAD_KEEP", h.prefix().drive_c() + "/Velto Data/pages", "pages");
}

}  // namespace velto::bench
