// Cache clean-up and dead fetcher clients.
//
// CLN_DelOldCache deletes cached page files under the pages folder (mode 1)
// and request files of this month's request folder (mode 2) whose last
// access is not after the cut-off day ([Main] "DelVCache Days" / "DelHoard
// Days" before today), then removes emptied sub-folders. It never deletes:
//   - the pages folder itself or the current request folder (nor, in mode 1,
//     anything inside the current request folder);
//   - a file still being fetched (".###") or changed in the last ten minutes:
//     on Linux a delete succeeds on a file that is open for writing, so the
//     age of its last change is what shows that it is in use;
//   - the local file of a page still waiting in the request queue, or the
//     file of any page of the page table (a listed page and each of its
//     components, field 1 or field 5 of its record);
//   - in mode 2, a request file that a loaded set lists;
//   - a symbolic link, or anything it points to.
//
// START_DropDeadClients tells the page fetcher that the client ids of earlier
// runs are dead ([Dead] of DC_ReqURL.ini) and empties Velto's client list.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace velto {

namespace platform {
struct Win32FindData;
}

inline constexpr std::int32_t kCleanupNoLimit = 2147483647;
// A file changed less than this long ago counts as in use.
inline constexpr double kCleanupInUseSecs = 600;
inline constexpr std::int32_t kCleanupModePages = 1;
inline constexpr std::int32_t kCleanupModeRequests = 2;

struct CleanupState {
  std::int32_t CleanupCutoff = 0;
  bool CleanupRunning = false;
  // The pages folder and this month's request folder (with trailing "\").
  std::string pages_folder;
  std::string request_folder;
  // Local files (upper case) of pages waiting in the request queue, gathered
  // at the start of a run.
  std::set<std::string> pending_files;
  void reset() { *this = CleanupState(); }
};
CleanupState& CLN_State();

// Sets the pages folder and today's dated request page (made when missing)
// and takes the clean-up's two folders from them.
void CLN_SetFolders();
// True when it ran to the end.
bool CLN_DelOldCache();
// The found-file hook of the file finder for modes 1 and 2.
bool CLN_OnFoundFile(std::int32_t mode, const std::string& path, const platform::Win32FindData* data);
bool HOOK_FindAbortVelto();
void START_DropDeadClients();

}  // namespace velto
