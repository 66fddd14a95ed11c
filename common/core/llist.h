// Typed dynamic lists: one-dimensional sequences of text, 32-bit or 16-bit
// integers, bytes, single-precision numbers or object references, addressed
// by index between a lower and an upper bound, or without storage at all.
//
// Reads of a list without storage, or of an index outside its bounds, give
// the caller's default (-1 from the finds) instead of failing. Stores can
// refuse duplicates (UQOpt: 0 no test, 1 refuse an equal item, 2 the same
// ignoring case; a refused store stores nothing and hands back the index of
// the existing item).
//
// The upper bound is always the index of the last element: an append grows
// the list by exactly one element. Storage may keep spare capacity behind it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace velto {

template <class T>
class L_List {
 public:
  L_List() = default;
  L_List(std::int32_t lower, std::int32_t upper) { ReDim(lower, upper); }

  bool HasStorage() const { return dim_; }
  // The bounds; error 9 without storage.
  std::int32_t Lbound() const {
    Check();
    return lower_;
  }
  std::int32_t Ubound() const {
    Check();
    return lower_ + static_cast<std::int32_t>(items_.size()) - 1;
  }

  // Fresh storage lower..upper with every element new (empty, 0, no object).
  // upper below lower raises error 9.
  void ReDim(std::int32_t lower, std::int32_t upper) {
    if (upper < lower) runtime::Raise(runtime::kErrSubscript);
    items_.clear();
    items_.resize(Size(lower, upper));
    lower_ = lower;
    dim_ = true;
  }
  // Keeps the lower bound and the elements up to the new upper bound; new
  // elements are new. Capacity grows geometrically, so appends stay cheap.
  void ReDimPreserve(std::int32_t upper) {
    Check();
    if (upper < lower_) runtime::Raise(runtime::kErrSubscript);
    items_.resize(Size(lower_, upper));
  }
  // Back to no storage (for holders that want to start over).
  void Erase() {
    items_.clear();
    lower_ = 0;
    dim_ = false;
  }

  // Element access; error 9 without storage or outside the bounds.
  T& operator()(std::int32_t i) { return items_[Offset(i)]; }
  const T& operator()(std::int32_t i) const { return items_[Offset(i)]; }

  // The elements lower..upper in order (empty without storage).
  const std::vector<T>& Items() const { return items_; }

 private:
  static std::size_t Size(std::int32_t lower, std::int32_t upper) {
    return static_cast<std::size_t>(static_cast<std::int64_t>(upper) - lower + 1);
  }
  void Check() const {
    if (!dim_) runtime::Raise(runtime::kErrSubscript);
  }
  std::size_t Offset(std::int32_t i) const {
    Check();
    std::int64_t off = static_cast<std::int64_t>(i) - lower_;
    if (off < 0 || off >= static_cast<std::int64_t>(items_.size())) runtime::Raise(runtime::kErrSubscript);
    return static_cast<std::size_t>(off);
  }

  bool dim_ = false;
  std::int32_t lower_ = 0;
  std::vector<T> items_;
};

using L_ListS = L_List<std::string>;
using L_ListL = L_List<std::int32_t>;
using L_ListI = L_List<std::int16_t>;
using L_ListB = L_List<std::uint8_t>;
using L_ListSng = L_List<float>;
using L_ListO = L_List<runtime::ObjectRef>;

// Case option of the text find: -1 exact, 0 ignoring case (anything else
// finds nothing). Chunk number: -1 whole items, n >= 1 chunk n of the item.
inline constexpr std::int16_t kCaseExact = -1;
inline constexpr std::int16_t kCaseIgnore = 0;
inline constexpr std::int32_t kWholeItem = -1;

// ---- is dimensioned, ensure dimensioned ----------------------------------
bool L_IsDimS(const L_ListS& list);
bool L_IsDimL(const L_ListL& list);
bool L_IsDimI(const L_ListI& list);
bool L_IsDimB(const L_ListB& list);
bool L_IsDimSng(const L_ListSng& list);
// One empty element at index 0 when the list has no storage (true);
// otherwise nothing changes (false).
bool L_EnsureDimS(L_ListS& list);
bool L_EnsureDimL(L_ListL& list);
bool L_EnsureDimI(L_ListI& list);

// ---- bounds ------------------------------------------------------------
std::int32_t L_UbndS(const L_ListS& list, std::int32_t dflt);
std::int32_t L_UbndL(const L_ListL& list, std::int32_t dflt);
std::int32_t L_UbndI(const L_ListI& list, std::int32_t dflt);
std::int32_t L_UbndO(const L_ListO& list, std::int32_t dflt);
std::int32_t L_LbndS(const L_ListS& list, std::int32_t dflt);
std::int32_t L_LbndI(const L_ListI& list, std::int32_t dflt);

// ---- get ---------------------------------------------------------------
std::string L_GetS(const L_ListS& list, std::int32_t index, std::string_view dflt);
std::int32_t L_GetL(const L_ListL& list, std::int32_t index, std::int32_t dflt);
std::int16_t L_GetI(const L_ListI& list, std::int32_t index, std::int16_t dflt);
std::uint8_t L_GetB(const L_ListB& list, std::int32_t index, std::uint8_t dflt);
runtime::ObjectRef L_GetO(const L_ListO& list, std::int32_t index, runtime::ObjectRef dflt = {});
// L_GetS, then `dflt` when the element is exactly the empty text.
std::string L_GetSNotBlank(const L_ListS& list, std::int32_t index, std::string_view dflt);

