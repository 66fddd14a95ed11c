// Alternative files: one logical INI file kept in a base file and a list of
// alternative files (recorded in AltFiles.ini), with pointer sections
// "AltNo." S in the base file telling where moved entries live.
#include <filesystem>
#include <set>

#include "common/text/chunk.h"
#include "common/ini/ini.h"
#include "common/ini/ini_internal.h"
#include "common/text/txt.h"
#include "platform/profile.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

using namespace ini_detail;

std::string INI_AltFilesPath() { return INI_State().data_dir + "\\AltFiles.ini"; }

namespace ini_detail {

// Each process keeps its own copy of the lists; another process may have
// added files (or merged them away) since, so the list is read again before
// it is relied on.
void RefreshAltList(std::int32_t n, const std::string& base) {
  auto& st = INI_State();
  if (n <= 0 || n >= static_cast<std::int32_t>(st.INI_AltList.size())) return;
  const std::string list = INI_GetV("Main", base, INI_AltFilesPath(), INI_MissingMode::kMarker);
  st.INI_AltList[n] = list == INI_NotFound ? std::string() : list;
}

}  // namespace ini_detail

namespace {

std::string JoinList(const std::vector<std::string>& files) {
  VbArray<std::string> arr(0, static_cast<std::int32_t>(files.size()));
  for (std::size_t i = 0; i < files.size(); ++i) arr(static_cast<std::int32_t>(i + 1)) = files[i];
  return files.empty() ? std::string() : CHUNK_JoinX(arr, "|", CHUNK_NoExclude, 1, false);
}

// A raw value written back so that a read gives it unchanged: surrounding
// blanks or quotes are kept inside a pair of quotes.
std::string Protect(const std::string& v) {
  if (v.empty()) return v;
  const char a = v.front(), b = v.back();
  if (a == ' ' || b == ' ' || a == '"' || b == '"') return "\"" + v + "\"";
  return v;
}

bool IsPointerSection(std::string_view name) { return HasPrefixNoCase(name, kIniAltPrefix); }

// The state of one redirection while entries move.
struct AltTarget {
  std::int32_t n = 0;
  std::string base;
  std::vector<std::string> files;
  std::int32_t k = 0;  // 1-based number of the newest file
  std::string newest;
};

void StartNewFile(AltTarget& t) {
  std::string name = UnusedName(t.base);
  // A listed file may not exist yet on disk; never hand out its name twice.
  for (int guard = 0; !name.empty() && guard < 1000; ++guard) {
    bool listed = false;
    for (const auto& f : t.files) listed = listed || runtime::TextEquals(f, name);
    if (!listed) break;
    const std::string probe = name;
    // Create the listed file so that the next free name differs.
    WriteRaw(std::string_view(), std::nullopt, std::nullopt, probe);
    name = UnusedName(probe);
  }
  if (name.empty()) runtime::Raise(kErrIniAltNoFurtherName);
  t.files.push_back(name);
  INI_State().INI_AltList[t.n] = JoinList(t.files);
  INI_PutAltFilesEntry(t.base, INI_State().INI_AltList[t.n]);
  t.k = static_cast<std::int32_t>(t.files.size());
  t.newest = name;
}

bool MoveSection(AltTarget& t, const std::string& esc_section);

// Writes the pointer "AltNo." S / K = k into the base file; when the base
// file is too full even for that, real sections move out until it fits.
// False when the pointer could not be written: what it would point to stays
// out of sight of every read.
bool WritePointer(AltTarget& t, const std::string& section, const std::string& key, std::int32_t k) {
  auto& st = INI_State();
  std::set<std::string> tried;
  for (;;) {
    st.INI_InRewrite = true;
    st.INI_WriteQuiet = true;
    st.INI_InternalWrite = true;
    std::int16_t mode = kIniWriteDefault;
    std::string base = t.base;
    INI_PutV(std::string(kIniAltPrefix) + section, key, IniValue(k), base, mode);
    if (!st.INI_LastWriteFailed) {
      st.INI_InRewrite = false;
      return true;
    }
    // Moving sections out makes room only in a base file grown to the
    // layer's limit; a file that cannot be written at all (read-only, a full
    // disk) would only spread its sections over ever more files.
    const std::int64_t pointer_line =
        static_cast<std::int64_t>(kIniAltPrefix.size() + section.size() + key.size() + 16);
    if (FileLen(t.base) + pointer_line <= kIniAltFileLimit) {
      st.INI_InRewrite = false;  // the pointer is lost
      return false;
    }
    std::string next;
    for (const auto& s : platform::ProfileSectionNames(t.base)) {
      if (!IsPointerSection(s) && !tried.count(s)) {
        next = s;
        break;
      }
    }
    if (next.empty()) {
      st.INI_InRewrite = false;  // the pointer is lost
      return false;
    }
    tried.insert(next);
    MoveSection(t, next);
  }
}

// Moves section S (its escaped name as it stands in the file) with all its
// entries from the base file into the newest alternative file.
bool MoveSection(AltTarget& t, const std::string& esc_section) {
  const auto keys = platform::ProfileKeyNames(esc_section, t.base);
  bool present = !keys.empty();
  if (!present) {
    for (const auto& s : platform::ProfileSectionNames(t.base)) present = present || runtime::TextEquals(s, esc_section);
  }
  if (!present) return false;
  std::int64_t text_len = static_cast<std::int64_t>(esc_section.size()) + 4;
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& k : keys) {
    std::string v = platform::ProfileGet(esc_section, k, t.base).value_or(std::string());
    text_len += static_cast<std::int64_t>(k.size() + v.size() + 5);
    entries.emplace_back(k, Protect(v));
  }
  const std::int64_t size = std::max<std::int64_t>(0, FileLen(t.newest));
  bool newest_has = false;
  for (const auto& s : platform::ProfileSectionNames(t.newest)) newest_has = newest_has || runtime::TextEquals(s, esc_section);
  if (size + text_len > kIniAltFileLimit || newest_has) StartNewFile(t);
  if (entries.empty()) {
    // An empty section: keep its header in the new file.
    WriteRaw(esc_section, std::string_view("AltNo.keep"), std::nullopt, t.newest);
  }
  for (const auto& [k, v] : entries) {
    if (WriteRaw(esc_section, k, v, t.newest) == 0) return false;
  }
  // A base file that cannot be written keeps the section (reads still find
  // it there first); no pointer is written for a move that did not happen.
  if (WriteRaw(esc_section, std::nullopt, std::nullopt, t.base) == 0) return false;
  // The section name is escaped already; unescape it for the pointer write,
  // which escapes again.
  std::string plain = esc_section;
  INI_Unescape(plain);
  WritePointer(t, plain, std::string(kIniAltPrefix), t.k);
  return true;
}

}  // namespace

