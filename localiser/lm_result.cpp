#include "localiser/lm_result.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "channel/lcl_block.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_names.h"
#include "channel/lcl_page_fs.h"
#include "channel/lcl_pageinfo.h"
#include "channel/lcl_replace.h"
#include "channel/lcl_result_path.h"
#include "channel/lcl_state.h"
#include "channel/lcl_want.h"
#include "common/ui/err_handler.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "runtime/filesys.h"
#include "runtime/module_state.h"
#include "runtime/paths.h"
#include "runtime/resolved_path.h"
#include "runtime/vb_error.h"
#include "runtime/dev_log.h"

namespace velto {

namespace {

constexpr std::string_view kErrMark = "::ERR::";

std::unordered_map<std::string, std::int32_t>& KeyIndex() {
  static std::unordered_map<std::string, std::int32_t> index;
  return index;
}

void AddMark(std::string& marks, const std::string& item) {
  VbBool added = kFalse;
  marks = CHUNK_AddItem(marks, item, "|", CHUNK_NoExclude, 1, kFalse, kFalse, added);
}

// runtime::ToNative(path), from the open folder scope's listing where it
// can answer.
std::string NativeOf(const std::string& path) {
  std::string native;
  return LCL_NativePath(path, native) ? native : runtime::ToNative(path);
}

bool NativeExists(const std::string& native) {
  std::error_code ec;
  return std::filesystem::is_regular_file(native, ec);
}

// The length of the file at a resolved path as the file length call gives
// it (capped to its range), -1 when no file is there.
double NativeLength(const std::string& native) {
  // One status call answers both whether a regular file is there and its size.
  struct stat st{};
  if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<double>(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(st.st_size), 0x7fffffff));
}

// Gives the cache file about to be replaced a second name (a hard link
// costs no room), once per result.
void KeepFinal(const runtime::ResolvedPath& final_path) {
  auto& s = LM_State();
  if (!s.kept_final.empty()) return;
  s.kept_final = final_path.Mapped() ? final_path.Native() : runtime::ResolvedNative(final_path.Drive());
  const std::string copy = s.kept_final + std::string(kLmKeptEnding);
  // A cache file its folder's listing shows missing, with no second name
  // left beside it, is new: there is nothing to clear or keep, and the
  // removal and the link would both fail.
  if (LCL_SurelyMissing(final_path.Drive()) &&
      LCL_SurelyMissing(final_path.Drive() + std::string(kLmKeptEnding))) {
    s.final_was_new = true;
    return;
  }
  ::unlink(copy.c_str());
  if (::link(s.kept_final.c_str(), copy.c_str()) == 0) {
    s.kept_copy = copy;
  } else {
    s.final_was_new = errno == ENOENT;
  }
}

// A page output the engine could not write for want of room: the result is
// finished again later (the step gives its entry back).
void CheckOutputRoom(std::int32_t failures_before, const std::string& final_path) {
  const LclState& l = LCL_State();
  if (l.OutputFailures != failures_before && LM_IsNoRoom(l.LastOutputError)) {
    runtime::Raise(runtime::kErrDiskFull,
                   "localised copy of " + final_path + " not written: " + std::strerror(l.LastOutputError));
  }
}

bool IsRetryCode(std::int32_t code) {
  return code == 0 || code == 1 || code == 6 || code == 14 || code == kLmErrEmpty;
}

// The whole of a file the rewriter did not write (an image, a style sheet),
// when one head read takes it all: its block is then read from these bytes
// as from the file, once for both readings below instead of once each.
// Empty when the file must be read (a file of `length` bytes, its download's
// length, too large for one head).
std::string SmallFileBytes(const std::string& path, double length) {
  if (length <= 0 || length >= kLclBlockHeadBytes) return {};
  std::string bytes;
  bool cut = false;
  if (!runtime::ReadHead(path, kLclBlockHeadBytes, bytes, cut) || cut) return {};
  return bytes;
}

// 8. Localises the renamed file and records what Velto must do next.
void Localise(std::int32_t page_index, DCReqRec& rec, const std::string& final_path, double length) {
  const std::string cache = rec.Opts.CacheFolder;
  LCL_PutContentType(final_path, rec.ContentType);
  std::string marks;
  LclHtmlLists lists;
  const ShowFlags flags = LM_FlagsOf(rec.Opts);
  // The page is there from now on: a component that names it again (a
  // frame naming its parent) finds it and does not ask for it anew.
  WU_SetFlag(kWuKnown, page_index, true);
  // The record holds its kinds as a "|" list; the engine reads a "," list.
  const std::string kinds = TXT_Replace(rec.Opts.KindList, "|", ",", kTrue);
  const std::int32_t failures_before = LCL_State().OutputFailures;
  LclLocaliseResult done;
  done.ContainerPath = rec.Opts.ContainerPage;
  LCL_LocaliseFile({.Path = final_path,
                    .URL = rec.URL,
                    .KindList = kinds,
                    .PageIndex = page_index,
                    .Flags = flags,
                    .RequestTime = rec.Opts.ReqTime,
                    .ContentType = rec.ContentType,
                    .CacheFolder = cache},
                   marks, lists, done);
  rec.Opts.ContainerPage = std::move(done.ContainerPath);
  rec.State.Wrapped = done.Wrapped;
  rec.State.NewImagePath = std::move(done.NewImagePath);
  rec.State.Summary = std::move(done.Summary);
  CheckOutputRoom(failures_before, final_path);
  // The blocks are read from the head the rewriter just wrote, when the
  // file is still as it left it, else from one read of a small file.
  const std::string head = done.WrittenHead.empty() ? SmallFileBytes(final_path, length) : std::move(done.WrittenHead);
  rec.State.Missing = LM_MissingList(final_path, marks, head);
  rec.State.FollowUp |= kDCFollowLocalised;
  // What its block now says, as Velto's result handling records it too, so
  // later page checks answer from the flag byte.
  std::string container = rec.Opts.ContainerPage;
  std::vector<std::string> keys, values;
  bool has_list = false, localised = false, has_new_image = false, truncated = false;
  WU_ReadPageState(page_index, final_path, rec.ContentType, container, keys, values, has_list, localised,
                   has_new_image, truncated, head);
}

// 9. The record of a used partial download, and the finished bit.
void Record(DCReqRec& rec, const std::string& final_path, const std::string& info_ini,
            double length) {
  if (rec.State.PartialUsed) {
    const std::string section = final_path;
    INI_PutV(section, "LastErr", IniValue(std::to_string(rec.ErrCode)), info_ini, 0);
    INI_PutV(section, "HttpHdr", IniValue(rec.ReplyHeader), info_ini, 0);
    INI_PutV(section, "HTTPReply", IniValue(std::to_string(rec.HttpStatus)), info_ini, 0);
    INI_PutV(section, "Bytes", IniValue(DC_NumText(length) + "|" + DC_NumText(rec.BytesRecd)),
             info_ini, 0);
  }
  rec.State.FollowUp |= kDCFollowFinished;
}

// The request a cache file was last made from, by its request id and URL,
// so that a repeated result of that request is known again.
std::string FinishedKey(const DCReqRec& rec) { return std::to_string(rec.ReqId) + "|" + rec.URL; }

void NoteFinished(const DCReqRec& rec, const std::string& final_path) {
  if (rec.ReqId <= 0) return;
  LCL_PutPageInfo(LCL_FinishedIniPath(final_path), std::string(kLmFinishedSection), FN_FileName(final_path),
                  IniValue(FinishedKey(rec)));
}

// The record of finished requests answers; a file it does not name yet may
// have been finished by an earlier version, which kept the record in the
// page information file.
bool FinishedBefore(const DCReqRec& rec, const runtime::ResolvedPath& final_path, const std::string& info_ini) {
  if (rec.ReqId <= 0 || !NativeExists(final_path.Native())) return false;
  const std::string section(kLmFinishedSection);
  const std::string name = FN_FileName(final_path.Drive());
  std::string finished =
      INI_GetV(section, name, LCL_FinishedIniPath(final_path.Drive()), INI_MissingMode::kEmpty);
  if (finished.empty()) finished = INI_GetV(section, name, info_ini, INI_MissingMode::kEmpty);
  return finished == FinishedKey(rec);
}

}  // namespace

