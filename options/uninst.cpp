#include "options/uninst.h"

#include <cstdlib>
#include <set>
#include <vector>

#include "channel/lcl_state.h"
#include "channel/lcl_names.h"
#include "common/core/err.h"
#include "common/core/llist.h"
#include "common/files/ff.h"
#include "common/files/fm.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/ui/act.h"
#include "common/ui/frm.h"
#include "dialogs/mb_wrappers.h"
#include "options/abt.h"
#include "options/opt_files.h"
#include "platform/find.h"
#include "platform/window.h"
#include "runtime/module_state.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr const char* kPartial = ".###";

// Folders of the system whose files are never Velto's to delete, as native
// paths; a pages folder inside one of them is refused.
const std::vector<std::string>& SystemFolders() {
  static const std::vector<std::string> folders = {"/bin/",  "/boot/", "/dev/", "/etc/", "/lib/", "/lib32/",
                                                   "/lib64/", "/opt/", "/proc/", "/run/", "/sbin/",
                                                   "/srv/",  "/sys/",  "/usr/", "/var/"};
  return folders;
}

std::string WithSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

// The real native location of a Windows path with a trailing "/"; "" when it
// cannot be named.
std::string Real(const std::string& windows_path) {
  std::string out;
  IgnoreErrors([&] { out = WithSlash(runtime::ResolvedNative(windows_path)); });
  return out;
}

bool Inside(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0;
}

std::string Lower(const std::string& s) { return runtime::LowerAscii(s); }

std::string NameOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }
std::string Stem(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}
std::string Ext(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : Lower(name.substr(dot));
}

bool IsBookkeeping(const std::string& name) {
  return name.rfind(std::string(kLclExceptionMark), 0) == 0 || runtime::TextEquals(name, kLclEmptyName) ||
         TXT_EndsWith(name, kPartial, kTrue);
}

bool IsHostFolderName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '~' || c == '.';
    if (!ok) return false;
  }
  return name.find('.') != std::string::npos || name.front() == '~';
}

// Every entry under the folder (files, and folders ending in "\").
std::vector<std::string> Entries(const std::string& folder) {
  L_ListS list;
  FF_ListWithDirs(kFF_ToList, "*", folder, kTrue, kTrue, kTrue, -1, list);
  std::vector<std::string> out;
  for (std::int32_t i = 1; i <= L_UbndS(list, 0); ++i) {
    if (!list(i).empty()) out.push_back(list(i));
  }
  return out;
}

// Deletes the files; a file that stays makes DeleteFailed.
void DeleteFiles(const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    bool gone = false;
    IgnoreErrors([&] { gone = FM_DeleteFile(f, -1, kFalse) != kFalse; });
    if (!gone) UNINST_State().DeleteFailed = true;
  }
}

// Removes the emptied sub-folders of the folder, deepest first; links and
// the folders on the way to `keep` stay.
void RemoveEmptyFolders(const std::string& folder, const std::string& keep) {
  const std::vector<std::string> entries = Entries(folder);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const std::string& e = *it;
    if (e.back() != '\\' || platform::IsSymbolicLink(e)) continue;
    if (!keep.empty() && Lower(keep).rfind(Lower(e), 0) == 0) continue;
    IgnoreErrors([&] { FM_DeleteDir(e, -1); });
  }
}

std::string WithSep(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string RequestFolder() {
  IgnoreErrors([] { LCL_DatedReqPath(true); });
  return FolderOf(LCL_State().DatedReqPath);
}

// Tells the user why a folder was left alone.
void Refused(const std::string& folder, const std::string& why) {
  MB_MsgOK("Files in " + folder + " were not deleted: " + why);
}

}  // namespace

UninstState& UNINST_State() { return runtime::ModuleState<UninstState>(); }

bool UNINST_QuitRunningVelto() {
  const UninstState& s = UNINST_State();
  platform::Hwnd previous = 0;
  for (;;) {
    const platform::Hwnd hwnd = ACT_FindOwnWindow(std::string(kMarkerCaption));
    if (hwnd == 0) return true;
    // One that outlived being ended cannot be helped.
    if (hwnd == previous) return false;
    // 1. A close request: Velto ends in order.
    ACT_CloseAndWait(hwnd, s.quit_wait_secs);
    // 2. Still there after the wait: ended.
    if (platform::IsWindow(hwnd)) {
      ACT_KillWindowProcess(hwnd);
      ACT_CloseAndWait(hwnd, 2);
    }
    previous = hwnd;
  }
}

std::string UNINST_FolderRefusal(const std::string& folder) {
  const std::string real = Real(folder);
  if (real.empty()) return "the directory cannot be named.";
  // 1. A drive root, or the root of everything.
  const std::string c_root = Real("C:\\");
  if (real == "/" || real == c_root) return "it is the root of a drive.";
  // 2. The home folder and every folder that holds it.
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    std::string h;
    IgnoreErrors([&] { h = Real(runtime::ToWindows(home)); });
    if (Inside(h, real)) return "it is your home directory or holds it.";
  }
  // 3. Folders of the system.
  for (const std::string& f : SystemFolders()) {
    if (Inside(real, f) || Inside(f, real)) return "it is a system directory.";
  }
  for (const char* f : {"C:\\Windows\\", "C:\\Program Files\\"}) {
    const std::string r = Real(f);
    if (Inside(real, r) || Inside(r, real)) return "it is a system directory.";
  }
  // 4. Velto's own data and program folders, and folders holding them.
  const std::string data = Real(PAFN_State().gPAFN_MainDataDir.empty() ? "C:\\Velto Data"
                                                                        : PAFN_State().gPAFN_MainDataDir);
  if (Inside(data, real)) return "it holds the Velto data directory.";
  const std::string program = Real(ACT_ProgramFolder());
  if (Inside(program, real) || Inside(real, program)) return "it is the Velto program directory.";
  return {};
}

