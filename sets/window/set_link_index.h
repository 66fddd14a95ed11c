// Where each link text first sits in the set window's link list, without
// reading the list: every link a request file brings is stored only when no
// equal link is there yet, and a scan of the whole list per link would make
// a set with very many links fill more and more slowly.
//
// Contract:
// - Find answers what a scan from the lower bound would: the lowest position
//   of an element equal to the text (exactly, or ignoring case as the list
//   searches fold it), -1 when there is none.
// - The list owner reports each append of one element at the end (OnAppend)
//   and calls Reset after any other change; the list is then indexed afresh
//   (O(n), once) at the next Find.
// - A change the owner did not report is caught when it changes the list's
//   size or storage: the index notes both after every report and rebuilds
//   when they differ.
// - Each case mode is indexed only once a Find asks for it, so a list never
//   searched costs nothing beyond the reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/core/llist.h"
#include "dialogs/item_keys.h"

namespace velto {

class SetLinkIndex {
 public:
  std::int32_t Find(const L_ListS& list, std::string_view text, bool exact_case);
  // The owner appended one element at the end of `list`.
  void OnAppend(const L_ListS& list);
  // Forget everything; the next Find rebuilds.
  void Reset();

 private:
  // One case mode: the distinct keys and, by key position, the list
  // position of the first element with that key.
  struct Keys {
    explicit Keys(bool exact_case) : keys(exact_case) {}
    ItemKeys keys;
    std::vector<std::int32_t> first_at;
    bool built = false;
    void Add(const std::string& text, std::int32_t pos);
  };
  bool Matches(const L_ListS& list) const;
  void Note(const L_ListS& list);
  void Build(Keys& k, const L_ListS& list);

  std::array<Keys, 2> modes_{Keys(true), Keys(false)};
  const void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace velto
