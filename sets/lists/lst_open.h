// Opening chosen items of a colour list in an outside program (the callers
// name Firefox): the program's path is the [Main] key of that name in the
// main settings; with [Main] "<program>CDS" on, one start receives every
// page, otherwise one start per page. Green items can be marked viewed and
// moved to Purple on the way ([Main] "OpSelMv").
//
// Contract:
// - The program starts from an argument vector, never through a shell: each
//   page is one argument, its file URL (the native location, so the program
//   opens it directly and no page name can read as an option). Several pages
//   in one start are several arguments, in the selection's order; one start
//   per page goes from the selection's last entry to its first.
// - A path that names no program asks "Program EXE not found. Enter location
//   of exe for <program> now?" (Yes opens the "List n Show" options through
//   the host, SET_Host().ListShowDlg, and looks again; No ends).
// - Every position of the selection must name an item (run-time error 9,
//   reported under "LST_OpenSelected", before anything starts or moves); a
//   position given twice counts once.
// - Moves to Purple run once the program has started, in descending position
//   order, so each position still names the item the user chose whatever the
//   selection's order; a program that fails to start moves nothing.
// - With "OpSelImg" or "OpSelOffl" on, the display copies of each page are
//   prepared first through SET_Ops().PG_PrepShowCopies.
//
// Everything here runs on the main program's window thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "sets/state/set_state.h"

namespace velto {

class BlocksSetfrm;

// Opens the items at `selection` ("|" list of 1-based positions) of colour
// list `colour` of `win` in the program named by [Main] `program`.
void LST_OpenSelected(BlocksSetfrm& win, const std::string& program, const std::string& selection,
                      std::int16_t colour);

}  // namespace velto
