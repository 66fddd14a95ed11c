#include "channel/lcl_want.h"

#include <filesystem>

#include "channel/lcl_block.h"
#include "channel/lcl_component.h"
#include "channel/lcl_names.h"
#include "channel/lcl_page_fs.h"
#include "channel/lcl_pageinfo.h"
#include "channel/lcl_state.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/core/page_check.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/fo.h"
#include "common/files/img.h"
#include "common/files/pafn.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "runtime/clock.h"
#include "runtime/filesys.h"
#include "runtime/format.h"
#include "runtime/module_state.h"
#include "runtime/paths.h"
#include "runtime/text.h"

namespace velto {

namespace {

constexpr std::string_view kCRLF = "\r\n";
// Cut from the ends of the folder-move pairs again: it stands for any file
// below the folder.
constexpr std::string_view kAnyFile = "xxxx.htm";

bool IsPagesToken(const std::string& cache_folder) {
  return cache_folder.empty() || cache_folder == kLclPagesToken;
}

bool NativeFileExists(const std::string& windows_path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(runtime::ResolvedNative(windows_path), ec);
}

void MarkFailed(std::string& marks, std::int32_t page_index) {
  VbBool added = kFalse;
  marks = CHUNK_AddItem(marks, std::string(kWuErrMark) + std::to_string(page_index), "|",
                        CHUNK_NoExclude, 1, kFalse, kFalse, added);
}

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string KindKey(const std::string& kind, std::string_view suffix) { return kind + std::string(suffix); }

std::int32_t MaxReqNo(const std::vector<std::string>& keys, const std::vector<std::string>& values,
                      const std::string& kind) {
  return static_cast<std::int32_t>(TXT_Val(LCL_InfoGet(keys, values, KindKey(kind, kLclKeyMaxReqNo))));
}

std::vector<std::string> Taglist(const std::vector<std::string>& keys,
                                 const std::vector<std::string>& values) {
  const std::string list = LCL_InfoGet(keys, values, kLclKeyTaglist);
  std::vector<std::string> kinds;
  if (list.empty()) return kinds;
  const std::int32_t n = CHUNK_Count(list);
  for (std::int32_t i = 1; i <= n; ++i) kinds.push_back(CHUNK_Get(i, list));
  return kinds;
}

// Applies the pairs to the file in one pass (case ignored); no pairs, no
// change.
void Replace(const std::string& file, const std::vector<std::string>& finds,
             const std::vector<std::string>& replaces) {
  if (finds.empty()) return;
  const auto n = static_cast<std::int32_t>(finds.size());
  VbArray<std::string> fa(1, n), ra(1, n);
  for (std::int32_t i = 0; i < n; ++i) {
    fa(i + 1) = finds[static_cast<std::size_t>(i)];
    ra(i + 1) = replaces[static_cast<std::size_t>(i)];
  }
  std::string text;
  FO_ReplaceInTextFile(file, fa, ra, kFalse, text);
}

std::uint8_t Mask(std::int32_t bit) {
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(bit - 1));
}

// A path the engine would not use goes into the log only: no box stops the
// check that met it.
void LogRefusedPath(const std::string& proc, std::string why) {
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string p = proc;
  ErrorHandler(kWuErrIgnoredPath, nullptr, p, why);
}

}  // namespace

WuState& WU_State() { return runtime::ModuleState<WuState>(); }

void WU_LogIgnoredPath(const std::string& proc, const std::string& what, const std::string& path) {
  LogRefusedPath(proc, what + " lies outside the cache folders and was ignored: " + path);
}

std::string WU_TrustedNewImage(const std::string& stub, const std::string& named, bool from_elsewhere) {
  if (named.empty()) return {};
  const std::string own = LCL_StubNewImage(stub);
  if (!own.empty()) return own;
  if (from_elsewhere && LCL_IsInsideFolder(named, LCL_PagesDir())) return named;
  WU_LogIgnoredPath("WU_TrustedNewImage", std::string(kLclKeyNewImage) + " of " + stub, named);
  return {};
}

std::int32_t UAU_FindKey(const std::string& cache_folder, const std::string& url) {
  const auto& f = WU_State().UAU_FindKey;
  return f ? f(cache_folder, url) : -1;
}

