#include "common/files/ff.h"

#include <algorithm>
#include <vector>

#include "common/text/chunk.h"
#include "common/files/fm.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "runtime/like.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

using platform::Win32FindData;

constexpr std::string_view kMaxFilesMessage =
    "Maximum possible number of files reached .\r\rList of files/directories will be incomplete. "
    "Press OK to Continue.";

struct ScanArgs {
  std::int32_t mode;
  const FF_Patterns* patterns;  // nullptr: every entry ("*")
  bool report_dirs;
  bool recurse;
  bool include_hidden;
  bool include_system;
};

std::string WithSlash(std::string_view folder) {
  std::string f(folder);
  if (f.empty() || f.back() != '\\') f += '\\';
  return f;
}

// One folder, then (with recursion) its sub-folders in the order found.
bool Scan(const ScanArgs& a, const std::string& folder, L_ListS& result) {
  std::vector<std::string> sub_folders;
  Win32FindData data;
  // 1. Search the folder for every entry.
  platform::FindHandle h = platform::FindFirstFileA(folder + "*", data);
  if (h != platform::INVALID_HANDLE_VALUE) {
    // 2. Report each entry that matches, skipping hidden and system ones unless asked; remember sub-folders.
    bool more = true;
    while (more) {
      const std::string& name = data.cFileName;
      const std::string path = folder + name;
      const std::uint32_t attr = data.dwFileAttributes;
      const bool skip = ((attr & platform::FILE_ATTRIBUTE_HIDDEN) && !a.include_hidden) ||
                        ((attr & platform::FILE_ATTRIBUTE_SYSTEM) && !a.include_system);
      if (!skip) {
        const bool matches = !a.patterns || FF_NameMatches(*a.patterns, name);
        bool go_on = true;
        if (attr & platform::FILE_ATTRIBUTE_DIRECTORY) {
          if (name != "." && name != "..") {
            // A link to a folder is never searched: the walk stays in its tree.
            if (!(attr & platform::FILE_ATTRIBUTE_REPARSE_POINT)) sub_folders.push_back(path + "\\");
            if (a.report_dirs && matches) go_on = FF_AddFound(a.mode, path + "\\", data, result);
          }
        } else if (matches) {
          go_on = FF_AddFound(a.mode, path, data, result);
        }
        if (!go_on) {
          platform::FindClose(h);
          return false;
        }
      }
      more = platform::FindNextFileA(h, data);
    }
    // 4. Close the search.
    platform::FindClose(h);
  }
  // 5. With recursion, the sub-folders in the order found, unless the finder was aborted.
  if (!a.recurse) return true;
  if (a.patterns && HOOK_FindAbort()) return false;
  for (const auto& sub : sub_folders) {
    if (!Scan(a, sub, result)) return false;
  }
  return true;
}

bool ListEntries(std::int32_t mode, std::string_view pattern, std::string_view folder, VbBool recurse,
                 VbBool include_hidden, VbBool include_system, bool report_dirs, L_ListS& result) {
  // 1. and 2. The folder with its trailing "\"; the result starts as one empty element.
  const std::string dir = WithSlash(folder);
  result.ReDim(0, 0);
  // 3. A pattern other than "*" is parsed into its list once.
  FF_Patterns patterns;
  const bool all = pattern == "*";
  if (!all) patterns = FF_ParsePatterns(pattern);
  ScanArgs a{mode, all ? nullptr : &patterns, report_dirs, recurse != kFalse, include_hidden != kFalse,
             include_system != kFalse};
  return Scan(a, dir, result);
}

// The comparable form of a folder: full, on-disk spelling, no trailing "\".
std::string FolderKey(std::string_view folder) {
  std::string full = runtime::LongPathName(runtime::FullWindowsPath(folder));
  while (full.size() > 3 && full.back() == '\\') full.pop_back();
  return full;
}

// The tree operations refuse folders whose loss would be a disaster: no
// name at all, a whole drive, the data folder of all the programs.
bool IsProtectedFolder(std::string_view folder) {
  const std::string trimmed = runtime::Trim(folder);
  if (trimmed.empty()) return true;
  if (trimmed.size() == 2 && trimmed[1] == ':') return true;  // "C:" names a drive, not a folder
  try {
    const std::string key = FolderKey(folder);
    if (key.size() <= 3) return true;  // "C:\"
    const std::string& data_dir = PAFN_State().gPAFN_MainDataDir;
    if (!data_dir.empty() && runtime::TextEquals(key, FolderKey(data_dir))) return true;
  } catch (const runtime::VbError&) {
    return true;  // a name that cannot be resolved is not touched either
  }
  return false;
}

}  // namespace

