// Request numbering and request files.
//
// Every grab of links or images, every entered URL and every saved page or
// item is a request: it takes the next request number of its set
// ([<set>] MaxReqNo of HoardSets.ini) and is written as a request file, a
// small INI file beside the saved page it belongs to (page17.htm gives
// page17.INI; a taken name is stepped to a free one). The set lists its
// request files, oldest first, in [<set>] SrcPAFNs4Hoardix; the coloured
// lists are rebuilt from them at every start.
//
// A request file:
//   [Main] ReqSeqNo, locationurl, SelFromFramDoc.location.href, locationname,
//          EM, EN, EP (show flags, "True"/"False"), AbsURLs (the link numbers
//          still to be taken into the lists, "|" joined), MaxNo (the highest
//          link number used), and from other writers Pafn, Save_Comments,
//          UseCacheDir.
//   [n]    one section per link number n: AbsURLs (the absolute URL),
//          LnkTxts (the link text without line feeds, returns and tabs),
//          OverrdPAFN (override file "|" minimum bytes "|" kind; kind
//          "GrabIMG" for an image, empty for a page), and from other writers
//          Save_Comments, Viewed.
// Links written at once get the numbers MaxNo + 2 onward: the number right
// after the old MaxNo is skipped, so a new file's first link is 2.
//
// Writing is safe against other programs and against a crash: a new request
// file is written whole in one atomic change (it appears complete or not at
// all) and only then listed in its set; links added to an existing file are
// written as one change whose [Main] list names them only once their
// sections are there. Read-change-writes of HoardSets.ini (request numbers,
// the set's list) and of a request file's list hold the file's lock.
//
// Lists passed in are 1-based (element 0 is not used).
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"
#include "common/core/showflags.h"
#include "pages/set_win.h"

namespace velto {

// No free name for a request file.
inline constexpr std::int32_t kErrReqNoFreeName = 8201;
// The kind of an image request.
inline constexpr std::string_view kReqKindImage = "GrabIMG";

// The current set window's section and its next request number, which is
// stored at once. The window missing raises error 91 (reported).
void REQ_NextNo(std::string& set_section_OUT, std::int32_t& req_no_OUT);

// Writes a new request file beside the saved page file and lists it in the
// set: [Main] with the request number, the page's URL, the frame URL, the
// title and the show flags, then the links as REQ_WriteLinks writes them.
// No free name: error 8201 is reported, nothing is written and
// req_file_OUT stays empty.
void REQ_WriteFile(const std::string& saved_page_file, const std::string& set_section,
                   std::int32_t req_no, const std::string& title, const std::string& page_url,
                   const std::string& sel_frame_url, std::string& req_file_OUT, const L_ListS& urls,
                   const L_ListS& texts, const L_ListS& overrides, const ShowFlags& flags,
                   std::int32_t min_size, const std::string& kind);

// Appends links 1..N of the URL list to the request file (texts and
// overrides by the same position; a missing element is empty).
void REQ_WriteLinks(const std::string& req_file, const L_ListS& urls, const L_ListS& texts,
                    const L_ListS& overrides, std::int32_t min_size, const std::string& kind);

// Removes the link number (exact) from [Main] AbsURLs; nothing is written
// when it is not listed.
void REQ_DropLinkNo(const std::string& req_file, const std::string& link_no);

// True when the page the request's links were taken from is a file of this
// machine: [Main] locationurl and SelFromFramDoc.location.href, each where
// given, are file URLs or drive paths, and one of them is given. Only such a
// request's file links outside the data folder are read from the disk.
bool REQ_FromLocalPage(const std::string& req_file);

// The set that receives saved pages: SaveSetSecName when a loaded window has
// it, else the current window's section (kept for the rest of the run, not
// written to HoardSets.ini). win_OUT is that set's window.
std::string SET_SaveSetSecName(SetWin*& win_OUT);

}  // namespace velto