// ---- put or append -----------------------------------------------------
// index -1 appends. Outs: the index used (the existing item's for a refused
// store), out-of-space (the list could not grow; it is cut back to lower
// bound 0 and its old upper bound and nothing is stored), appended. With
// `reuse_blank`, an append to a list 0..0 whose element is blank fills it.
// An explicit index below the lower bound (or below -1) raises error 9.
void L_PutS(L_ListS& list, std::int32_t index, std::string_view value, std::int16_t uq,
            std::int32_t& index_OUT, bool& out_of_space_OUT, bool& appended_OUT,
            bool reuse_blank = false);
void L_PutL(L_ListL& list, std::int32_t index, std::int32_t value, std::int16_t uq,
            std::int32_t& index_OUT, bool& out_of_space_OUT, bool& appended_OUT);
void L_PutI(L_ListI& list, std::int32_t index, std::int16_t value, std::int16_t uq,
            std::int32_t& index_OUT, bool& out_of_space_OUT, bool& appended_OUT);
void L_PutB(L_ListB& list, std::int32_t index, std::uint8_t value, std::int16_t uq,
            std::int32_t& index_OUT, bool& out_of_space_OUT, bool& appended_OUT);
// Short forms for callers that need only the index used.
std::int32_t L_PutS(L_ListS& list, std::int32_t index, std::string_view value, std::int16_t uq = 0,
                    bool reuse_blank = false);
std::int32_t L_PutL(L_ListL& list, std::int32_t index, std::int32_t value, std::int16_t uq = 0);
std::int32_t L_PutI(L_ListI& list, std::int32_t index, std::int16_t value, std::int16_t uq = 0);
std::int32_t L_PutB(L_ListB& list, std::int32_t index, std::uint8_t value, std::int16_t uq = 0);

// ---- find --------------------------------------------------------------
// The index of the first equal element from start on, or -1. A negative
// start is replaced by the lower bound, also in the caller's variable (the
// rvalue forms take a start the caller does not keep).
std::int32_t L_FindS(const L_ListS& list, std::string_view value, std::int32_t& start_INOUT,
                     std::int16_t case_opt = kCaseExact, std::int32_t chunk_no = kWholeItem);
std::int32_t L_FindS(const L_ListS& list, std::string_view value, std::int32_t&& start,
                     std::int16_t case_opt = kCaseExact, std::int32_t chunk_no = kWholeItem);
std::int32_t L_FindL(const L_ListL& list, std::int32_t value, std::int32_t& start_INOUT);
std::int32_t L_FindL(const L_ListL& list, std::int32_t value, std::int32_t&& start);
std::int32_t L_FindI(const L_ListI& list, std::int16_t value, std::int32_t& start_INOUT);
std::int32_t L_FindI(const L_ListI& list, std::int16_t value, std::int32_t&& start);
std::int32_t L_FindB(const L_ListB& list, std::uint8_t value, std::int32_t& start_INOUT);
std::int32_t L_FindB(const L_ListB& list, std::uint8_t value, std::int32_t&& start);
std::int32_t L_FindSng(const L_ListSng& list, float value, std::int32_t& start_INOUT);
std::int32_t L_FindSng(const L_ListSng& list, float value, std::int32_t&& start);

// ---- copy with shift ---------------------------------------------------
// Destination re-created with bounds max(0, lower - shift)..(upper - shift);
// element i = source element i + shift. A source without storage leaves the
// destination untouched; a shift that leaves no element raises error 9.
void L_CopyS(const L_ListS& source, L_ListS& dest, std::int32_t shift);
void L_CopyL(const L_ListL& source, L_ListL& dest, std::int32_t shift);
void L_CopyI(const L_ListI& source, L_ListI& dest, std::int32_t shift);

// ---- remove ------------------------------------------------------------
// Removes element `index` (an index outside the bounds changes nothing);
// removing the only element leaves one new element at index 0. Error 9
// without storage.
void L_RemoveS(L_ListS& list, std::int32_t index);
void L_RemoveL(L_ListL& list, std::int32_t index);
void L_RemoveI(L_ListI& list, std::int32_t index);
// Removes the first (only_first) or every element equal to `value` from the
// start on; true when something was removed.
bool L_RemoveValL(L_ListL& list, std::int32_t value, bool only_first, std::int32_t& start_INOUT);
bool L_RemoveValI(L_ListI& list, std::int16_t value, bool only_first, std::int32_t& start_INOUT);

// ---- ranges and edits --------------------------------------------------
// Appends source elements first..last (clamped to its bounds) to `dest`
// through the put of the type with `uq`; out: the last put's out-of-space flag.
void L_AddRangeS(const L_ListS& source, L_ListS& dest, std::int32_t first, std::int32_t last,
                 std::int16_t uq, bool& out_of_space_OUT);
void L_AddRangeI(const L_ListI& source, L_ListI& dest, std::int32_t first, std::int32_t last,
                 std::int16_t uq, bool& out_of_space_OUT);
// Replaces every occurrence of `find` inside elements first..last (clamped);
// case_opt -1 exact, any other value ignoring case.
void L_ReplaceInS(L_ListS& list, std::string_view find, std::string_view replacement,
                  std::int16_t case_opt, std::int32_t first, std::int32_t last);

// The smallest element (zeros skipped with `skip_zero`), 0 when none counts.
// Error 9 without storage.
std::int32_t L_MinL(const L_ListL& list, bool skip_zero);
// The first base & sep & n (n = start, start + 1, ...) that no element
// equals, ignoring case.
std::string L_MkUniqueName(const L_ListS& list, std::int32_t start, std::string_view base,
                           std::string_view sep);
// The indexes from start (-1: the lower bound) to the upper bound joined by
// "|"; empty when start lies beyond the upper bound or there is no storage.
std::string L_InxListS(const L_ListS& list, std::int32_t start);

}  // namespace velto
