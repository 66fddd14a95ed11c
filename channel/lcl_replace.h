// Replacing a cache file whole: its name holds the old file or the new one,
// never a part of either, whatever moment the process ends at.
//
// The new contents go under a staging name beside the file ("<name>.~<process
// number>.tmp", a name nobody else uses), then the staging file takes the
// file's name in one step and the old contents go last
// (runtime/name_exchange.h: names traded where the file system can, a
// rename otherwise).
//
// The steps, and what a process ending right after each leaves:
//   1. the staging file made and filled: the old file under its name, a part
//      or all of the new contents under the staging name;
//   2. the names traded (or the rename): the new file under its name, the
//      old contents under the staging name (none after a rename);
//   3. the staging name removed: the new file alone.
// Whoever redoes the work after a restart replaces the file again from step
// 1; a staging file of an ended process is litter that nothing reads (its
// name is never a page's), removed by the next replace made under the same
// process number.
//
// The second form replaces the file by another name of an existing file (a
// hard link, no bytes copied): the localiser's cache file takes the
// download's bytes that way, and every later change of the cache file is a
// replace again, never a write into it, so the download stays as it came.
// Where the file does not exist yet, the link is made under its name
// directly (all three steps in one).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto {

// Replaces the file at the native path by `text`. False with the errno of
// the failing call when it could not; the old file then stays and no
// staging file is left. `target_exists` false says the caller found no file
// there (the staging file is then renamed to the name unless one appeared
// meanwhile, saving the attempt to trade names).
bool LCL_ReplaceWithText(const std::string& native, std::string_view text, int& err_OUT,
                         bool target_exists = true);
// The same with the file's text given in two parts: `text`, then `tail`.
bool LCL_ReplaceWithText(const std::string& native, std::string_view text, std::string_view tail, int& err_OUT,
                         bool target_exists);

// Replaces the file at the native path `native` by a second name of the
// existing file `source_native`. False with the errno of the failing call.
bool LCL_ReplaceWithLink(const std::string& source_native, const std::string& native, int& err_OUT);
// Whether a failed LCL_ReplaceWithLink says the file system gives no second
// names there (another device, links refused, too many): the caller copies.
bool LCL_NoSecondNames(int err);


// For tests of what a restart finds: with `steps` above 0, the replaces
// from now on stop once that many of their steps (counted across replaces)
// are done, as if the process had ended there: that replace and every later
// one answer false with err_OUT = ECANCELED and leave the files as they are.
// 0 runs every step again.
void LCL_SetReplaceStop(std::int32_t steps);

}  // namespace velto