LmState& LM_State() { return runtime::ModuleState<LmState>(); }

std::int32_t LM_FindPage(const std::string& key) {
  const auto it = KeyIndex().find(key);
  return it == KeyIndex().end() ? -1 : it->second;
}

std::int32_t LM_PageIndex(const std::string& key, bool* added_OUT) {
  auto& s = LM_State();
  if (s.page_keys.empty()) KeyIndex().clear();
  auto [it, added] = KeyIndex().try_emplace(key, static_cast<std::int32_t>(s.page_keys.size()));
  if (added) {
    s.page_keys.push_back(key);
    s.pages.emplace_back();
  }
  if (added_OUT) *added_OUT = added;
  return it->second;
}

ShowFlags LM_FlagsOf(const DCReqOpts& o) {
  return ShowFlags{o.EN, o.EP, o.EM, o.FetchScripts, o.FetchImages, o.FetchOther, o.EFK};
}

void LM_PutFlags(DCReqOpts& o, const ShowFlags& f) {
  o.EN = f.EN;
  o.EP = f.EP;
  o.EM = f.EM;
  o.FetchScripts = f.FetchScripts;
  o.FetchImages = f.FetchImages;
  o.FetchOther = f.FetchOther;
  o.EFK = f.EFK;
}

void LM_AddExtraInfo(std::int32_t page_index, std::int32_t kind, const std::string& text) {
  auto& s = LM_State();
  if (page_index < 0 || page_index >= static_cast<std::int32_t>(s.pages.size())) return;
  std::string t = text;
  for (char& c : t) {
    if (c == ',') c = '.';
  }
  std::string& extra = s.pages[static_cast<std::size_t>(page_index)].extra;
  if (!extra.empty()) extra += ",,";
  extra += std::to_string(kind) + "," + t;
}