VbBool WU_GetFlag(std::int32_t bit, std::int32_t page_index) {
  const auto& list = WU_State().WU_FlagList;
  if (bit < 1 || bit > 8 || page_index < 0 || page_index >= static_cast<std::int32_t>(list.size())) {
    return kFalse;
  }
  return (list[static_cast<std::size_t>(page_index)] & Mask(bit)) ? kTrue : kFalse;
}

void WU_SetFlag(std::int32_t bit, std::int32_t page_index, bool value) {
  if (bit < 1 || bit > 8 || page_index < 0) return;
  auto& list = WU_State().WU_FlagList;
  if (page_index >= static_cast<std::int32_t>(list.size())) {
    list.resize(static_cast<std::size_t>(page_index) + 1, 0);
  }
  std::uint8_t& b = list[static_cast<std::size_t>(page_index)];
  b = value ? static_cast<std::uint8_t>(b | Mask(bit)) : static_cast<std::uint8_t>(b & ~Mask(bit));
}

void WU_ReadBlock(const std::string& file, std::vector<std::string>& keys_OUT,
                  std::vector<std::string>& values_OUT, std::int32_t entries,
                  std::string_view written_head) {
  keys_OUT.clear();
  values_OUT.clear();
  // The block opens on one of the first lines; one entry per line follows.
  const std::int32_t lines = entries > 0 ? kLclBlockFirstLines + 1 + entries : 0;
  if (!written_head.empty()) {
    LCL_InfoBlockOfBytes(written_head, keys_OUT, values_OUT, lines);
    return;
  }
  LCL_ReadInfoBlock(file, keys_OUT, values_OUT, lines, false);
}

void WU_GetContainerPage(std::int32_t page_index, const std::string& file,
                         const std::string& content_type, std::string& container_INOUT,
                         bool& has_list_OUT, bool& localised_OUT, bool& has_new_image_OUT,
                         bool& truncated_OUT) {
  has_list_OUT = WU_GetFlag(kWuHasList, page_index) != kFalse;
  localised_OUT = WU_GetFlag(kWuLocalised, page_index) != kFalse;
  has_new_image_OUT = WU_GetFlag(kWuNewImage, page_index) != kFalse;
  truncated_OUT = WU_GetFlag(kWuTruncated, page_index) != kFalse;
  if (WU_GetFlag(kWuContainer, page_index) && !content_type.empty()) {
    container_INOUT = LCL_GetContainerPage(file);
  }
}

void WU_ReadPageState(std::int32_t page_index, const std::string& file,
                      const std::string& content_type, std::string& container_INOUT,
                      std::vector<std::string>& keys_OUT, std::vector<std::string>& values_OUT,
                      bool& has_list_OUT, bool& localised_OUT, bool& has_new_image_OUT,
                      bool& truncated_OUT, std::string_view written_head) {
  WU_ReadBlock(file, keys_OUT, values_OUT, kWuBlockEntries, written_head);
  has_list_OUT = !LCL_InfoGet(keys_OUT, values_OUT, kLclKeyTaglist).empty();
  localised_OUT = IsTrueTxt(LCL_InfoGet(keys_OUT, values_OUT, kLclKeyLocalised)) != kFalse;
  has_new_image_OUT = !LCL_InfoGet(keys_OUT, values_OUT, kLclKeyNewImage).empty();
  truncated_OUT =
      IsTrueTxt(CHUNK_Get(1, LCL_InfoGet(keys_OUT, values_OUT, kLclKeyTruncated))) != kFalse;
  if (!content_type.empty()) container_INOUT = LCL_GetContainerPage(file);
  WU_SetFlag(kWuKnown, page_index, true);
  WU_SetFlag(kWuHasList, page_index, has_list_OUT);
  WU_SetFlag(kWuLocalised, page_index, localised_OUT);
  WU_SetFlag(kWuNewImage, page_index, has_new_image_OUT);
  WU_SetFlag(kWuTruncated, page_index, truncated_OUT);
  WU_SetFlag(kWuContainer, page_index, !container_INOUT.empty());
}

bool WU_IsStale(const std::string& local_file, double request_time) {
  if (request_time == 0) return false;
  if (!NativeFileExists(local_file)) return true;
  double changed = 0;
  if (!IgnoreErrors([&] { changed = runtime::FileDateTime(local_file); })) return true;
  return changed < request_time;
}

