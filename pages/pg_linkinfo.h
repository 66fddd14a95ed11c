// The link information of a cached page and the files of its frames.
//
// With "Show Info for each Lin&k" (ShowLinkInfo, read through
// PG_State().ShowLinkInfo) a localised page shows a numbered label in front
// of each link; the labels stand between the markers ",,1" and ",,2"
// (channel/lcl_linkinfo.h) and the block's "EFK" records whether they are
// shown. A page that has no labels yet gets them written by the
// localisation engine; a page whose labels are in the other form is switched
// over (pages/pg_markers.h: only Velto's markers and its block line change).
// Only pages the localisation engine wrote (block "Is.Localised" true, not a
// container page) are touched: any other file, a PDF say, is never rewritten.
//
// The frame walk reads component entries from information blocks, which are
// outside input: an entry whose local file lies outside the cache folders
// (PG_InsideCacheFolders, or the caller's cache folder) is logged and
// ignored, so no later step reads or rewrites it.
#pragma once

#include <string>
#include <vector>

#include "pages/pg_markers.h"

namespace velto {

// The components whose files are frame pages.
inline const std::vector<std::string> kPgFrameKinds{"IFRAME.SRC", "FRAME.SRC"};
// The lines of a page's top read for its block when showing it.
inline constexpr std::int32_t kPgShowBlockLines = 100;

// True when the block (keys and values as LCL_ReadInfoBlock gives them)
// belongs to a page the localisation engine wrote, other than a container.
bool PG_IsLocalisedPage(const std::vector<std::string>& keys, const std::vector<std::string>& values);

// Brings the page file into the form ShowLinkInfo asks for. `completed_INOUT`
// becomes false when the user stopped the writing of new labels.
void PG_ToggleLinkInfo(const std::string& page_file, bool& completed_INOUT);

// Adds to `edits_INOUT` the switch of the link labels and the block's "EFK"
// when the page's form differs from ShowLinkInfo (true then). A page that
// should show labels but has none ("L~MaxReqNo" missing) gets them written
// now by the localisation engine instead, and the answer is false.
bool PG_LinkInfoEdits(const std::string& page_file, const std::vector<std::string>& keys,
                      const std::vector<std::string>& values, PgShowEdits& edits_INOUT,
                      bool& completed_INOUT);

// Appends to `files_INOUT` the local files of the components of the given
// kinds of every file in the list, files added by the walk included
// (breadth-first, each file once, compared ignoring case). Entries whose
// file lies outside the cache folders (or `cache_folder`) are logged and
// skipped.
void PG_FramePageFiles(const std::vector<std::string>& kinds, std::vector<std::string>& files_INOUT,
                       const std::string& cache_folder);

}  // namespace velto
