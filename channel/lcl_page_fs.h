// The file-system answers one page's localisation has already had.
//
// Naming a page's components asks the disk the same questions again and again:
// whether the pages folder and a host folder are valid and exist, where they
// really lie once links are resolved, and whether a name is taken in them.
// While an LclPageFs scope is open (one per page rewrite), these are asked
// once per folder: a folder's name check, its resolved location and one
// listing of its entries are kept, and the names in it are answered from that
// listing. Whatever the kept answers cannot settle (a link, an entry that is
// a folder where a file is looked for, several spellings of one name, a
// folder that cannot be listed) goes to the disk as before.
//
// The folder checks last for the page; the listings last for the thread's
// run, watched for change notices (runtime/folder_listing, checked rule):
// each page begins by taking the notices waiting, so it sees every change
// any process finished before it began, and an entry made, removed or
// renamed is taken into its folder's listing in place instead of the folder
// being listed again. A folder the localiser itself makes or writes into
// during the page has its check dropped and the notices taken again
// (LCL_PageFsForget), so the page sees its own changes at once. Any other
// change this process makes to files (the runtime's file calls announce
// theirs with runtime::NoticeOwnChange) and a turn of the event loop drop
// every check and take the notices again at the next answer, so a scope
// may also span many pages checked in a row (the links of a set's request
// files) and still see what was done between them. Without an open scope
// every call asks the disk.
#pragma once

#include <string>

#include "common/core/vbtypes.h"
#include "runtime/resolved_path.h"

namespace velto {

class LclPageFs {
 public:
  // Opens the scope for this thread; a scope opened inside another one
  // shares the outer one's answers.
  LclPageFs();
  ~LclPageFs();
  LclPageFs(const LclPageFs&) = delete;
  LclPageFs& operator=(const LclPageFs&) = delete;

  struct State;

 private:
  State* state_;
  bool owner_;
};

// PAFN_CheckDirName(folder, kFalse, msg, exists, kFalse), asked once per
// folder and page. A folder the page's listing opens as a folder (the open
// its names are listed through) needs no look of its own.
VbBool LCL_CheckDirName(const std::string& folder, std::string& msg_OUT, VbBool& exists_OUT);
// PAFN_CheckFileName(path, kFalse, msg, exists, kFalse), answered from the
// folder's listing where it can be.
VbBool LCL_CheckFileName(const std::string& path, std::string& msg_OUT, VbBool& exists_OUT);
// The path settled once (runtime/resolved_path.h), with the folder part
// resolved once per page and folder; a path that cannot be mapped gives an
// unmapped value.
runtime::ResolvedPath LCL_Resolve(const std::string& path);
// LCL_Resolve(folder) for a folder a page asks about at every name (the
// cache folder): the open scope keeps the answer for the last folder until
// it drops its folder checks (a change this process made, LCL_PageFsForget),
// so the folder is settled once per page, not once per name. Without an
// open scope the answer is made into `own_OUT`. The reference holds until
// the next call.
const runtime::ResolvedPath& LCL_ResolveFolder(const std::string& folder, runtime::ResolvedPath& own_OUT);
// runtime::ToNative(path) from the folder's listing: true with the native
// path when the open scope can answer, false when the caller must map it.
bool LCL_NativePath(const std::string& path, std::string& native_OUT);
// True when the open scope's listing of the path's folder holds no entry of
// that name under any spelling; false when one is there, or when no scope is
// open or its listing cannot tell.
bool LCL_SurelyMissing(const std::string& path);
// True when the open scope's answers settle that LCL_CheckFileName's name
// and folder checks pass and an entry of that name is there, of whatever
// kind (its kind is not looked at); false when they do not settle it or no
// scope is open.
bool LCL_SurelyPresent(const std::string& path);
// Drops the open scope's checks of `folder` and of its parent and takes the
// notices of the change (a folder made or a file written there); an open
// runtime::FolderScope of this thread looks at its folders again at its next
// answer.
void LCL_PageFsForget(const std::string& folder);

}  // namespace velto
