// Page-info files: what key action -20 saves of a browser window for the
// grab and save commands to read later instead of the live page.
//
// A page-info file is CR LF lines: an information block from "<!--ORL" to
// "ORL-->" (location lines; on request the browser's and the document's
// properties, the form contents, the selection's address), an empty line,
// on request the page's HTML and then one line per frame document, each
// made of the frame separator, the frame's address, its name and its HTML.
// A selection file holds "<!--ORL sel text", the location lines and the
// selection's address before a closing "ORL-->".
//
// Rules that keep a hostile page from steering the reader:
// - Every block value goes through LCL_BlockValue (control characters, "<",
//   ">" and "*/" percent-encoded) and form-field keys through LCL_BlockKey,
//   so page text can neither add a key nor close the block early.
// - The document's cookie (the user's session credentials) is never written.
// - The frame separator is removed from frame addresses, names and HTML, and
//   control characters in a frame name are percent-encoded, so one frame is
//   one line.
// - A value that cannot be read leaves its line out; Booleans are "True" or
//   "False", numbers plain decimal.
// - When the named folder has no free file name left, error 8151 is raised
//   for that folder; the save never writes into a parent folder. A file that
//   cannot be opened raises 8152. Files are private to the user (0600).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channel/fetcherr.h"
#include "web/browser_host.h"

namespace velto {

inline constexpr std::int32_t kErrChkKyNoFreeName = 8151;
inline constexpr std::int32_t kErrChkKyCannotOpen = 8152;
// Stands between the parts of a frame line; never inside one.
inline constexpr const char* kChkKyFrameSep = "-->>><<<!--";
inline constexpr const char* kChkKyAccessErrKey = "<<AccessErr>>";

// Action -20: saves the window at `index` of `list` (mode "c", only when
// found) or every listed window from `index` on, wrapping (mode "a"), and
// sets the saved status text. files_OUT: the "|" list of the paths written.
void CHKKY_SavePages(const AcReqRec& rec, bool found, std::int32_t index, const std::vector<web::BrowserRef>& list,
                     std::string& files_OUT);

// Writes the page-info file and the selection file of one window that
// answers (nothing for one that does not); files_OUT: the paths, "|" joined.
void CHKKY_WritePageFile(const AcReqRec& rec, const web::BrowserRef& browser, std::string& files_OUT);

// Opens `path` for writing as the record says (append, replace, or a new
// name with one stepped character); the path opened goes to path_OUT.
void CHKKY_OpenSaveFile(const std::string& path, const AcReqRec& rec, std::int16_t& file_number_OUT,
                        std::string& path_OUT);

// The form-contents section of the window's page.
void CHKKY_FormContents(std::int16_t file_number, const web::BrowserRef& browser);

// The frame lines of the document at `doc_path`: its frames first, then each
// frame's own frames, in frame order.
void CHKKY_FrameDocs(std::int16_t file_number, const web::BrowserRef& browser, const std::vector<std::int32_t>& doc_path,
                     const std::string& separator);

}  // namespace velto