void LM_TakeExtraInfo(std::int32_t page_index, DCReqRec& rec) {
  auto& s = LM_State();
  if (page_index < 0 || page_index >= static_cast<std::int32_t>(s.pages.size())) return;
  std::string& extra = s.pages[static_cast<std::size_t>(page_index)].extra;
  rec.State.ExtraInfo = extra;
  extra.clear();
}

bool LM_AutoRereqOn(std::int32_t& max_no_OUT) {
  auto& s = LM_State();
  if (s.auto_rereq == 0) {
    const std::string& ini = PAFN_State().gPAFN_MainIni;
    s.auto_rereq_max = static_cast<std::int32_t>(TXT_Val(INI_GetV("Main", "AutoRereqMaxNo", ini, INI_MissingMode::kEmpty)));
    s.auto_rereq = INI_GetBool("Main", "AutoRereq", ini, INI_MissingMode::kEmpty) ? 1 : 2;
  }
  max_no_OUT = s.auto_rereq_max;
  return s.auto_rereq == 1;
}

void LM_ReRequest(DCReqRec& rec, const std::string& cache_folder, const ShowFlags& flags,
                  bool refresh, const std::string& container_path, std::int32_t request_id,
                  const std::string& kind, std::string& marks_INOUT) {
  // 1., 2. What the new request asks for.
  rec.Refresh = refresh;
  rec.LongParts = false;
  rec.Opts.CacheFolder = cache_folder;
  if (!kind.empty()) {
    VbBool added = kFalse;
    CHUNK_AddItems(rec.Opts.KindList, kind, "|", CHUNK_NoExclude, 1, kFalse, kFalse, added);
  }
  LM_PutFlags(rec.Opts, flags);
  rec.Opts.ContainerPage = container_path;
  // 3. A component named twice while one result is finished is asked for once.
  auto& done = LM_State().rerequested;
  if (request_id == 0) {
    rec.State.FollowUp |= kDCFollowRepost;
  } else if (std::find(done.begin(), done.end(), request_id) == done.end()) {
    rec.State.FollowUp |= kDCFollowRepost;
    done.push_back(request_id);
  }
  // 4. The pending mark of the component.
  AddMark(marks_INOUT, "-" + std::to_string(request_id));
}

