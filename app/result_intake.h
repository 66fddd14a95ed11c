// Taking localiser results: DC_TakeLoclResult takes one result at a time
// from DC_locl2velto.ini and hands it to the page table (which moves the
// page's list items on every set window).
//
// A result stays in the queue, listed as taken, until it has been applied;
// a Velto that dies in between reads it again after its restart, so applying
// must be idempotent. Within one run a result already applied (same entry
// text) is not applied again. A result whose applying made a write that
// failed (a full disk) is given back unfinished and applied again on a later
// take, so no result is lost while the disk is full. A result whose client
// id field is empty counts as Velto's own; one for another client is
// finished without being applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "channel/dcreq.h"

namespace velto {

struct IntakeState {
  bool busy = false;
  // Applies one finished result (the page table's part); empty while the
  // page table does not exist.
  std::function<void(const DCReqRec& rec)> apply;
  // Results applied in this run, by a hash of their record text (the texts
  // themselves would grow with every result of a long run).
  std::unordered_set<std::size_t> applied;
  void reset() { *this = IntakeState(); }
};
IntakeState& DC_Intake();

// True when it found Velto busy (a nested call) or took and finished an
// entry, so the caller may try again; false when the queue had nothing or
// the entry taken was given back.
bool DC_TakeLoclResult();

}  // namespace velto
