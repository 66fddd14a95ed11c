// Switching a localised page between its display forms: marker groups
// (images, scripts, objects, link labels) shown or hidden, and the values
// of the information block that record each group's state.
//
// Only what Velto wrote is touched. The page is split as the link rewriter
// splits it, and a marker counts only as a whole comment of the page: a
// shown marker is the comment "<!-- O -->" exactly, a hidden element is a
// comment that opens with "<!-- O" directly followed by the element's "<",
// continued through the reopened comments the hidden form writes
// (channel/lcl_markers.h), and closed by "E -->". Marker words in the page's
// own text, in script bodies, in attribute values or in other comments
// stay as they are. Block values change only on the "key=value" lines of the
// page's information block (at the top of the file); "EM=False" anywhere
// else is page text.
//
// Hiding writes the hidden form of lcl_markers, so a "-->" inside a script
// never ends the comment; showing undoes it byte for byte. A shown marker
// without its close marker, or a hidden element without its close, is left
// as it is.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "channel/lcl_markers.h"

namespace velto {

// The edits one file gets: marker groups to show or hide, in order, and
// block values to set.
struct PgShowEdits {
  struct Switch {
    LclMarkerGroup Group;
    bool Show = false;
  };
  std::vector<Switch> Switches;
  std::vector<std::pair<std::string, std::string>> BlockValues;
  bool empty() const { return Switches.empty() && BlockValues.empty(); }
};

// Shows or hides every element of the group in the page text; the number of
// elements switched.
int PG_SwitchMarkers(std::string& text_INOUT, const LclMarkerGroup& group, bool show);
// Sets the value of every line of `key` in the page's information block; the
// number of lines changed. A line is the key's whatever its letter case, as
// the block's reader takes it (LCL_ParseInfoBlock, LCL_InfoGet), so a value
// set reads back. A key the block lacks is not added.
int PG_SetBlockValue(std::string& text_INOUT, const std::string& key, const std::string& value);
// Puts the script guard (a policy META that forbids scripts) on the line
// after the block, or takes it away from there; 1 when the text changed.
int PG_SetScriptGuard(std::string& text_INOUT, bool on);
// Applies the edits to the text; true when it changed. Switching scripts
// off puts the script guard after the block, switching them on removes it.
bool PG_ApplyShowEdits(std::string& text_INOUT, const PgShowEdits& edits);
// Applies the edits to a file with one read and, when the text changed, one
// write (the file is replaced whole). False with a reason when the file
// cannot be read or written; the file is then unchanged.
bool PG_ApplyShowEditsToFile(const std::string& path, const PgShowEdits& edits, std::string& reason_OUT);

}  // namespace velto
