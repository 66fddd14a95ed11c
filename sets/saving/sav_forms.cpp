#include "sets/saving/sav_forms.h"

#include <algorithm>
#include <cmath>

#include "channel/lcl_block.h"
#include "browse/chkky_keys.h"
#include "browse/chkky_state.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_select.h"
#include "dialogs/mb_wrappers.h"
#include "keys/kreq_client.h"
#include "pages/pg_saved.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/like.h"
#include "runtime/module_state.h"
#include "sets/grab/grab_links.h"
#include "sets/grab/grab_url.h"
#include "sets/saving/sav_options.h"
#include "sets/state/set_state.h"

namespace velto {

SavFormsState& SAV_FormsState() { return runtime::ModuleState<SavFormsState>(); }

namespace {

// The error number a dropped field key or unusable row is logged with.
constexpr std::int32_t kErrFormDataDropped = runtime::kErrInvalidCall;

constexpr std::string_view kRecordHeadings = "#|Date Saved|Time|Data";
constexpr std::string_view kRecordLayout =
    "10000|5000||||||||1||{600|1200|1200|3000|3000|3000|3000|3000|3000|3000}|{6|6|0}||||||||600";
constexpr std::string_view kUrlHeadings = "URL|#|Last Date Saved|Time|Last Data";
constexpr std::string_view kUrlLayout =
    "10000|5000||||||||1||{5000|600|1200|1200|3000|3000|3000|3000|3000|3000|3000}|{0|6|0}||||||||600";

std::string MainIni() { return PAFN_State().gPAFN_MainIni; }

std::string ScreensIni() {
  const auto& h = SET_Hooks().ScreensIni;
  return h ? h() : PAFN_DataPath("screens.ini", "param", kFalse);
}

void LogDropped(const std::string& proc, const std::string& what) {
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string p = proc;
  std::string extra = what;
  ErrorHandler(kErrFormDataDropped, nullptr, p, extra);
}

bool IsFullPath(const std::string& path) { return runtime::Like(path, "*:\\*"); }

std::string WithClosingSep(std::string folder) {
  if (!folder.empty() && !folder.ends_with('\\')) folder += '\\';
  return folder;
}

// The current store, set up from the settings on first use.
const SavFormsState& Current() {
  if (SAV_FormsState().IndexIni.empty()) {
    std::string index;
    SAV_FormDataDir(false, true, index);
  }
  return SAV_FormsState();
}

std::string ReplaceTokens(const std::string& text) {
  if (text == kFrmDtaIniToken) return Current().IndexIni;
  if (text == kFrmDtaDirToken) return Current().Dir;
  return text;
}

// A field key the store keeps: a value field or a check box / radio button
// whose key can stand as an INI key (no "=", no line break; it starts with
// its kind, so it never reads as a section header). Brackets are common in
// field names ("user[city]", "tags[]") and stay.
bool IsStoredKey(const std::string& key) {
  const std::string kind = CHUNK_GetX(1, key, "#", CHUNK_NoExclude);
  return (kind == "V" || kind == "C") && key.find_first_of("=\r\n") == std::string::npos;
}

// A description field shown in a grid column: no column or item separator.
std::string GridField(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '|' || c == '{' || c == '}'; }, ' ');
  return text;
}

// The fields of a source record: keys in order and a value for each.
struct FieldSource {
  std::vector<std::string> keys;
  std::vector<std::string> values;
};

FieldSource ReadCapture(const std::string& file) {
  // The block only: the page's own HTML after it can add no field.
  std::vector<std::string> bk, bv;
  FieldSource src;
  if (!LCL_ReadInfoBlock(file, bk, bv, 0, false)) return src;
  VbArray<std::string> ids;
  CHUNK_SplitX(LCL_InfoGet(bk, bv, "AllUQID"), "|", "{}", ids, 1, CHUNK_EscMark);
  if (!ids.IsDimensioned()) return src;
  for (std::int32_t i = 1; i <= ids.UBound(); ++i) {
    src.keys.push_back(ids(i));
    src.values.push_back(LCL_InfoGet(bk, bv, LCL_BlockKey(ids(i))));
  }
  return src;
}

