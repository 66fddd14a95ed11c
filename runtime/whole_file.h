// New files that get their name only once they are whole.
//
// CreateWhole fills a new file in the folder of a native path and gives it
// that path's name only after the fill has written all of it (and set its
// times and rights): at any moment, a kill included, the name shows either
// nothing or the whole file, never a part.
//
// Where the folder's file system makes unnamed files (O_TMPFILE), the file
// has no name at all while it is filled; it is linked under the final name
// at the end, and a kill leaves nothing behind. Where the file system
// refuses unnamed files, or /proc (through which older kernels link them)
// is not there, the fill goes into the staging file beside the target
// (filesys.h StagingName) that one rename then puts in place; a kill
// during that fill can leave the staging file, never the final name.
//
// A file already under the name is replaced in one step (the new file is
// named as the staging file, then renamed over it), so readers see the old
// file or the new one whole; that also holds when the name appears while
// the file is filled.
#pragma once

#include <functional>
#include <string>

namespace velto::runtime {

// The file-creation mask, read once from the process's status (asking with
// umask() would change it for a moment under other threads); -1 when it
// cannot be read. The programs of this system never change their mask.
int CreationMask();

// Files made here are made with the rights 0666 less the creation mask.
inline constexpr int kMadeRights = 0666;

// Makes the staging file `staged` afresh (one an earlier process of the
// same number left goes first) and fills it through `fill`; the staging
// file is gone again on failure. False with the errno of the failing call.
bool FillStaging(const std::string& staged, int& err_OUT, const std::function<int(int)>& fill);

// Fills the staging file of `native` through `fill`, then renames it over
// `native`: the name shows the old file or the new one whole. False with the
// errno of the failing call; the staging file is removed then.
bool ReplaceWhole(const std::string& native, int& err_OUT, const std::function<int(int)>& fill);

// Fills a new file through `fill` (given its descriptor, open for writing;
// returns 0 or the errno of its failing call) and names it `native`. False
// on failure, with the errno of the failing call in err_OUT; nothing new is
// left under any name then (a file that stood under `native` stays as it
// was).
bool CreateWhole(const std::string& native, int& err_OUT, const std::function<int(int)>& fill);

}  // namespace velto::runtime