void INI_ApplyAltFiles(std::string& path_INOUT, const std::string& folder) {
  auto& st = INI_State();
  std::string list;
  if (!folder.empty()) {
    std::string f = folder;
    if (f.back() != '\\') f += '\\';
    list = INI_GetV("Main", path_INOUT, f + "AltFiles.ini", INI_MissingMode::kMarker);
  } else {
    st.INI_CurMode = INI_MissingMode::kMarker;
    list = INI_GetV("Main", path_INOUT, INI_AltFilesPath(), INI_MissingMode::kCurrent);
  }
  if (list == INI_NotFound) return;
  if (st.INI_AltList.size() >= 32767) runtime::Raise(kErrIniAltRegister);
  st.INI_AltList.push_back(list);
  const std::int32_t n = static_cast<std::int32_t>(st.INI_AltList.size() - 1);
  path_INOUT = ">>" + std::to_string(n) + "<" + path_INOUT;
  INI_MergeAltFiles(path_INOUT);
}

void INI_MergeAltFiles(const std::string& redirected_path) {
  auto& st = INI_State();
  std::string head, base;
  SplitRedirect(redirected_path, head, base);
  if (head.empty()) return;
  const std::int32_t n = RedirectNumber(head);
  if (n <= 0 || n >= static_cast<std::int32_t>(st.INI_AltList.size())) return;
  platform::ProfileLock lock(base);
  RefreshAltList(n, base);
  const std::string list = st.INI_AltList[n];
  const auto files = CHUNK_NonEmpty(list);
  std::int64_t total = FileLen(base);
  if (total < 0 || total > kIniAltFileLimit) return;
  for (const auto& f : files) {
    const std::int64_t len = FileLen(f);
    if (len < 0) return;
    total += len;
    if (total > kIniAltFileLimit) return;
  }
  const std::string copy = UnusedName(base);
  if (copy.empty() || !CopyOneFile(base, copy)) return;

  // Entry by entry: an entry the base file holds wins (as it does for every
  // read); otherwise the file that the pointers name gives the value.
  bool ok = true;
  for (std::size_t i = 0; i < files.size() && ok; ++i) {
    const std::int32_t k = static_cast<std::int32_t>(i + 1);
    for (const auto& s : platform::ProfileSectionNames(files[i])) {
      if (IsPointerSection(s)) continue;
      const std::string ptr_section = std::string(kIniAltPrefix) + s;
      const auto section_ptr = platform::ProfileGet(ptr_section, kIniAltPrefix, base);
      for (const auto& key : platform::ProfileKeyNames(s, files[i])) {
        if (platform::ProfileGet(s, key, copy)) continue;
        const auto key_ptr = platform::ProfileGet(ptr_section, key, base);
        const auto owner = key_ptr ? key_ptr : section_ptr;
        if (owner && static_cast<std::int32_t>(TXT_Val(*owner)) != k) continue;
        const std::string v = platform::ProfileGet(s, key, files[i]).value_or(std::string());
        if (WriteRaw(s, key, Protect(v), copy) == 0) ok = false;
      }
    }
  }
  for (const auto& s : platform::ProfileSectionNames(copy)) {
    if (IsPointerSection(s)) WriteRaw(s, std::nullopt, std::nullopt, copy);
  }
  if (!ok) {
    DeleteOneFile(copy);
    return;
  }
  INI_PutAltFilesEntry(base, "");
  std::error_code ec;
  platform::ProfileForget(base);
  std::filesystem::rename(runtime::ToNative(copy), runtime::ToNative(base), ec);
  if (ec) {
    INI_PutAltFilesEntry(base, list);
    DeleteOneFile(copy);
    return;
  }
  st.INI_AltList[n].clear();
  for (const auto& f : files) DeleteOneFile(f);
}

