#include "app/cleanup.h"

#include <cstdio>

#include "channel/dcreq.h"
#include "channel/fetcherr.h"
#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "channel/queue.h"
#include "common/core/err.h"
#include "common/core/llist.h"
#include "common/files/ff.h"
#include "common/files/fm.h"
#include "common/files/pafn.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "pages/uau_table.h"
#include "platform/find.h"
#include "runtime/clock.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "sets/startup/set_startup.h"

namespace velto {

namespace {

constexpr std::string_view kPartialSuffix = ".###";
constexpr double kSecsPerDay = 86400.0;
// Events are processed this many times per found entry, so long runs keep
// the windows responsive.
constexpr int kEventPassesPerEntry = 11;

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && TXT_StartsWith(text, prefix, kFalse) != kFalse;
}

std::string WithSep(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// The local files of the pages still waiting in the request queue.
void GatherPendingFiles() {
  CleanupState& s = CLN_State();
  s.pending_files.clear();
  const std::string& queue = DC_State().req_queue;
  if (queue.empty()) return;
  IgnoreErrors([&] {
    std::string maxno, section;
    const std::int32_t next = Q_NextNo(queue, kDCReqChannel, maxno, section);
    for (std::int32_t n = 1; n < next; ++n) {
      const std::string v = INI_GetV(section, std::to_string(n), Q_SideFileName(n, kDCReqChannel, queue, kQSideFileSize), INI_MissingMode::kMarker);
      if (v.rfind(INI_NotFound, 0) == 0) continue;
      std::string out = DC_TextToRec(v).OutFile;
      if (out.empty()) continue;
      s.pending_files.insert(runtime::UpperAscii(out));
      if (TXT_EndsWith(out, kPartialSuffix, kTrue)) out.resize(out.size() - kPartialSuffix.size());
      s.pending_files.insert(runtime::UpperAscii(out));
    }
  });
}

// Removes the emptied sub-folders of `root`, deepest first; the root and the
// current request folder (and the folders holding it) stay, links are left.
void RemoveEmptyFolders(const std::string& root) {
  const CleanupState& s = CLN_State();
  L_ListS entries;
  FF_ListWithDirs(kFF_ToList, "*", root, kTrue, kTrue, kTrue, -1, entries);
  for (std::int32_t i = L_UbndS(entries, 0); i >= 1; --i) {
    const std::string& e = entries(i);
    if (e.empty() || e.back() != '\\') continue;
    if (TXT_Eq(e, WithSep(root), kFalse) || StartsWithNoCase(s.request_folder, e)) continue;
    if (platform::IsSymbolicLink(e)) continue;
    FM_DeleteDir(e, -1);
  }
}

void Sweep(const std::string& folder, std::int32_t mode, std::int32_t days) {
  CleanupState& s = CLN_State();
  if (folder.empty()) return;
  std::string msg;
  if (!PAFN_DirExists(folder, kFalse, msg)) return;
  s.CleanupCutoff = TXT_DayNo(runtime::Variant::FromDate(runtime::Now() - days));
  L_ListS unused;
  FF_List(mode, "*", folder, kTrue, kTrue, kTrue, -1, unused);
  RemoveEmptyFolders(folder);
}

}  // namespace

CleanupState& CLN_State() { return runtime::ModuleState<CleanupState>(); }

void CLN_SetFolders() {
  CleanupState& s = CLN_State();
  LCL_DatedReqPath();
  s.pages_folder = WithSep(LCL_PagesDir());
  const std::string& page = LCL_State().DatedReqPath;
  s.request_folder = page.substr(0, page.find_last_of('\\') + 1);
}

bool CLN_DelOldCache() {
  CleanupState& s = CLN_State();
  // 1. A run is marked as running; the files of waiting requests are gathered.
  s.CleanupRunning = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{s.CleanupRunning};
  const std::string& ini = PAFN_State().gPAFN_MainIni;
  GatherPendingFiles();
  // 2. Cached pages older than "DelVCache Days" go.
  if (INI_GetBool("Main", "DelVCache", ini, INI_MissingMode::kCurrent)) {
    Sweep(s.pages_folder, kCleanupModePages, INI_GetInt("Main", "DelVCache Days", ini, INI_MissingMode::kCurrent));
  }
  // 3. Request files of this month's folder older than "DelHoard Days" go.
  if (INI_GetBool("Main", "DelHoard", ini, INI_MissingMode::kCurrent)) {
    Sweep(s.request_folder, kCleanupModeRequests, INI_GetInt("Main", "DelHoard Days", ini, INI_MissingMode::kCurrent));
  }
  // 4. The run reached its end.
  return true;
}

bool CLN_OnFoundFile(std::int32_t mode, const std::string& path, const platform::Win32FindData* data) {
  if (mode != kCleanupModePages && mode != kCleanupModeRequests) return false;
  CleanupState& s = CLN_State();
  IgnoreErrors([&] {
    if (data == nullptr) return;
    if ((data->dwFileAttributes & (platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      return;
    }
    // 1. Mode 1 keeps everything of the current request folder.
    if (mode == kCleanupModePages && StartsWithNoCase(path, s.request_folder)) return;
    // Files in use: still being fetched, or changed a moment ago.
    if (TXT_EndsWith(path, kPartialSuffix, kTrue)) return;
    if ((runtime::Now() - data->ftLastWriteTime) * kSecsPerDay < kCleanupInUseSecs) return;
    // The age test.
    if (s.CleanupCutoff != kCleanupNoLimit &&
        TXT_DayNo(runtime::Variant::FromDate(data->ftLastAccessTime)) > s.CleanupCutoff) {
      return;
    }
    // Files that pages still need.
    if (mode == kCleanupModePages) {
      if (s.pending_files.count(runtime::UpperAscii(path)) != 0) return;
      if (UAU_FindFile(path) >= 0) return;
    } else {
      std::string section;
      if (SET_OfReqFile(path, section)) return;
    }
    FM_DeleteFile(path, -1, kFalse);
  });
  for (int i = 0; i < kEventPassesPerEntry; ++i) IgnoreErrors([] { MSE_DoEvents(); });
  return true;
}

bool HOOK_FindAbortVelto() { return false; }

void START_DropDeadClients() {
  const std::string& ini = PAFN_State().gPAFN_MainIni;
  const std::string& req = DC_State().req_queue;
  // 1. The client ids of earlier runs.
  VbArray<std::string> ids;
  CHUNK_IniGetArr("Main", "CDSwwwgetClients", ini, "|", "{}", ids, 1, INI_MissingMode::kEmpty);
  // 2. With no request waiting, the old [Dead] list is no longer needed.
  if (Q_PendingCount(req) == 0) {
    std::int16_t mode = kIniWriteDefault;
    INI_EraseSection("Dead", req, mode);
  }
  // 3. Each earlier client is marked dead for the fetcher and unlisted.
  for (std::int32_t i = 1; i <= ids.UBound(); ++i) {
    const std::string id = ids(i);
    if (id.empty()) continue;
    INI_PutV("Dead", id, true, req, kIniWriteDefault);
    std::string positions;
    CHUNK_IniRemoveItem("Main", "CDSwwwgetClients", ini, id, "|", "{}", kTrue, positions, INI_MissingMode::kEmpty);
    INI_EraseEntry("Main", id, req);
  }
}

}  // namespace velto
