// Sets taken over from another installation's data folder.
#include "sets/saved/set_otherdrive.h"

#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "channel/lcl_want.h"
#include "common/core/err.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "pages/pg_check.h"
#include "pages/req_add.h"
#include "pages/sets_settings.h"
#include "platform/profile.h"
#include "runtime/filesys.h"
#include "runtime/text.h"
#include "sets/window/set_status.h"

namespace velto {

namespace {

std::string WithSep(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

bool UnderFolder(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() && runtime::TextEquals(path.substr(0, folder.size()), folder);
}

// The parts of a relative path, each cleaned to a plain name; "." and ".."
// and empty parts are dropped, so the result stays below its base.
std::string CleanRelative(const std::string& rest) {
  std::string out, part;
  auto flush = [&] {
    std::string p = runtime::Trim(part);
    part.clear();
    if (p.empty() || p == "." || p == "..") return;
    PAFN_ReplaceBadChars(p, "-", kTrue);
    if (!out.empty()) out += '\\';
    out += p;
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  return out;
}

std::string LocalPages() {
  std::string pages = WithSep(INI_GetV("Main", "DirPages", PAFN_State().gPAFN_MainIni, INI_MissingMode::kEmpty));
  return pages.empty() ? WithSep(LCL_State().gPAFN_DirPages) : pages;
}

}  // namespace

OtherDriveState& SET_OtherDriveState() {
  static OtherDriveState state;
  return state;
}

std::string SET_OtherDriveVcache(const std::string& folder) {
  const std::string drive = runtime::MountPointOf(folder);
  return drive.empty() ? std::string() : drive + "Vcache\\";
}

bool SET_OtherInstallPaths(std::string folder, const std::string& pages_override, std::string& sets_ini_OUT,
                           std::string& pages_folder_OUT, std::string& mapping_OUT, std::string& msg_OUT) {
  msg_OUT.clear();
  if (!PAFN_DirExists(folder, kFalse, msg_OUT)) return false;
  folder = WithSep(folder);
  sets_ini_OUT = folder + "param\\HoardSets.ini";
  std::string main_ini = folder + "param\\Hoardix.ini";
  INI_ApplyAltFiles(sets_ini_OUT, folder);
  INI_ApplyAltFiles(main_ini, folder);
  const std::string dir_pages = INI_GetV("Main", "DirPages", main_ini, INI_MissingMode::kMarker);
  if (dir_pages == INI_NotFound) {
    msg_OUT = "The folder entered does not have " + std::string(kProductName) + " installation data.";
    return false;
  }
  pages_folder_OUT = WithSep(pages_override.empty() ? dir_pages : pages_override);
  mapping_OUT = WithSep(dir_pages) + "|" + pages_folder_OUT;
  return true;
}

std::string SET_MapOtherReqFile(const std::string& req_file, const std::string& other_pages,
                                const std::string& local_pages) {
  const std::string other = WithSep(other_pages);
  const std::string local = WithSep(local_pages);
  std::string rel = UnderFolder(req_file, other) ? CleanRelative(req_file.substr(other.size())) : std::string();
  if (rel.empty()) {
    std::string name = CleanRelative(FN_FileName(runtime::Replace(req_file, "/", "\\"), "\\"));
    if (name.empty()) name = "request.INI";
    rel = std::string(kOtherImportFolder) + "\\" + name;
  }
  return local + rel;
}

void SET_CopySavePgOpts(const std::string& source_ini, const std::string& from, const std::string& target_ini,
                        const std::string& to) {
  const std::string& screens = SET_OtherDriveState().ScreensIni;
  if (screens.empty()) return;
  const std::string target = target_ini.empty() ? source_ini : target_ini;
  for (const std::string& entry :
       CHUNK_NonEmpty(INI_GetV("Options", "SvPgCtls", screens, INI_MissingMode::kEmpty))) {
    const std::string key = CHUNK_Get(2, INI_GetV("Options", entry, screens, INI_MissingMode::kEmpty));
    if (key.empty()) continue;
    INI_PutV(to, key, IniValue(INI_GetV(from, key, source_ini, INI_MissingMode::kEmpty)), target);
  }
}

void SET_CopyOtherSet(const std::string& pages_folder, const std::string& mapping, const std::string& sets_ini,
                      const std::string& section, std::string& new_section_INOUT) {
  ErrTrap t("SET_CopyOtherSet");
  t([&] {
    const std::string local_sets = SET_SetsIni();
    // 1. A new set number.
    if (new_section_INOUT.empty()) {
      new_section_INOUT =
          std::to_string(INI_IncCounter("Main", "MaxSetNo", local_sets, kTrue, INI_MissingMode::kZero));
    }
    const std::string other_pages = WithSep(CHUNK_Get(1, mapping));
    const std::string local_pages = LocalPages();
    // 2. - 3. Each request file copied below the local pages folder.
    std::string list;
    for (const std::string& req : CHUNK_NonEmpty(INI_GetV(section, "SrcPAFNs4Hoardix", sets_ini, INI_MissingMode::kEmpty))) {
      // 3.1 Only a leading other pages folder is read from the pages folder
      // chosen; the target never leaves the local pages folder.
      const std::string source =
          UnderFolder(req, other_pages) ? WithSep(pages_folder) + req.substr(other_pages.size()) : req;
      std::string target = SET_MapOtherReqFile(req, other_pages, local_pages);
      // 3.2 - 3.3 A free name, then the copy; a failure leaves the file out.
      VbBool made = kFalse;
      FM_MakeDirs(FN_Dir(target, "\\"), 0, made, -1);
      std::string free;
      if (!FN_MakeUnusedName(target, free, kFalse, kTrue)) continue;
      if (!FM_CopyFile(source, free, -1)) continue;
      platform::ProfileClearCache();
      // 3.4 The copy points at the page's local file, copied from the other
      // pages folder when it is not here yet.
      const std::string url = INI_GetV("Main", "locationurl", free, INI_MissingMode::kEmpty);
      if (!url.empty()) {
        std::string scheme, norm, fragment;
        VbBool is_file = kFalse;
        const std::string local =
            LCL_LocalFileForURL(url, scheme, is_file, norm, fragment, std::string(kLclPagesToken), kFalse, kFalse);
        std::string reason;
        if (UnderFolder(local, local_pages) && !PAFN_FileThere(local, 0, reason)) {
          const std::string from = WithSep(pages_folder) + local.substr(local_pages.size());
          if (PAFN_FileThere(from, 0, reason)) {
            FM_MakeDirs(FN_Dir(local, "\\"), 0, made, -1);
            std::string type;
            WU_CopyFileWithType(from, local, type, false);
          }
        }
        // The page's block names its components under the folder it was
        // saved in: the page is moved to the local pages folder.
        if (PAFN_FileThere(local, 0, reason)) {
          std::vector<std::string> keys, values;
          WU_ReadBlock(local, keys, values, kWuBlockEntries);
          bool failed = false;
          if (!keys.empty()) WU_UseCacheDir(local, keys, values, std::string(kLclPagesToken), failed);
        }
        INI_PutV("Main", "Pafn", IniValue(local), free);
      }
      // 3.5 The local pages folder applies.
      INI_EraseEntry("Main", "UseCacheDir", free);
      // 3.6 First in the new list.
      VbBool added = kFalse;
      list = CHUNK_AddItem(list, free, "|", CHUNK_NoExclude, kUqIgnoreCase, kFalse, kTrue, added);
    }
    // 4. The list, counters, display state and save-page options.
    INI_PutV(new_section_INOUT, "SrcPAFNs4Hoardix", IniValue(list), local_sets);
    for (const char* key : {"MaxReqNo", "CDSSelInx", "DisplayInx"}) {
      const std::string value = INI_GetV(section, key, sets_ini, INI_MissingMode::kMarker);
      if (value != INI_NotFound) INI_PutV(new_section_INOUT, key, IniValue(value), local_sets);
    }
    SET_CopySavePgOpts(sets_ini, section, local_sets, new_section_INOUT);
  });
}

void SET_MergeCopiedSet(const std::string& copied, const std::string& target) {
  ErrTrap t("SET_MergeCopiedSet");
  t([&] {
    const std::string sets = SET_SetsIni();
    std::string list = INI_GetV(target, "SrcPAFNs4Hoardix", sets, INI_MissingMode::kEmpty);
    for (const std::string& f : CHUNK_NonEmpty(INI_GetV(copied, "SrcPAFNs4Hoardix", sets, INI_MissingMode::kEmpty))) {
      VbBool added = kFalse;
      list = CHUNK_AddItem(list, f, "|", CHUNK_NoExclude, kUqIgnoreCase, kFalse, kFalse, added);
    }
    const double mine = TXT_Val(INI_GetV(target, "MaxReqNo", sets, INI_MissingMode::kEmpty));
    const double theirs = TXT_Val(INI_GetV(copied, "MaxReqNo", sets, INI_MissingMode::kEmpty));
    std::vector<IniEntry> entries{{target, "SrcPAFNs4Hoardix", IniValue(list)},
                                  {target, "MaxReqNo", IniValue(static_cast<std::int64_t>(std::max(mine, theirs)))}};
    std::int16_t mode = kIniWriteDefault;
    INI_PutEntries(sets, entries, mode);
    mode = kIniWriteDefault;
    INI_EraseSection(copied, sets, mode);
  });
}

void SET_OtherDriveLookup(const std::string& url, const std::string& local_file, const std::string& other_folder,
                          const std::string& replace, bool& found_OUT, std::string& content_type_OUT,
                          bool& elsewhere_OUT, const std::string& /*cache_folder*/,
                          const std::string& override_file) {
  found_OUT = false;
  elsewhere_OUT = false;
  auto& st = SET_OtherDriveState();
  const std::string map = other_folder + "|" + replace;
  if (st.LookupMap != map) {
    st.LookupMap = map;
    st.LookedUp.clear();
  }
  // 1. Each URL once while the map holds.
  if (!st.LookedUp.insert(runtime::LCase(url)).second) return;
  // 2. Only a missing file inside the local pages folder is filled in.
  const std::string local_pages = LocalPages();
  std::string reason;
  if (!UnderFolder(local_file, local_pages) || PAFN_FileThere(local_file, 0, reason)) return;
  // 3. The source: the override file's place below the folder to read from
  // when it lies under the other pages folder, else the local file's place
  // below the other folder. Relative parts are cleaned, so the source stays
  // inside the folder read from.
  const std::string other_pages = WithSep(CHUNK_Get(1, replace));
  const std::string read_from = WithSep(CHUNK_Get(2, replace));
  std::string source;
  if (!override_file.empty() && UnderFolder(override_file, other_pages) && !read_from.empty()) {
    source = read_from + CleanRelative(override_file.substr(other_pages.size()));
  } else if (!other_folder.empty()) {
    source = WithSep(other_folder) + CleanRelative(local_file.substr(local_pages.size()));
  }
  if (source.empty() || !PAFN_FileThere(source, 0, reason)) return;
  // 4. The copy, with its content type.
  VbBool made = kFalse;
  FM_MakeDirs(FN_Dir(local_file, "\\"), 0, made, -1);
  found_OUT = WU_CopyFileWithType(source, local_file, content_type_OUT, false);
}

bool SET_CopyOtherSets(const std::string& pages_folder, const std::string& sets_ini, const std::string& mapping,
                       const std::vector<std::string>& sections) {
  auto& st = SET_OtherDriveState();
  const std::string head = "Loading sets from other drive.\r\xA0\xA0" + gCRCR();
  SET_ShowStatusInfo(head);
  // 1. - 2. Every chosen set copied into a new section.
  std::vector<std::string> copied;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    MSE_InfoMsg(head + "\rCopy all hoards. Set " + std::to_string(i + 1) + " / " + std::to_string(sections.size()),
                kTrue);
    std::string section;
    SET_CopyOtherSet(pages_folder, mapping, sets_ini, sections[i], section);
    copied.push_back(section);
  }
  // 3. An empty current window takes the first set.
  SetWin* current = SET_State().CurrentSetWin;
  const bool into_current = current != nullptr && current->pUbndLst(-1) == 0;
  // 4. The sets load while pages are taken from the other pages folder.
  st.OtherDriveMap = WithSep(pages_folder) + "|" + WithSep(CHUNK_Get(1, mapping)) + "|" + WithSep(pages_folder);
  // The page check reads the map from its own state; the lookup stands in
  // for its cache-folder copy while the sets load.
  auto& pg = PG_State();
  const std::string saved_map = pg.OtherDriveMap;
  const auto saved_lookup = pg.AltCacheLookup;
  pg.OtherDriveMap = st.OtherDriveMap;
  pg.AltCacheLookup = SET_OtherDriveLookup;
  for (std::size_t i = 0; i < copied.size(); ++i) {
    if (i == 0 && into_current) {
      std::string files = INI_GetV(copied[i], "SrcPAFNs4Hoardix", SET_SetsIni(), INI_MissingMode::kEmpty);
      SET_MergeCopiedSet(copied[i], current->dSetSecName());
      bool missing = false;
      if (!files.empty()) GRAB_AddReqToLists(files, *current, nullptr, false, missing, false);
    } else if (st.OpenSetWindow) {
      st.OpenSetWindow(copied[i]);
    }
  }
  st.OtherDriveMap.clear();
  pg.OtherDriveMap = saved_map;
  pg.AltCacheLookup = saved_lookup;
  MSE_HideInfoMsg();
  return true;
}

}  // namespace velto
