// The localiser's host operations. The localisation engine asks the host, for
// every component of a page it localises, what to do with it: LM_CheckPage
// names the component's local file and page index, decides whether a usable
// local copy exists, and tells Velto through a component record appended to
// DC_locl2velto.ini (on the channel of the result being finished) when the
// component must be fetched or was localised here. Each component record
// carries the client id of that result, so Velto's intake keeps it.
//
// A local copy is stale when the request time (a date serial) is later than
// the file's last change, read as a date serial too. The browser cache is not
// consulted: a missing component is always fetched.
//
// LM_InstallHooks installs these bodies and the silent replacements of every
// dialog operation: a hidden program shows nothing; failures reach the error
// log and standard error.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/showflags.h"
#include "common/core/vbtypes.h"

namespace velto {

void LM_CheckPage(std::string& seen, const std::string& url, const std::string& kinds,
                  ShowFlags& flags, std::int32_t& page_index_OUT, std::string& marks_INOUT,
                  std::string& fragment_OUT, VbBool& is_file_OUT, VbBool& usable_OUT,
                  double request_time, std::int32_t parent_index, const std::string& cache_folder,
                  const std::string& given_file, VbBool refresh, std::string& norm_url_OUT,
                  std::string& local_file_OUT);
// The page index of the cache folder token and URL, or -1.
std::int32_t UAU_FindKey(const std::string& cache_folder, const std::string& url);
// True when a copy made before `request_time` (a date serial; 0 never
// stale) is out of date; a missing copy is stale for any request time.
bool LM_IsStale(const std::string& local_file, double request_time);
void LM_InstallHooks();

}  // namespace velto