bool WU_HaveLocalCopy(const std::string& url, const std::string& local_file, double request_time,
                      bool refresh, const std::string& cache_folder, std::int32_t page_index,
                      bool new_page, bool& exists_OUT, bool& check_folder_OUT,
                      std::string& marks_INOUT, bool& stale_OUT, std::string& content_type_OUT) {
  // 1. A page seen for the first time is looked for on disk (answered from
  // its folder's listing while names are settled in an LclPageFs scope);
  // one seen before counts as there once its state is known.
  if (new_page) {
    std::string msg;
    VbBool exists = kFalse;
    if (!LCL_CheckFileName(local_file, msg, exists)) return false;
    exists_OUT = exists != kFalse;
  } else {
    exists_OUT = WU_GetFlag(kWuKnown, page_index) != kFalse;
  }
  check_folder_OUT = false;
  // 2. Request time and file time are both date serials.
  stale_OUT = request_time != 0 && (!exists_OUT || WU_IsStale(local_file, request_time));
  // 3. A stale copy or a refresh is fetched.
  if (stale_OUT || refresh) return true;
  bool must_fetch = false;
  if (exists_OUT) {
    // 4. A copy in another cache folder makes the page check look at the
    // page's own cache folder entry.
    content_type_OUT = LCL_GetContentType(local_file);
    check_folder_OUT = !IsPagesToken(cache_folder);
  } else {
    // 5. Copied in from elsewhere, or fetched.
    WU_TryIECache(url, local_file, cache_folder, exists_OUT, content_type_OUT);
    if (exists_OUT) {
      check_folder_OUT = true;
    } else {
      must_fetch = true;
    }
  }
  // 6. A copy kept from a failed fetch says so.
  if (exists_OUT && new_page) WU_CheckLastErr(page_index, marks_INOUT, local_file);
  return must_fetch;
}

void WU_TryIECache(const std::string& url, const std::string& target, const std::string& cache_folder,
                   bool& copied_OUT, std::string& content_type_OUT) {
  // The browser's cache is never consulted; a component saved in the pages
  // folder is copied from there into another cache folder.
  copied_OUT = false;
  if (!IsPagesToken(cache_folder)) {
    WU_CopyComponent(url, target, std::string(kLclPagesToken), copied_OUT, content_type_OUT);
  }
}

void WU_CopyComponent(const std::string& url, const std::string& target,
                      const std::string& cache_folder, bool& copied_OUT,
                      std::string& content_type_OUT, bool host_folder_for_exceptions,
                      const std::string& replace, const std::string& given_name) {
  copied_OUT = false;
  std::string scheme, norm, fragment;
  VbBool is_file = kFalse;
  std::string name = LCL_LocalFileForURL(url, scheme, is_file, norm, fragment, cache_folder, kTrue,
                                         host_folder_for_exceptions ? kTrue : kFalse);
  if (!given_name.empty()) name = given_name;
  if (!replace.empty()) {
    name = TXT_Replace(name, CHUNK_Get(1, replace), CHUNK_Get(2, replace), kFalse);
  }
  std::string msg;
  VbBool exists = kFalse;
  if (!PAFN_ValidFileNameEx(name, 0, msg, exists, kFalse) || !exists) return;
  if (runtime::TextEquals(name, target)) return;
  copied_OUT = WU_CopyFileWithType(name, target, content_type_OUT, false) != kFalse;
}

bool WU_CopyFileWithType(const std::string& source, const std::string& target,
                         std::string& content_type_INOUT, bool type_given, const runtime::WholeRead* read) {
  VbBool created = kFalse;
  FM_MakeDirs(FN_Dir(target, "\\"), 0, created, -1);
  if (!FM_CopyFile(source, target, -1, read)) return false;
  if (!type_given) content_type_INOUT = LCL_GetContentType(source);
  LCL_PutContentType(target, content_type_INOUT);
  return true;
}

