// Components a localised page wants. A localised page names its components
// (frames, images, style sheets, scripts, refresh targets) in its page
// information block; the host program's page check asks this module what the
// block of a page says, whether a usable local copy of a component exists or
// it must be fetched, where a missing component can be copied from (another
// cache folder, a local file named by a file: URL), and which components a
// page still wants. It also moves a page from one cache folder to another by
// rewriting its references.
//
// What the block of a page says is kept in one flag byte per page index (the
// host's page table index), so the page check answers without reading the
// page file again. Bits, lowest first: 1 the state is known, 3 the block has
// a component list, 4 the page is localised, 5 the block names a replacement
// image, 6 the page was cut at the HTML size limit, 7 the page has a
// container page.
//
// The browser's cache is not consulted: a component that has no local copy
// is fetched (or copied from the pages folder when it was saved there).
//
// Paths read from a block or a file: URL are outside input: a component is
// copied only into a file inside its cache folder, only from a folder inside
// the cache folders (the pages folder or the page's own cache folder), a
// replacement image is taken only as the helpers below allow, and a file: URL
// is read only when it names a file inside the pages folder. A path refused
// is logged and otherwise ignored.
//
// The seen list passed down the component walk is a "|" list (plain mode) of
// lower-case URLs: the chain of pages from the requested page down to the
// current one, so frames that contain each other are reported once and never
// followed round.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/showflags.h"
#include "common/core/vbtypes.h"