FF_Patterns FF_ParsePatterns(std::string_view pattern_text) {
  FF_Patterns p;
  CHUNK_SplitX(pattern_text, "|", "{}", p.items, 1);
  for (auto& item : p.items.Items()) item = runtime::UCase(item);
  p.wildcard = pattern_text.find('*') != std::string_view::npos;
  return p;
}

bool FF_NameMatches(const FF_Patterns& patterns, std::string_view name) {
  const std::string upper = runtime::UCase(name);
  for (const auto& pattern : patterns.items.Items()) {
    if (upper.find(pattern) != std::string::npos) return true;
    if (patterns.wildcard) {
      try {
        if (runtime::Like(upper, pattern)) return true;
      } catch (const runtime::VbError&) {
        // A malformed bracket list matches nothing.
      }
    }
  }
  return false;
}

// The abort-check interval is accepted and ignored: every caller passes -1,
// which turns the check off, and no abort text box exists to check.
bool FF_List(std::int32_t mode, std::string_view pattern, std::string_view folder, VbBool recurse,
             VbBool include_hidden, VbBool include_system, std::int32_t /*abort_interval*/,
             L_ListS& result_OUT) {
  return ListEntries(mode, pattern, folder, recurse, include_hidden, include_system, false, result_OUT);
}

bool FF_ListWithDirs(std::int32_t mode, std::string_view pattern, std::string_view folder,
                     VbBool recurse, VbBool include_hidden, VbBool include_system,
                     std::int32_t /*abort_interval*/, L_ListS& result_OUT) {
  return ListEntries(mode, pattern, folder, recurse, include_hidden, include_system, true, result_OUT);
}

bool FF_AddFound(std::int32_t mode, const std::string& path, const platform::Win32FindData& data,
                 L_ListS& result_INOUT) {
  if (mode != kFF_ToList) return CLN_OnFoundFile(mode, path, &data, &result_INOUT);
  std::int32_t used = -1;
  bool out_of_space = false, appended = false;
  L_PutS(result_INOUT, -1, path, kUqNone, used, out_of_space, appended, false);
  if (out_of_space) {
    MB_Msg(std::string(kMaxFilesMessage), "0", "", "");
    return false;
  }
  return true;
}

bool FF_RmDirTree(std::string_view folder, std::string_view keep_folders) {
  if (IsProtectedFolder(folder)) return false;
  // A link is removed itself; what it points to stays untouched.
  if (platform::IsSymbolicLink(folder)) return platform::RemoveSymbolicLink(folder);
  // 1. List the folder's own files and folders.
  L_ListS entries;
  bool failed = !FF_ListWithDirs(kFF_ToList, "*", folder, kFalse, kTrue, kTrue, -1, entries);
  // 2. Remove each sub-folder's tree; a file left in the folder makes the removal fail.
  for (std::int32_t i = 1; i <= L_UbndS(entries, 0); ++i) {
    const std::string& entry = entries(i);
    if (!entry.empty() && entry.back() == '\\') {
      if (!FF_RmDirTree(entry, keep_folders)) failed = true;
    } else {
      failed = true;  // files are never deleted here
    }
  }
  // 3. Remove the folder unless something stayed; a kept folder counts as removed.
  if (failed) return false;
  if (FM_DeleteDir(std::string(folder), -1) != kFalse) return true;
  return CHUNK_Find(keep_folders, folder, kFalse) > 0;
}

void FF_ClearDir(std::string_view folder, std::string_view backup_folder, std::int32_t confirm_mode,
                 VbBool per_folder, VbBool dotted_numbering) {
  if (IsProtectedFolder(folder)) return;
  if (platform::IsSymbolicLink(folder)) {
    platform::RemoveSymbolicLink(folder);
    return;
  }
  // 1. List every file of the tree.
  L_ListS files;
  FF_List(kFF_ToList, "*", folder, kTrue, kTrue, kTrue, -1, files);
  // 2. A file that cannot be moved or deleted stays (the file steps report
  // it as the mode asks); the tree removal then keeps its folders.
  for (std::int32_t i = 1; i <= L_UbndS(files, 0); ++i) {
    if (!backup_folder.empty()) {
      std::string new_path;
      FM_BackupCopy(kTrue, files(i), std::string(backup_folder), confirm_mode, new_path, per_folder,
                    dotted_numbering);
    } else {
      FM_DeleteFile(files(i), confirm_mode, kFalse);
    }
  }
  // 3. Remove the emptied folders.
  FF_RmDirTree(folder, "");
}

}  // namespace velto
