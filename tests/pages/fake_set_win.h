// A recording stand-in for a set window: it keeps the colour lists and the
// link arrays the way the set window does (element 0 of each holds no item),
// and logs every call the page engine makes, so tests can check both the
// lists and the order of the calls.
#pragma once

#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/text/chunk.h"
#include "pages/set_win.h"
#include "pages/uau_table.h"

namespace velto::testing {

// Puts, moves and counts go into `calls` as text, while reads, menu marks and the pinis value add
// no entry there.
class FakeSetWin : public SetWin {
 public:
  explicit FakeSetWin(std::string section) : section_(std::move(section)) {
    // The one blank string in each array makes the first append land at index 1 and gives an empty
    // array the upper bound 0.
    for (auto& l : lists_) l = {""};
    links_ = {""};
    link_srcs_ = {""};
  }

  std::string dSetSecName() const override { return section_; }
  std::int32_t dNxtInxToShow(std::int16_t colour) const override { return next_.at(colour); }
  std::string dCDSPinis() const override { return cdspinis_; }
  void SetCDSPinis(const std::string& value) override { cdspinis_ = value; }
  bool MenuChecked(const std::string& item) const override {
    const auto it = checks_.find(item);
    return it != checks_.end() && it->second;
  }
  void SetMenuChecked(const std::string& item, bool checked) override { checks_[item] = checked; }

  // Returns the index where the value now stands, or -1 when there is no array for it. A negative
  // `inx` appends and any other writes at that index, but with `uq` 1 a value already held wins
  // over both: its first index is returned and nothing is written.
  std::int32_t pPutArr_Inx(std::int16_t which, std::int32_t inx, const std::string& value,
                           std::int16_t uq, std::int16_t cinx, bool no_width_check) override {
    // Logged before any check, so refused puts and repeated unique values appear too.
    calls.push_back("put " + std::to_string(which) + " " + std::to_string(cinx) + " " + value +
                    (no_width_check ? " nw" : ""));
    std::vector<std::string>* arr = nullptr;
    std::size_t slot = 0;
    if (which == kArrLinks) arr = &links_;
    if (which == kArrLinkSrcs) arr = &link_srcs_, slot = 1;
    if (which == kArrColourList) {
      // Yellow gets no list here, and a colour outside the range must be turned away before it
      // indexes `lists_` unchecked.
      if (cinx == kClrYellow || cinx < 0 || cinx > kClrPurple) return -1;
      arr = &lists_[static_cast<std::size_t>(cinx)];
      slot = 2 + static_cast<std::size_t>(cinx);
    }
    if (arr == nullptr) return -1;
    if (uq == 1) {
      if (const std::size_t at = FirstEqual(firsts_[slot], *arr, value); at != 0) return static_cast<std::int32_t>(at);
    }
    if (inx < 0) {
      arr->push_back(value);
      return static_cast<std::int32_t>(arr->size() - 1);
    }
    // Index 3 in an array holding only element 0 makes it four long, with 1 and 2 blank.
    if (static_cast<std::size_t>(inx) >= arr->size()) arr->resize(static_cast<std::size_t>(inx) + 1);
    (*arr)[static_cast<std::size_t>(inx)] = value;
    // Without this, replacing "a" at index 2 by "b" would leave "a" pointing to 2, and a later
    // unique put of "a" would return an index that holds "b". Appending needs no drop, as the next
    // search reads on from `covered`.
    firsts_[slot] = Firsts();
    return inx;
  }
  void pMoveListItem(std::int32_t from_index, std::int16_t from_c, std::int16_t to_c,
                     std::int32_t& to_index_OUT) override {
    calls.push_back("move " + std::to_string(from_index) + " " + std::to_string(from_c) + " " +
                    std::to_string(to_c));
    auto& from = lists_.at(static_cast<std::size_t>(from_c));
    // A copy is needed because the erase shifts the later items down one place: with "a" and "b"
    // at 1 and 2, moving 1 leaves "b" at 1.
    const std::string item = from.at(static_cast<std::size_t>(from_index));
    from.erase(from.begin() + from_index);
    firsts_[2 + static_cast<std::size_t>(from_c)] = Firsts();
    to_index_OUT = -1;
    // A negative target or yellow takes the item out of the lists, with -1 as its new index.
    if (to_c >= 0 && to_c != kClrYellow) {
      lists_.at(static_cast<std::size_t>(to_c)).push_back(item);
      to_index_OUT = static_cast<std::int32_t>(lists_[static_cast<std::size_t>(to_c)].size() - 1);
    }
  }
  void pSetCnt(std::int16_t c1, std::int16_t c2, std::int16_t c3, std::int16_t c4,
               std::int16_t c5) override {
    calls.push_back("cnt " + std::to_string(c1) + " " + std::to_string(c2) + " " + std::to_string(c3) +
                    " " + std::to_string(c4) + " " + std::to_string(c5));
  }
  std::int32_t pUbndLst(std::int16_t colour) const override {
    if (colour == kArrLinks) return static_cast<std::int32_t>(links_.size() - 1);
    return static_cast<std::int32_t>(lists_.at(static_cast<std::size_t>(colour)).size() - 1);
  }
  std::string ListItem(std::int16_t colour, std::int32_t inx) const override {
    const std::vector<std::string>* arr = colour == kArrLinks      ? &links_
                                          : colour == kArrLinkSrcs ? &link_srcs_
                                                                   : &lists_.at(static_cast<std::size_t>(colour));
    return inx >= 0 && static_cast<std::size_t>(inx) < arr->size() ? (*arr)[static_cast<std::size_t>(inx)]
                                                                   : std::string();
  }