namespace velto {

namespace runtime {
class WholeRead;
}

// Flag bits of a page.
inline constexpr std::int32_t kWuKnown = 1;
inline constexpr std::int32_t kWuHasList = 3;
inline constexpr std::int32_t kWuLocalised = 4;
inline constexpr std::int32_t kWuNewImage = 5;
inline constexpr std::int32_t kWuTruncated = 6;
inline constexpr std::int32_t kWuContainer = 7;
// A page's block is read only this many entries deep unless its component
// counters lie beyond.
inline constexpr std::int32_t kWuBlockEntries = 100;
// Extra-information kinds this module records.
inline constexpr std::int32_t kWuInfoFetchErr = 1;
inline constexpr std::int32_t kWuInfoMessage = 2;
inline constexpr std::int32_t kWuInfoNote = 3;
inline constexpr std::int32_t kWuInfoNotAccessible = 5;
inline constexpr std::int32_t kWuInfoCircular = 6;
// The mark of a failed component in a page's mark list.
inline constexpr std::string_view kWuErrMark = "::ERR::";
// The refresh kind, whose target may be an ancestor page without a report.
inline constexpr std::string_view kWuRefreshKind = "META.REFRESH";

struct WuState {
  std::vector<std::uint8_t> WU_FlagList;
  // The host's page index of a cache folder token and URL, or -1; set by
  // the host at start. Unset, no page is known.
  std::function<std::int32_t(const std::string& cache_folder, const std::string& url)> UAU_FindKey;
  // Known components are not checked again. Velto sets it from its settings;
  // the localiser leaves it off, so there every component is checked.
  bool FasterLoads2 = false;
  void reset() { *this = WuState(); }
};
WuState& WU_State();

VbBool WU_GetFlag(std::int32_t bit, std::int32_t page_index);
void WU_SetFlag(std::int32_t bit, std::int32_t page_index, bool value);

// The page's state from its flag byte; the container page from the page
// information file when bit 7 is set and a content type is given.
void WU_GetContainerPage(std::int32_t page_index, const std::string& file,
                         const std::string& content_type, std::string& container_INOUT,
                         bool& has_list_OUT, bool& localised_OUT, bool& has_new_image_OUT,
                         bool& truncated_OUT);
// Reads the block (at most kWuBlockEntries entries) into the lists and sets
// the page's flag byte from it. `written_head`, when given, is the head of
// the file as its writer just wrote it, up to and with the block's closing
// line (LclAnalyseResult::WrittenHead): the block is taken from it and the
// file is not read.
void WU_ReadPageState(std::int32_t page_index, const std::string& file,
                      const std::string& content_type, std::string& container_INOUT,
                      std::vector<std::string>& keys_OUT, std::vector<std::string>& values_OUT,
                      bool& has_list_OUT, bool& localised_OUT, bool& has_new_image_OUT,
                      bool& truncated_OUT, std::string_view written_head = {});
// Reads the block with the entry limit (0: all entries); from
// `written_head` in place of the file when it is given (as above).
void WU_ReadBlock(const std::string& file, std::vector<std::string>& keys_OUT,
                  std::vector<std::string>& values_OUT, std::int32_t entries,
                  std::string_view written_head = {});

// A copy made before `request_time` (a date serial; 0 is never stale) is out
// of date when the file's last change, as a date serial too, lies before
// it; a missing copy is stale for any request time.
bool WU_IsStale(const std::string& local_file, double request_time);

// True when the component has no usable copy and must be fetched. exists_OUT
// says whether a copy is there (or was copied in); check_folder_OUT that the
// page's cache folder entry must be looked at.
bool WU_HaveLocalCopy(const std::string& url, const std::string& local_file, double request_time,
                      bool refresh, const std::string& cache_folder, std::int32_t page_index,
                      bool new_page, bool& exists_OUT, bool& check_folder_OUT,
                      std::string& marks_INOUT, bool& stale_OUT, std::string& content_type_OUT);
// Copies a component saved in the pages folder into another cache folder.
void WU_TryIECache(const std::string& url, const std::string& target, const std::string& cache_folder,
                   bool& copied_OUT, std::string& content_type_OUT);
// Copies the URL's file of `cache_folder` (or `given_name`, with the `replace`
// pair "from|to" applied) to `target`.
void WU_CopyComponent(const std::string& url, const std::string& target,
                      const std::string& cache_folder, bool& copied_OUT,
                      std::string& content_type_OUT, bool host_folder_for_exceptions = false,
                      const std::string& replace = {}, const std::string& given_name = {});
// Copies the file and records its content type beside the target (the
// source's own unless `type_given`). With `read` (a runtime::WholeRead of
// the source) the copy takes the bytes already read.
bool WU_CopyFileWithType(const std::string& source, const std::string& target,
                         std::string& content_type_INOUT, bool type_given,
                         const runtime::WholeRead* read = nullptr);
// A component that is a local file: copied to its local file when it is not
// that file already. Only a regular file outside the data folder's param
// folder is read, and one outside the data folder only when
// `named_by_local_page` (the page naming it is itself a local file); any
// other is marked failed (a file of the param folder, or one outside the data
// folder, with the reason as extra information of kind 2 and in the log).
void WU_RecdComponent(const std::string& url, const std::string& local_file,
                      std::int32_t page_index, bool& ok_OUT, bool note_time,
                      std::string& marks_INOUT, std::string& content_type_OUT, bool named_by_local_page);
// Reports the page's recorded fetch error, when it has one.
void WU_CheckLastErr(std::int32_t page_index, std::string& marks_INOUT, const std::string& file);
// The component walk of one page: every wanted component of the block goes
// through the host's page check, circular references excepted.
void WU_ReqComponents(std::string& seen_INOUT, const std::string& file,
                      std::vector<std::string>& keys_INOUT, std::vector<std::string>& values_INOUT,
                      ShowFlags& flags_INOUT, std::string& marks_INOUT, const std::string& url,
                      std::int32_t page_index, double request_time, const std::string& cache_folder);
// Moves a page to `cache_folder`: its references and block are rewritten
// when it was saved under another folder. failed_OUT when the old folder
// cannot be told.
void WU_UseCacheDir(const std::string& file, std::vector<std::string>& keys_INOUT,
                    std::vector<std::string>& values_INOUT, const std::string& cache_folder,
                    bool& failed_OUT);
// The reference pairs of the components that do not follow the folder move.
void WU_ComponentMoves(const std::string& file, const std::vector<std::string>& keys,
                       const std::vector<std::string>& values, const std::string& cache_folder,
                       const std::string& old_folder, std::vector<std::string>& finds_INOUT,
                       std::vector<std::string>& replaces_INOUT, bool force = false);
// The seven forms a folder path takes in a page (quoted, in a block value,
// in a file: URL, in a style sheet), from `old_path` to `new_path`.
void WU_AttrURL(const std::string& old_path, const std::string& new_path,
                std::vector<std::string>& finds_INOUT, std::vector<std::string>& replaces_INOUT);

// The replacement image an image stub's block names, when it may be used:
// the one in the stub's own folder, or, for a stub just copied in from the
// pages folder (`from_elsewhere`), one inside the pages folder. "" for any
// other path, which is logged.
std::string WU_TrustedNewImage(const std::string& stub, const std::string& named, bool from_elsewhere);
// Logs a path that a block or record named outside the cache folders; the
// caller then ignores it.
void WU_LogIgnoredPath(const std::string& proc, const std::string& what, const std::string& path);
// The error number such a path is logged with.
inline constexpr std::int32_t kWuErrIgnoredPath = 5;

// The host's page index (see WuState), or -1.
std::int32_t UAU_FindKey(const std::string& cache_folder, const std::string& url);
// The seen list.
bool WU_SeenHas(const std::string& seen, const std::string& url);
void WU_SeenAdd(std::string& seen_INOUT, const std::string& url);

}  // namespace velto
