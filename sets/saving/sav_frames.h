// The frames of a saved page: a browser capture holds the top document and,
// after it, one triple per frame document in document order, depth first:
// the separator "-->>><<<!--", the frame document's URL, the separator, the
// frame's NAME, the separator, the frame document's HTML.
//
// SAV_SaveFrames writes every frame document into the page's component
// folder under the local file name of the address its parent's FRAME tag
// gives it (found by NAME, ignoring case; the frame's own URL when no tag
// names it), so the localiser and the saved top page find the same files.
//
// Guarantees:
// - Documents are written exactly as captured: no character reference is
//   decoded, so text shown as "&lt;script&gt;" stays text on disk. Only the
//   frame's address has its references decoded, as an attribute value.
// - Every file is written whole through a temporary file renamed over it,
//   so two frames of one URL leave one copy of the later document, never
//   the two joined.
// - A frame file lies inside the component folder: "../" in a frame address
//   cannot climb out of it; an address whose local file would lie elsewhere
//   (a file URL into the pages folder) is logged and not written.
// - The splitter never fails: an incomplete last triple is ignored.
#pragma once

#include <string>
#include <vector>

#include "common/core/llist.h"

namespace velto {

inline constexpr std::string_view kSavFrameSep = "-->>><<<!--";

// One frame document of a capture.
struct SavFrameDoc {
  std::string url;
  std::string name;
  std::string html;
};

// A capture's text cut at the separator: the top document and the complete
// triples after it, in order.
struct SavCapture {
  std::string top;
  std::vector<SavFrameDoc> frames;
};
SavCapture SAV_SplitCapture(const std::string& text);

// Appends the FRAME tags of a document to two parallel lists: NAME to
// names_INOUT, SRC (resolved against the document's URL without query and
// fragment, or against a BASE tag met before it) to urls_INOUT. IFRAME tags
// are not frames of a frameset and are left to the localiser. When the
// document cannot be split nothing is added.
void SAV_FrameLinks(const std::string& html, L_ListS& names_INOUT, L_ListS& urls_INOUT,
                    const std::string& doc_url);

// Writes the frame documents of the capture file into comp_dir and gives the
// top document in top_html_OUT. False, with top_html_OUT unchanged and
// nothing written, when the file cannot be read; a frame that cannot be
// written is reported and the others are still written.
bool SAV_SaveFrames(const std::string& capture_file, const std::string& comp_dir, std::string& top_html_OUT);

// Reads a whole file as bytes, quietly; false (reason_OUT set) when it
// cannot be read.
bool SAV_ReadWhole(const std::string& file, std::string& text_OUT, std::string& reason_OUT);

}  // namespace velto
