// The set window benchmarks fill: its lists in memory, nothing drawn, a link
// looked up by its text in constant time.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <string>
#include <vector>

#include "pages/set_win.h"

namespace velto::bench {

// Keeps items, links and sources in vectors that grow only at their end, through pPutArr_Inx. Each
// vector starts with an empty string at index 0, so real entries count from 1 and an upper bound
// of 0 means an empty list. Moves and counter updates change nothing, so an index once answered
// stays valid.
class BenchSetWin : public SetWin {
 public:
  BenchSetWin() {
    for (auto &l : lists_) l = {""};
    links_ = srcs_ = {""};
  }
  std::string dSetSecName() const override { return "1"; }
  std::int32_t dNxtInxToShow(std::int16_t) const override { return 1; }
  std::string dCDSPinis() const override { return cdspinis_; }
  void SetCDSPinis(const std::string &v) override { cdspinis_ = v; }
  bool MenuChecked(const std::string &) const override { return false; }
  void SetMenuChecked(const std::string &, bool) override {}
  std::int32_t pPutArr_Inx(std::int16_t which, std::int32_t, const std::string &value, std::int16_t uq,
                           std::int16_t cinx, bool) override {
    std::vector<std::string> &arr = which == -1 ? links_ : which == -2 ? srcs_ : lists_.at(cinx);
    if (which == -1 && uq == 1) {
      // The size before the push is the index the new link will get: the first link gets 1, and
      // putting it again answers 1 without adding. Links put with another uq never enter the map,
      // so later checks miss them.
      const auto [it, added] = link_index_.try_emplace(value, static_cast<std::int32_t>(arr.size()));
      if (!added) return it->second;
    }
    arr.push_back(value);
    return static_cast<std::int32_t>(arr.size()) - 1;
  }
  void pMoveListItem(std::int32_t, std::int16_t, std::int16_t, std::int32_t &to) override { to = -1; }
  void pSetCnt(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) override {}
  std::int32_t pUbndLst(std::int16_t colour) const override {
    // A negative colour reads list 0; above 5, at() throws.
    return static_cast<std::int32_t>(lists_.at(colour < 0 ? 0 : colour).size()) - 1;
  }
  std::string LinkTextForListItem(const std::string &, std::string &, std::string &) const override { return {}; }
  std::string ListItem(std::int16_t colour, std::int32_t inx) const override {
    const auto &l = lists_.at(colour);
    return inx >= 0 && inx < static_cast<std::int32_t>(l.size()) ? l[static_cast<std::size_t>(inx)] : std::string();
  }
  // The items of all colour lists.
  std::size_t Items() const {
    std::size_t n = 0;
    // Slot 0 is left out: lists of sizes 3 and 4 add 2 + 3 = 5.
    for (const auto &l : lists_) n += l.size() - 1;
    return n;
  }

 private:
  std::array<std::vector<std::string>, 6> lists_;
  std::vector<std::string> links_, srcs_;
  std::unordered_map<std::string, std::int32_t> link_index_;
  std::string cdspinis_;
};

}  // namespace velto::bench
