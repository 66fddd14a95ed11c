// Showing a cached file in the browser Velto drives, and the record of what
// was shown.
//
// A file whose extension is htm or html is shown as it is. Any other file is
// shown through "~.temp.<name>.htm" in its own folder when its address has a
// fragment, its type is listed in CDSFTypRename2Show, or (with
// Rename2ShowIfWinAsso) it has an associated program other than the browser.
// That page is never a copy of the file's bytes: a fetched file is not
// trusted to be what its extension says, and bytes rendered as HTML from a
// local file would run as a local page. The page Velto writes instead holds
// only its own markup:
//  - a text type (txt, csv, xml, svg, css, js ...) shows the file's text
//    HTML-escaped in a <pre> block, so markup in it is shown, never run;
//  - anything else embeds the file by its file URL, with the fragment kept
//    (a PDF's "#page=3" still opens page 3).
// When the page cannot be written the user is told ("Disk problem. Cannot
// copy file to temp directory in cache.") and the file itself is shown.
//
// Everything here runs on the main program's window thread only.
#pragma once

#include <cstdint>
#include <string>

#include "web/browser_host.h"


namespace velto {

// A page Velto showed: page index, list position, colour list (-1: none) and
// the address exactly as navigated (a file URL for a cached file).
struct ShownPageRec {
  std::int32_t page = -1;
  std::int32_t item = -1;
  std::int16_t colour = -1;
  std::string url;
};

struct PgShowState {
  ShownPageRec LastShownPage;
  ShownPageRec OwnIEShownPage;
  // The item's cache file when its display copy was shown last, else "".
  std::string OwnIEAltFile;
  // The window Velto opened itself and whether there is one.
  web::BrowserRef OwnIE;
  bool OwnIECreated = false;
  // "|" + CDSFTypRename2Show + "|" (read at start) and Rename2ShowIfWinAsso.
  std::string CDSFTypRename2Show = "||";
  bool Rename2ShowIfWinAsso = false;
  void reset() { *this = PgShowState(); }
};
PgShowState& PG_ShowState();

inline constexpr std::string_view kPgCopyFailed = "Disk problem. Cannot copy file to temp directory in cache.";
inline constexpr std::string_view kPgTempPrefix = "~.temp.";
// A text file larger than this is shown up to it, with a note.
inline constexpr std::size_t kPgTextShowLimit = 4 * 1024 * 1024;

// True when the file (extension `ext`, lower case) is shown as escaped text.
bool PG_IsTextType(const std::string& ext);
// The page shown for a non-HTML file: `file_url` is its file URL with the
// fragment, `text` its contents (used for text types only).
std::string PG_ShowPageText(const std::string& file_name, const std::string& file_url, bool text_type,
                            const std::string& text);
// Steps 2-4 of showing: the address to navigate for `file` given as `url`
// ("/" separators, optional "#fragment"): unchanged for htm/html and for
// files that need no page, else the written page's address.
std::string PG_ShowAddress(const std::string& file, const std::string& url);

// Shows `url` in Velto's own window (a new one when `new_win` or when the own
// one is gone), without reading or writing the browser cache; the window used
// goes to used_OUT. False when no navigation was started.
bool IE_OpenURL(const std::string& url, bool new_win, bool address_bar, web::BrowserRef& used_OUT);
// Shows the cached file; `page` >= 0 is recorded as the shown page. The file
// and its frame pages are first switched to the show options of the main
// settings (PG_PrepShowCopies, with [Main] EY as its apply switch) in the
// page's cache folder.
bool PG_ShowCached(const std::string& file, const std::string& url, bool new_win, std::int32_t page,
                   const std::string& cache_folder = "gPAFN_DirPages");

}  // namespace velto
