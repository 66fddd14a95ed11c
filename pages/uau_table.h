// The page table: every page and component that any loaded set asks for gets
// one page index for the whole run, by which list items, set windows, fetch
// requests and fetch results refer to it.
//
// Two parallel lists hold the table. UAUKeyList element i is the page key
// (LCL_PageKey: cache folder token and URL without fragment); UAUPageRec
// element i is the page record, a "|" chunk string of eight fields followed
// by parent entries ("-" and the parent's index, each once):
//   1 cache file, 2 request kinds ("," list, each once, in order of first
//   use), 3 empty, 4 extra-information index, 5 container page, 6 fetch
//   request id, 7 empty, 8 request time.
// Element 0 of both is a placeholder that never names a page; real pages get
// 1, 2, 3 ... in the order they are first asked for and are never removed.
// Nothing of the table is written to disk.
//
// Beside the table: ListedPages (pages that carry a list item in some set),
// FetchPendingList (pages whose fetch is queued; element 0 is -1) and
// ReqFileList (request files taken into the lists). Every page index is
// 32-bit, in the table and in all these lists.
//
// Identity of a page: a key is appended only when no identical key (exact
// compare) exists. UAU_FindKey looks a key up exactly first; failing that it
// ignores case only where URLs and folders are case-blind (the cache folder
// token, the scheme and the host), never in the path or query, so "/A.html"
// and "/a.html" stay two pages with two local files.
//
// Lookups are indexed (hash maps kept beside the lists), so appending keys
// and finding keys or files costs the same at any table size.
//
// Writes to an index that has no key are refused and logged: records never
// get out of step with keys. Reads of a missing index give the empty text.
//
// Everything here runs on the main program's window thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/core/llist.h"

namespace velto {

// The field of the parent entries in UAU_PutFld.
inline constexpr std::int16_t kUauParentFld = 9;
// Fields of the page record.
inline constexpr std::int16_t kUauFldFile = 1;
inline constexpr std::int16_t kUauFldKinds = 2;
inline constexpr std::int16_t kUauFldExtraInfo = 4;
inline constexpr std::int16_t kUauFldContainer = 5;
inline constexpr std::int16_t kUauFldFetchId = 6;
inline constexpr std::int16_t kUauFldReqTime = 8;
inline constexpr std::int16_t kUauFields = 8;
// A fresh record: eight empty fields.
inline constexpr std::string_view kUauEmptyRec = "|||||||";
// The error number a refused write is logged with.
inline constexpr std::int32_t kUauErrRefused = 5;

// The table and its lists. The lists are public for reading; change them
// only through the operations below, which keep the indexes in step.
struct UauTable {
  L_ListS UAUKeyList;
  L_ListS UAUPageRec;
  L_ListL ListedPages;
  L_ListL FetchPendingList;
  L_ListS ReqFileList;
};
UauTable& UAU_Table();

// Starts an empty table (placeholder element 0 in keys and records, the side
// lists without storage) and puts the table's key lookup behind the
// localisation engine's UAU_FindKey (channel/lcl_want.h).
void UAU_Init();
// The highest page index (0 for an empty table).
std::int32_t UAU_Count();

// A set of page indexes: one bit per page of the table (pages are numbered
// 1, 2, 3 ... without gaps), so that marking every page of a large table
// costs a bit each and no hash node; an index outside the table when it is
// marked is kept in a small hash set beside the bits.
class UauPageFlags {
 public:
  // Adds the page; false when it was there already.
  bool insert(std::int32_t page) {
    if (contains(page)) return false;
    if (page >= 0 && page <= UAU_Count()) {
      const auto at = static_cast<std::size_t>(page);
      if (bits_.size() <= at) bits_.resize(std::max(at + 1, 2 * bits_.size()));
      bits_[at] = true;
    } else {
      others_.insert(page);
    }
    return true;
  }
  // Removes the page; false when it was not there.
  bool erase(std::int32_t page) {
    if (page >= 0 && static_cast<std::size_t>(page) < bits_.size() && bits_[static_cast<std::size_t>(page)]) {
      bits_[static_cast<std::size_t>(page)] = false;
      return true;
    }
    return others_.erase(page) != 0;
  }
  bool contains(std::int32_t page) const {
    if (page >= 0 && static_cast<std::size_t>(page) < bits_.size() && bits_[static_cast<std::size_t>(page)]) {
      return true;
    }
    return !others_.empty() && others_.contains(page);
  }
  // Room for the bits of pages 0 to `pages`.
  void reserve(std::size_t pages) { bits_.reserve(pages + 1); }
  void clear() {
    bits_.clear();
    others_.clear();
  }

 private:
  std::vector<bool> bits_;
  std::unordered_set<std::int32_t> others_;
};

// Makes room in the indexes for `more` pages beyond those the table holds,
// so that taking in a large set at once does not grow them step by step.
void UAU_Reserve(std::int32_t more);

// The index of the key of (cache folder token, URL); a new key is appended
// when no identical key exists (added_OUT says which).
std::int32_t UAU_AppendKey(const std::string& cache_folder, const std::string& url, bool& added_OUT);
// The key lookup behind UAU_FindKey: exact first, then ignoring case in the
// folder token, scheme and host only; -1 when absent.
std::int32_t UAU_FindKeyInTable(const std::string& cache_folder, const std::string& url);
// The key text of a page ("" outside the table).
std::string UAU_GetKey(std::int32_t page);

// Field n (1 to 8) of the page record; "" for other n and outside the table.
std::string UAU_GetFld(std::int16_t n, std::int32_t page);
// Field n as a number; -1 when empty.
double UAU_GetFldNum(std::int16_t n, std::int32_t page);
// Sets field n (empty fields are added up to n); n = 9 appends a parent
// entry (or any chunk) unless an equal chunk exists anywhere in the record.
// False, logged, when the page has no key or n is below 1.
bool UAU_PutFld(std::int16_t n, std::int32_t page, const std::string& value);
// The first page whose field 1 equals the path ignoring case, else the first
// whose field 5 does; -1 when neither.
std::int32_t UAU_FindFile(const std::string& path);
// Creates (new_record) or extends the record of `page`: field 1 the file on
// creation, each new kind of `kinds` appended to field 2, field 8 the time
// when given and still empty, a parent entry when parent >= 0. The caller
// passes the index of the key it has just appended. False, logged, when the
// page has no key.
bool UAU_AddPage(const std::string& file, const std::string& kinds, double request_time,
                 std::int32_t parent, std::int32_t page, bool new_record);

// The page's parent indexes from its parent entries, each once, from index 1
// (element 0 is 0). skip_busy leaves out parents whose cache file is being
// analysed by the localisation engine right now.
void UAU_DirectParents(std::int32_t page, L_ListL& parents_OUT, bool skip_busy);
// Every listed page that holds `page` directly or through other components,
// each once, from index 1 (element 0 is 0); the page itself is not included.
// Each page is expanded once, so circles of parent entries end.
void UAU_ListedParents(std::int32_t page, L_ListL& listed_OUT, bool skip_busy);

// ListedPages: adds the page once; whether it is listed.
void UAU_AddListed(std::int32_t page);
bool UAU_IsListed(std::int32_t page);
// FetchPendingList: adds the page once (the list starts with -1 at index 0);
// removes it; whether it is pending.
void UAU_AddPending(std::int32_t page);
void UAU_DropPending(std::int32_t page);
bool UAU_IsPending(std::int32_t page);

}  // namespace velto
