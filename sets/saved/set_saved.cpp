// Saved set files: saving a set's pages and settings into a folder, and
// opening such a file again.
#include "sets/saved/set_saved.h"

#include <unordered_map>
#include <unordered_set>

#include "channel/lcl_pageinfo.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/fo.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/ini/ini_reader.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "platform/profile.h"
#include "pages/lst_items.h"
#include "pages/req_add.h"
#include "pages/sav_copy.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "runtime/clock.h"
#include "runtime/folder_scope.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "sets/window/run_msg.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_caption.h"
#include "sets/window/set_status.h"

namespace velto {

namespace {

constexpr std::string_view kMain = "Main";
constexpr std::string_view kKeyRecent = "LastSvDir";
constexpr std::string_view kKeySources = "SrcPAFNs4Hoardix";
// The most bytes of the set's name in a saved set file's name.
constexpr std::size_t kSavedSetNameMax = 200;

std::string JoinList(const std::vector<std::string>& items) {
  if (items.empty()) return std::string();
  VbArray<std::string> parts(1, static_cast<std::int32_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) parts(static_cast<std::int32_t>(i) + 1) = items[i];
  return CHUNK_Join(parts, 1);
}

bool ReadWhole(const std::string& path, std::string& text_OUT) {
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t to_read = 0;
  std::string details = "-1", reason;
  FO_State().FO_MissingMode = "C";
  const bool ok = FO_ReadText(path, 1, 0, kFalse, text_OUT, cut, to_read, reason, past_end, details) != kFalse;
  FO_State().FO_MissingMode = "E";
  return ok;
}

// The lines of a text, without their CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) lf = text.size();
    std::string line = text.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = lf + 1;
  }
  return lines;
}

bool IsHeader(const std::string& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

// The body of the section (the lines after its header up to the next
// header), each ended by CR LF; false when the section is absent.
bool SectionBody(const std::string& text, const std::string& section, std::string& body_OUT) {
  const std::string header = "[" + INI_EscapeSection(section) + "]";
  bool inside = false, found = false;
  for (const std::string& line : Lines(text)) {
    if (IsHeader(runtime::Trim(line))) {
      if (inside) break;
      if (runtime::TextEquals(runtime::Trim(line), header)) inside = found = true;
      continue;
    }
    if (inside) body_OUT += line + "\r\n";
  }
  return found;
}

bool IsSplitKey(const std::string& key) {
  return key.size() >= kIniSplitPrefix.size() && runtime::TextEquals(key.substr(0, kIniSplitPrefix.size()), kIniSplitPrefix);
}

// The value key a continuation key belongs to: "SplitEntry.<key>" counts
// the parts of <key>; "SplitEntry.<n>.<key>" is a part (empty answer).
std::string SplitOwner(const std::string& key) {
  const std::string rest = key.substr(kIniSplitPrefix.size());
  std::size_t i = 0;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
  if (i > 0 && i < rest.size() && rest[i] == '.') return std::string();
  return rest;
}

}  // namespace

SavedSetHooks& SET_SavedSetHooks() {
  static SavedSetHooks hooks;
  return hooks;
}

std::size_t SaveSourceTable::RowOf(const std::string& req_file) {
  const auto [it, added] = index_.emplace(runtime::LCase(req_file), rows.size());
  if (added) rows.push_back(Row{req_file, "", "", "", ""});
  return it->second;
}

std::string SET_SvdSetsIni() { return PAFN_DataPath(std::string(kSvdSetsIniName), "param", kFalse); }