bool INI_AltReadFile(const std::string& section, const std::string& key, std::string& file_INOUT,
                     const std::string& head, std::int32_t& section_ptr_OUT) {
  auto& st = INI_State();
  section_ptr_OUT = -1;
  const std::int32_t n = RedirectNumber(head);
  if (n <= 0 || n >= static_cast<std::int32_t>(st.INI_AltList.size())) return false;
  const std::string ptr_section = std::string(kIniAltPrefix) + section;
  st.INI_CurMode = INI_MissingMode::kMarker;
  std::int16_t k = INI_GetInt(ptr_section, key, file_INOUT, INI_MissingMode::kCurrent);
  if (k == kIniMissingNumber) {
    st.INI_CurMode = INI_MissingMode::kMarker;
    k = INI_GetInt(ptr_section, std::string(kIniAltPrefix), file_INOUT, INI_MissingMode::kCurrent);
    if (k == kIniMissingNumber) return false;
    section_ptr_OUT = k;
  }
  auto files = CHUNK_NonEmpty(st.INI_AltList[n]);
  if (k < 1 || k > static_cast<std::int32_t>(files.size())) {
    RefreshAltList(n, file_INOUT);
    files = CHUNK_NonEmpty(st.INI_AltList[n]);
  }
  file_INOUT = k >= 1 && k <= static_cast<std::int32_t>(files.size()) ? files[k - 1] : std::string();
  return true;
}

std::string INI_AltWriteFile(const std::string& section, const std::string& key,
                             const std::string& redirected_path, std::string& head_OUT) {
  std::string base;
  SplitRedirect(redirected_path, head_OUT, base);
  INI_State().INI_CurMode = INI_MissingMode::kMarker;
  if (INI_GetV(section, key, base, INI_MissingMode::kCurrent) != INI_NotFound) return base;
  std::string f = base;
  std::int32_t ptr = -1;
  if (INI_AltReadFile(section, key, f, head_OUT, ptr)) return f;
  return {};
}

