#include "channel/lcl_names.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "channel/lcl_page_fs.h"
#include "channel/lcl_state.h"
#include "common/core/host_hooks.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/system/sysinfo.h"
#include "common/text/chunk.h"
#include "common/text/url.h"
#include "runtime/clock.h"
#include "runtime/folder_scope.h"
#include "runtime/format.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

constexpr std::string_view kNotAFile = "::";
constexpr std::string_view kHttp = "http";
constexpr std::string_view kFile = "file";
// Marks a host folder that was renamed (dots only, or cut for length); no
// escaped host holds "~d" or "~h", since every "~" of a host becomes "~1".
constexpr std::string_view kDotEscape = "~d";
constexpr std::string_view kHashMark = "~h";

bool IsControlOrBlank(unsigned char c) { return c <= 0x20 || c == 0x7F; }

// The keep list of LCL_UnescapeURL: the reserved escapes and those of the
// control characters, the blank and DEL.
const std::string& UnescapeKeepList() {
  static const std::string list = [] {
    std::string l(kH_KeepReserved);
    char pair[4];
    for (int c = 0; c <= 0x20; ++c) {
      std::snprintf(pair, sizeof pair, "%02x", c);
      l += '|';
      l += pair;
    }
    l += "|7f";
    return l;
  }();
  return list;
}

// The length of the UTF-8 sequence at `i` when it is a character that shows
// nothing or changes how the text around it shows: C1 controls, the soft
// hyphen, bidi marks, embeddings, overrides and isolates (U+202E and its
// kin), zero-width and other format characters, the line and paragraph
// separators and the byte order mark; 0 for any other byte.
std::size_t HiddenCharLength(std::string_view t, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[i + k]); };
  const std::size_t left = t.size() - i;
  if (left >= 2) {
    if (b(0) == 0xC2 && ((b(1) >= 0x80 && b(1) <= 0x9F) || b(1) == 0xAD)) return 2;
    if (b(0) == 0xD8 && b(1) == 0x9C) return 2;  // U+061C
  }
  if (left >= 3) {
    if (b(0) == 0xE1 && b(1) == 0xA0 && b(2) == 0x8E) return 3;  // U+180E
    if (b(0) == 0xE2 && b(1) == 0x80 &&
        ((b(2) >= 0x8B && b(2) <= 0x8F) || (b(2) >= 0xA8 && b(2) <= 0xAE))) {
      return 3;  // U+200B-U+200F, U+2028-U+202E
    }
    if (b(0) == 0xE2 && b(1) == 0x81 && b(2) >= 0xA0 && b(2) <= 0xAF) return 3;  // U+2060-U+206F
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return 3;                   // U+FEFF
    if (b(0) == 0xEF && b(1) == 0xBF && b(2) >= 0xB9 && b(2) <= 0xBB) return 3;   // U+FFF9-U+FFFB
  }
  return 0;
}

// Percent-encodes every control character, blank and DEL left in the text,
// and every character that shows nothing or turns the text around it, so a
// URL read from a page never carries a line break or a blank into a request
// line, a block line or a file name, and no name shows other than it is.
void EncodeControls(std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Most URLs hold none of these bytes: one look at every byte, without a
  // branch per byte, settles that.
  bool may_change = false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    may_change |= u <= 0x20 || u >= 0x7F;
  }
  if (!may_change) return;
  std::string out;
  bool changed = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = IsControlOrBlank(c) ? 1 : (c >= 0x80 ? HiddenCharLength(text, i) : 0);
    if (n == 0) {
      if (changed) out += text[i];
      ++i;
      continue;
    }
    if (!changed) {
      out.assign(text, 0, i);
      changed = true;
    }
    for (; n > 0; --n, ++i) {
      const auto e = static_cast<unsigned char>(text[i]);
      out += '%';
      out += kHex[e >> 4];
      out += kHex[e & 0xF];
    }
  }
  if (changed) text = std::move(out);
}

// Removes what EncodeControls would encode.
void DropHidden(std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = IsControlOrBlank(c) ? 1 : (c >= 0x80 ? HiddenCharLength(text, i) : 0);
    if (n == 0) out += text[i];
    i += n == 0 ? 1 : n;
  }
  text = std::move(out);
}

