/*
 * Carries out the list operations once, as templates over the element type, behind plain functions
 * for the concrete types. Reads test storage and bounds first and fall back to a default. Stores
 * go through one shared put that looks for a duplicate, grows the list, stores, and undoes the
 * growth when memory runs out. Range appends and unique names build on the same put and finds, so
 * a change there reaches several operations.
 */
#include "common/core/llist.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/core/vbtypes.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "runtime/text.h"

namespace velto {

namespace {

// Tests for storage first because Ubound raises error 9 without it. With a default of -1, a loop
// from 0 to the result runs no times.
template <class T>
std::int32_t Ubnd(const L_List<T>& list, std::int32_t dflt) {
  return list.HasStorage() ? list.Ubound() : dflt;
}

template <class T>
std::int32_t Lbnd(const L_List<T>& list, std::int32_t dflt) {
  return list.HasStorage() ? list.Lbound() : dflt;
}

template <class T>
T Get(const L_List<T>& list, std::int32_t index, T dflt) {
  if (!list.HasStorage() || index < list.Lbound() || index > list.Ubound()) return dflt;
  return list(index);
}

template <class T>
bool EnsureDim(L_List<T>& list) {
  if (list.HasStorage()) return false;
  list.ReDim(0, 0);
  return true;
}

// Calls `f(i)` for every index from `first` to `last` that `list` has (none
// for a list without storage); the bounds are taken once, before the first call.
template <class T, class F>
void ForEachIndexIn(const L_List<T>& list, std::int32_t first, std::int32_t last, F&& f) {
  if (!list.HasStorage()) return;
  // Clamping lets callers pass open ranges: on a list 0..4, first 2 and last 99 visit 2, 3 and 4,
  // and first 5 visits nothing.
  const std::int32_t from = std::max(first, list.Lbound());
  const std::int32_t to = std::min(last, list.Ubound());
  for (std::int32_t i = from; i <= to; ++i) f(i);
}

bool TextItemEquals(const std::string& item, std::string_view value, std::int16_t case_opt,
                    std::int32_t chunk_no) {
  std::string part = chunk_no >= 1 ? CHUNK_Get(chunk_no, item) : item;
  if (case_opt == kCaseExact) return part == value;
  if (case_opt == kCaseIgnore) return runtime::TextEquals(part, value);
  return false;
}

// Linear search with ==, so floats must match exactly and a NaN is never found. A negative start
// is written back before the search, so the caller's variable holds the lower bound even when
// nothing is found; without storage it stays as it was.
template <class T>
std::int32_t FindNumber(const L_List<T>& list, T value, std::int32_t& start) {
  if (!list.HasStorage()) return -1;
  if (start < 0) start = list.Lbound();
  for (std::int32_t i = start; i <= list.Ubound(); ++i) {
    if (list(i) == value) return i;
  }
  return -1;
}

// A failed allocation while storing: the language reports it as error 14.
bool IsOutOfSpace(const runtime::VbError& e) { return e.Number() == runtime::kErrOutOfStringSpace; }

// The put of every element type. `find_equal` runs the uniqueness test on a
// dimensioned list and answers the index of an equal element or -1.
template <class T, class FindEqual, class IsBlank>
void Put(L_List<T>& list, std::int32_t index, T value, std::int16_t uq,
         std::int32_t& index_OUT, bool& out_of_space_OUT, bool& appended_OUT, bool reuse_blank,
         FindEqual find_equal, IsBlank is_blank) {
  // 1. Note the state for the rollback.
  const bool was_dim = list.HasStorage();
  const std::int32_t old_upper = was_dim ? list.Ubound() : 0;
  // 2. Uniqueness test.
  std::int32_t found = -1;
  // Any other uq value skips the test. It has to run before the list grows, since the new empty or
  // zero elements could themselves equal the value.
  if (was_dim && (uq == kUqExact || uq == kUqIgnoreCase)) found = find_equal(uq);
  // 3. An equal value already there is the answer; nothing is stored.
  out_of_space_OUT = false;
  appended_OUT = false;
  if (found >= 0) {
    index_OUT = found;
    return;
  }
  try {
    // 4. A list without storage gets element 0; -1 then stores there.
    std::int32_t i = index;
    // Only -1 counts as an append here. An index of 5 makes 0..0 first and is then grown to 0..5
    // by the step below, with elements 0 to 4 left new.
    if (!was_dim) {
      list.ReDim(0, 0);
      if (i == -1) {
        i = 0;
        appended_OUT = true;
      }
    }
    // 5. -1 appends (or reuses a lone blank element when asked); a higher index grows the list.
    if (i == -1) {
      appended_OUT = true;
      // Filling the lone blank keeps an empty first entry out of the list. If element 0 holds
      // text, the list grows to 0..1 instead.
      if (reuse_blank && list.Ubound() == 0 && is_blank(list(0))) {
        i = 0;
      } else {
        i = list.Ubound() + 1;
        list.ReDimPreserve(i);
      }
    } else if (i > list.Ubound()) {
      // Leaves new elements in the gap: index 7 on 0..2 gives 0..7 with 3 to 6 empty or zero.
      // appended_OUT stays false although the list grew.
      list.ReDimPreserve(i);
    }
    // 6. Store the value.
    list(i) = std::move(value);
    // Set only after the store has succeeded. On out-of-space the caller's value stays, which is
    // how the short forms come to answer -1.
    index_OUT = i;
  } catch (const std::bad_alloc&) {
    out_of_space_OUT = true;
  } catch (const std::length_error&) {
    // std::vector throws length_error when asked for more than its maximum size, so this is the
    // same condition as a failed allocation.
    out_of_space_OUT = true;
  } catch (const runtime::VbError& e) {
    // Other runtime errors, such as error 9 for an index below the lower bound, go on to the
    // caller and skip the rollback.
    if (!IsOutOfSpace(e)) throw;
    out_of_space_OUT = true;
  }
  // 7. Roll back: lower bound 0 and the upper bound noted at the start.
  if (out_of_space_OUT) {
    L_List<T> kept;
    kept.ReDim(0, old_upper);
    if (was_dim) {
      // Moves the indexes that both lists have, each element keeping its own. A list 1..3 comes
      // back as 0..3 with a new element 0 in front.
      for (std::int32_t k = std::max(0, list.Lbound()); k <= std::min(old_upper, list.Ubound()); ++k) {
        kept(k) = std::move(list(k));
      }
    }
    list = std::move(kept);
  }
}

// Numbers have no case, so both uniqueness options run the same search. No number counts as blank
// either, so an append never reuses a lone 0.
template <class T>
void PutNumber(L_List<T>& list, std::int32_t index, T value, std::int16_t uq, std::int32_t& index_OUT,
               bool& out_of_space_OUT, bool& appended_OUT) {
  Put(
      list, index, value, uq, index_OUT, out_of_space_OUT, appended_OUT, false,
      [&](std::int16_t) {
        std::int32_t from_lower = -1;
        return FindNumber(list, value, from_lower);
      },
      [](const T&) { return false; });
}

// The short form of a put: the index used, -1 when nothing was put.
template <class T>
std::int32_t PutNumberAt(L_List<T>& list, std::int32_t index, T value, std::int16_t uq) {
  // Stays -1 when out of space; for a refused duplicate it becomes the existing element's index,
  // just as for a real store.
  std::int32_t used = -1;
  bool oos = false, appended = false;
  PutNumber(list, index, value, uq, used, oos, appended);
  return used;
}

// Builds the result in a separate list, so source and dest may be the same list, and dest keeps
// its content when error 9 is raised. Source 0..4 with shift 2 gives 0..2, element 0 being source
// element 2; shift -1 gives 1..5.
template <class T>
void Copy(const L_List<T>& source, L_List<T>& dest, std::int32_t shift) {
  if (!source.HasStorage()) return;
  const std::int32_t lower = std::max<std::int32_t>(0, source.Lbound() - shift);
  const std::int32_t upper = source.Ubound() - shift;
  L_List<T> fresh;
  fresh.ReDim(lower, upper);  // no element left: error 9
  for (std::int32_t i = lower; i <= upper; ++i) fresh(i) = source(i + shift);
  dest = std::move(fresh);
}

template <class T>
void Remove(L_List<T>& list, std::int32_t index) {
  const std::int32_t lower = list.Lbound();  // error 9 without storage
  const std::int32_t upper = list.Ubound();
  if (index < lower || index > upper) return;
  // ReDimPreserve would refuse an upper bound under the lower one with error 9, so the list
  // restarts at 0..0; a list 5..5 loses its lower bound.
  if (lower == upper) {
    list.ReDim(0, 0);
    return;
  }
  // In place: the later elements move down one place and the last goes, so
  // a removal allocates nothing and copies no text.
  for (std::int32_t i = index; i < upper; ++i) list(i) = std::move(list(i + 1));
  list.ReDimPreserve(upper - 1);
}

template <class T>
bool RemoveVal(L_List<T>& list, T value, bool only_first, std::int32_t& start) {
  std::int32_t at = FindNumber(list, value, start);
  if (at < 0) return false;
  while (at >= 0) {
    Remove(list, at);
    if (only_first) break;
    // Searches from start again, not from at + 1, because the removal moved the next element into
    // the freed place: removing 5 from 5, 5, 7 hits index 0 twice.
    at = FindNumber(list, value, start);
  }
  return true;
}

}  // namespace

bool L_IsDimS(const L_ListS& list) { return list.HasStorage(); }
bool L_IsDimL(const L_ListL& list) { return list.HasStorage(); }
bool L_IsDimI(const L_ListI& list) { return list.HasStorage(); }
bool L_IsDimB(const L_ListB& list) { return list.HasStorage(); }
bool L_IsDimSng(const L_ListSng& list) { return list.HasStorage(); }
bool L_EnsureDimS(L_ListS& list) { return EnsureDim(list); }
bool L_EnsureDimL(L_ListL& list) { return EnsureDim(list); }
bool L_EnsureDimI(L_ListI& list) { return EnsureDim(list); }

std::int32_t L_UbndS(const L_ListS& list, std::int32_t dflt) { return Ubnd(list, dflt); }
std::int32_t L_UbndL(const L_ListL& list, std::int32_t dflt) { return Ubnd(list, dflt); }
std::int32_t L_UbndI(const L_ListI& list, std::int32_t dflt) { return Ubnd(list, dflt); }
std::int32_t L_UbndO(const L_ListO& list, std::int32_t dflt) { return Ubnd(list, dflt); }
std::int32_t L_LbndS(const L_ListS& list, std::int32_t dflt) { return Lbnd(list, dflt); }
std::int32_t L_LbndI(const L_ListI& list, std::int32_t dflt) { return Lbnd(list, dflt); }

std::string L_GetS(const L_ListS& list, std::int32_t index, std::string_view dflt) {
  return Get(list, index, std::string(dflt));
}
std::int32_t L_GetL(const L_ListL& list, std::int32_t index, std::int32_t dflt) {
  return Get(list, index, dflt);
}
std::int16_t L_GetI(const L_ListI& list, std::int32_t index, std::int16_t dflt) {
  return Get(list, index, dflt);
}
std::uint8_t L_GetB(const L_ListB& list, std::int32_t index, std::uint8_t dflt) {
  return Get(list, index, dflt);
}
runtime::ObjectRef L_GetO(const L_ListO& list, std::int32_t index, runtime::ObjectRef dflt) {
  return Get(list, index, std::move(dflt));
}
// The empty default sends a missing element and an empty one down the same path. Text made only of
// spaces is returned as it is.
std::string L_GetSNotBlank(const L_ListS& list, std::int32_t index, std::string_view dflt) {
  std::string s = L_GetS(list, index, "");
  return s.empty() ? std::string(dflt) : s;
}

// The value is copied before Put runs, so it may point into the list itself even though growth can
// move the elements. For reuse_blank, empty text and text of spaces alone both count as blank.
void L_PutS(L_ListS& list, std::int32_t index, std::string_view value, std::int16_t uq,
            std::int32_t& index_OUT, bool& out_of_space_OUT, bool& appended_OUT, bool reuse_blank) {
  Put(
      list, index, std::string(value), uq, index_OUT, out_of_space_OUT, appended_OUT, reuse_blank,
      [&](std::int16_t opt) {
        return L_FindS(list, value, -1, opt == kUqExact ? kCaseExact : kCaseIgnore, kWholeItem);
      },
      [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; });
}
void L_PutL(L_ListL& list, std::int32_t index, std::int32_t value, std::int16_t uq,
            std::int32_t& index_OUT, bool& out_of_space_OUT, bool& appended_OUT) {
  PutNumber(list, index, value, uq, index_OUT, out_of_space_OUT, appended_OUT);
}
void L_PutI(L_ListI& list, std::int32_t index, std::int16_t value, std::int16_t uq,
            std::int32_t& index_OUT, bool& out_of_space_OUT, bool& appended_OUT) {
  PutNumber(list, index, value, uq, index_OUT, out_of_space_OUT, appended_OUT);
}
void L_PutB(L_ListB& list, std::int32_t index, std::uint8_t value, std::int16_t uq,
            std::int32_t& index_OUT, bool& out_of_space_OUT, bool& appended_OUT) {
  PutNumber(list, index, value, uq, index_OUT, out_of_space_OUT, appended_OUT);
}

std::int32_t L_PutS(L_ListS& list, std::int32_t index, std::string_view value, std::int16_t uq,
                    bool reuse_blank) {
  std::int32_t used = -1;
  bool oos = false, appended = false;
  L_PutS(list, index, value, uq, used, oos, appended, reuse_blank);
  return used;
}
std::int32_t L_PutL(L_ListL& list, std::int32_t index, std::int32_t value, std::int16_t uq) {
  return PutNumberAt(list, index, value, uq);
}
std::int32_t L_PutI(L_ListI& list, std::int32_t index, std::int16_t value, std::int16_t uq) {
  return PutNumberAt(list, index, value, uq);
}
std::int32_t L_PutB(L_ListB& list, std::int32_t index, std::uint8_t value, std::int16_t uq) {
  return PutNumberAt(list, index, value, uq);
}

std::int32_t L_FindS(const L_ListS& list, std::string_view value, std::int32_t& start_INOUT,
                     std::int16_t case_opt, std::int32_t chunk_no) {
  if (!list.HasStorage()) return -1;
  if (start_INOUT < 0) start_INOUT = list.Lbound();
  for (std::int32_t i = start_INOUT; i <= list.Ubound(); ++i) {
    // The lower-bound test passes over a start that lies before the list: start 0 on a list 1..3
    // begins comparing at 1 without error 9.
    if (i >= list.Lbound() && TextItemEquals(list(i), value, case_opt, chunk_no)) return i;
  }
  return -1;
}
std::int32_t L_FindS(const L_ListS& list, std::string_view value, std::int32_t&& start,
                     std::int16_t case_opt, std::int32_t chunk_no) {
  // A named rvalue reference is an lvalue, so this picks the reference overload above and does not
  // call itself.
  return L_FindS(list, value, start, case_opt, chunk_no);
}
std::int32_t L_FindL(const L_ListL& list, std::int32_t value, std::int32_t& start_INOUT) {
  return FindNumber(list, value, start_INOUT);
}
std::int32_t L_FindL(const L_ListL& list, std::int32_t value, std::int32_t&& start) {
  return FindNumber(list, value, start);
}
std::int32_t L_FindI(const L_ListI& list, std::int16_t value, std::int32_t& start_INOUT) {
  return FindNumber(list, value, start_INOUT);
}
std::int32_t L_FindI(const L_ListI& list, std::int16_t value, std::int32_t&& start) {
  return FindNumber(list, value, start);
}
std::int32_t L_FindB(const L_ListB& list, std::uint8_t value, std::int32_t& start_INOUT) {
  return FindNumber(list, value, start_INOUT);
}
std::int32_t L_FindB(const L_ListB& list, std::uint8_t value, std::int32_t&& start) {
  return FindNumber(list, value, start);
}
std::int32_t L_FindSng(const L_ListSng& list, float value, std::int32_t& start_INOUT) {
  return FindNumber(list, value, start_INOUT);
}
std::int32_t L_FindSng(const L_ListSng& list, float value, std::int32_t&& start) {
  return FindNumber(list, value, start);
}

void L_CopyS(const L_ListS& source, L_ListS& dest, std::int32_t shift) { Copy(source, dest, shift); }
void L_CopyL(const L_ListL& source, L_ListL& dest, std::int32_t shift) { Copy(source, dest, shift); }
void L_CopyI(const L_ListI& source, L_ListI& dest, std::int32_t shift) { Copy(source, dest, shift); }

void L_RemoveS(L_ListS& list, std::int32_t index) { Remove(list, index); }
void L_RemoveL(L_ListL& list, std::int32_t index) { Remove(list, index); }
void L_RemoveI(L_ListI& list, std::int32_t index) { Remove(list, index); }

bool L_RemoveValL(L_ListL& list, std::int32_t value, bool only_first, std::int32_t& start_INOUT) {
  return RemoveVal(list, value, only_first, start_INOUT);
}
bool L_RemoveValI(L_ListI& list, std::int16_t value, bool only_first, std::int32_t& start_INOUT) {
  return RemoveVal(list, value, only_first, start_INOUT);
}

// Elements go in as appends, so source indexes are not kept. With a uniqueness option, repeats
// inside the range are refused too, because the earlier one is already in dest. If the range is
// empty no put runs, and out_of_space_OUT keeps the caller's value.
void L_AddRangeS(const L_ListS& source, L_ListS& dest, std::int32_t first, std::int32_t last,
                 std::int16_t uq, bool& out_of_space_OUT) {
  ForEachIndexIn(source, first, last, [&](std::int32_t i) {
    std::int32_t used = -1;
    bool appended = false;
    L_PutS(dest, -1, source(i), uq, used, out_of_space_OUT, appended, false);
  });
}
void L_AddRangeI(const L_ListI& source, L_ListI& dest, std::int32_t first, std::int32_t last,
                 std::int16_t uq, bool& out_of_space_OUT) {
  ForEachIndexIn(source, first, last, [&](std::int32_t i) {
    std::int32_t used = -1;
    bool appended = false;
    L_PutI(dest, -1, source(i), uq, used, out_of_space_OUT, appended);
  });
}

void L_ReplaceInS(L_ListS& list, std::string_view find, std::string_view replacement,
                  std::int16_t case_opt, std::int32_t first, std::int32_t last) {
  const VbBool exact = case_opt == kCaseExact ? kTrue : kFalse;
  ForEachIndexIn(list, first, last,
                 [&](std::int32_t i) { list(i) = TXT_Replace(list(i), find, replacement, exact); });
}

std::int32_t L_MinL(const L_ListL& list, bool skip_zero) {
  const std::int32_t lower = list.Lbound();  // error 9 without storage
  // Tells the initial 0 from a real element. Without it, a list of 3 and 5 would be compared with
  // that 0 and answer 0 instead of 3.
  bool any = false;
  std::int32_t best = 0;
  for (std::int32_t i = lower; i <= list.Ubound(); ++i) {
    const std::int32_t v = list(i);
    if (skip_zero && v == 0) continue;
    if (!any || v < best) best = v;
    any = true;
  }
  return any ? best : 0;
}

std::string L_MkUniqueName(const L_ListS& list, std::int32_t start, std::string_view base,
                           std::string_view sep) {
  // Counts in 64 bits so that a start near the 32-bit maximum does not overflow. With "Set 1" and
  // "SET 2" in the list, base "Set", a space as sep and start 1 give "Set 3".
  for (std::int64_t n = start;; ++n) {
    std::string name = std::string(base) + std::string(sep) + std::to_string(n);
    if (L_FindS(list, name, -1, kCaseIgnore, kWholeItem) < 0) return name;
  }
}

std::string L_InxListS(const L_ListS& list, std::int32_t start) {
  if (!list.HasStorage()) return {};
  if (start == -1) start = L_LbndS(list, -1);
  const std::int32_t upper = L_UbndS(list, -1);
  std::string out;
  for (std::int32_t i = start; i <= upper; ++i) {
    // Each number adds at least one character, so the text is empty only before the first index.
    if (!out.empty()) out += '|';
    out += std::to_string(i);
  }
  return out;
}

}  // namespace velto
