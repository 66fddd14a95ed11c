// The page check's question and answer. A check asks, for one URL in one
// cache folder, which page index it has, whether a usable local copy is
// present and what must still be fetched or localised (pages/pg_check.h in
// Velto, localiser/lm_pagecheck.h in the localiser). The question is a
// PageCheckRequest, read only; the answer is a PageCheckResult. Two texts are
// shared by a whole chain of checks and stay by reference beside them: the
// URL chain (the pages whose checks led to this one, which recognises frames
// that contain each other) and the component text (pending, present and
// failed pages).
//
// PG_CheckPage here hands the records to the host's page check (the host
// operation of common/core/host_hooks.h). It is the one door to the check:
// the building of a set window's lists, re-checks, saves and the
// localisation engine's component walk all go through it, so a stand-in
// installed there serves every caller. pages/pg_check_core.h holds the check
// both programs run.
//
// The fields keep the order of the check's parameters: URL, kind, show flags,
// request time, parent, cache folder, override file, refresh; and show flags,
// page index, fragment, is local, present, normalised URL, page file. The
// show flags are in and out: the check answers the flags it worked with, and
// the localisation engine goes on with those for the rest of the page.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/showflags.h"
#include "common/core/vbtypes.h"

namespace velto {

struct PageCheckRequest {
  // The URL to check.
  std::string url;
  // "HTML" for a link, or a component kind such as "IMG.SRC".
  std::string kind;
  // Show flags for the fetch options.
  ShowFlags opts;
  // 0 = none; a local copy older than a non-zero time is fetched again.
  double request_time = 0;
  // Page index of the page that holds this one as a component; -1 = none.
  std::int32_t parent = -1;
  // The page's cache folder, or the pages folder token.
  std::string cache_folder;
  // When not empty, the local file to use instead of the URL's.
  std::string override_file;
  // Fetch again even when present.
  bool refresh = false;
  // The page that names this URL (the parent, or the page a request's links
  // were taken from) is itself a file of this machine. Only then is a file
  // URL outside the data folder read: a page from the web must not make the
  // check copy the user's other files. False when the page is not known.
  bool named_by_local_page = false;
};

struct PageCheckResult {
  // The request's show flags as the check worked with them (Velto's check
  // sets the seventh from its "show information" menu item).
  ShowFlags opts;
  std::int32_t page = 0;
  // The URL's part after "#".
  std::string fragment;
  // The URL's scheme is "file" or empty.
  VbBool is_local = kFalse;
  // A usable local copy exists and no fetch was started.
  VbBool present = kFalse;
  // The URL in the form of the page key.
  std::string norm_url;
  // The local file of the page after the check.
  std::string page_file;
};

// Runs the host's page check; false when the host has none (the result is
// then as given). The result starts as given: set its page index to the
// value wanted when the check answers nothing. Its show flags start as the
// request's.
bool PG_CheckPage(std::string& seen, const PageCheckRequest& req, std::string& mark_list,
                  PageCheckResult& result);

}  // namespace velto