FieldSource ReadIniRecord(const std::string& file, const std::string& section) {
  FieldSource src;
  VbArray<std::string> ids;
  CHUNK_SplitX(INI_GetV(section, "AllUQID", file, INI_MissingMode::kEmpty), "|", "{}", ids, 1, CHUNK_EscMark);
  if (!ids.IsDimensioned()) return src;
  for (std::int32_t i = 1; i <= ids.UBound(); ++i) {
    src.keys.push_back(ids(i));
    src.values.push_back(IsStoredKey(ids(i)) ? INI_GetV(section, ids(i), file, INI_MissingMode::kEmpty) : "");
  }
  return src;
}

// A grid of the store: "|" rows with "|" columns, the [FrmDta] option
// buttons of screens.ini, OK and Cancel.
MbSelectArgs StoreGrid(std::string_view headings, std::string_view layout, const std::string& item_word,
                       const std::string& opt_key) {
  MbSelectArgs a;
  a.separator = "|";
  a.exclude = "{}";
  a.column_separator = "|";
  a.headings = std::string(headings);
  a.grid_spec = std::string(layout);
  a.item_word = item_word;
  a.opt_section = "FrmDta";
  a.opt_key = opt_key;
  a.opt_file = ScreensIni();
  a.ok = true;
  a.cancel_flag = true;
  a.cancel_caption = "&Cancel";
  return a;
}

// The record rows' numbers of the grid rows first..last (1-based grid rows).
std::vector<std::int32_t> RowRecords(const std::string& data_file, const std::string& grid_state) {
  std::int32_t nums[8] = {};
  std::string rest, record = grid_state;
  std::int32_t plus_one = 0;
  VbBool add_one = kFalse;
  MB_ParseCtlState(record, nums, rest, plus_one, add_one);
  const std::int32_t first = std::min(nums[2], nums[4]), last = std::max(nums[2], nums[4]);
  VbArray<std::string> rows;
  CHUNK_IniGetArr("Main", "Parm", data_file, "|", "{}", rows, 1, INI_MissingMode::kEmpty);
  std::vector<std::int32_t> records;
  for (std::int32_t r = std::max(first, 1); r <= last && rows.IsDimensioned() && r <= rows.UBound(); ++r) {
    if (const std::int32_t k = SAV_FormRowRecord(rows(r)); k > 0) records.push_back(k);
  }
  return records;
}

}  // namespace

