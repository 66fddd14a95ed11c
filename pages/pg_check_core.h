// The page check both programs run. Velto's check (pages/pg_check.h) and the
// localiser's (localiser/lm_pagecheck.h) walk the same steps over the
// localisation engine's services: the local file of the URL, the page index,
// a usable copy or a fetch, the page state, a replacement image, a localised
// page's truncation note, its move from another cache folder and its
// component walk, or a copy not yet localised localised now; and the present
// flag. PG_RunCheck holds those steps once. What differs between the two
// programs is behind PageCheckHost: where the page index lives, what record
// a page gets, how a missing copy is fetched, what a replacement image and a
// fresh localisation leave behind, and what the check leaves when it ends.
//
// A check's findings travel between the steps and the host in one
// PageCheckWork. Its show flags are the result's (the entry point sets them
// before the core runs); the component walk works on a copy, so what the
// nested checks make of the flags does not reach the answer.
//
// This library stands on the localisation engine (channel/) and the shared
// library alone, so the localiser links it without the rest of the page
// engine. Main window thread only.
#pragma once

#include <cstdint>
#include <string>

#include "channel/lcl_page_state.h"
#include "common/core/page_check.h"

namespace velto {

// What one check has found so far.
struct PageCheckWork {
  PageCheckWork(const PageCheckRequest& request, PageCheckResult& result, std::string& marks)
      : req(request), res(result), comp(marks) {}
  const PageCheckRequest& req;
  PageCheckResult& res;
  // The component text of the chain of checks.
  std::string& comp;
  // The page's local file.
  std::string local;
  // The host's own file stands for the URL's (step 1 took only the URL's
  // parts; `local` is the host's to fill).
  bool own_file = false;
  std::int32_t page = -1;
  // The page key was added by this check.
  bool new_key = false;
  // The URL names a local file.
  bool is_local = false;
  // The host has taken a copy in before the copy is looked at (counts as
  // found; no fetch).
  bool taken = false;
  // A copy is there.
  bool found = false;
  // The copy came from elsewhere than this cache folder's own fetch.
  bool elsewhere = false;
  // The copy is older than the request time, or missing while one is given.
  bool stale = false;
  bool must_fetch = false;
  std::string content_type;
  WuPageState state;
};

// The parts of the check that differ between the programs.
class PageCheckHost {
 public:
  virtual ~PageCheckHost() = default;
  // 1. The host's own file (the request's override file) will stand for the
  // URL's: nothing is kept under the URL's own name, so that name is not
  // settled and its host folder not made.
  virtual bool OwnFileStands(const PageCheckRequest& req) = 0;
  // 2. The URL's local file is in w.local (is_local set; empty when the
  // host's own file stands): the host may put another file in its place or
  // take a copy in (then w.taken and content_type). False ends the check
  // here.
  virtual bool TakeLocalFile(PageCheckWork& w) = 0;
  // 4. The page index of the normalised URL in the request's cache folder;
  // new_key_OUT when it was added now.
  virtual std::int32_t PageIndex(const PageCheckWork& w, bool& new_key_OUT) = 0;
  // 5. The page is known (index, local file); its copy is not looked at yet.
  virtual void PageKnown(PageCheckWork& w) = 0;
  // 7. A copy must be fetched: a local file is taken from disk, anything
  // else is asked for. The host clears must_fetch when the copy came in.
  virtual void Fetch(PageCheckWork& w, const ShowFlags& opts) = 0;
  // 11. The page has a replacement image (its block is read). True ends the
  // check's page steps.
  virtual bool NewImage(PageCheckWork& w, const ShowFlags& opts) = 0;
  // 12a. The block is read for the length a truncated page was cut at.
  virtual bool ReadsCutLength() const = 0;
  // 12b. A localised page from elsewhere may move into this cache folder
  // (its block is read).
  virtual bool MayMove(const PageCheckWork& w) = 0;
  // 12b. The move failed: the page is checked again from the start with
  // `again` (request time 0, refresh), which ends this check.
  virtual void CheckAgain(std::string& seen, const PageCheckRequest& again, PageCheckWork& w) = 0;
  // 13. The copy was localised now: what the engine answered.
  virtual void Localised(PageCheckWork& w, bool made, const std::string& new_name, const std::string& flags_text,
                         const std::string& container) = 0;
  // 14. The check ends (present is set).
  virtual void Finish(PageCheckWork& w) = 0;
};

// Runs the check's steps for the request; the answer goes into `result`,
// whose show flags the check works with. `seen` is the URL chain and
// `comp_INOUT` the component text of the chain of checks.
void PG_RunCheck(PageCheckHost& host, std::string& seen, const PageCheckRequest& req, std::string& comp_INOUT,
                 PageCheckResult& result);

}  // namespace velto