void WU_RecdComponent(const std::string& url, const std::string& local_file,
                      std::int32_t page_index, bool& ok_OUT, bool note_time,
                      std::string& marks_INOUT, std::string& content_type_OUT, bool named_by_local_page) {
  ok_OUT = false;
  // 1. The folder the page is to live in, and the one its block names.
  if (note_time) {
    PG_AddExtraInfo(page_index, kWuInfoNote,
                    runtime::Format(runtime::Variant::FromDate(runtime::Now()), "dd mmm yyyy hh:mm:ss"));
  }
  // 2. The source: the file the URL names. Outside the data folder it is
  // read only for a page that is itself a file of this machine (a page
  // opened from disk links the files beside it); a page from the web could
  // otherwise name any file of the user's and have it copied into the pages
  // folder. Only a regular file is read, so a device or a pipe can neither
  // stall the check nor fill the pages folder; and none of the param folder,
  // whose queue files and settings may hold proxy credentials.
  std::string source;
  bool readable = LCL_FileURLToAnyPath(url, source) && NativeFileExists(source);
  if (readable && LCL_IsInsideFolder(source, PAFN_DataPath("", "param", kTrue))) {
    PG_AddExtraInfo(page_index, kWuInfoMessage, "File in the param folder not copied: " + source);
    readable = false;
  }
  if (readable && !named_by_local_page && !LCL_IsInsideFolder(source, PAFN_DataPath("", "", kTrue))) {
    const std::string why = "File outside the data folder not copied, as no page of this machine names it: " + source;
    PG_AddExtraInfo(page_index, kWuInfoMessage, why);
    LogRefusedPath("WU_RecdComponent", why);
    readable = false;
  }
  // 3. The file is its own local copy (when it is there at all), or is
  // copied there.
  const bool own = readable && runtime::TextEquals(source, local_file);
  if (own) {
    ok_OUT = NativeFileExists(local_file);
  } else if (readable) {
    ok_OUT = FM_CopyFile(source, local_file, -1) != kFalse;
  }
  if (!ok_OUT) {
    PG_AddExtraInfo(page_index, kWuInfoNotAccessible, "");
    MarkFailed(marks_INOUT, page_index);
    return;
  }
  // 4. Its media type, from its record or its content.
  content_type_OUT = LCL_GetContentType(source);
  if (content_type_OUT.empty()) {
    VbBool open_failed = kFalse;
    switch (IMG_Kind(local_file, open_failed)) {
      case 1: content_type_OUT = "image/GIF"; break;
      case 2: content_type_OUT = "image/JPEG"; break;
      case 3: content_type_OUT = "image/PNG"; break;
      case 4: content_type_OUT = "image/BMP"; break;
      default: break;
    }
  }
  if (!own) LCL_PutContentType(local_file, content_type_OUT);
}

void WU_CheckLastErr(std::int32_t page_index, std::string& marks_INOUT, const std::string& file) {
  const std::int32_t last_err = LCL_GetFetchErr(file).LastErr;
  if (last_err <= 0) return;
  PG_AddExtraInfo(page_index, kWuInfoFetchErr, std::to_string(last_err));
  PG_AddExtraInfo(page_index, kWuInfoFetchErr, "17");
  MarkFailed(marks_INOUT, page_index);
}

bool WU_SeenHas(const std::string& seen, const std::string& url) {
  return !seen.empty() && CHUNK_Find(seen, runtime::LCase(url), kTrue) > 0;
}

void WU_SeenAdd(std::string& seen_INOUT, const std::string& url) {
  VbBool added = kFalse;
  seen_INOUT = CHUNK_AddItem(seen_INOUT, runtime::LCase(url), "|", CHUNK_NoExclude, 1, kFalse, kFalse,
                             added);
}