std::string SET_SavedSetFileName(const std::string& display_name, double date) {
  std::string name = display_name;
  PAFN_ReplaceBadChars(name, "-", kTrue);
  // A long set name is cut so the whole file name stays within what file
  // systems accept (255 bytes), never inside a UTF-8 character.
  if (name.size() > kSavedSetNameMax) {
    std::size_t cut = kSavedSetNameMax;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return runtime::Format(runtime::Variant::FromDate(date), "yyyy-mm-dd") + "." + name + ".velts";
}

L_ListS SET_RecentSavedSets() {
  L_ListS list(0, 0);
  for (const std::string& p : CHUNK_NonEmpty(INI_GetV(std::string(kMain), std::string(kKeyRecent), SET_SvdSetsIni(),
                                                 INI_MissingMode::kEmpty))) {
    L_PutS(list, -1, p);
  }
  return list;
}

void SET_AddRecentSavedSet(const std::string& path) {
  ErrTrap t("SET_AddRecentSavedSet");
  t([&] {
    const std::string ini = SET_SvdSetsIni();
    std::vector<std::string> list{path};
    for (const std::string& p : CHUNK_NonEmpty(INI_GetV(std::string(kMain), std::string(kKeyRecent), ini,
                                                   INI_MissingMode::kEmpty))) {
      if (!runtime::TextEquals(p, path)) list.push_back(p);
    }
    if (list.size() > static_cast<std::size_t>(kRecentSavedSets)) list.resize(kRecentSavedSets);
    INI_PutV(std::string(kMain), std::string(kKeyRecent), IniValue(JoinList(list)), ini);
  });
}

bool SET_CheckSaveFolder(std::string& folder_INOUT, std::string& msg_OUT) {
  VbBool exists = kFalse;
  msg_OUT.clear();
  // A Linux folder as typed ("~/x", "/x/y") is checked in its drive form.
  folder_INOUT = PAFN_FromTyped(folder_INOUT);
  if (PAFN_CheckDirName(folder_INOUT, kFalse, msg_OUT, exists, kFalse) == kFalse) return false;
  // A folder no file can be made in would fail at every page.
  msg_OUT = PAFN_WriteProblem(folder_INOUT);
  return msg_OUT.empty();
}

void SET_SaveListPages(const std::string& filter, const L_ListS& list, const std::string& folder,
                       const L_ListS& link_list, const L_ListS& link_src_list, bool write_set,
                       SaveSourceTable& table, const std::string& list_progress, bool replace) {
  // The copies' content types go into the save folder's page information
  // file in one change per list.
  LclContentTypeBatch types;
  // The few folders every copy is named and checked in (the save folder,
  // the component folders, the pages' host folders) are mapped and listed
  // once for the whole list, not once per page.
  runtime::FolderScope folders;
  ErrTrap t("SET_SaveListPages");
  t([&] {
    // 1. The item numbers: every item for "*", else those listed.
    std::vector<std::int32_t> numbers;
    if (filter == "*") {
      for (std::int32_t k = 1; k <= L_UbndS(list, 0); ++k) numbers.push_back(k);
    } else {
      for (const std::string& n : CHUNK_NonEmpty(filter)) numbers.push_back(static_cast<std::int32_t>(TXT_Val(n)));
    }
    std::unordered_map<std::size_t, std::string> source_pages;
    // Each row's saved link numbers, held while this list is saved, so an
    // item is looked up at once rather than in the row's growing list. An
    // empty link number is looked up in the list itself.
    std::unordered_map<std::size_t, std::unordered_set<std::string>> saved_links;
    const std::string head = "Saving [selected] pages as a set." + gCRCR() + "Save List: " + list_progress + gCRCR();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      // 2.1 Progress.
      MSE_InfoMsg(head + "Save page: " + std::to_string(i + 1) + " / " + std::to_string(numbers.size()), kTrue);
      // 2.2 - 2.4 The item, its link and its source request file's row.
      const std::string item = L_GetS(list, numbers[i], "");
      if (item.empty()) continue;
      std::string text, url, req_file, link_no;
      LST_ItemLinkInfo(static_cast<std::int32_t>(CHUNK_GetN(2, item)), link_list, link_src_list, text, url, req_file);
      LST_ItemReqFile(item, link_no);
      const std::size_t r = table.RowOf(req_file);
      // 2.5 Display file and cache file of the page.
      std::string other;
      const std::string show_file = LST_ItemShowFile(item, other);
      const std::string cache_file = UAU_GetFld(1, static_cast<std::int32_t>(CHUNK_GetN(1, item)));
      // 2.6 The copy.
      std::string copy, comp_dir = table.rows[r].ComponentDir;
      const bool ok = SAV_CopyPageFiles(show_file, cache_file, folder, copy, comp_dir, replace);
      table.rows[r].ComponentDir = comp_dir;
      // 2.7 A failed copy asks; No ends this list.
      if (!ok) {
        if (MB_Msg("Error. Cannot save Item: " + text + gCRCR() + "Continue with save of other Items?", "&Yes|&No", "",
                   "") != 1) {
          return;
        }
        continue;
      }
      // 2.8 The row learns the saved link and its copy.
      if (write_set) {
        auto& row = table.rows[r];
        bool is_new = false;
        if (link_no.empty()) {
          is_new = CHUNK_Find(row.LinkNos, link_no, kTrue) < 1;
        } else {
          auto [links, first] = saved_links.try_emplace(r);
          if (first) {
            for (const std::string& n : CHUNK_NonEmpty(row.LinkNos)) links->second.insert(n);
          }
          is_new = links->second.insert(link_no).second;
        }
        if (is_new) {
          CHUNK_Append(row.LinkNos, link_no);
          CHUNK_Append(row.PageCopies, copy);
        }
        // The request file's own page, read once per request file: the
        // save writes no request file.
        auto pafn = source_pages.find(r);
        if (pafn == source_pages.end()) {
          pafn = source_pages.emplace(r, INI_GetV(std::string(kMain), "Pafn", row.ReqFile, INI_MissingMode::kEmpty))
                     .first;
        }
        if (pafn->second == show_file) {
          row.SourcePageCopy = copy;
        }
      }
    }
  });
}

