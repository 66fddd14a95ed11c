// The set windows' side of taking a fetch result. When the page table has
// applied a finished result (pages/uau_results.h), every loaded set window
// hears of it through its member pRecdOrFailedUAU (sets/window/
// set_result_items.cpp), in the forms' order:
//  - phase 1, the Blue items of the page itself: a complete page (or one
//    whose file was used although its fetch failed) gets its component
//    entries appended and goes to Amber while a component is pending ("|-"),
//    else to Green; a failed page gets its outcome code as field 4 and goes
//    to Red; an image that stayed below its "::IMin::<n>" size goes to Red
//    with code 22 and leaves its request file's list of links;
//  - phase 2, the items of the listed pages that hold the page: Amber items
//    lose the page's pending entry "|-<page>|" and go to Green once nothing
//    is pending; Amber, Green and Purple items carry "|::ERR::<page>|" once
//    while the page's last result failed and lose it when one succeeds.
// The counters are refreshed once per call, and only when an item moved.
//
// A result outcome other than complete or failed, for a page with a Blue
// item, is error 8342 under "pRecdOrFailedUAU"; with [Main] "Err_ResumeNext"
// on the other items are still handled, otherwise the call ends there.
//
// Page indexes are 32-bit throughout. Lists are walked from the last item
// to the first, as items leave them during the walk.
#pragma once

#include <cstdint>
#include <string>

#include "channel/dcreq.h"
#include "common/core/llist.h"

namespace velto {

// Offers a result the page table applied to every loaded set window; only a
// finished request (complete) moves items.
void SET_OfferResult(const DCReqRec& rec, std::int32_t page, bool complete, const std::string& entries,
                     const L_ListL& listed);
// Puts SET_OfferResult behind the page table's result hook.
void SET_InstallIntake();

}  // namespace velto