bool UNINST_DeletePages() {
  // The request folder first: finding it reads the pages folder afresh.
  const std::string request_folder = RequestFolder();
  const std::string pages = WithSep(LCL_PagesDir());
  const std::string why = UNINST_FolderRefusal(pages);
  if (!why.empty()) {
    Refused(pages, why);
    return false;
  }
  const std::string requests = Lower(request_folder);
  std::vector<std::string> doomed;
  for (const std::string& e : Entries(pages)) {
    if (e.back() == '\\' || platform::IsSymbolicLink(e)) continue;
    // This month's requests belong to the lists.
    if (!requests.empty() && Lower(e).rfind(requests, 0) == 0) continue;
    const std::string rel = e.substr(pages.size());
    const std::size_t sep = rel.find('\\');
    const bool in_host = sep != std::string::npos && IsHostFolderName(rel.substr(0, sep));
    if (in_host || IsBookkeeping(NameOf(e))) doomed.push_back(e);
  }
  DeleteFiles(doomed);
  RemoveEmptyFolders(pages, request_folder);
  return true;
}

bool UNINST_DeleteLists() {
  // 1. No saved set is loaded at the next start.
  INI_PutV("Main", "SetsLdd", "", OPT_SetsIni());
  const std::string folder = RequestFolder();
  if (folder.empty()) return true;
  const std::string why = UNINST_FolderRefusal(folder);
  if (!why.empty()) {
    Refused(folder, why);
    return false;
  }
  // 2. The request files, known by their [Main] ReqSeqNo, and their folders'
  //    stems.
  std::vector<std::string> files;
  std::set<std::string> request_stems;
  for (const std::string& e : Entries(folder)) {
    if (e.back() == '\\' || platform::IsSymbolicLink(e)) continue;
    files.push_back(e);
    if (Ext(NameOf(e)) != ".ini") continue;
    if (OPT_IsMissing(INI_GetV("Main", "ReqSeqNo", e, INI_MissingMode::kMarker))) continue;
    request_stems.insert(Lower(FolderOf(e) + Stem(NameOf(e))));
  }
  // 3. Those, the pages saved beside them, the dated request page and the
  //    bookkeeping files.
  const std::string dated = Lower(LCL_State().DatedReqPath);
  std::vector<std::string> doomed;
  for (const std::string& f : files) {
    const std::string name = NameOf(f);
    const std::string ext = Ext(name);
    const bool request_or_page = request_stems.count(Lower(FolderOf(f) + Stem(name))) != 0 &&
                                 (ext == ".ini" || ext == ".htm" || ext == ".html");
    if (request_or_page || Lower(f) == dated || IsBookkeeping(name)) doomed.push_back(f);
  }
  DeleteFiles(doomed);
  RemoveEmptyFolders(folder, "");
  return true;
}

std::string UNINST_PageURL() {
  const std::string v = runtime::Trim(INI_GetV("Main", "UninstallURL", OPT_MainIni(), INI_MissingMode::kEmpty));
  return v.empty() ? ABT_SiteURL() + "uninstall.htm" : v;
}

void START_UninstallDlg() {
  UninstState& s = UNINST_State();
  s.DeleteFailed = false;
  // 1. A running Velto ends in order first.
  UNINST_QuitRunningVelto();
  // 3. The toolbar band's registration.
  if (s.remove_toolbar) {
    IgnoreErrors([&] { s.remove_toolbar(); });
  } else {
    SET_NotAvailable("toolbar removal");
  }
  // 5. The choice.
  const std::string cr = gCR();
  const std::string text =
      "Step 1: (optional) Delete cache files." + cr + cr + "Choose whether or not to keep:" + cr +
      "a. Pages - all the pages that have been cached with Velto" + cr +
      "b. Lists - the lists of URLs / link texts in current and old sets." + cr + cr + "NB." + cr +
      "Only files that Velto created in the directories used will be deleted. Files that you have placed there "
      "using other applications are kept." +
      cr + "Files will *not* be copied to the recycle directory. They will be deleted permanently." + cr + cr +
      "After deletion of cache files is complete you can choose to continue with uninstall of program or to keep "
      "the program with an empty cache.";
  std::string sec, key, file, details, vf, vs;
  const std::int32_t r = MB_Msg(
      text,
      runtime::Variant(std::string(
          "Keep &Both Pages and Lists|Keep &Lists, Delete Pages|Keep &Pages, Delete Lists|D&elete Both Pages && Lists")),
      runtime::Variant(std::string("MBButtspec.MaxBpl=2|DfltButton=1|Esc=1|")), "- Uninstall Options", sec, key, file,
      details, vf, vs);
  // 6. The deletions.
  if (r == kUninstDeleteLists || r == kUninstDeleteBoth) UNINST_DeleteLists();
  if (r == kUninstDeletePages || r == kUninstDeleteBoth) UNINST_DeletePages();
  // 7. What could not be deleted.
  if (s.DeleteFailed) {
    MB_MsgOK("Not all requested items could be deleted. You must delete any remaining items using Draffen or Windows "
             "Explorer." +
                 cr + cr + "This is usually because some items are still in use by another application." + cr + cr +
                 "Remaining files/directories are in a subdirectory of the Velto cache directory: " + LCL_PagesDir());
  }
  // 8. The maker's uninstall page.
  ABT_OpenPage(nullptr, UNINST_PageURL());
}

}  // namespace velto