bool SET_SaveReqFileCopy(SaveSourceTable::Row& row, const std::string& folder, std::string& copy_OUT,
                         bool with_pafn, bool replace) {
  bool done = false;
  ErrTrap t("SET_SaveReqFileCopy");
  t.SetExtra(row.ReqFile);
  t([&] {
    // 1. The copy's place in "~data\".
    copy_OUT = folder + "~data\\" + FN_FileName(row.ReqFile, "\\");
    VbBool made = kFalse;
    FM_MakeDirs(FN_Dir(copy_OUT, "\\"), 0, made, -1);
    // 2. A free name unless replacing.
    if (!replace) {
      std::string free;
      if (!FN_MakeUnusedName(copy_OUT, free, kFalse, kTrue)) return;
      copy_OUT = free;
    }
    // 3. The bytes, unless the set was loaded from this very copy.
    if (!runtime::TextEquals(copy_OUT, row.ReqFile) && !FM_CopyFile(row.ReqFile, copy_OUT, -1)) return;
    // The copy was written around the INI layer: its cached copy (an
    // earlier save's file of that name) goes; every other file's stays.
    platform::ProfileForget(copy_OUT);
    // 4. - 6. The saved links, their page copies and the component folder.
    std::vector<IniEntry> entries;
    entries.push_back({std::string(kMain), "AbsURLs", IniValue(row.LinkNos)});
    const std::vector<std::string> links = CHUNK_NonEmpty(row.LinkNos);
    VbArray<std::string> copies;
    CHUNK_Split(row.PageCopies, copies, 1);
    {
      // The source's override records with one look at the file for all.
      const platform::ProfileReadScope one_read;
      IniFileReader source(row.ReqFile);
      for (std::size_t i = 0; i < links.size(); ++i) {
        std::string over = source.GetV(links[i], "OverrdPAFN", INI_MissingMode::kEmpty);
        const auto at = static_cast<std::int32_t>(i) + 1;
        CHUNK_Put(1, over, at <= copies.UBound() ? copies(at) : std::string());
        entries.push_back({links[i], "OverrdPAFN", IniValue(over)});
      }
    }
    entries.push_back({std::string(kMain), "UseCacheDir", IniValue(row.ComponentDir)});
    // 7. The source page: its saved copy, else a copy made now.
    if (with_pafn) {
      if (!row.SourcePageCopy.empty()) {
        entries.push_back({std::string(kMain), "Pafn", IniValue(row.SourcePageCopy)});
      } else {
        const std::string pafn = INI_GetV(std::string(kMain), "Pafn", copy_OUT, INI_MissingMode::kEmpty);
        std::string page_copy;
        if (!pafn.empty() && SAV_CopyPageFiles(pafn, pafn, row.ComponentDir, page_copy, row.ComponentDir, replace)) {
          entries.push_back({std::string(kMain), "Pafn", IniValue(page_copy)});
        }
      }
    }
    std::int16_t mode = kIniWriteDefault;
    done = INI_PutEntries(copy_OUT, entries, mode);
  });
  return done;
}