void WU_ReqComponents(std::string& seen_INOUT, const std::string& file,
                      std::vector<std::string>& keys_INOUT, std::vector<std::string>& values_INOUT,
                      ShowFlags& flags_INOUT, std::string& marks_INOUT, const std::string& url,
                      std::int32_t page_index, double request_time, const std::string& cache_folder) {
  // 1. The chain down to this page.
  std::string chain = seen_INOUT;
  WU_SeenAdd(chain, url);
  // 2. Counters beyond the entries read: read the whole block.
  std::vector<std::string> kinds = Taglist(keys_INOUT, values_INOUT);
  if (!kinds.empty() && MaxReqNo(keys_INOUT, values_INOUT, kinds.back()) == 0) {
    WU_ReadBlock(file, keys_INOUT, values_INOUT, 0);
    kinds = Taglist(keys_INOUT, values_INOUT);
  }
  // A page moved in takes its components only from a folder inside the
  // cache folders.
  std::string copied_from = LCL_InfoGet(keys_INOUT, values_INOUT, kLclKeyCopiedFrom);
  if (!copied_from.empty() && !LCL_FolderInsideCache(copied_from, cache_folder)) {
    WU_LogIgnoredPath("WU_ReqComponents", std::string(kLclKeyCopiedFrom) + " of " + file, copied_from);
    copied_from.clear();
  }
  // 3. Every wanted component in block order.
  for (const std::string& kind : kinds) {
    if (!LCL_IsWantedComponent(kind, flags_INOUT)) continue;
    const std::int32_t count = MaxReqNo(keys_INOUT, values_INOUT, kind);
    for (std::int32_t n = 1; n <= count; ++n) {
      const std::string entry = LCL_InfoGet(keys_INOUT, values_INOUT, kind + std::to_string(n));
      const std::string comp_url = CHUNK_Get(2, entry);
      if (comp_url.empty()) continue;
      // 3.1. A page that contains one of its ancestors is reported, never
      // followed; a refresh back to an ancestor is ordinary.
      if (WU_SeenHas(chain, comp_url)) {
        if (kind != kWuRefreshKind && page_index >= 0) {
          PG_AddExtraInfo(page_index, kWuInfoCircular, "");
          MarkFailed(marks_INOUT, page_index);
        }
        continue;
      }
      // 3.2. Whether the host knows the component already.
      bool known = false;
      const std::int32_t index = UAU_FindKey(cache_folder, comp_url);
      if (index >= 0) {
        known = WU_GetFlag(kWuKnown, index) != kFalse;
      } else {
        known = NativeFileExists(Backslashed(CHUNK_Get(1, entry)));
      }
      bool check = !(WU_State().FasterLoads2 && known);
      // 3.3. A page moved from another cache folder takes its components
      // from there. The target is the component's file as its address gives
      // it in this cache folder: the path written in the block is not trusted.
      if (!copied_from.empty() && !known) {
        bool copied = false;
        std::string content_type;
        WU_CopyComponent(comp_url, LCL_EntryLocalFile(entry, cache_folder), copied_from, copied,
                         content_type);
        check = true;
      }
      // 3.4. The host checks the component, with this page as its parent.
      if (check) {
        PageCheckResult checked;
        checked.page = -1;
        const PageCheckRequest req{comp_url, kind,         flags_INOUT, request_time, page_index,
                                   cache_folder, "", false, LCL_IsFileReference(url)};
        if (PG_CheckPage(chain, req, marks_INOUT, checked)) {
          flags_INOUT = checked.opts;
        }
      }
    }
  }
}

void WU_AttrURL(const std::string& old_path, const std::string& new_path,
                std::vector<std::string>& finds_INOUT, std::vector<std::string>& replaces_INOUT) {
  const std::string p = LCL_SlashPath(old_path);
  const std::string q = LCL_SlashPath(new_path);
  const std::string file = "file:///";
  auto forms = [&](const std::string& x) {
    return std::vector<std::string>{
        "'" + x + "'",
        "=" + x + "|",
        "=" + x + "'",
        "(\"" + x + "\")",
        "'" + file + x + "'",
        "=" + file + x + "'",
        "(\"" + file + x + "\")",
    };
  };
  const std::vector<std::string> from = forms(p), to = forms(q);
  for (std::size_t i = 0; i < from.size(); ++i) {
    finds_INOUT.push_back(from[i]);
    replaces_INOUT.push_back(to[i]);
  }
}

void WU_ComponentMoves(const std::string& /*file*/, const std::vector<std::string>& keys,
                       const std::vector<std::string>& values, const std::string& cache_folder,
                       const std::string& old_folder, std::vector<std::string>& finds_INOUT,
                       std::vector<std::string>& replaces_INOUT, bool force) {
  const std::string base = LCL_CacheBase(cache_folder);
  const std::string old_slash = LCL_SlashPath(old_folder);
  for (const std::string& kind : Taglist(keys, values)) {
    const std::int32_t count = MaxReqNo(keys, values, kind);
    for (std::int32_t n = 1; n <= count; ++n) {
      const std::string entry = LCL_InfoGet(keys, values, kind + std::to_string(n));
      const std::string reference = CHUNK_Get(1, entry);
      const std::string comp_url = CHUNK_Get(2, entry);
      if (reference.empty()) continue;
      const std::string ref_slash = LCL_SlashPath(reference);
      const std::size_t at = runtime::LCase(ref_slash).find(runtime::LCase(old_slash));
      const bool under_old = !old_slash.empty() && at != std::string::npos;
      std::string moved;
      if (under_old) {
        moved = base + Backslashed(ref_slash.substr(at + old_slash.size()));
      } else {
        std::string scheme, norm, fragment;
        VbBool is_file = kFalse;
        moved = LCL_LocalFileForURL(comp_url, scheme, is_file, norm, fragment, cache_folder, kTrue, kTrue);
      }
      const std::string before = moved;
      LCL_ExceptionNameFor(comp_url, moved, cache_folder, kTrue);
      if (!under_old || moved != before || force) {
        finds_INOUT.push_back(reference);
        replaces_INOUT.push_back(LCL_SlashPath(moved));
      }
    }
  }
}