std::string INI_RewriteAltFile(const std::string& section, const std::string& key,
                               const std::string& value, std::string& file_text_INOUT,
                               const std::string& head, std::int16_t mode_flag) {
  auto& st = INI_State();
  // Writes failing from here on are not moved again (see INI_InAltMove).
  struct MoveGuard {
    bool& flag;
    bool was;
    explicit MoveGuard(bool& f) : flag(f), was(f) { flag = true; }
    ~MoveGuard() { flag = was; }
  } guard(st.INI_InAltMove);
  const std::int64_t line_len = static_cast<std::int64_t>(key.size() + 1 + value.size());
  AltTarget t;
  t.n = RedirectNumber(head);
  std::string head_now;
  SplitRedirect(file_text_INOUT, head_now, t.base);
  platform::ProfileLock lock(t.base);
  if (t.n == 0) {
    t.base = file_text_INOUT;
    if (st.INI_AltList.size() >= 32767) runtime::Raise(kErrIniAltNoRoom);
    // A base file that already has alternative files (an earlier write of
    // this or another process moved entries out) keeps them: its list is
    // taken up again instead of starting another file, so a file that cannot
    // be written gets one alternative file, not one per write.
    const std::string known = INI_GetV("Main", t.base, INI_AltFilesPath(), INI_MissingMode::kMarker);
    t.files = CHUNK_NonEmpty(known == INI_NotFound ? std::string() : known);
    const bool fresh = t.files.empty();
    if (fresh) {
      const std::string name = UnusedName(t.base);
      if (name.empty()) runtime::Raise(kErrIniAltNoName);
      t.files = {name};
    }
    st.INI_AltList.push_back(JoinList(t.files));
    t.n = static_cast<std::int32_t>(st.INI_AltList.size() - 1);
    if (fresh) {
      INI_PutAltFilesEntry(t.base, t.files.front());
      if (st.INI_LastWriteFailed) {
        // Unlisted, an alternative file would hide what it holds from every
        // later read: nothing is moved, and the caller reports the failure.
        st.INI_AltList.pop_back();
        return {};
      }
    }
    file_text_INOUT = ">>" + std::to_string(t.n) + "<" + t.base;
    t.k = static_cast<std::int32_t>(t.files.size());
    t.newest = t.files.back();
  } else {
    RefreshAltList(t.n, t.base);
    t.files = CHUNK_NonEmpty(st.INI_AltList[t.n]);
    if (t.files.empty()) {
      StartNewFile(t);
    } else {
      t.k = static_cast<std::int32_t>(t.files.size());
      t.newest = t.files.back();
      if (std::max<std::int64_t>(0, FileLen(t.newest)) + line_len > kIniAltFileLimit) StartNewFile(t);
    }
  }
  const std::string esc_section = INI_EscapeSection(section);
  const std::int64_t key_line = static_cast<std::int64_t>(key.size() + 1);
  bool moved = false;
  bool remembered_failed = false;
  std::int32_t moved_into = 0;
  if (mode_flag == -1) {
    if (FileLen(t.base) + key_line > kIniAltFileLimit) {
      moved = MoveSection(t, esc_section);
      moved_into = t.k;
    }
    if (!moved) WritePointer(t, section, std::string(kIniAltPrefix), t.k);
  } else {
    st.INI_WriteQuiet = true;
    st.INI_InternalWrite = true;
    std::int16_t quiet = -1;
    INI_EraseEntry(section, key, t.base, quiet);
    if (FileLen(t.base) + key_line > kIniAltFileLimit) {
      moved = MoveSection(t, esc_section);
      moved_into = t.k;
      if (std::max<std::int64_t>(0, FileLen(t.newest)) + line_len > kIniAltFileLimit) StartNewFile(t);
    }
    st.INI_InRewrite = true;
    st.INI_InternalWrite = true;
    std::int16_t mode = kIniWriteDefault;
    std::string newest = t.newest;
    INI_PutV(section, key, IniValue(value), newest, mode);
    st.INI_InRewrite = false;
    remembered_failed = st.INI_LastWriteFailed;
  }
  if (mode_flag == -1 || !(moved && moved_into == t.k)) {
    if (!WritePointer(t, section, key, t.k) && mode_flag == 0 && !remembered_failed) {
      // A base file that cannot be written (immutable, a read-only file
      // system) cannot point to the moved entry, so no read sees it yet: the
      // write is reported as failed. The value stays in the alternative
      // file, where the next merge of the listed files takes it up.
      remembered_failed = true;
    }
  }
  if (mode_flag == 0) st.INI_LastWriteFailed = remembered_failed;
  return t.newest;
}

void INI_PutAltFilesEntry(const std::string& base_path, const std::string& list) {
  auto& st = INI_State();
  std::int16_t mode = kIniWriteDefault;
  std::string file = INI_AltFilesPath();
  st.INI_InternalWrite = true;
  if (!list.empty()) {
    INI_PutV("Main", base_path, IniValue(list), file, mode);
  } else {
    INI_EraseEntry("Main", base_path, file, mode);
  }
}

}  // namespace velto