std::int32_t SAV_FormRowRecord(const std::string& row) {
  const std::string first = CHUNK_GetX(1, row, "|", CHUNK_NoExclude);
  if (first.empty() || first.size() > 9 || !std::all_of(first.begin(), first.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return 0;
  }
  return static_cast<std::int32_t>(std::stol(first));
}

void SAV_FormStamp(double now, std::string& dt_OUT, std::string& tm_OUT) {
  dt_OUT = runtime::FormatDate(now, "dd mmm yyyy");
  // The seconds are dropped: whole minutes of the day.
  const double day = std::floor(now);
  const double minutes = std::floor((now - day) * 1440.0 + 1e-7);
  tm_OUT = runtime::FormatDate(day + minutes / 1440.0, "hh:nn:ss");
}

std::string SAV_FormDataDir(bool ask, bool store, std::string& index_path_OUT) {
  index_path_OUT.clear();
  // 1. The folder as stored; the call answers with it.
  const std::string first = INI_GetV("Main", "FrmDataDir", MainIni(), INI_MissingMode::kEmpty);
  std::string folder = WithClosingSep(first);
  // 2. The user's choice.
  if (ask) {
    std::string text = folder;
    for (;;) {
      MbInputBoxX box;
      box.extra_buttons = "Last &Values|Use &Program Dir|&Browse";
      const std::string answer = MB_InputBoxX("Enter Directory for saved form data", "",
                                              text.empty() ? std::string(kFrmDtaEmptyDirText) : text, box);
      bool accepted = false;
      if (box.result == 0) return first;  // Cancel
      if (box.result < 0) {
        text = answer;
        accepted = true;
      } else if (box.result == 1) {
        MbSelectArgs a;
        a.ini_file = MainIni();
        a.section = "Main";
        a.key = "LastFrmDataDir";
        a.item_word = "directory";
        a.first_notice = "Select from the list and press OK or press Cancel to enter directory.";
        a.ok = true;
        a.plain = false;
        MB_ListButtons(a);
        if (MB_SelectFromList(a) == 2 && !a.selected.empty()) {
          text = a.selected;
          accepted = true;
        }
      } else if (box.result == 2) {
        text.clear();
        accepted = true;
      } else if (box.result == 3) {
        std::string picked = answer == kFrmDtaEmptyDirText ? std::string() : answer;
        if (SAV_PickFolder(picked) && !picked.empty()) {
          text = WithClosingSep(picked);
        }
        continue;
      }
      // 2.3 The hint stands for an empty folder.
      if (text == kFrmDtaEmptyDirText) text.clear();
      if (!accepted) continue;
      if (!text.empty()) {
        std::string msg;
        VbBool exists = kFalse;
        if (!PAFN_CheckDirName(text, kTrue, msg, exists, kFalse)) continue;
        text = WithClosingSep(text);
        if (!exists) {
          VbBool made = kFalse;
          FM_MakeDirs(text, 0, made, -1);
        }
        SAV_RecentFrmDirToTop(text);
      }
      // 2.5 The same folder again changes nothing.
      if (TXT_Eq(text, folder, kFalse)) return first;
      folder = text;
      break;
    }
  }
  // 3. Kept in the settings.
  if (store) INI_PutV("Main", "FrmDataDir", IniValue(folder), MainIni());
  // 4. The index in the folder, or in "svdforms" of the data folder.
  index_path_OUT = folder.empty() ? PAFN_DataPath(std::string(kFrmDtaIndexName), std::string(kFrmDtaSubdir), kFalse)
                                  : folder + std::string(kFrmDtaIndexName);
  std::string dir = FN_Dir(index_path_OUT, "\\");
  std::string msg;
  VbBool exists = kFalse;
  if (PAFN_CheckDirName(dir, kFalse, msg, exists, kFalse) && !exists) {
    VbBool made = kFalse;
    FM_MakeDirs(dir, 0, made, -1);
  }
  // 5. The current store.
  if (store) {
    SAV_FormsState().IndexIni = index_path_OUT;
    SAV_FormsState().Dir = dir;
  }
  return first;
}

void SAV_StoreFormRecord(const std::string& src_file, const std::string& title, const std::string& loc_url,
                         const std::string& page_url, std::string& data_file_OUT, std::int32_t& rec_no_OUT,
                         std::vector<std::string>& values_OUT, const std::string& src_section,
                         const std::string& index_ini, const std::string& folder) {
  values_OUT.clear();
  rec_no_OUT = 0;
  // 1. The tokens.
  const std::string index = ReplaceTokens(index_ini);
  const std::string dir = WithClosingSep(ReplaceTokens(folder));
  // 2. The URL listed in the index once.
  VbBool added = kFalse;
  CHUNK_IniAddItem("Main", "Parm", index, page_url, "|", CHUNK_NoExclude, 1, kFalse, kFalse, added,
                   INI_MissingMode::kEmpty);
  // 3. Its data file when it has one.
  std::string entry;
  bool have_file = false;
  if (!added) {
    entry = INI_GetV(page_url, "Parm", index, INI_MissingMode::kMarker);
    have_file = entry.rfind(INI_NotFound, 0) != 0 && !entry.empty();
  }
  if (have_file) {
    data_file_OUT = IsFullPath(entry) ? entry : dir + entry;
  } else {
    // 4. A new data file, numbered after the last.
    const std::int32_t n = INI_IncCounter("Main", "MaxNo", index, kTrue, INI_MissingMode::kZero);
    INI_PutV(page_url, "Parm", IniValue(std::to_string(n)), index);
    data_file_OUT = dir + std::to_string(n);
    INI_PutV("Main", "locationurl", IniValue(loc_url), data_file_OUT);
    INI_PutV("Main", "SelFromFramDoc.location.href", IniValue(page_url), data_file_OUT);
    INI_PutV("Main", "locationname", IniValue(title), data_file_OUT);
  }
  // 5. The record's number.
  rec_no_OUT = INI_IncCounter("Main", "MaxNo", data_file_OUT, kTrue, INI_MissingMode::kZero);
  const std::string rec = std::to_string(rec_no_OUT);
  // 6. The fields: keys, then each value; the first three values describe it.
  const FieldSource src =
      src_section == kFormContentsSection ? ReadCapture(src_file) : ReadIniRecord(src_file, src_section);
  VbArray<std::string> kept;
  std::vector<std::string> kept_keys;
  for (std::size_t i = 0; i < src.keys.size(); ++i) {
    const std::string& key = src.keys[i];
    if (!IsStoredKey(key)) {
      LogDropped("SAV_StoreFormRecord", "A field key that is not stored was dropped: " + key);
      continue;
    }
    if (std::find(kept_keys.begin(), kept_keys.end(), key) != kept_keys.end()) continue;
    kept_keys.push_back(key);
    INI_PutV(rec, key, IniValue(src.values[i]), data_file_OUT);
    if (values_OUT.size() < 3 && CHUNK_GetX(1, key, "#", CHUNK_NoExclude) == "V") values_OUT.push_back(src.values[i]);
  }
  kept.Assign(1, kept_keys);
  INI_PutV(rec, "AllUQID",
           IniValue(kept_keys.empty() ? std::string() : CHUNK_JoinX(kept, "|", "{}", 1, false, CHUNK_EscMark)),
           data_file_OUT);
}

void SAV_IndexFormRecord(const std::string& dt, const std::string& tm, const std::string& page_url,
                         const std::string& data_file, std::int32_t rec_no, const std::vector<std::string>& values,
                         const std::string& index_ini) {
  // 1. The index file's name with its tokens replaced.
  const std::string index = ReplaceTokens(index_ini);
  const std::string rec = std::to_string(rec_no);
  // 2. The record's date and time.
  INI_PutV(rec, "dt", IniValue(dt), data_file);
  INI_PutV(rec, "tm", IniValue(tm), data_file);
  // 3. Its row in the data file's list, led by its number.
  std::string description = GridField(dt) + "|" + GridField(tm);
  for (std::size_t i = 0; i < 3; ++i) description += "|" + GridField(i < values.size() ? values[i] : std::string());
  VbBool added = kFalse;
  CHUNK_IniAddItem("Main", "Parm", data_file, rec + "|" + description, "|", "{}", 0, kFalse, kFalse, added,
                   INI_MissingMode::kEmpty);
  // 4. The URL's last data.
  INI_PutV(page_url, "LastData", IniValue(rec + "|" + description), index);
}

void SAV_SaveFormData(const std::string& entry_section) {
  // 1. The captures of the action.
  const std::string plist = INI_GetV(entry_section, "PList", GRAB_State().DetlIni, INI_MissingMode::kEmpty);
  VbArray<std::string> files;
  if (!plist.empty()) CHUNK_SplitX(plist, "|", CHUNK_NoExclude, files, 1, CHUNK_EscMark);
  // 2. One record per capture; the capture goes.
  std::string dt, tm;
  for (std::int32_t i = 1; files.IsDimensioned() && i <= files.UBound(); ++i) {
    const std::string& file = files(i);
    if (file.empty()) continue;
    // The page's title and location, and the address of the document the
    // fields are filed under.
    std::string title, loc_url, page_url, local_path;
    VbBool is_copy = kFalse, frames = kFalse;
    GRAB_ResolvePage(file, title, loc_url, page_url, is_copy, local_path, frames);
    std::string data_file;
    std::int32_t rec_no = 0;
    std::vector<std::string> values;
    SAV_StoreFormRecord(file, title, loc_url, page_url, data_file, rec_no, values, std::string(kFormContentsSection),
                        std::string(kFrmDtaIniToken), std::string(kFrmDtaDirToken));
    SAV_FormStamp(runtime::Now(), dt, tm);
    SAV_IndexFormRecord(dt, tm, page_url, data_file, rec_no, values, std::string(kFrmDtaIniToken));
    FM_DeleteFile(file, -1, kFalse);
  }
  // 3. Told in the browser's status bar, also when nothing was listed.
  KREQ_PostStatusNow(std::string(kFormDataSavedText));
  MSE_HideInfoMsg();
}

void SAV_LoadFormData(const std::string& url) {
  // 1. A page to fill.
  if (url.empty()) {
    MB_MsgOK("NO active IE window. First goto the page with the form you would like to load with saved data.");
    return;
  }
  for (;;) {
    // 2. The URL's data file.
    const SavFormsState& cur = Current();
    const std::string entry = INI_GetV(url, "Parm", cur.IndexIni, INI_MissingMode::kMarker);
    if (entry.rfind(INI_NotFound, 0) == 0 || entry.empty()) {
      if (MB_Msg("No data for that URL" + gCR() + gCR() + "Do you want to select from data saved for all URLs?",
                 "&Yes|&No", "", "") == 1) {
        SAV_SelFormDataURL();
      }
      return;
    }
    const std::string data_file = IsFullPath(entry) ? entry : cur.Dir + entry;
    // 3. The records in a grid.
    MbSelectArgs a = StoreGrid(kRecordHeadings, kRecordLayout, "saved data", "XButtSelData");
    a.ini_file = data_file;
    a.section = "Main";
    a.key = "Parm";
    MB_ItemButtons(a);
    const std::int16_t r = MB_SelectFromGrid(a);
    MB_UnloadDialogs("");
    if (r == 1) return;
    if (r == 2) {
      // The chosen row's own record.
      const std::int32_t k = SAV_FormRowRecord(a.selected);
      if (k <= 0) {
        LogDropped("SAV_LoadFormData", "A row of " + data_file + " names no record: " + a.selected);
        return;
      }
      CHKKY_SubmitForm(std::to_string(k), "AllUQID", data_file, CHKKY_State().CurrentIE, false, false);
      return;
    }
    if (r == 7 && a.other_button == 1) {
      SAV_SelFormDataURL();
      return;
    }
    if (r == 7 && a.other_button == 2) {
      std::string index;
      SAV_FormDataDir(true, true, index);
    } else if (r == 7 && a.other_button == 3) {
      SAV_CopyFormRecords(data_file, RowRecords(data_file, a.grid_state));
    }
  }
}

void SAV_SelFormDataURL() {
  for (;;) {
    // 1. Each URL with its last data.
    const SavFormsState& cur = Current();
    VbArray<std::string> urls;
    CHUNK_IniGetArr("Main", "Parm", cur.IndexIni, "|", CHUNK_NoExclude, urls, 1, INI_MissingMode::kEmpty);
    std::vector<std::string> listed, rows;
    for (std::int32_t i = 1; urls.IsDimensioned() && i <= urls.UBound(); ++i) {
      if (urls(i).empty()) continue;
      listed.push_back(urls(i));
      rows.push_back(GridField(urls(i)) + "|" + INI_GetV(urls(i), "LastData", cur.IndexIni, INI_MissingMode::kEmpty));
    }
    VbArray<std::string> joined;
    joined.Assign(1, rows);
    // 2. The grid.
    MbSelectArgs a = StoreGrid(kUrlHeadings, kUrlLayout, "URL shown when data was saved", "XButtSelURL");
    a.list_text = rows.empty() ? std::string() : CHUNK_JoinX(joined, "|", "{}", 1, false, CHUNK_EscMark);
    a.plain = true;
    const std::int16_t r = MB_SelectFromGrid(a);
    MB_UnloadDialogs("");
    // 3. The chosen row's URL (kept aside: a "|" in it would split the row).
    if (r == 1) return;
    if (r == 2) {
      std::int32_t nums[8] = {};
      std::string rest, record = a.grid_state;
      std::int32_t plus_one = 0;
      VbBool add_one = kFalse;
      MB_ParseCtlState(record, nums, rest, plus_one, add_one);
      const std::int32_t row = nums[0];
      if (row >= 1 && row <= static_cast<std::int32_t>(listed.size())) {
        SAV_LoadFormData(listed[static_cast<std::size_t>(row - 1)]);
      }
      return;
    }
    if (r == 7 && a.other_button == 1) {
      std::string index;
      SAV_FormDataDir(true, true, index);
    }
  }
}

void SAV_CopyFormRecords(const std::string& data_file, const std::vector<std::int32_t>& records) {
  // 1. The target store; none chosen: nothing copied.
  std::string target_index;
  SAV_FormDataDir(true, false, target_index);
  if (target_index.empty() || TXT_Eq(target_index, Current().IndexIni, kFalse)) return;
  const std::string target_dir = FN_Dir(target_index, "\\");
  // 2. Each record as a new record of the target store, with its own date.
  const std::string title = INI_GetV("Main", "locationname", data_file, INI_MissingMode::kEmpty);
  const std::string loc_url = INI_GetV("Main", "locationurl", data_file, INI_MissingMode::kEmpty);
  const std::string page_url = INI_GetV("Main", "SelFromFramDoc.location.href", data_file, INI_MissingMode::kEmpty);
  for (const std::int32_t k : records) {
    const std::string rec = std::to_string(k);
    std::string target_file;
    std::int32_t rec_no = 0;
    std::vector<std::string> values;
    SAV_StoreFormRecord(data_file, title, loc_url, page_url, target_file, rec_no, values, rec, target_index,
                        target_dir);
    SAV_IndexFormRecord(INI_GetV(rec, "dt", data_file, INI_MissingMode::kEmpty),
                        INI_GetV(rec, "tm", data_file, INI_MissingMode::kEmpty), page_url, target_file, rec_no,
                        values, target_index);
  }
}


}  // namespace velto