void LM_RenameResult(std::int32_t page_index, const runtime::ResolvedPath& final_file, bool& failed_OUT) {
  failed_OUT = true;
  const std::string& final_path = final_file.Drive();
  // 2. The name must be usable.
  std::string msg;
  VbBool exists = kFalse;
  if (!LCL_CheckFileName(final_path, msg, exists)) {
    LM_AddExtraInfo(page_index, kLmInfoInternal, "Error in new File Name. Message: " + msg);
    return;
  }
  // 3., 4. The download's bytes take the cache file's place in one step
  // that replaces an older copy, so a failed step leaves the older copy
  // whole: a second name of the download (no bytes copied; the engine only
  // ever replaces the cache file, never writes into it, so the download
  // keeps its bytes), or a copy where the file system gives no second
  // names. The download itself stays until the entry is finished
  // (LM_DropDownload): a localiser ended before that finishes the entry
  // again from the same bytes, with the same outcome. The older copy keeps
  // a second name until the result is posted (LM_SettleKept), so a result
  // that must be finished again puts it back (LM_RestoreKept).
  KeepFinal(final_file);
  int err = 0;
  bool copied = false;
  std::string why;
  try {
    const std::string download = final_path + std::string(kLclDownloadEnding);
    copied = LCL_ReplaceWithLink(NativeOf(download), NativeOf(final_path), err);
    if (!copied && LCL_NoSecondNames(err)) copied = runtime::CopyWhole(download, final_path, err);
  } catch (const runtime::VbError& e) {
    why = e.Description();
  }
  if (!copied) {
    if (why.empty()) why = std::strerror(err);
    LM_AddExtraInfo(page_index, kLmInfoInternal, "Error when try to rename file:");
    // No room to write: the result is finished again once there is.
    if (LM_IsNoRoom(err)) runtime::Raise(runtime::kErrDiskFull, "rename of " + final_path + ".### failed: " + why);
    LM_LogError(kLmErrFile, "LM_RenameResult", "rename of " + final_path + ".### failed: " + why);
    return;
  }
  failed_OUT = false;
}

bool LM_IsNoRoom(int err) { return err == ENOSPC || err == EDQUOT; }

void LM_SettleKept() {
  auto& s = LM_State();
  if (!s.kept_copy.empty()) ::unlink(s.kept_copy.c_str());
  s.kept_final.clear();
  s.kept_copy.clear();
  s.final_was_new = false;
}

void LM_RestoreKept() {
  auto& s = LM_State();
  if (!s.kept_copy.empty()) {
    ::rename(s.kept_copy.c_str(), s.kept_final.c_str());
  } else if (s.final_was_new && !s.kept_final.empty()) {
    ::unlink(s.kept_final.c_str());
  }
  s.kept_final.clear();
  s.kept_copy.clear();
  s.final_was_new = false;
}

void LM_LogError(std::int32_t err, const std::string& proc, const std::string& text) {
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string p = proc, extra = text;
  ERR_ErrorHandler(err, nullptr, p, extra);
  runtime::DEV_Log(runtime::DevLevel::kError, proc + ": " + text);
}

void LM_DropDownload(const DCReqRec& rec, const runtime::ResolvedPath& accepted) {
  const bool finished = (rec.State.FollowUp & kDCFollowFinished) != 0;
  if ((!finished && !rec.State.ReRequested) || rec.OutFile.empty() || rec.ReqId == kDCReqIdVersionCheck) return;
  // A record that still names the download did not use it (a failure, or
  // a result asked for again): it goes, so no failed fetch leaves a file
  // behind. Otherwise the download became the cache file the record names.
  const std::string text =
      rec.OutFile.ends_with(kLclDownloadEnding) ? rec.OutFile : rec.OutFile + std::string(kLclDownloadEnding);
  // The download the result step already mapped and accepted is removed
  // by that answer; any other is mapped and checked here.
  std::error_code ec;
  if (accepted.Mapped() && accepted.Drive() == text) {
    std::filesystem::remove(accepted.Native(), ec);
    return;
  }
  const runtime::ResolvedPath download(text);
  if (!LCL_InsideCacheOrOverride(download, rec.Opts.CacheFolder)) return;
  std::filesystem::remove(download.Native(), ec);
}

