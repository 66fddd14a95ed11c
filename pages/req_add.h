// Adding requested pages to the coloured lists of a set window.
//
// Every grab, entered URL, saved page or item, the loading of sets at start
// and the opening of a saved set end the same way: request files are handed
// to GRAB_AddReqToLists, which takes each link of each file into the page
// table, checks it, chooses its colour and puts a list item into the set
// window's colour list. The lists are never stored: this is also how they are
// rebuilt after a restart, from the request files alone.
//
// A list item is "page index|link index|request index;link number", then the
// component entries the colour choice appends, then "|::IMin::n|" for a link
// with an image minimum. The link array element is "page index|link source
// index|fragment", the link source element "request file|link text".
//
// The page check is the host's (PG_CheckPage, the door every page check goes
// through; Velto installs PG_Check behind it at start). The colour choice
// (LST_ChooseColour) is asked through the installed ReqAddChecks (the page
// engine's own unless a test installed a stand-in).
//
// Runs on the main program's window thread; pending window events are
// processed (and the progress text shown) after the first link and then
// whenever 10 ms have passed since they last were, the progress text also at
// each request file's last link; the page fetcher's ping is answered at the
// first link and then whenever 0.2 s have passed since the last answer (the
// fetcher waits a second before it looks for the echo).
#pragma once

#include <cstdint>
#include <string>

#include "common/core/showflags.h"
#include "pages/set_win.h"

namespace velto {

namespace platform {
class Form;
}

inline constexpr std::string_view kReqNoItemsAdded = "No Items Added to Lists.";

// The colour choice the lists are built with. PageEngineChecks, the
// program's own, runs the page engine's LST_ChooseColour; tests, benchmarks
// and fuzz targets install stand-ins with REQ_InstallChecks.
class ReqAddChecks {
 public:
  virtual ~ReqAddChecks() = default;
  // The colour of a new item: (is local, present, component text, item in-out).
  virtual std::int16_t ChooseColour(bool is_local, bool present, const std::string& comp_text,
                                    std::string& item) = 0;
};

class PageEngineChecks : public ReqAddChecks {
 public:
  std::int16_t ChooseColour(bool is_local, bool present, const std::string& comp_text, std::string& item) override;
};

// Installs the checks every list building uses from now on (not owned; it
// must outlive its installation); nullptr: PageEngineChecks. Returns the one
// it replaces (nullptr for PageEngineChecks).
ReqAddChecks* REQ_InstallChecks(ReqAddChecks* checks);

// Takes every link of every request file ("|" list, in order) into the
// window's lists. progress: a form with a label fMsg, or nullptr; it is held
// weakly and left alone once something else has closed and released it (a
// message box closes the information window). immediate
// item: a single grab or save (a provisional Blue item stands while the page
// is checked; no summary). missing_OUT: some file lacks [Main] AbsURLs or a
// show flag. no_width_check is passed to every pPutArr_Inx. Returns the
// summary ("Added: 3 blue, 2 green" or "No Items Added to Lists."), which is
// also queued for the browser's status bar unless immediate item.
std::string GRAB_AddReqToLists(std::string& req_files_INOUT, SetWin& win, platform::Form* progress,
                               bool immediate_item, bool& missing_OUT, bool no_width_check);

// The page check options of a request (or display settings) file: EN, EP,
// EM from [Main], fetch scripts = EP, fetch images = EM, fetch other = True,
// EFK False. A missing flag reads False and sets missing_OUT; a present one
// is true unless empty, "0" or "False".
ShowFlags REQ_ShowFlags(const std::string& file, bool& missing_OUT);

// [<link number>] OverrdPAFN of the request file: returns the override file
// (chunk 1); min_OUT = chunk 2 as a number; kind_OUT = chunk 3, "HTML" when
// empty.
std::string REQ_LinkOverride(const std::string& link_no, const std::string& req_file,
                             std::int32_t& min_OUT, std::string& kind_OUT);

// True when the page's cache file (field 1) can be read and has fewer bytes
// than `min_bytes`.
bool UAU_ImgBelowMin(std::int32_t page, std::int32_t min_bytes);

}  // namespace velto
