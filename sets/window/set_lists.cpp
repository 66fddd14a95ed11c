// The set window's list store: links, link sources and the five colour
// lists, reached by other code only through these operations.
#include "common/core/err.h"
#include "common/core/llist.h"
#include "pages/sets_settings.h"
#include "common/text/chunk.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_link_index.h"
#include "sets/window/set_page_index.h"
#include "sets/state/set_state.h"

namespace velto {

L_ListS* BlocksSetfrm::StoredList(std::int16_t cinx) {
  switch (cinx) {
    case kColBlue: case kColRed: case kColAmber: case kColGreen: case kColPurple:
      return &dColourLists[static_cast<std::size_t>(cinx)];
    default:
      return nullptr;
  }
}

L_ListS* BlocksSetfrm::ColourList(std::int16_t cinx) {
  L_ListS* list = StoredList(cinx);
  if (list != nullptr) CloseHoles(cinx);
  return list;
}

bool BlocksSetfrm::IsHole(std::int16_t cinx, std::int32_t pos) const {
  const auto& at = dHoles[static_cast<std::size_t>(cinx)].at;
  return pos >= 0 && static_cast<std::size_t>(pos) < at.size() && at[static_cast<std::size_t>(pos)] != 0;
}

void BlocksSetfrm::ForgetHoles() {
  for (ListHoles& h : dHoles) h = ListHoles();
}

void BlocksSetfrm::MoveLeavingHole(std::int32_t pos, std::int16_t from, std::int16_t to) {
  L_ListS* list = StoredList(from);
  // 1. Only an item can move: never the blank element 0, a hole or a
  //    position past the end.
  if (list == nullptr || pos < 1 || pos > L_UbndS(*list, -1) || IsHole(from, pos)) {
    runtime::Raise(runtime::kErrSubscript);
  }
  // 2. The item leaves a hole; the rest of the list keeps its positions.
  std::string item = std::move((*list)(pos));
  ListHoles& holes = dHoles[static_cast<std::size_t>(from)];
  if (holes.at.size() < list->Items().size()) holes.at.resize(list->Items().size(), 0);
  holes.at[static_cast<std::size_t>(pos)] = 1;
  ++holes.count;
  if (from == kColBlue) BlueIndex().OnHole(pos);
  // 3. Appended to the target list behind its own holes.
  if (L_ListS* target = StoredList(to)) {
    const std::int32_t page = to == kColBlue ? LST_ItemPageNo(item) : 0;
    L_PutS(*target, -1, std::move(item), 0, false);
    if (to == kColBlue) BlueIndex().OnAppend(page, *target);
  }
}

void BlocksSetfrm::CloseHoles(std::int16_t cinx) {
  ListHoles& holes = dHoles[static_cast<std::size_t>(cinx)];
  if (holes.count == 0) return;
  L_ListS& list = dColourLists[static_cast<std::size_t>(cinx)];
  const std::int32_t ubound = list.Ubound();
  // 1. The show-next index loses one for each hole at or before it, as it
  //    would have for each removal one by one.
  std::int32_t* nxt = nullptr;
  switch (cinx) {
    case kColBlue: nxt = &dNxtInxBtoShow; break;
    case kColRed: nxt = &dNxtInxRtoShow; break;
    case kColAmber: nxt = &dNxtInxAtoShow; break;
    case kColGreen: nxt = &dNxtInxGtoShow; break;
    default: nxt = &dNxtInxPtoShow; break;
  }
  std::int32_t before_nxt = 0;
  for (std::int32_t i = 1; i <= std::min(*nxt, ubound); ++i) before_nxt += IsHole(cinx, i) ? 1 : 0;
  *nxt = std::max<std::int32_t>(0, *nxt - before_nxt);
  // 2. The items in their order, moved once; element 0 stays the blank.
  L_ListS kept(0, ubound - holes.count);
  std::int32_t to = 0;
  for (std::int32_t i = 0; i <= ubound; ++i) {
    if (!IsHole(cinx, i)) kept(to++) = std::move(list(i));
  }
  list = std::move(kept);
  holes = ListHoles();
  if (cinx == kColBlue) BlueIndex().OnClose(list);
}

SetPageIndex& BlocksSetfrm::BlueIndex() {
  if (!dBlueIndex) dBlueIndex = std::make_shared<SetPageIndex>();
  return *dBlueIndex;
}

std::int32_t* BlocksSetfrm::NxtInxOf(std::int16_t cinx) {
  if (StoredList(cinx) != nullptr) CloseHoles(cinx);
  switch (cinx) {
    case kColBlue: return &dNxtInxBtoShow;
    case kColRed: return &dNxtInxRtoShow;
    case kColAmber: return &dNxtInxAtoShow;
    case kColGreen: return &dNxtInxGtoShow;
    case kColPurple: return &dNxtInxPtoShow;
    default: return nullptr;
  }
}

std::int32_t BlocksSetfrm::PutLink(std::int32_t inx, const std::string& value, std::int16_t uq) {
  if (!dLinkIndex) dLinkIndex = std::make_shared<SetLinkIndex>();
  // 1. The uniqueness test of L_PutS, answered by the index: it runs only on
  //    a list that has storage, and finds the lowest equal element.
  if ((uq == kUqExact || uq == kUqIgnoreCase) && dSetLinkArr.HasStorage()) {
    const std::int32_t found = dLinkIndex->Find(dSetLinkArr, value, uq == kUqExact);
    if (found >= 0) return found;
  }
  // 2. The store itself, then the index follows: an append is added to it,
  //    any other change has it rebuilt when next asked.
  std::int32_t used = -1;
  bool out_of_space = false, appended = false;
  L_PutS(dSetLinkArr, inx, value, kUqNone, used, out_of_space, appended, false);
  if (appended && !out_of_space && used == dSetLinkArr.Ubound()) {
    dLinkIndex->OnAppend(dSetLinkArr);
  } else {
    dLinkIndex->Reset();
  }
  return used;
}

std::int32_t BlocksSetfrm::pPutArr_Inx(std::int32_t WhichArr_IN, std::int32_t Inx_IN,
                                       const std::string& Value_IN, std::int32_t UQOpt_IN,
                                       std::int16_t Cinx_IN, bool NoChkChangeWidthUnlessIncrLen_IN) {
  std::int32_t result = 0;
  ErrTrap t("pPutArr_Inx", this);
  L_ListS* target = nullptr;
  // 1. The target; a number that names nothing stores nothing.
  t([&] {
    if (WhichArr_IN == kArrLinks) {
      target = &dSetLinkArr;
    } else if (WhichArr_IN == kArrLinkSrcs) {
      target = &dSetLinkSrcArr;
    } else if (WhichArr_IN == kArrColourList) {
      target = ColourList(Cinx_IN);
    }
  });
  if (target == nullptr) return 0;
  // 2. The links' duplicate check reads their index: a scan per link would
  //    grow with the set. An equal link already there is the answer and
  //    nothing is stored.
  if (target == &dSetLinkArr) {
    t([&] { result = PutLink(Inx_IN, Value_IN, static_cast<std::int16_t>(UQOpt_IN)); });
    return result;
  }
  // 3. An append never takes the blank element 0 of a colour list.
  t([&] {
    const std::size_t before = target->Items().size();
    bool out_of_space = false, appended = false;
    L_PutS(*target, Inx_IN, Value_IN, static_cast<std::int16_t>(UQOpt_IN), result, out_of_space, appended,
           false);
    // Blue's page index follows an append; a put over an item starts it over.
    if (target == &dColourLists[kColBlue]) {
      const bool grew_by_one = target->Items().size() == before + 1 && result == target->Ubound();
      if (grew_by_one) {
        BlueIndex().OnAppend(LST_ItemPageNo(Value_IN), *target);
      } else if (Inx_IN != -1) {
        BlueIndex().Reset();
      }
    }
  });
  // 4. The counter follows a colour list, also when the item was there already.
  if (WhichArr_IN == kArrColourList) {
    t([&] {
      SET_Ops().LST_CntCaption(*this, Cinx_IN, NoChkChangeWidthUnlessIncrLen_IN);
    });
  }
  return result;
}

std::int32_t BlocksSetfrm::pUbndLst(std::int16_t Cinx_IN) {
  std::int32_t result = 0;
  ErrTrap t("pUbndLst", this);
  // The items, holes not counted: a count never closes up a list.
  const auto count = [this](std::int16_t c) {
    return L_UbndS(*StoredList(c), -1) - dHoles[static_cast<std::size_t>(c)].count;
  };
  t([&] {
    if (StoredList(Cinx_IN) != nullptr) {
      result = count(Cinx_IN);
    } else if (Cinx_IN == -1) {
      for (std::int16_t c : {kColBlue, kColRed, kColAmber, kColGreen, kColPurple}) result += count(c);
    }
  });
  return result;
}

void BlocksSetfrm::pSetgColrList(std::int16_t Cinx_IN) {
  ErrTrap t("pSetgColrList", this);
  t([&] {
    if (const L_ListS* list = ColourList(Cinx_IN)) L_CopyS(*list, SET_State().gColrList, 0);
  });
}

void BlocksSetfrm::pMoveListItem(std::int32_t FromListIndex_IN, std::int16_t FromCInx_IN,
                                 std::int16_t ToCInx_IN, std::int32_t* ToListIndex_OUT) {
  ErrTrap t("pMoveListItem", this);
  L_ListS* from = ColourList(FromCInx_IN);
  // 1. A source that names no list moves nothing.
  if (from == nullptr) return;
  // 2. Only items 1 to the upper bound can move: element 0 is the list's
  //    permanent blank, and an index past the end names no item. Either is
  //    reported as a bounds error and nothing changes.
  bool refused = false;
  t([&] {
    if (FromListIndex_IN < 1 || FromListIndex_IN > L_UbndS(*from, -1)) {
      refused = true;
      runtime::Raise(runtime::kErrSubscript);
    }
  });
  if (refused) return;
  std::string item;
  t([&] {
    item = L_GetS(*from, FromListIndex_IN, "");
    L_RemoveS(*from, FromListIndex_IN);
    if (FromCInx_IN == kColBlue) BlueIndex().OnRemove(FromListIndex_IN, *from);
  });
  // 3. Show Next stays on the same following item.
  t([&] {
    std::int32_t* nxt = NxtInxOf(FromCInx_IN);
    if (*nxt >= FromListIndex_IN) *nxt = std::max<std::int32_t>(0, *nxt - 1);
  });
  // 4. Appended to the target list; no target list deletes the item.
  t([&] {
    if (L_ListS* to = ColourList(ToCInx_IN)) {
      const std::int32_t at = L_PutS(*to, -1, item, 0, false);
      if (ToCInx_IN == kColBlue) BlueIndex().OnAppend(LST_ItemPageNo(item), *to);
      if (ToListIndex_OUT != nullptr) *ToListIndex_OUT = at;
    }
  });
  // 5. The callers refresh the counters.
}

void BlocksSetfrm::pGetListItmsForUAU(std::int16_t Cinx_IN, const L_ListL& UsersInxUAU_IN,
                                      L_ListS& ListItems_OUT, L_ListL& ListIndexes_OUT) {
  ErrTrap t("pGetListItmsForUAU", this);
  // 1. The list of the colour asked for; none, nothing to do.
  const L_ListS* list = ColourList(Cinx_IN);
  if (list == nullptr) return;
  // 2., 3. In list order, once for each time the item's page is asked for.
  t([&] {
    const std::int32_t ubound = L_UbndS(*list, -1);
    const std::int32_t pages_ubound = L_UbndL(UsersInxUAU_IN, -1);
    for (std::int32_t i = 1; i <= ubound; ++i) {
      const std::string item = L_GetS(*list, i, "");
      const auto page = static_cast<std::int32_t>(CHUNK_GetN(1, item));
      for (std::int32_t j = 0; j <= pages_ubound; ++j) {
        if (page != L_GetL(UsersInxUAU_IN, j, 0)) continue;
        const std::int32_t at = L_PutS(ListItems_OUT, -1, item, 0, false);
        L_PutL(ListIndexes_OUT, at, i, 0);
      }
    }
  });
}

}  // namespace velto