std::string LM_MissingList(const std::string& final_path, const std::string& marks,
                           std::string_view written_head) {
  std::vector<std::string> keys, values;
  // The whole block, from no more of the file than its lines need: the page
  // under it may be megabytes. A head just written holds all of it.
  constexpr std::int32_t kAllLines = std::numeric_limits<std::int32_t>::max();
  if (!written_head.empty()) {
    LCL_InfoBlockOfBytes(written_head, keys, values, kAllLines);
  } else {
    LCL_ReadInfoBlock(final_path, keys, values, kAllLines, false);
  }
  std::vector<std::string> items;
  const auto& page_keys = LM_State().page_keys;
  const std::int32_t n = CHUNK_Count(marks);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::string item = CHUNK_Get(i, marks);
    std::string prefix, number;
    if (item.rfind(kErrMark, 0) == 0) {
      prefix = std::string(kErrMark);
      number = item.substr(kErrMark.size());
    } else if (item.size() > kErrMark.size() && item.ends_with(kErrMark) &&
               std::all_of(item.begin(), item.end() - static_cast<std::ptrdiff_t>(kErrMark.size()),
                           [](char c) { return c >= '0' && c <= '9'; })) {
      // The older form, the page index in front of the mark.
      prefix = std::string(kErrMark);
      number = item.substr(0, item.size() - kErrMark.size());
    } else if (item.rfind('-', 0) == 0) {
      number = item.substr(1);
    } else {
      continue;
    }
    const auto page = static_cast<std::int32_t>(TXT_Val(number));
    if (page < 0 || page >= static_cast<std::int32_t>(page_keys.size())) continue;
    const std::string url = CHUNK_Get(2, page_keys[static_cast<std::size_t>(page)]);
    std::string name = prefix + "::URL::" + url;
    for (std::size_t k = 0; k < keys.size() && k < values.size(); ++k) {
      if (!keys[k].empty() && CHUNK_Get(2, values[k]) == url) {
        name = prefix + keys[k];
        break;
      }
    }
    items.push_back(std::move(name));
  }
  // The items in bracket mode: a brace or "|" inside an item (a URL's) is
  // carried by the escape trailer, so the reader gets the address back as it is.
  if (items.empty()) return {};
  VbArray<std::string> chunks;
  chunks.Assign(0, std::move(items));
  return CHUNK_JoinX(chunks, "|", "{}", 0, false, CHUNK_EscMark);
}

