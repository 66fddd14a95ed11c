// Reading a received file once for every look a localisation takes at it.
//
// The engine reads a file it localises through the checked opener
// (FO_ReadText, IMG_Kind): a name check that asks the disk about the folder
// and the file, then an open for reading and writing. Within an open
// LclPageFs scope the name check is answered from the folder's listing, and
// the bytes need only an open for reading: LCL_ReadChecked gives them in one
// open, and the caller keeps them for its later looks (the image's kind,
// its stub block, the block the result step reads).
//
// It answers only where the checked opener would have opened the file and
// read the same bytes: a name that passes the check, naming a regular file
// that is there and not empty. Anything else (a missing or empty file, a
// folder, a device, a name the check refuses, a file that cannot be read)
// gives false, and the caller goes the checked opener's way, which reports
// as it always did. A file cut shorter while it is read gives the bytes it
// still holds (runtime::ReadHead), where the opener would give blanks.
#pragma once

#include <cstddef>
#include <string>

namespace velto {

// The file at `path` (a Windows path) read from its first byte: all of it
// with `limit` 0, else its first `limit` bytes at most, with `cut_OUT` true
// when the file holds `limit` bytes or more (as runtime::ReadHead counts).
// False, with nothing kept, when the checked opener's way must be taken.
bool LCL_ReadChecked(const std::string& path, std::size_t limit, std::string& bytes_OUT, bool& cut_OUT);

}  // namespace velto
