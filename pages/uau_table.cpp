#include "pages/uau_table.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "channel/lcl_want.h"
#include "common/ui/err_handler.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "runtime/convert.h"
#include "runtime/text.h"

namespace velto {

namespace {

// The pages (1 and up) by a hash of one of their texts (the case-blind hash
// of a path field, or the hash of the key text), in one flat table: an entry
// is 32 bits of the hash and a page, and a page may stand under one hash
// once. The texts themselves are only in the records and the key list, so a
// lookup compares the text of each page under the hash with the one looked
// for (FirstOf, ExactPage). Open addressing with linear probing, kept at most
// half full, so that a large set costs eight bytes a slot and no allocation
// per page.
class PageHashIndex {
 public:
  void reserve(std::size_t pages) {
    std::size_t want = 16;
    while (want < 2 * pages) want *= 2;
    if (want > slots_.size()) Rehash(want);
  }
  void insert(std::uint64_t hash, std::int32_t page) {
    if (2 * (used_ + 1) > slots_.size()) Rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    const std::uint32_t h = static_cast<std::uint32_t>(hash);
    std::size_t i = h & Mask();
    for (; slots_[i].page >= 0; i = (i + 1) & Mask()) {
      if (slots_[i].hash == h && slots_[i].page == page) return;
    }
    slots_[i] = Slot{h, page};
    ++used_;
  }
  void erase(std::uint64_t hash, std::int32_t page) {
    if (slots_.empty()) return;
    const std::uint32_t h = static_cast<std::uint32_t>(hash);
    std::size_t i = h & Mask();
    for (; slots_[i].page >= 0; i = (i + 1) & Mask()) {
      if (slots_[i].hash == h && slots_[i].page == page) break;
    }
    if (slots_[i].page < 0) return;
    // The entries after it in its run move back where their probe allows,
    // so that every entry stays reachable from its home slot.
    std::size_t hole = i;
    for (std::size_t j = (i + 1) & Mask(); slots_[j].page >= 0; j = (j + 1) & Mask()) {
      const std::size_t home = slots_[j].hash & Mask();
      // Movable when its home does not lie cyclically within (hole, j].
      const bool home_after_hole = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (home_after_hole) continue;
      slots_[hole] = slots_[j];
      hole = j;
    }
    slots_[hole] = Slot{};
    --used_;
  }
  // The lowest page under `hash` for which `pred` holds; -1 when none.
  template <typename Pred>
  std::int32_t FirstWhere(std::uint64_t hash, Pred pred) const {
    if (slots_.empty()) return -1;
    const std::uint32_t h = static_cast<std::uint32_t>(hash);
    std::int32_t best = -1;
    for (std::size_t i = h & Mask(); slots_[i].page >= 0; i = (i + 1) & Mask()) {
      const std::int32_t page = slots_[i].page;
      if (slots_[i].hash == h && (best < 0 || page < best) && pred(page)) best = page;
    }
    return best;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t page = -1;  // -1: empty
  };
  std::size_t Mask() const { return slots_.size() - 1; }
  void Rehash(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& e : old) {
      if (e.page < 0) continue;
      std::size_t i = e.hash & Mask();
      while (slots_[i].page >= 0) i = (i + 1) & Mask();
      slots_[i] = e;
    }
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// The key text of a page in the key list ("" for any other index, as for a
// list started anew behind the index's back).
std::string_view KeyTextOf(std::int32_t page) {
  const auto& keys = UAU_Table().UAUKeyList;
  if (page < 0 || !keys.HasStorage() || page > keys.Ubound()) return {};
  return keys(page);
}

// The hash a key text is indexed under in the exact index.
std::uint64_t KeyHash(std::string_view key) { return std::hash<std::string_view>{}(key); }

// The indexes kept beside the lists.
struct UauIndex {
  // The pages by the hash of their key text (keys are unique under the
  // exact compare); the key list holds the texts the entries are checked
  // against, so the index holds no copy of them and no node per page.
  PageHashIndex exact;
  // Case-blind form of a key -> the first index that has it, among the keys
  // that differ from their case-blind form (most keys are their own form:
  // those are found in `exact` under it).
  std::unordered_map<std::string, std::int32_t> folded;
  // The pages by field 1 / field 5 ignoring case (nearly always one a path:
  // a page's file is its own).
  PageHashIndex files;
  PageHashIndex containers;
  UauPageFlags listed;
  UauPageFlags pending;
};

UauIndex& Index() {
  static UauIndex index;
  return index;
}

// The page whose key text is `key`; -1 when none.
std::int32_t ExactPage(std::string_view key) {
  return Index().exact.FirstWhere(KeyHash(key), [key](std::int32_t page) { return KeyTextOf(page) == key; });
}

void LogRefused(const std::string& proc, const std::string& text) {
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string p = proc, extra = text;
  ERR_ErrorHandler(kUauErrRefused, nullptr, p, extra);
}

// Lowers the scheme and host of the URL that starts at `from` in `text`, in
// place; the user part, the path, the query and everything else keep their
// case.
void FoldURLAt(std::string& text, std::size_t from) {
  const std::string_view url = std::string_view(text).substr(from);
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return;
  const std::size_t slash = url.find_first_of("/?#");
  if (slash != std::string_view::npos && slash < colon) return;
  auto lower = [&text, from](std::size_t begin, std::size_t end) {
    for (std::size_t i = from + begin; i < from + end; ++i) {
      text[i] = static_cast<char>(runtime::LowerChar(static_cast<unsigned char>(text[i])));
    }
  };
  std::size_t pos = colon + 1;
  const bool has_host = url.compare(pos, 2, "//") == 0;
  std::size_t end = pos, at = std::string_view::npos;
  if (has_host) {
    pos += 2;
    end = url.find_first_of("/?#", pos);
    if (end == std::string_view::npos) end = url.size();
    at = url.substr(pos, end - pos).rfind('@');
  }
  lower(0, colon + 1);
  if (has_host) lower(at == std::string_view::npos ? pos : pos + at + 1, end);
}

// The URL with its scheme and host in lower case (see FoldURLAt).
std::string FoldURL(const std::string& url) {
  std::string out = url;
  FoldURLAt(out, 0);
  return out;
}

// The case-blind form of a page's identity.
std::string FoldedKey(const std::string& cache_folder, const std::string& url) {
  if (cache_folder.empty() || cache_folder == kLclPagesToken) return LCL_PageKey(std::string(), FoldURL(url));
  return LCL_PageKey(runtime::LCase(cache_folder), FoldURL(url));
}

bool HasKey(std::int32_t page) {
  const auto& keys = UAU_Table().UAUKeyList;
  return page >= 1 && keys.HasStorage() && page <= keys.Ubound();
}

// True when `text` holds one of the few characters `chars`: one walk over
// the text (a find_first_of looks the set up again for every character).
bool HoldsAnyOf(std::string_view text, std::string_view chars) {
  for (const char c : text) {
    for (const char d : chars) {
      if (c == d) return true;
    }
  }
  return false;
}

bool HasRecord(std::int32_t page) {
  const auto& recs = UAU_Table().UAUPageRec;
  return page >= 0 && recs.HasStorage() && page <= recs.Ubound();
}

// The hash of a path with its letters in lower case (runtime::LowerChar),
// so that spellings differing only in case hash alike (FNV-1a, 64 bits).
std::uint64_t FoldedPathHash(std::string_view path) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : path) {
    h ^= runtime::LowerChar(static_cast<unsigned char>(c));
    h *= 1099511628211ull;
  }
  return h;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (runtime::LowerChar(static_cast<unsigned char>(a[i])) !=
        runtime::LowerChar(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Moves the page's entry in a path index from `old_value` to `new_value`.
void Reindex(PageHashIndex& index, std::int32_t page, const std::string& old_value, const std::string& new_value) {
  if (!old_value.empty()) index.erase(FoldedPathHash(old_value), page);
  if (!new_value.empty()) index.insert(FoldedPathHash(new_value), page);
}

// The first page whose field `field` is `path` ignoring case, -1 when none.
std::int32_t FirstOf(const PageHashIndex& index, std::int16_t field, const std::string& path) {
  return index.FirstWhere(FoldedPathHash(path), [&](std::int32_t page) {
    return HasRecord(page) && EqualIgnoringCase(CHUNK_Get(field, UAU_Table().UAUPageRec(page)), path);
  });
}

// Field n (1 to 8) of a record set to `value`. Where neither the record nor
// the value holds a separator or an escape character the field is replaced in
// place (empty fields added up to n), which gives the text CHUNK_Put gives
// without splitting and joining the whole record; anything else goes through
// CHUNK_Put, which escapes.
void PutField(std::string& rec, std::int16_t n, const std::string& value) {
  if (value.find_first_of("|{") != std::string::npos || rec.find('{') != std::string::npos) {
    CHUNK_Put(n, rec, value);
    return;
  }
  std::size_t start = 0;
  for (std::int16_t i = 1; i < n; ++i) {
    const std::size_t bar = rec.find('|', start);
    if (bar == std::string::npos) {
      rec.append(static_cast<std::size_t>(n - i), '|');
      rec.append(value);
      return;
    }
    start = bar + 1;
  }
  const std::size_t end = rec.find('|', start);
  rec.replace(start, (end == std::string::npos ? rec.size() : end) - start, value);
}

// The record grown to cover every key; new records are empty text.
void GrowRecords() {
  auto& t = UAU_Table();
  if (!t.UAUPageRec.HasStorage()) t.UAUPageRec.ReDim(0, 0);
  if (t.UAUPageRec.Ubound() < t.UAUKeyList.Ubound()) t.UAUPageRec.ReDimPreserve(t.UAUKeyList.Ubound());
}

// UAU_AddPage's last steps: the request time, when given and not yet set,
// and the parent entry.
bool FinishPage(std::int32_t page, double request_time, std::int32_t parent) {
  // 3. The request time, when given and not yet set.
  if (request_time != 0 && UAU_GetFld(kUauFldReqTime, page).empty()) {
    UAU_PutFld(kUauFldReqTime, page, runtime::CStr(request_time));
  }
  // 4. The parent entry.
  if (parent >= 0) UAU_PutFld(kUauParentFld, page, "-" + std::to_string(parent));
  return true;
}

}  // namespace

UauTable& UAU_Table() {
  static UauTable table;
  return table;
}

void UAU_Init() {
  auto& t = UAU_Table();
  t = UauTable();
  Index() = UauIndex();
  t.UAUKeyList.ReDim(0, 0);
  t.UAUPageRec.ReDim(0, 0);
  WU_State().UAU_FindKey = UAU_FindKeyInTable;
}

std::int32_t UAU_Count() {
  const auto& keys = UAU_Table().UAUKeyList;
  return keys.HasStorage() ? keys.Ubound() : 0;
}

namespace {

// Room for `wanted` elements in a hash index, grown geometrically: never
// shrunk, and at least doubled when it must grow, so reserving a little
// more for each of many sets rehashes only a few times in all.
template <class Hashed>
void ReserveGeometric(Hashed& index, std::size_t wanted) {
  const auto room = static_cast<std::size_t>(static_cast<double>(index.bucket_count()) * index.max_load_factor());
  if (wanted <= room) return;
  index.reserve(std::max(wanted, 2 * room));
}

}  // namespace

void UAU_Reserve(std::int32_t more) {
  if (more <= 0) return;
  const std::size_t pages = static_cast<std::size_t>(UAU_Count()) + static_cast<std::size_t>(more);
  auto& ix = Index();
  ix.exact.reserve(pages);
  ReserveGeometric(ix.folded, pages);
  ix.files.reserve(pages);
  ix.listed.reserve(pages);
  ix.pending.reserve(pages);
}

std::int32_t UAU_AppendKey(const std::string& cache_folder, const std::string& url, bool& added_OUT) {
  auto& t = UAU_Table();
  if (!t.UAUKeyList.HasStorage()) UAU_Init();
  std::string key = LCL_PageKey(cache_folder, url);
  // 1. An identical key gives its index.
  auto& ix = Index();
  const std::int32_t found = ExactPage(key);
  if (found >= 0) {
    added_OUT = false;
    return found;
  }
  // 2. Otherwise the key is appended and indexed. A key that is the folder
  // part, a bar and the URL as they are (nothing in them needed escaping) is
  // folded in place; an escaped one is folded from its parts.
  const std::int32_t page = t.UAUKeyList.Ubound() + 1;
  t.UAUKeyList.ReDimPreserve(page);
  try {
    ix.exact.insert(KeyHash(key), page);
    t.UAUKeyList(page) = std::move(key);
  } catch (...) {
    t.UAUKeyList.ReDimPreserve(page - 1);  // no key may stand without its index
    throw;
  }
  const std::string& stored = t.UAUKeyList(page);
  const std::size_t folder_size = cache_folder == kLclPagesToken ? 0 : cache_folder.size();
  if (stored.size() == folder_size + 1 + url.size()) {
    std::string folded = stored;
    for (std::size_t i = 0; i < folder_size; ++i) {
      folded[i] = static_cast<char>(runtime::LowerChar(static_cast<unsigned char>(folded[i])));
    }
    FoldURLAt(folded, folder_size + 1);
    if (folded != stored) ix.folded.try_emplace(std::move(folded), page);
  } else {
    std::string folded = FoldedKey(cache_folder, url);
    if (folded != stored) ix.folded.try_emplace(std::move(folded), page);
  }
  added_OUT = true;
  return page;
}

std::int32_t UAU_FindKeyInTable(const std::string& cache_folder, const std::string& url) {
  auto& ix = Index();
  const std::int32_t exact = ExactPage(LCL_PageKey(cache_folder, url));
  if (exact >= 0) return exact;
  // The first page with the same case-blind form: the one whose key is that
  // form, or the first of those whose keys differ from it.
  const std::string form = FoldedKey(cache_folder, url);
  const auto folded = ix.folded.find(form);
  std::int32_t first = ExactPage(form);
  if (folded != ix.folded.end() && (first < 0 || folded->second < first)) first = folded->second;
  return first;
}

std::string UAU_GetKey(std::int32_t page) {
  return HasKey(page) ? UAU_Table().UAUKeyList(page) : std::string();
}

std::string UAU_GetFld(std::int16_t n, std::int32_t page) {
  if (n < 1 || n > kUauFields || !HasRecord(page)) return {};
  return CHUNK_Get(n, UAU_Table().UAUPageRec(page));
}

double UAU_GetFldNum(std::int16_t n, std::int32_t page) {
  const std::string text = UAU_GetFld(n, page);
  return text.empty() ? -1 : TXT_Val(text);
}

bool UAU_PutFld(std::int16_t n, std::int32_t page, const std::string& value) {
  // 1. Only pages with a key have a record to write.
  if (n < 1 || !HasKey(page)) {
    LogRefused("UAU_PutFld", "field " + std::to_string(n) + " of page " + std::to_string(page) +
                                 " refused: the page is not in the table");
    return false;
  }
  GrowRecords();
  std::string& rec = UAU_Table().UAUPageRec(page);
  // 2. A parent entry (or any chunk for field 9) is appended after the
  // eight fields, once.
  if (n == kUauParentFld) {
    VbArray<std::string> chunks;
    CHUNK_Split(rec, chunks, 1);
    if (chunks.IsDimensioned()) {
      for (std::int32_t i = 1; i <= chunks.UBound(); ++i) {
        if (chunks(i) == value) return true;
      }
    }
    const std::int32_t count = CHUNK_Count(rec);
    CHUNK_Put(std::max<std::int32_t>(count, kUauFields) + 1, rec, value);
    return true;
  }
  // 3. Any other field is set in place; fields 1 and 5 are re-indexed (their
  // old value read first, and only theirs).
  if (n != kUauFldFile && n != kUauFldContainer) {
    PutField(rec, n, value);
    return true;
  }
  const std::string old_value = CHUNK_Get(n, rec);
  PutField(rec, n, value);
  Reindex(n == kUauFldFile ? Index().files : Index().containers, page, old_value, value);
  return true;
}

std::int32_t UAU_FindFile(const std::string& path) {
  if (path.empty()) return -1;
  const std::int32_t in_file = FirstOf(Index().files, kUauFldFile, path);
  if (in_file >= 0) return in_file;
  return FirstOf(Index().containers, kUauFldContainer, path);
}

bool UAU_AddPage(const std::string& file, const std::string& kinds, double request_time,
                 std::int32_t parent, std::int32_t page, bool new_record) {
  if (!HasKey(page)) {
    LogRefused("UAU_AddPage", "page " + std::to_string(page) + " refused: the page has no key");
    return false;
  }
  // 1. A new record: eight empty fields, field 1 the file.
  if (new_record) {
    GrowRecords();
    auto& rec = UAU_Table().UAUPageRec(page);
    if (!rec.empty()) {
      Reindex(Index().files, page, CHUNK_Get(kUauFldFile, rec), "");
      Reindex(Index().containers, page, CHUNK_Get(kUauFldContainer, rec), "");
    }
    // Room for the file, the kinds and a fetch id, so the fields put in
    // now and at the fetch fill the record without growing it again.
    rec.reserve(kUauEmptyRec.size() + file.size() + kinds.size() + 24);
    // A single kind and a file that need no escaping are written as the
    // record's first two fields at once, as steps 1 and 2 would write them.
    if (!kinds.empty() && !HoldsAnyOf(kinds, ",|{") && !HoldsAnyOf(file, "|{")) {
      rec.assign(file);
      rec.push_back('|');
      rec.append(kinds);
      rec.append(kUauEmptyRec.substr(1));
      Reindex(Index().files, page, std::string(), file);
      return FinishPage(page, request_time, parent);
    }
    rec.assign(kUauEmptyRec);
    UAU_PutFld(kUauFldFile, page, file);
  }
  // 2. Every kind not yet in field 2, in order.
  std::string have = UAU_GetFld(kUauFldKinds, page);
  bool changed = false;
  std::size_t pos = 0;
  while (pos <= kinds.size()) {
    std::size_t comma = kinds.find(',', pos);
    if (comma == std::string::npos) comma = kinds.size();
    const std::string kind = kinds.substr(pos, comma - pos);
    pos = comma + 1;
    if (kind.empty()) continue;
    bool found = false;
    std::size_t hp = 0;
    while (hp <= have.size() && !found) {
      std::size_t hc = have.find(',', hp);
      if (hc == std::string::npos) hc = have.size();
      found = have.compare(hp, hc - hp, kind) == 0 && hc - hp == kind.size();
      hp = hc + 1;
    }
    if (found) continue;
    have += have.empty() ? kind : "," + kind;
    changed = true;
  }
  if (changed) UAU_PutFld(kUauFldKinds, page, have);
  return FinishPage(page, request_time, parent);
}

void UAU_DirectParents(std::int32_t page, L_ListL& parents_OUT, bool skip_busy) {
  parents_OUT.ReDim(0, 0);
  if (!HasRecord(page)) return;
  VbArray<std::string> chunks;
  CHUNK_Split(UAU_Table().UAUPageRec(page), chunks, 1);
  if (!chunks.IsDimensioned()) return;
  std::unordered_set<std::int32_t> seen;
  for (std::int32_t i = kUauFields + 1; i <= chunks.UBound(); ++i) {
    const std::string& entry = chunks(i);
    if (entry.size() < 2 || entry[0] != '-') continue;
    const double value = TXT_Val(std::string_view(entry).substr(1));
    if (value < 0 || value > static_cast<double>(INT32_MAX)) continue;
    const auto parent = static_cast<std::int32_t>(value);
    if (!seen.insert(parent).second) continue;
    // A parent whose page the localisation engine is analysing now is left
    // out: its own result will report it.
    if (skip_busy && HasRecord(parent)) {
      const std::string file = runtime::LCase(UAU_GetFld(kUauFldFile, parent));
      bool busy = false;
      for (const auto& p : LCL_State().PagesInProgress) busy = busy || runtime::LCase(p) == file;
      if (busy && !file.empty()) continue;
    }
    parents_OUT.ReDimPreserve(parents_OUT.Ubound() + 1);
    parents_OUT(parents_OUT.Ubound()) = parent;
  }
}

void UAU_ListedParents(std::int32_t page, L_ListL& listed_OUT, bool skip_busy) {
  listed_OUT.ReDim(0, 0);
  // 1. The work list starts with the page's direct parents.
  L_ListL work;
  UAU_DirectParents(page, work, skip_busy);
  std::vector<std::int32_t> queue(work.Items().begin() + 1, work.Items().end());
  std::unordered_set<std::int32_t> expanded{page};
  std::unordered_set<std::int32_t> added;
  // 2. Each page is expanded at its first occurrence only, so circles end.
  for (std::size_t c = 0; c < queue.size(); ++c) {
    const std::int32_t p = queue[c];
    if (!expanded.insert(p).second) continue;
    L_ListL parents;
    UAU_DirectParents(p, parents, skip_busy);
    queue.insert(queue.end(), parents.Items().begin() + 1, parents.Items().end());
    if (UAU_IsListed(p) && added.insert(p).second) {
      listed_OUT.ReDimPreserve(listed_OUT.Ubound() + 1);
      listed_OUT(listed_OUT.Ubound()) = p;
    }
  }
}

void UAU_AddListed(std::int32_t page) {
  auto& list = UAU_Table().ListedPages;
  if (!Index().listed.insert(page)) return;
  if (!list.HasStorage()) {
    list.ReDim(0, 0);
    list(0) = page;
    return;
  }
  list.ReDimPreserve(list.Ubound() + 1);
  list(list.Ubound()) = page;
}

bool UAU_IsListed(std::int32_t page) { return Index().listed.contains(page); }

void UAU_AddPending(std::int32_t page) {
  auto& list = UAU_Table().FetchPendingList;
  if (!list.HasStorage()) {
    list.ReDim(0, 0);
    list(0) = -1;
  }
  if (!Index().pending.insert(page)) return;
  list.ReDimPreserve(list.Ubound() + 1);
  list(list.Ubound()) = page;
}

void UAU_DropPending(std::int32_t page) {
  auto& list = UAU_Table().FetchPendingList;
  if (!Index().pending.erase(page) || !list.HasStorage()) return;
  // Removed in place: the later elements move down one place, keeping their
  // order, and nothing else of the list is copied.
  const std::int32_t last = list.Ubound();
  for (std::int32_t i = 1; i <= last; ++i) {
    if (list(i) != page) continue;
    if (i < last) std::move(&list(i + 1), &list(last) + 1, &list(i));
    list.ReDimPreserve(last - 1);
    return;
  }
}

bool UAU_IsPending(std::int32_t page) { return Index().pending.contains(page); }

}  // namespace velto