namespace {

// LM_HandleResult's steps; `accepted_OUT` receives the download once it is
// accepted.
void HandleResult(std::int32_t& page_index_OUT, DCReqRec& rec, runtime::ResolvedPath& accepted_OUT) {
  auto& s = LM_State();
  page_index_OUT = -1;
  // 1. No flag of an earlier result carries over.
  rec.State.ReRequested = false;
  rec.State.PartialUsed = false;
  s.rerequested.assign(1, -1);
  // 2. Passed on unchanged.
  if (rec.ReqId == kDCReqIdVersionCheck) return;
  // 3. The page index.
  const std::string cache = rec.Opts.CacheFolder;
  page_index_OUT = LM_PageIndex(LCL_PageKey(cache, DC_OrigURL(rec)));
  const std::int32_t page = page_index_OUT;
  // 4. The paths, accepted only inside the cache folders or as the
  // override file Velto wrote into a saved page's or item's request. Each
  // is mapped to the file it names once, here, and checked in that form.
  const runtime::ResolvedPath out = LCL_Resolve(rec.OutFile);
  const std::string& out_file = out.Drive();
  std::string final_path = out_file;
  if (final_path.size() > kLclDownloadEnding.size() &&
      final_path.compare(final_path.size() - kLclDownloadEnding.size(), kLclDownloadEnding.size(),
                         kLclDownloadEnding) == 0) {
    final_path.resize(final_path.size() - kLclDownloadEnding.size());
  }
  const bool inside = !out_file.empty() && LCL_InsideCacheOrOverride(out, cache);
  std::string name_msg;
  VbBool name_exists = kFalse;
  if (!inside && !out_file.empty() && LCL_FolderInsideCache(FN_Dir(out_file, "\\"), cache) &&
      !LCL_CheckFileName(final_path, name_msg, name_exists)) {
    // A name the file system refuses, in a cache folder: the rename step's
    // reason, and nothing is read or written.
    LM_AddExtraInfo(page, kLmInfoInternal, "Error in new File Name. Message: " + name_msg);
    rec.LastEvent = kDCEventFailed;
    rec.ErrCode = kLmErrFile;
    rec.State.FollowUp |= kDCFollowFinished;
    return;
  }
  if (!inside) {
    LM_LogError(kLmErrFile, "LM_HandleResult", "output file outside the cache folders refused: " + out_file);
    LM_AddExtraInfo(page, kLmInfoInternal, "Output file outside the cache folders.");
    rec.LastEvent = kDCEventFailed;
    rec.ErrCode = kLmErrFile;
    rec.State.FollowUp |= kDCFollowFinished;
    return;
  }
  // The download, accepted in this form, is removed by it once the entry
  // is finished (LM_DropDownload).
  if (final_path != out_file) accepted_OUT = out;
  const runtime::ResolvedPath final_file = final_path == out_file ? out : LCL_Resolve(final_path);
  const double length = NativeLength(out.Native());
  const std::string info_ini = LCL_PageInfoIniPath(out_file);
  // 5. An empty complete download is a failure.
  if (rec.LastEvent == kDCEventComplete && length == 0) {
    rec.LastEvent = kDCEventFailed;
    rec.ErrCode = kLmErrEmpty;
  }
  if (rec.LastEvent == kDCEventComplete) {
    // 6. Complete.
    if (rec.HttpStatus == 404) LM_AddExtraInfo(page, kLmInfo404, "");
    bool failed = true;
    if (length > 0) {
      LM_RenameResult(page, final_file, failed);
      if (!failed) rec.OutFile = final_path;
    } else if (FinishedBefore(rec, final_file, info_ini)) {
      // A second result of a request already finished here (the fetcher
      // fetched it again after a restart): its download was used up by the
      // first, and the cache file stands as that one left it.
      rec.OutFile = final_path;
      rec.State.FollowUp |= kDCFollowLocalised;
      Record(rec, final_path, info_ini, length);
      return;
    } else {
      LM_AddExtraInfo(page, kLmInfoInternal, "File Deleted after received.");
    }
    if (failed) {
      rec.LastEvent = kDCEventFailed;
      rec.ErrCode = kLmErrFile;
    } else {
      // The content type reaches the page information file, and the
      // finished mark its own file, each in one change.
      const LclContentTypeBatch page_info;
      Localise(page, rec, final_path, length);
      NoteFinished(rec, final_path);
    }
    Record(rec, final_path, info_ini, length);
    return;
  }
  if (rec.LastEvent != kDCEventFailed) runtime::Raise(kLmErrBadOutcome);
  // 7. Failed: asked for again while the automatic re-requests last.
  std::int32_t max_no = 0;
  if (LM_AutoRereqOn(max_no) && IsRetryCode(rec.ErrCode)) {
    LmPageItem& item = s.pages[static_cast<std::size_t>(page)];
    if (item.req_time != rec.Opts.ReqTime) {
      item.req_time = rec.Opts.ReqTime;
      item.rereq_count = 0;
    }
    if (item.rereq_count < max_no) {
      ++item.rereq_count;
      LM_AddExtraInfo(page, kLmInfoReRequest, "|True|" + std::to_string(rec.ErrCode));
      std::string scratch;
      LM_ReRequest(rec, cache, LM_FlagsOf(rec.Opts), true, rec.Opts.ContainerPage, 0, "", scratch);
      rec.State.ReRequested = true;
      return;
    }
  }
  // 7.3. Whether the partial data is used.
  LM_AddExtraInfo(page, kLmInfoFetchErr, std::to_string(rec.ErrCode));
  bool use = length > 0;
  if (rec.ErrCode == 20 || rec.ErrCode == kLmErrEmpty || rec.ErrCode == kLmFetchErrOutputFile) use = false;
  if (use && (rec.ErrCode == 0 || rec.ErrCode == 1 || rec.ErrCode == 14)) {
    if (NativeLength(final_file.Native()) > length) use = false;
  }
  if (use) {
    bool failed = true;
    LM_RenameResult(page, final_file, failed);
    if (!failed) {
      rec.OutFile = final_path;
      LM_AddExtraInfo(page, kLmInfoFetchErr, "17");
      rec.State.PartialUsed = true;
      Localise(page, rec, final_path, length);
    }
  }
  Record(rec, final_path, info_ini, length);
}

}  // namespace

runtime::ResolvedPath LM_HandleResult(std::int32_t& page_index_OUT, DCReqRec& rec) {
  // A result's paths lie in the few folders of its cache: each is checked,
  // resolved and listed once for the whole result (the page rewrite inside
  // shares these answers), and a change the step makes is seen at once.
  const LclPageFs folders;
  runtime::ResolvedPath accepted;
  HandleResult(page_index_OUT, rec, accepted);
  return accepted;
}

}  // namespace velto