// The names Windows keeps for devices, whatever follows them after a dot.
bool IsDeviceName(std::string_view name) {
  // Every device name starts with one of these letters.
  if (name.empty() || std::string_view("ACLNPacnlp").find(name[0]) == std::string_view::npos) return false;
  std::string_view stem = name.substr(0, std::min(name.find('.'), name.size()));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.remove_suffix(1);
  const std::string upper = runtime::UCase(std::string(stem));
  static constexpr std::string_view kPlain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view d : kPlain) {
    if (upper == d) return true;
  }
  if (upper.size() < 4) return false;
  if (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0) return false;
  const std::string_view digit = std::string_view(upper).substr(3);
  // COM0 to COM9 and LPT0 to LPT9, also with the superscript digits 1, 2, 3.
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

std::string Hash64(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

bool DriveForm(const std::string& text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

}  // namespace

const LCL_FNEscTable& LCL_FNEsc() {
  static const LCL_FNEscTable kTable = {" |~0", "~|~1", "\\|~2", ":|~3", "*|~4", "?|~5",
                                        "\"|~6", "<|~7", ">|~8", "/|~9", "%|~a", "&|~b"};
  return kTable;
}

namespace {

// The character map of an escape table: the escape each character becomes,
// or none. A page's name is escaped in several parts with the same table,
// and every page of a run uses the same one: the map of the last table is
// kept, and made again only for another table.
struct EscapeMap {
  LCL_FNEscTable table;
  std::array<std::string, 12> escapes;
  std::array<const std::string*, 256> map{};
  bool made = false;
};

// Makes `kept` the map of `table`.
void MakeEscapeMap(const LCL_FNEscTable& table, EscapeMap& kept) {
  kept.table = table;
  kept.map.fill(nullptr);
  for (std::size_t i = 1; i < table.size(); ++i) {
    kept.escapes[i] = table[i].substr(2);
    kept.map[static_cast<unsigned char>(table[i][0])] = &kept.escapes[i];
  }
  kept.escapes[0] = table[0].substr(2);
  kept.map[static_cast<unsigned char>('|')] = &kept.escapes[0];
  kept.made = true;
}

const EscapeMap& EscapeMapOf(const LCL_FNEscTable& table) {
  // The process's own table never changes: its map is made once, with no
  // comparison of the table at every name.
  if (&table == &LCL_FNEsc()) {
    // Made in place: the map points into its own escapes.
    static EscapeMap own;
    static const bool made = (MakeEscapeMap(LCL_FNEsc(), own), true);
    (void)made;
    return own;
  }
  thread_local EscapeMap kept;
  if (!kept.made || kept.table != table) MakeEscapeMap(table, kept);
  return kept;
}

}  // namespace

namespace {

// Appends `name` escaped by `table` to `out` (see LCL_EscapeName).
void AppendEscaped(std::string& out, std::string_view name, const LCL_FNEscTable& table) {
  // Every escape inserted starts with "~", which the first pass has already
  // escaped, and none holds a character a later pass replaces; one pass over
  // the name with a character map therefore gives what the passes in table
  // order give.
  const std::array<const std::string*, 256>& map = EscapeMapOf(table).map;
  out.reserve(out.size() + name.size() + 8);
  for (unsigned char c : name) {
    if (const std::string* e = map[c]) {
      out += *e;
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

std::string LCL_EscapeName(std::string& name_INOUT, const LCL_FNEscTable& table) {
  std::string out;
  AppendEscaped(out, name_INOUT, table);
  name_INOUT = std::move(out);
  return name_INOUT;
}

std::string LCL_EscapeDeviceName(std::string& name_INOUT) {
  if (IsDeviceName(name_INOUT)) name_INOUT.insert(0, kLclDeviceMark);
  return name_INOUT;
}

std::string LCL_HostFolder(const std::string& base, const std::string& host,
                           const std::string& scheme, const LCL_FNEscTable& table) {
  std::string h = runtime::Trim(host);
  if (h.empty()) {
    return base + std::string(runtime::LCase(scheme) == kFile ? kLclFileHostFolder : kLclNoHostFolder) +
           "\\";
  }
  LCL_EscapeName(h, table);
  // "." and ".." (and any run of dots) would name the cache folder or its
  // parent: each dot is escaped.
  if (h.find_first_not_of('.') == std::string::npos) {
    std::string escaped;
    for (std::size_t i = 0; i < h.size(); ++i) escaped += kDotEscape;
    h = std::move(escaped);
  }
  LCL_EscapeDeviceName(h);
  if (h.size() > kLclMaxHostFolder) {
    h = h.substr(0, kLclMaxHostFolder - kHashMark.size() - 16) + std::string(kHashMark) + Hash64(h);
  }
  return base + h + "\\";
}

std::string LCL_ComponentExt(const std::string& url_path) {
  static constexpr std::string_view kKinds[] = {"css", "js",  "mjs",  "gif",  "jpg", "jpeg", "png",
                                                "apng", "svg", "webp", "avif", "ico", "bmp"};
  const std::string ext = FN_Ext(url_path, "/");
  const std::string lower = runtime::LCase(ext);
  for (std::string_view k : kKinds) {
    if (lower == k) return ext;
  }
  return {};
}

void LCL_UnescapeURL(std::string& url_INOUT) { H_UnEscPct(url_INOUT, UnescapeKeepList()); }

bool LCL_IsInsideFolder(const runtime::ResolvedPath& path, const std::string& folder) {
  if (folder.empty()) return false;
  runtime::ResolvedPath own;
  return path.IsInside(LCL_ResolveFolder(folder, own));
}

bool LCL_IsInsideFolder(const std::string& path, const std::string& folder) {
  // A text with a wildcard is no file's path (the path layer refuses it).
  if (folder.empty() || runtime::HasWildcards(path)) return false;
  runtime::ResolvedPath own;
  const runtime::ResolvedPath& f = LCL_ResolveFolder(folder, own);
  return f.Mapped() && LCL_Resolve(path).IsInside(f);
}

bool LCL_IsFileReference(const std::string& url) {
  const std::string lower = runtime::LCase(url.substr(0, 5));
  return lower == "file:" || (url.size() >= 2 && url[1] == ':' && lower != "http:");
}

bool LCL_FileURLToAnyPath(const std::string& url, std::string& path_OUT) {
  // A file URL's query ("s.css?v=2", as generated pages add to defeat
  // caches) is no part of the file's name; an escaped "?" or "*" left after
  // decoding cannot be one either.
  path_OUT = H_FileURLToPath(std::string_view(url).substr(0, url.find('?')));
  for (unsigned char c : path_OUT) {
    if (c < 0x20 || c == 0x7F || c == '?' || c == '*') return false;
  }
  if (!DriveForm(path_OUT)) return false;
  try {
    path_OUT = runtime::FullWindowsPath(path_OUT);
  } catch (const runtime::VbError&) {
    return false;
  }
  return true;
}

bool LCL_FileURLToPath(const std::string& url, std::string& path_OUT) {
  return LCL_FileURLToAnyPath(url, path_OUT) && LCL_IsInsideFolder(path_OUT, LCL_State().gPAFN_DirPages);
}

std::string LCL_URLToFileName(const std::string& url, std::string& scheme_OUT,
                              std::string& fragment_OUT, VbBool& is_file_OUT,
                              std::string& host_OUT, std::string& path_OUT,
                              std::string& combined_OUT, std::string& params_OUT,
                              std::string& query_OUT, std::string& fragment2_OUT,
                              std::string& work_url_OUT, std::string& file_path_OUT) {
  // 1. Decode what can be decoded safely; a drive path becomes a file URL.
  file_path_OUT = std::string(kNotAFile);
  is_file_OUT = kFalse;
  work_url_OUT = url;
  LCL_UnescapeURL(work_url_OUT);
  EncodeControls(work_url_OUT);
  if (DriveForm(work_url_OUT)) work_url_OUT = H_PathToFileURL(work_url_OUT);
  // 2. The URL's parts.
  H_SplitURL(work_url_OUT, scheme_OUT, host_OUT, path_OUT, params_OUT, query_OUT, combined_OUT,
             fragment2_OUT);
  // 3. The normalised URL: a file inside the pages folder is its own path.
  std::string norm;
  const std::string lscheme = runtime::LCase(scheme_OUT);
  if (lscheme == kFile || scheme_OUT.empty()) {
    std::string unused;
    const std::string no_fragment = H_CutFragment(url, unused);
    std::string file_path;
    if (LCL_FileURLToPath(no_fragment, file_path)) {
      is_file_OUT = kTrue;
      file_path_OUT = file_path;
      norm = file_path;
      for (char& c : norm) {
        if (c == '\\') c = '/';
      }
    }
  }
  if (!is_file_OUT) {
    norm = H_JoinURL(scheme_OUT, host_OUT, path_OUT, params_OUT, query_OUT, fragment2_OUT);
  }
  norm = H_CutFragment(norm, fragment_OUT);
  if (norm.find(' ') == std::string::npos) return norm;
  return runtime::Replace(norm, " ", "%20");
}

bool LCL_InsideCache(const std::string& path, const std::string& cache_folder) {
  return LCL_InsideCache(LCL_Resolve(path), cache_folder);
}

bool LCL_InsideCache(const runtime::ResolvedPath& path, const std::string& cache_folder) {
  const std::string& pages = LCL_State().gPAFN_DirPages;
  if (!pages.empty() && LCL_IsInsideFolder(path, pages)) return true;
  if (cache_folder.empty() || cache_folder == kLclPagesToken) return false;
  const std::string base = LCL_CacheBase(cache_folder);
  return !base.empty() && LCL_IsInsideFolder(path, base);
}

bool LCL_FolderInsideCache(const std::string& folder, const std::string& cache_folder) {
  if (folder.empty()) return false;
  // A name directly in the folder lies inside exactly when the folder is
  // the cache folder or below it.
  std::string probe = folder;
  if (!probe.ends_with('\\')) probe += '\\';
  return LCL_InsideCache(probe + "~", cache_folder);
}

std::string LCL_CacheBase(const std::string& cache_folder) {
  if (cache_folder.empty() || cache_folder == kLclPagesToken) return LCL_State().gPAFN_DirPages;
  std::string base = cache_folder;
  if (!base.ends_with('\\')) base += '\\';
  return base;
}

std::string LCL_NormalisedURL(const std::string& url, std::string& scheme_OUT, VbBool& is_file_OUT,
                              std::string& fragment_OUT) {
  std::string host, path, combined, params, query, fragment2, work_url, file_path;
  std::string norm = LCL_URLToFileName(url, scheme_OUT, fragment_OUT, is_file_OUT, host, path, combined, params,
                                       query, fragment2, work_url, file_path);
  if (file_path == kNotAFile) scheme_OUT = runtime::LCase(scheme_OUT);
  return norm;
}

namespace {

// LCL_HostFolder with the process's table. The links of a page mostly share
// one host and one cache folder, so the folder last made is kept with what
// it was made from (the text alone decides it).
const std::string& HostFolderOf(const std::string& base, const std::string& host, const std::string& scheme) {
  thread_local std::optional<std::array<std::string, 3>> made_from;  // base, host, scheme
  thread_local std::string folder;
  const std::array<std::string_view, 3> asked{base, host, scheme};
  if (!made_from || !std::equal(asked.begin(), asked.end(), made_from->begin())) {
    folder = LCL_HostFolder(base, host, scheme, LCL_FNEsc());
    made_from = {base, host, scheme};
  }
  return folder;
}

}  // namespace

std::string LCL_LocalFileForURL(const std::string& url, std::string& scheme_OUT,
                                VbBool& is_file_OUT, std::string& norm_url_OUT,
                                std::string& fragment_OUT, const std::string& cache_folder,
                                VbBool no_host_folder, VbBool host_folder_for_exceptions) {
  // 1. The cache folder and the escape table. The folders the name is
  // settled in are looked at once for the whole name (the folders this
  // thread makes or writes meanwhile are looked at again).
  const runtime::FolderScope::OneLook one_look;
  const std::string base = LCL_CacheBase(cache_folder);
  const auto bad = [&base] { return base + std::string(kLclBadURLName); };
  const LCL_FNEscTable& table = LCL_FNEsc();
  // 2. A file inside the pages folder is its own local file.
  std::string host, path, combined, params, query, fragment2, work_url, file_path;
  norm_url_OUT = LCL_URLToFileName(url, scheme_OUT, fragment_OUT, is_file_OUT, host, path, combined,
                                   params, query, fragment2, work_url, file_path);
  if (file_path != kNotAFile) return file_path;
  // 3. The host folder, from the lower-case scheme and host.
  runtime::LowerInPlace(scheme_OUT);
  runtime::LowerInPlace(host);
  const std::string host_dir = HostFolderOf(base, host, scheme_OUT);
  // 4. A host folder that fails the name check is never used.
  if (!no_host_folder) {
    std::string folder = host_dir;
    std::string msg;
    VbBool exists = kFalse;
    if (!LCL_CheckDirName(folder, msg, exists)) return bad();
    if (!exists) {
      VbBool created = kFalse;
      VbArray<std::string> made;
      const bool ok = FM_MakeDir(folder, 0, created, -1, made);
      LCL_PageFsForget(host_dir);
      if (!ok) return bad();
    }
  }
  // 5. A scheme other than http and file starts the name.
  // (Each part is escaped straight onto the name.)
  std::string name;
  if (scheme_OUT != kHttp && scheme_OUT != kFile) {
    AppendEscaped(name, scheme_OUT, table);
    name += kLclSchemeMarker;
  }
  // 6. The escaped path.
  AppendEscaped(name, path, table);
  // 7. The escaped query and parameters.
  if (!combined.empty()) {
    name += kLclQueryMarker;
    AppendEscaped(name, combined, table);
  }
  // 8. An empty name becomes a page name. A name that ends in the query (or
  // the parameters) says what the file is: a style sheet, script or image
  // by the extension of its kind, anything else that ends in an escaped "?"
  // as a page.
  const std::string kind_ext = combined.empty() ? std::string() : LCL_ComponentExt(path);
  if (runtime::Trim(name).empty()) {
    name = std::string(kLclEmptyName);
  } else if (!kind_ext.empty()) {
    name += std::string(kLclKindMark) + kind_ext;
  } else if (name.ends_with("~5")) {
    name += kLclEmptyName;
  }
  // A device name would open the device, not a file.
  LCL_EscapeDeviceName(name);
  // 9. The full path.
  std::string full = host_dir + name;
  // 10. The folder that keeps the exception list.
  const bool pages = cache_folder.empty() || cache_folder == kLclPagesToken;
  const std::string& exception_folder = (pages || host_folder_for_exceptions) ? host_dir : base;
  // 11. A name that cannot be used gets its exception name.
  LCL_ExceptionName(full, url, work_url, base, exception_folder, scheme_OUT, host, path, params,
                    query, no_host_folder);
  // Whatever the name became, it must lie inside the cache folder.
  if (!LCL_IsInsideFolder(full, base)) return bad();
  return full;
}

void LCL_ExceptionName(std::string& name_INOUT, const std::string& url, const std::string& work_url,
                       const std::string& base, const std::string& folder,
                       const std::string& scheme, const std::string& host, const std::string& path,
                       const std::string& params, const std::string& query, VbBool make_folder) {
  // 1. Names that cannot be used: ending in ".", too long, naming a device,
  // refused by the name check, or taken on disk by another URL's spelling.
  bool needs = name_INOUT.ends_with('.') || name_INOUT.size() > kLclMaxNameLength ||
               IsDeviceName(FN_FileName(name_INOUT, "\\"));
  if (!needs) {
    std::string msg;
    VbBool exists = kFalse;
    if (!LCL_CheckFileName(name_INOUT, msg, exists)) {
      // A folder not made yet says nothing about the name.
      needs = msg != kPafnNoDirectory;
    } else if (exists) {
      const std::string on_disk = SYS_LongDirName(name_INOUT);
      const std::size_t skip = base.size();
      const std::string a = on_disk.size() > skip ? on_disk.substr(skip) : on_disk;
      const std::string b = name_INOUT.size() > skip ? name_INOUT.substr(skip) : name_INOUT;
      needs = a != b;
    }
  }
  // 2. A usable name stays.
  if (!needs) return;
  // 3. The URL's key and the extension the exception name keeps.
  std::string unused;
  const std::string key = H_CutFragment(work_url, unused);
  // A style sheet, script or image keeps the extension of its kind, also
  // when a query follows its path.
  std::string ext = LCL_ComponentExt(path);
  if (ext.empty()) {
    ext = FN_Ext(H_CutFragment(url, unused), "/");
    PAFN_ReplaceBadChars(ext, "", kTrue);
    DropHidden(ext);
    if (ext.empty() || ext.size() > kLclMaxExceptionExt) ext = "htm";
  }
  // 4. The exception list of the folder.
  const std::string ini = folder + std::string(kLclExceptionMark) + std::string(kLclExceptionIni);
  if (make_folder) {
    VbBool created = kFalse;
    FM_MakeDirs(folder, 0, created, -1);
  }
  // A folder just made, and the list written below, change the folder:
  // what the page kept for it is dropped.
  LCL_PageFsForget(folder);
  const std::string section = H_JoinURL(scheme, host, path, params, query, "");
  // 5. A URL that has an exception name keeps it.
  const std::int32_t count = static_cast<std::int32_t>(INI_GetNum(section, "MaxNo", ini, INI_MissingMode::kZero));
  for (std::int32_t i = 1; i <= count; ++i) {
    if (INI_GetV(section, std::to_string(i), ini, INI_MissingMode::kEmpty) == key) {
      const std::string stored = INI_GetV(section, "P" + std::to_string(i), ini, INI_MissingMode::kEmpty);
      // Only a name inside the exception folder counts; anything else in the
      // list is not a name this code wrote.
      if (!stored.empty() && LCL_IsInsideFolder(stored, folder)) {
        name_INOUT = stored;
        return;
      }
    }
  }
  // 6. A new exception name, numbered, recorded for the URL.
  const std::int32_t n = INI_IncCounter("Main", "MaxNo", ini, kTrue, INI_MissingMode::kZero);
  name_INOUT = folder + std::string(kLclExceptionMark) + "1" + std::to_string(n) + "." + ext;
  const std::int32_t c = INI_IncCounter(section, "MaxNo", ini, kTrue, INI_MissingMode::kZero);
  INI_PutV(section, "P" + std::to_string(c), IniValue(name_INOUT), ini, kIniWriteDefault);
  INI_PutV(section, std::to_string(c), IniValue(key), ini, kIniWriteDefault);
  LCL_PageFsForget(folder);
}

void LCL_ExceptionNameFor(const std::string& url, std::string& name_INOUT,
                          const std::string& cache_folder, VbBool make_folder) {
  std::string scheme, fragment, host, path, combined, params, query, fragment2, work_url, file_path;
  VbBool is_file = kFalse;
  LCL_URLToFileName(url, scheme, fragment, is_file, host, path, combined, params, query, fragment2,
                    work_url, file_path);
  const std::string base = LCL_CacheBase(cache_folder);
  LCL_ExceptionName(name_INOUT, url, work_url, base, FN_Dir(name_INOUT, "\\"),
                    runtime::LCase(scheme), runtime::LCase(host), path, params, query, make_folder);
}

std::string LCL_PageKey(const std::string& cache_folder, const std::string& url) {
  return CHUNK_JoinParts({cache_folder == kLclPagesToken ? std::string_view() : std::string_view(cache_folder), url});
}

void LCL_DatedReqPath(bool quiet) {
  auto& s = LCL_State();
  // 1. The pages folder from the settings.
  const auto& ini = INI_State();
  const std::string dir =
      INI_GetV("Main", "DirPages", PAFN_State().gPAFN_MainIni, ini.INI_CurMode);
  s.gPAFN_DirPages = PAFN_DataPath(dir, "", kTrue);
  // 2. Today's dated request page.
  const double now = runtime::Now();
  s.DatedReqPath = s.gPAFN_DirPages + "~data" + runtime::FormatDate(now, "yyyy-mm") + "\\hd" +
                   runtime::FormatDate(now, "mmdd") + ".htm";
  // 3. Its folder is made.
  std::string folder = FN_Dir(s.DatedReqPath, "\\");
  VbBool created = kFalse;
  VbArray<std::string> made;
  if (!FM_MakeDir(folder, 0, created, -1, made) && !quiet) {
    MB_Msg("Cannot create directory for hoard requests.", "0", "", "");
  }
}

void LCL_LoclResultQPath() {
  LCL_State().LoclResultQ = PAFN_DataPath("DC_locl2velto.ini", "param", kFalse);
}

void LCL_LoclInQPath() { LCL_State().LoclInQ = PAFN_DataPath("DC_get2locl.ini", "param", kFalse); }

bool LCL_SkipWhenRefresh() {
  auto& s = LCL_State();
  s.SkipWhenRefresh = INI_GetBool("Main", "TimeOutSkipWhenRefresh", PAFN_State().gPAFN_MainIni, INI_MissingMode::kEmpty);
  return s.SkipWhenRefresh;
}

}  // namespace velto