bool SET_SaveSources(SaveSourceTable& table, const std::string& folder, std::string& copies_OUT, bool replace) {
  bool all = true;
  copies_OUT.clear();
  for (auto& row : table.rows) {
    std::string copy;
    if (SET_SaveReqFileCopy(row, folder, copy, true, replace)) {
      CHUNK_Append(copies_OUT, copy);
    } else {
      all = false;
    }
  }
  return all;
}

bool SET_WriteSavedSet(SaveSourceTable& table, const std::string& folder, const std::string& section,
                       std::string& saved_path_INOUT, bool replace) {
  bool written = false;
  std::string msg;
  ErrTrap t("SET_WriteSavedSet");
  t([&] {
    // 1. The request-file copies; failures are reported, the save goes on.
    std::string copies;
    if (!SET_SaveSources(table, folder, copies, replace)) {
      msg = "Error when try to save 'from details' of some pages. Those pages will not be included in saved set.";
    }
    // 2. - 4. The section's lines as stored, under "[Main]".
    std::string text, body;
    if (!ReadWhole(SET_SetsIni(), text)) {
      msg = "Error when try to get options for the set. Set not saved.";
      return;
    }
    if (!SectionBody(text, section, body)) {
      msg = "Error when try to get set options. Set not saved.";
      return;
    }
    text = "[Main]\r\n" + body;
    // 5. Replacing: the old file goes to the data folder's recycled folder.
    // A new file: dated name, made free in the folder.
    if (!saved_path_INOUT.empty()) {
      std::string kept, reason;
      if (PAFN_FileThere(saved_path_INOUT, 0, reason) &&
          !FM_BackupCopy(kTrue, saved_path_INOUT, SAV_RecycleDir(), -1, kept, kTrue, kFalse)) {
        msg = "Error when try to delete existing version of saved set [.velts] file. Set not saved.";
        return;
      }
    } else {
      bool generated = false;
      const std::string name = SET_SavedSetFileName(SET_DisplayName(section, generated), runtime::Now());
      std::string free;
      if (!FN_MakeUnusedName(folder + name, free, kTrue, kTrue)) {
        msg = "Error when try to create new filename for saved set [.velts] file. Set not saved.";
        return;
      }
      saved_path_INOUT = free;
    }
    // 6. The text, then 7. the list of request-file copies.
    std::string reason;
    VbBool made = kFalse;
    FM_MakeDirs(FN_Dir(saved_path_INOUT, "\\"), 0, made, -1);
    if (!FO_WriteString(saved_path_INOUT, text, reason, "D")) {
      msg = "Error when try to write saved set [.velts] file. Set not saved.";
      return;
    }
    platform::ProfileForget(saved_path_INOUT);
    INI_PutV(std::string(kMain), std::string(kKeySources), IniValue(copies), saved_path_INOUT);
    written = true;
  });
  // 8. The last failure, once.
  if (!msg.empty()) SET_RunMsgOK(msg);
  return written && !t.Failed();
}

bool SET_ReadSavedSet(const std::string& path, std::vector<std::string>& keys_OUT,
                      std::vector<std::string>& values_OUT) {
  keys_OUT.clear();
  values_OUT.clear();
  std::string text;
  if (!ReadWhole(path, text)) return false;
  bool started = false;
  for (const std::string& line : Lines(text)) {
    if (!started) {
      started = line.size() >= 6 && runtime::TextEquals(line.substr(0, 6), "[Main]");
      continue;
    }
    if (line.size() >= 5 && runtime::TextEquals(line.substr(0, 5), "[[eof")) break;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    std::size_t at = 0;
    while (at < keys_OUT.size() && keys_OUT[at] != key) ++at;
    if (at == keys_OUT.size()) {
      keys_OUT.push_back(key);
      values_OUT.emplace_back();
    }
    values_OUT[at] = line.substr(eq + 1);
  }
  return started;
}

