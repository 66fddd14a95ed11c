// Display options of cached pages: before a cached page is shown, the page
// file and its frame pages are switched to the show options asked for
// (images, scripts, plug-in objects and link labels shown or hidden) by
// switching Velto's markers (pages/pg_markers.h) and the block values that
// record each group's state. A page whose images or scripts come back on has
// the components it now needs requested (a localised page) or is localised
// on the spot (a page not yet localised).
//
// Only files the localisation engine wrote are changed: a file with
// another extension than htm or html, or a container page, is left alone. A
// file whose block already matches the options costs one read of its top.
//
// Main window thread only.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/showflags.h"
#include "web/browser_host.h"

namespace velto {

// Prepares the page file and its frame pages (frames of frames included).
// Nothing is done unless `apply` or `link_info`: with `apply` every file gets
// PG_MakeShowCopy; otherwise only the link label form is brought in line
// (PG_ToggleLinkInfo), for the page alone unless `link_info`.
// `page_index` is not used.
void PG_PrepShowCopies(const std::string& page_file, const ShowFlags& flags, std::int32_t page_index,
                       const std::string& cache_folder, bool apply, bool link_info);

// Switches one file to `flags` (and, with `link_info`, to ShowLinkInfo's
// label form), then, when images or scripts came on, requests the page's
// components or localises it. `page_INOUT` is the page's index in the page
// table, -1 when not known.
void PG_MakeShowCopy(const std::string& file, const ShowFlags& flags, std::int32_t& page_INOUT,
                     const std::string& cache_folder, bool link_info);

// Has the page file and its frame pages analysed again with the show flags
// of the main settings.
void PG_ReapplyShowFlags(const std::string& page_file, std::int32_t page, const std::string& cache_folder);

// Shows the page the item's link was grabbed from (the saved copy its
// request file names in [Main] Pafn), prepared with the main settings'
// options. False when there is no such page or nothing was shown.
bool LST_ShowLinkSource(const std::string& item, bool new_win, web::BrowserRef& browser_INOUT);

}  // namespace velto
