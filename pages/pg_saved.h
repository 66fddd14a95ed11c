// Saved page information: what the grab and the page, item and form saving
// read of a page file the key-request server saved for the page shown in the
// browser (its information block: title, addresses, show flags, frames), and
// whether the page shown was itself one of Velto's localised copies, whose
// recorded address and title then stand for it.
//
// The block is read from the file's first 100 lines. Values absent read as
// "". A file a block points at is outside input: a shown file counts as a
// localised copy only when it lies inside the cache folders (the pages
// folder, a registered cache folder, or the page file of a saved page whose
// component folder is registered), and a cache folder (CacheDir) is handed
// on only under the same rule. Any other path is logged and ignored.
#pragma once

#include <string>
#include <string_view>

#include "common/core/showflags.h"
#include "common/core/vbtypes.h"

namespace velto {

// Block keys of a saved page.
inline constexpr std::string_view kGrabKeyTitle = "document.title";
inline constexpr std::string_view kGrabKeyLocation = "locationurl";
inline constexpr std::string_view kGrabKeyFrames = "HvFrames";
// Lines of a page file the block is looked for in.
inline constexpr std::int32_t kGrabInfoLines = 100;

// The block of a page file: title, page URL (locationurl), selection-frame
// URL (the page URL when absent), Is.Localised and HvFrames; the show flags
// EN, EP, EM, EP, EM and True; the cache folder (CacheDir, "" when it lies
// outside the cache folders). With `bytes` (the file read whole already)
// the block is taken from them and the file is not read again.
void GRAB_ReadPageInfo(const std::string& file, ShowFlags& opts_OUT, std::string& title_OUT,
                       std::string& page_url_OUT, std::string& sel_url_OUT, VbBool& localised_OUT,
                       std::string& cache_folder_OUT, VbBool& frames_OUT,
                       const std::string_view* bytes = nullptr);
// The same without the show flags and the cache folder.
void GRAB_PageInfo(const std::string& file, std::string& title_OUT, std::string& page_url_OUT,
                   std::string& sel_url_OUT, VbBool& localised_OUT, VbBool& frames_OUT);
// The page information of a saved page, followed to the localised copy it
// showed: when the selection-frame URL is a file (a file URL or a drive
// path), local_path_OUT is that file; when the file is a localised copy
// inside the cache folders, is_local_copy_OUT is set and the copy's recorded
// address replaces both URLs and its title (when not empty) the title.
void GRAB_ResolvePage(const std::string& file, std::string& title_OUT, std::string& page_url_OUT,
                      std::string& sel_url_OUT, VbBool& is_local_copy_OUT, std::string& local_path_OUT,
                      VbBool& frames_OUT);

}  // namespace velto
