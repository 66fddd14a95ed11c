// Taking fetch results into the page table. When the localiser has finished
// a page or a component, its result record comes back through the result
// queue; UAU_TakeResult applies it to the page table (UAU_ApplyResult),
// finds the listed pages it concerns (UAU_ListedParents) and hands both to
// the set windows, which move their items.
//
// The record's follow-up bits (DCReqState) say what to do: 1 create or
// extend the page record, 2 queue the fetch again, 3 the page is complete
// (its request time and fetch request id are cleared), 4 take the component
// list and the page's state, 5 give a page that is new now its new file name.
//
// Result records are written by other processes and read as outside input:
// - a request id of 0 or more is accepted only when it is a page of the
//   table whose key is the record's cache folder and original URL; any
//   other is refused and logged, so a stray id never writes to (or grows)
//   the table;
// - a component that names no URL (its block key is missing) gets no page;
//   it is skipped and logged;
// - paths the record names (output file, new file name, container page) are
//   taken into the table only when they lie inside the pages folder or the
//   page's cache folder; the output file is read only then; a refused new
//   page's file is the URL's own local file.
// A result applied once is not applied again: a repeated record (the queue
// delivers it again after a crash) gives the first application's answer and
// changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "channel/dcreq.h"
#include "common/core/llist.h"

namespace velto {

// The error number refused results are logged with.
inline constexpr std::int32_t kUauErrBadResult = 5;

// What the intake calls beyond the page table; each is empty until its
// owner connects it.
struct UauResultHooks {
  // Queues the page's fetch again (the page check's PG_QueueFetch).
  std::function<void(std::int32_t page, bool refresh, const DCReqOpts& opts, std::string& comp_text_INOUT)>
      PG_QueueFetch;
  // Shows the version check's result.
  std::function<void(const DCReqRec& rec)> VCHK_ShowResult;
  // pRecdOrFailedUAU of every loaded set window: the page, whether it is
  // complete, its component entries and the listed pages that hold it.
  std::function<void(const DCReqRec& rec, std::int32_t page, bool complete, const std::string& entries,
                     const L_ListL& listed)>
      RecdOrFailed;
  void reset() { *this = UauResultHooks(); }
};
UauResultHooks& UAU_ResultHooks();
// Forgets which results were applied (with a fresh page table).
void UAU_ResetResults();

// Applies one result; page_OUT is -99 for the version check, -1 for a
// refused result.
void UAU_ApplyResult(const DCReqRec& rec, bool& complete_OUT, std::int32_t& page_OUT,
                     std::string& entries_OUT);
// Notes of the page from "kind,text" pairs joined by ",,".
void UAU_AddExtraInfoPairs(std::int32_t page, const std::string& pairs);
// The component entries of a result: "-" and the component's page for a
// component found, "::ERR::" and the page for one with an error, joined by
// "|"; each found component gets the parent entry of `page`.
std::string UAU_CompEntries(std::int32_t page, const DCReqRec& rec, const std::string& comp_list);
// Gives the page its new file and rewrites the references of its direct
// parents' files to it.
void UAU_RenameFile(const std::string& old_file, const std::string& new_file, std::int32_t page);
// The intake's step for one result: apply it, then tell the set windows.
void UAU_TakeResult(const DCReqRec& rec);

}  // namespace velto
