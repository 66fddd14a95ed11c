// The file finder: lists the entries of a folder that match a name pattern,
// optionally with hidden and system entries and through all sub-folders, and
// hands each entry to a result list (mode -1) or to the host's found-file
// hook (any other mode; the cache clean-up uses 1 and 2). On top of it: the
// removal of an emptied folder tree and the clearing of a tree.
//
// Result lists hold an empty element 0 and the entries from index 1: files as
// folder & name, folders as folder & name & "\". Every folder's own entries
// come before those of its sub-folders.
//
// The walk never follows a symbolic link: a link to a folder is reported as
// a folder entry but not searched, and the tree operations remove the link
// itself, never what it points to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/llist.h"
#include "common/core/vbtypes.h"
#include "platform/find.h"

namespace velto {

inline constexpr std::int32_t kFF_ToList = -1;

// The parsed pattern text: "|" list in "{}" bracket mode, upper case.
struct FF_Patterns {
  VbArray<std::string> items;  // from 1
  bool wildcard = false;       // the pattern text holds "*"
};
FF_Patterns FF_ParsePatterns(std::string_view pattern_text);
// A name matches when any pattern occurs in it (ignoring case), or, with the
// wildcard flag, when it is Like any pattern ("*", "?", "#", "[...]", "[!...]").
bool FF_NameMatches(const FF_Patterns& patterns, std::string_view name);

// Lists files (FF_List) or files and folders (FF_ListWithDirs). The pattern
// is "*" or a pattern list. The abort-check interval is accepted for the
// callers' sake; the walk has no periodic abort check. True when the search
// ran to the end.
bool FF_List(std::int32_t mode, std::string_view pattern, std::string_view folder, VbBool recurse,
             VbBool include_hidden, VbBool include_system, std::int32_t abort_interval,
             L_ListS& result_OUT);
bool FF_ListWithDirs(std::int32_t mode, std::string_view pattern, std::string_view folder,
                     VbBool recurse, VbBool include_hidden, VbBool include_system,
                     std::int32_t abort_interval, L_ListS& result_OUT);
// Reports one entry; false stops the search.
bool FF_AddFound(std::int32_t mode, const std::string& path, const platform::Win32FindData& data,
                 L_ListS& result_INOUT);

// Removes the folder and its empty sub-folders; never deletes a file. True
// when everything is gone, or what stays is named in the keep list ("|"
// list, ignoring case). Refuses (false) an empty name, a drive root and the
// data folder (gPAFN_MainDataDir). A symbolic link is removed itself.
bool FF_RmDirTree(std::string_view folder, std::string_view keep_folders);
// Deletes every file of the tree (FM_DeleteFile with the confirmation mode),
// or moves it into `backup_folder` when that is given (FM_BackupCopy), then
// removes the emptied tree. Does nothing for an empty name, a drive root or
// the data folder.
void FF_ClearDir(std::string_view folder, std::string_view backup_folder, std::int32_t confirm_mode,
                 VbBool per_folder, VbBool dotted_numbering);

}  // namespace velto