void WU_UseCacheDir(const std::string& file, std::vector<std::string>& keys_INOUT,
                    std::vector<std::string>& values_INOUT, const std::string& cache_folder,
                    bool& failed_OUT) {
  failed_OUT = false;
  // 1. The folder the page is to live in, and the one its block names.
  const std::string base = LCL_CacheBase(cache_folder);
  std::string old = LCL_InfoGet(keys_INOUT, values_INOUT, kLclKeyCacheDir);
  bool derived = false;
  // 2. An older page without the entry: the folder is what its first
  // component's reference holds before the part its address gives.
  if (old.empty()) {
    WU_ReadBlock(file, keys_INOUT, values_INOUT, 0);
    const std::vector<std::string> kinds = Taglist(keys_INOUT, values_INOUT);
    const std::string entry = kinds.empty() ? std::string() : LCL_InfoGet(keys_INOUT, values_INOUT, kinds[0] + "1");
    std::string scheme, norm, fragment;
    VbBool is_file = kFalse;
    const std::string full =
        LCL_LocalFileForURL(CHUNK_Get(2, entry), scheme, is_file, norm, fragment, cache_folder, kTrue, kFalse);
    const std::string rel = full.size() > base.size() ? full.substr(base.size()) : std::string();
    const std::string reference = Backslashed(CHUNK_Get(1, entry));
    const std::size_t at = rel.empty() ? std::string::npos : runtime::LCase(reference).find(runtime::LCase(rel));
    if (at == std::string::npos || at == 0) {
      failed_OUT = true;
      return;
    }
    old = reference.substr(0, at);
    derived = true;
  }
  const bool moved = !runtime::TextEquals(old, base);
  if (!moved && !derived) return;
  std::vector<std::string> finds, replaces;
  // 3. The components whose references do not follow the folder, then the
  // folder itself in every form a page writes it.
  if (moved) {
    if (old.size() < base.size()) {
      WU_ComponentMoves(file, keys_INOUT, values_INOUT, cache_folder, old, finds, replaces);
    }
    std::vector<std::string> f, r;
    WU_AttrURL(old + std::string(kAnyFile), base + std::string(kAnyFile), f, r);
    // The forms this system writes too: block entries hold Windows paths and
    // pages name their files by native file URLs.
    f.push_back("=" + old + std::string(kAnyFile));
    r.push_back("=" + base + std::string(kAnyFile));
    f.push_back(H_PathToFileURL(old + std::string(kAnyFile)));
    r.push_back(H_PathToFileURL(base + std::string(kAnyFile)));
    for (std::size_t i = 0; i < f.size(); ++i) {
      finds.push_back(TXT_BeforeFirst(f[i], kAnyFile, kTrue));
      replaces.push_back(TXT_BeforeFirst(r[i], kAnyFile, kTrue));
    }
  }
  Replace(file, finds, replaces);
  // 4. The block names the new folder and the one the page came from. Its
  // own line is matched whole and only after the folder pairs ran (they turn
  // the old folder into the new one there too), so the old folder survives
  // as the CopiedFromCacheDir value.
  const std::string eq = "=";
  const std::string crlf(kCRLF);
  const std::string cache_dir(kLclKeyCacheDir), copied(kLclKeyCopiedFrom);
  if (derived) {
    Replace(file, {std::string(kLclBlockStart) + crlf},
            {std::string(kLclBlockStart) + crlf + cache_dir + eq + base + crlf + copied + eq + old + crlf});
  } else {
    Replace(file, {crlf + cache_dir + eq + base + crlf},
            {crlf + cache_dir + eq + base + crlf + copied + eq + old + crlf});
  }
  WU_ReadBlock(file, keys_INOUT, values_INOUT, 0);
}

}  // namespace velto
