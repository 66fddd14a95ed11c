// Sets taken over from another installation's data folder (typically on a
// removable drive): the other folder F holds "param\HoardSets.ini" (its sets)
// and "param\Hoardix.ini" (its DirPages, the pages folder it recorded).
//
// Each chosen set becomes a new set here: a new set number, copies of its
// request files under the local pages folder, its counters, display state
// and save-page options. A request file under the other DirPages keeps its
// place below the local pages folder (only a leading DirPages that ends at a
// folder boundary is mapped, so "...\pagesX\" is not); any other request
// file goes into the "import\" folder of the local pages folder. Folder
// names from the other installation are cleaned, so no copy ever lands
// outside the local pages folder. Pages are read from the folder the other
// installation recorded, or from another folder the user names (by default
// "<drive>\Vcache\", the drive being the mount point holding F).
//
// When the current set window is still empty the first copied set goes into
// it: its request files are appended to the current set's list (its request
// number the larger of the two) and the copied section is erased, so the
// pages are there again after a restart.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace velto {

inline constexpr std::string_view kOtherImportFolder = "import";

struct OtherDriveState {
  // While the copied sets load: the pages folder to read from, the other
  // DirPages and the pages folder to read from again, "|" joined.
  std::string OtherDriveMap;
  // screens.ini, whose [Options] SvPgCtls names the save-page option keys.
  std::string ScreensIni;
  // Opens a copied set in a new set window added to SetsLdd (the set-window
  // layer fills it in; empty: the section is left for the next start).
  std::function<void(const std::string& section)> OpenSetWindow;
  // The map the lookup last worked under and the URLs it handled then
  // (lower case): each URL is looked up once per load.
  std::string LookupMap;
  std::set<std::string> LookedUp;
  void reset() { *this = OtherDriveState(); }
};
OtherDriveState& SET_OtherDriveState();

// The other installation's paths for folder F: sets file, main settings
// file, its DirPages and the pages folder to read from (pages_override when
// not empty, else DirPages). False with the user's message when F holds no
// DirPages entry.
bool SET_OtherInstallPaths(std::string folder, const std::string& pages_override, std::string& sets_ini_OUT,
                           std::string& pages_folder_OUT, std::string& mapping_OUT, std::string& msg_OUT);

// The default other pages folder of F: "Vcache\" on the mount point holding F.
std::string SET_OtherDriveVcache(const std::string& folder);

// Where a request file of the other installation is copied to: below the
// local pages folder at its place under other_pages (a leading folder
// prefix), else in the import folder of the local pages folder.
std::string SET_MapOtherReqFile(const std::string& req_file, const std::string& other_pages,
                                const std::string& local_pages);

// Copies the save-page option keys from one set section to another.
void SET_CopySavePgOpts(const std::string& source_ini, const std::string& from, const std::string& target_ini,
                        const std::string& to);

// Copies one set of the other installation into new_section_INOUT of the
// local HoardSets.ini (a new set number when empty).
void SET_CopyOtherSet(const std::string& pages_folder, const std::string& mapping, const std::string& sets_ini,
                      const std::string& section, std::string& new_section_INOUT);

// Appends the copied section's request files to the target section (its
// MaxReqNo the larger of both) and erases the copied section.
void SET_MergeCopiedSet(const std::string& copied, const std::string& target);

// The page check's cache-folder copy while copied sets load: a page or
// component whose local file (inside the local pages folder) is missing is
// copied from its place below `other_folder`, or, for an override file under
// the other installation's pages folder (`replace` "that folder|folder to
// read from"), from that file's place in the folder to read from. found_OUT
// when the local file was copied in now; each URL is handled once.
void SET_OtherDriveLookup(const std::string& url, const std::string& local_file, const std::string& other_folder,
                          const std::string& replace, bool& found_OUT, std::string& content_type_OUT,
                          bool& elsewhere_OUT, const std::string& cache_folder, const std::string& override_file);

// Copies the listed sets and opens them; with an empty current window the
// first one goes into it. While they load the page check copies missing
// pages and components from the other pages folder (SET_OtherDriveLookup).
// True.
bool SET_CopyOtherSets(const std::string& pages_folder, const std::string& sets_ini, const std::string& mapping,
                       const std::vector<std::string>& sections);

}  // namespace velto