bool SET_LoadSavedSetEntries(const std::string& path, const std::string& section) {
  std::vector<std::string> keys, values;
  if (!SET_ReadSavedSet(path, keys, values)) return false;
  // 1. The entries as one plain INI section in a scratch file beside
  // HoardSets.ini, so the layer itself undoes its escapes and joins values
  // stored over continuation keys. Lines the profile reader would take for
  // a header or a comment are left out.
  std::string scratch_text = "[Main]\r\n";
  std::vector<std::string> names;
  auto add_name = [&](const std::string& name) {
    for (const std::string& n : names) {
      if (runtime::TextEquals(n, name)) return;
    }
    names.push_back(name);
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string key = runtime::Trim(keys[i]);
    if (key.empty() || key.front() == '[' || key.front() == ';' ||
        values[i].find_first_of("\r\n") != std::string::npos) {
      continue;
    }
    scratch_text += key + "=" + values[i] + "\r\n";
    if (IsSplitKey(key)) {
      const std::string owner = SplitOwner(key);
      if (!owner.empty()) add_name(owner);
    } else {
      add_name(key);
    }
  }
  std::string scratch;
  if (!FN_MakeUnusedName(FN_Dir(SET_SetsIni(), "\\") + "~svdset.tmp", scratch, kTrue, kTrue)) return false;
  std::string reason;
  if (!FO_WriteString(scratch, scratch_text, reason, "D")) return false;
  platform::ProfileForget(scratch);
  // 2. Every value into the target section, in file order.
  const std::string sets_ini = SET_SetsIni();
  for (const std::string& raw_name : names) {
    std::string name = raw_name;
    INI_Unescape(name);
    IgnoreErrors([&] {
      INI_CheckEntryName(section, name);
      const std::string value = INI_GetV("Main", name, scratch, INI_MissingMode::kMarker);
      if (value == INI_NotFound) return;
      INI_PutV(section, name, IniValue(value), sets_ini);
    });
  }
  FM_DeleteFile(scratch, -1, kFalse);
  return true;
}

void SET_LoadSavedSet(const std::string& path, bool into_new_set) {
  ErrTrap t("SET_LoadSavedSet");
  t.SetExtra(path);
  t([&] {
    auto& st = SET_State();
    // 1. The target section: a new set number, or the current set's.
    std::string section;
    if (into_new_set) {
      section = std::to_string(INI_IncCounter("Main", "MaxSetNo", SET_SetsIni(), kTrue, INI_MissingMode::kZero));
    } else if (st.CurrentSetWin != nullptr) {
      section = st.CurrentSetWin->dSetSecName();
    } else {
      return;
    }
    // 2. - 3. The file's values into the section.
    if (!SET_LoadSavedSetEntries(path, section)) return;
    const std::string base = FN_BaseName(path, "\\");
    // 4. A new set opens in its own window.
    if (into_new_set) {
      if (SET_SavedSetHooks().OpenSetWindow) SET_SavedSetHooks().OpenSetWindow(section, "Saved Set: " + base);
      INI_PutV(section, "Pafn", IniValue(path), SET_SetsIni());
    }
    // 5. - 6. The request files' links into the current window's lists.
    MSE_DoEvents();
    SET_ShowStatusInfo("Loading saved set: " + base + "\r\xA0\xA0" + gCRCR());
    if (st.CurrentSetWin != nullptr && st.CurrentSetWin->dSetSecName() == section) {
      std::string files = INI_GetV(section, std::string(kKeySources), SET_SetsIni(), INI_MissingMode::kEmpty);
      bool missing = false;
      if (!files.empty()) GRAB_AddReqToLists(files, *st.CurrentSetWin, nullptr, false, missing, false);
    }
    // 7. The status closes; the window shows its name and counts in place of
    //    "** LOADING", and knows the file it came from (a later Save Set
    //    offers to replace it).
    MSE_HideInfoMsg();
    if (BlocksSetfrm* cur = SET_CurrentWin()) {
      SET_Refresh(*cur);
      cur->dFromPAFN_Set = path;
    }
  });
}

}  // namespace velto