  // Follows the item to its link by chunk 2, then the link to its source by chunk 2 again. For
  // item "7|1|0;3" and links_[1] "7|2|part2" it reads key 7 for the address, adds "#part2", and
  // takes the file and the text from chunks 1 and 2 of link_srcs_[2].
  std::string LinkTextForListItem(const std::string& item, std::string& url_OUT,
                                  std::string& req_file_OUT) const override {
    const std::string link = ListItem(kArrLinks, static_cast<std::int32_t>(CHUNK_GetN(2, item)));
    const std::string src = ListItem(kArrLinkSrcs, static_cast<std::int32_t>(CHUNK_GetN(2, link)));
    url_OUT = CHUNK_Get(2, UAU_GetKey(static_cast<std::int32_t>(CHUNK_GetN(1, link))));
    if (!CHUNK_Get(3, link).empty()) url_OUT += "#" + CHUNK_Get(3, link);
    req_file_OUT = CHUNK_Get(1, src);
    return CHUNK_Get(2, src);
  }

  // Test access.
  const std::vector<std::string>& list(std::int16_t colour) const {
    return lists_.at(static_cast<std::size_t>(colour));
  }
  const std::vector<std::string>& links() const { return links_; }
  const std::vector<std::string>& link_srcs() const { return link_srcs_; }
  void set_next(std::int16_t colour, std::int32_t value) { next_.at(colour) = value; }

  std::vector<std::string> calls;

 private:
  // The index of the first element (from 1) of an array equal to `value`, or
  // 0, found through an index of the array's values, so that filling a
  // window with many links stays linear. An array's index covers its
  // elements below `covered` and is dropped whenever an element is changed
  // or removed. Slots: 0 links, 1 link sources, 2 + colour for the lists.
  struct Firsts {
    std::unordered_map<std::string, std::size_t> at;
    // Starts past element 0, which leaves 0 free to mean not found.
    std::size_t covered = 1;
  };
  static std::size_t FirstEqual(Firsts& f, const std::vector<std::string>& arr, const std::string& value) {
    // try_emplace keeps the entry already there, so for "a", "b", "a" at 1 to 3 the answer for "a"
    // stays 1.
    for (; f.covered < arr.size(); ++f.covered) f.at.try_emplace(arr[f.covered], f.covered);
    const auto it = f.at.find(value);
    return it == f.at.end() ? 0 : it->second;
  }

  std::string section_;
  std::array<Firsts, 8> firsts_;
  std::array<std::vector<std::string>, 6> lists_;
  std::vector<std::string> links_;
  std::vector<std::string> link_srcs_;
  std::map<std::string, bool> checks_;
  std::array<std::int32_t, 6> next_{};
  std::string cdspinis_;
};

}  // namespace velto::testing
