// The localiser's host operations. The localisation engine asks the host, for
// every component of a page it localises, what to do with it: LM_Check
// names the component's local file and page index, decides with the
// component module (channel/lcl_want.h) whether a usable local copy exists,
// copies a component named by a file: URL in, walks the components of a page
// that is already localised (frames that contain each other are reported,
// never followed round), moves a page saved under another cache folder, and
// tells Velto through a component record appended to DC_locl2velto.ini (on
// the channel of the result being finished) when the component must be
// fetched, was localised here or has a replacement image. Each component
// record carries the client id of that result, so Velto's intake keeps it.
// The steps themselves are the page check both programs run
// (pages/pg_check_core.h); this file is the localiser's side of them.
//
// The browser cache is not consulted: a missing component is fetched.
//
// LM_InstallHooks installs these bodies and the silent replacements of every
// dialog operation: a hidden program shows nothing; failures reach the error
// log and standard error.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/page_check.h"

namespace velto {

// The check: the request is read, the answer goes into `result` (fields it
// does not reach keep their values). `seen` is the URL chain and
// `marks_INOUT` the component text of the chain of checks.
void LM_Check(std::string& seen, const PageCheckRequest& req, std::string& marks_INOUT,
              PageCheckResult& result);
// The page index of the cache folder token and URL, or -1 (the host's page
// lookup).
std::int32_t LM_FindKey(const std::string& cache_folder, const std::string& url);
void LM_InstallHooks();

}  // namespace velto
