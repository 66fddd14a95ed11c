// Copies of saved pages into a folder, with their component folders.
#include "pages/sav_copy.h"

#include <optional>

#include "channel/lcl_want.h"
#include "common/core/err.h"
#include "common/core/page_check.h"
#include "common/core/showflags.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "pages/pg_saved.h"
#include "runtime/folder_scope.h"
#include "runtime/paths.h"
#include "runtime/whole_read.h"
#include "runtime/text.h"

namespace velto {

namespace {

// The file name of a page copy from its source file and cache folder: the
// part inside the cache folder (or inside its parent) with its folders
// joined by " - ", trimmed, without extension.
std::string CopyName(const std::string& source_file, const std::string& cache_dir) {
  std::string name;
  auto after = [&](const std::string& folder) -> std::string {
    if (folder.empty() || source_file.size() <= folder.size()) return ":";
    if (!runtime::TextEquals(source_file.substr(0, folder.size()), folder)) return ":";
    return source_file.substr(folder.size());
  };
  if (!cache_dir.empty()) {
    std::string dir = cache_dir;
    if (dir.back() != '\\') dir += '\\';
    name = after(dir);
    if (name.find(':') != std::string::npos) {
      std::string parent = FN_ParentDir(dir, "\\");
      if (!parent.empty() && parent.back() != '\\') parent += '\\';
      name = after(parent);
    }
  }
  if (cache_dir.empty() || name.find(':') != std::string::npos) name = FN_FileName(source_file, "\\");
  name = runtime::Trim(runtime::Replace(name, "\\", " - "));
  const std::string ext = FN_Ext(name, "\\");
  if (!ext.empty()) name.resize(name.size() - ext.size() - 1);
  return runtime::Trim(name);
}

// Whether two Windows paths name one file: the same text, or the same
// native path.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  bool same = false;
  IgnoreErrors([&] { same = runtime::ToNative(a) == runtime::ToNative(b); });
  return same;
}

// A free name for the path unless overwrite; "" when none can be made.
std::string FreeName(const std::string& path, bool overwrite, bool file) {
  if (overwrite) return path;
  std::string free;
  if (!FN_MakeUnusedName(path, free, kFalse, file ? kTrue : kFalse)) return std::string();
  return free;
}

}  // namespace

std::string SAV_ComponentDir(const std::string& dir, const std::string& name, bool as_is, bool overwrite) {
  if (as_is) return dir;
  std::string folder = FreeName(dir + name, overwrite, false);
  if (folder.empty()) folder = dir + name;
  return folder + "\\";
}

std::string SAV_TargetPath(const std::string& url, const std::string& dir, const std::string& name,
                           const std::string& dflt_ext, bool overwrite) {
  std::string ext = runtime::Trim(dflt_ext);
  if (ext.empty()) ext = "html";
  // 1. The URL's own extension: after the last "/", fragment removed; a
  // query behind it counts, so "x.php?a=1" keeps the default.
  std::string last = url.substr(0, url.find('#'));
  const std::size_t slash = last.rfind('/');
  if (slash != std::string::npos) last = last.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot != std::string::npos) {
    const std::string own = last.substr(dot + 1);
    if (!own.empty() && own.size() <= 4) ext = own;
  }
  // 2. Folder, name without fragment, extension; no trailing dots.
  std::string path = runtime::Trim(dir + runtime::Trim(name.substr(0, name.find('#'))) + "." + ext);
  while (!path.empty() && path.back() == '.') path = runtime::Trim(path.substr(0, path.size() - 1));
  return FreeName(path, overwrite, true);
}

std::string SAV_RecycleDir() { return PAFN_DataPath("recycled", "", kTrue); }

bool SAV_CopyPageFiles(const std::string& info_page, const std::string& source_file,
                       const std::string& target_dir, std::string& target_OUT,
                       std::string& comp_dir_INOUT, bool overwrite) {
  bool copied = false;
  ErrTrap t("SAV_CopyPageFiles");
  t.SetExtra(source_file);
  t([&] {
    // The folders the copy is named and made in are looked at once for the
    // naming and the copy (the changes it makes itself are seen at once);
    // the page check afterwards looks as it always does.
    std::optional<runtime::FolderScope::OneLook> one_look;
    one_look.emplace();
    // 1. The page's information block: its URL, cache folder and show flags.
    // A page that is its own information page is opened and read once: the
    // block comes from the bytes the copy then writes.
    runtime::WholeRead page;
    const bool read_once = SameFile(info_page, source_file) && page.Read(source_file);
    const std::string_view bytes = read_once ? page.Bytes() : std::string_view();
    ShowFlags flags;
    std::string title, page_url, sel_url, cache_dir;
    VbBool localised = kFalse, frames = kFalse;
    GRAB_ReadPageInfo(info_page, flags, title, page_url, sel_url, localised, cache_dir, frames,
                      read_once ? &bytes : nullptr);
    // 2. The copy's name from the source's place in its cache folder.
    const std::string name = CopyName(source_file, cache_dir);
    // 3. The component folder, chosen by the first copy of a source.
    if (comp_dir_INOUT.empty()) comp_dir_INOUT = SAV_ComponentDir(target_dir, name, false, overwrite);
    // 4. The target; none free ends the copy.
    target_OUT = SAV_TargetPath(sel_url, target_dir, name, FN_Ext(source_file, "\\"), overwrite);
    if (target_OUT.empty()) return;
    // 5. A file about to be overwritten is kept in the data folder's
    // recycled folder first.
    if (overwrite && !runtime::TextEquals(source_file, target_OUT)) {
      std::string reason;
      if (PAFN_FileThere(target_OUT, 0, reason)) {
        std::string kept;
        FM_BackupCopy(kFalse, target_OUT, SAV_RecycleDir(), -1, kept, kTrue, kFalse);
      }
    }
    // 6. The page file with its content type, then its components through
    // the page check into the component folder (made first: request files
    // name it as their cache folder, which must exist).
    VbBool made = kFalse;
    FM_MakeDirs(comp_dir_INOUT, 0, made, -1);
    if (!runtime::TextEquals(source_file, target_OUT)) {
      // The copy makes the target's folder itself.
      std::string content_type;
      if (!WU_CopyFileWithType(source_file, target_OUT, content_type, false, read_once ? &page : nullptr)) return;
    }
    one_look.reset();
    page.Close();
    std::string seen, marks;
    PageCheckResult checked;
    checked.page = -1;
    PG_CheckPage(seen, {sel_url, "HTML", flags, 0, -1, comp_dir_INOUT, target_OUT, false}, marks, checked);
    copied = true;
  });
  return copied;
}

}  // namespace velto
