#include "sets/window/set_link_index.h"

namespace velto {

void SetLinkIndex::Keys::Add(const std::string& text, std::int32_t pos) {
  // An equal key seen before sits lower in the list: it stays the answer.
  if (keys.Insert(text).second) first_at.push_back(pos);
}

bool SetLinkIndex::Matches(const L_ListS& list) const {
  return list.Items().data() == data_ && list.Items().size() == size_;
}

void SetLinkIndex::Note(const L_ListS& list) {
  data_ = list.Items().data();
  size_ = list.Items().size();
}

void SetLinkIndex::Build(Keys& k, const L_ListS& list) {
  k.keys.Clear();
  k.first_at.clear();
  k.built = true;
  if (!list.HasStorage()) return;
  k.keys.Reserve(list.Items().size());
  k.first_at.reserve(list.Items().size());
  for (std::int32_t i = list.Lbound(); i <= list.Ubound(); ++i) k.Add(list(i), i);
}

std::int32_t SetLinkIndex::Find(const L_ListS& list, std::string_view text, bool exact_case) {
  // 1. A change nobody reported: every mode starts over.
  if (!Matches(list)) Reset();
  Note(list);
  // 2. The mode asked for is indexed at its first use.
  Keys& k = modes_[exact_case ? 0 : 1];
  if (!k.built) Build(k, list);
  const std::int32_t at = k.keys.Find(text);
  return at < 0 ? -1 : k.first_at[static_cast<std::size_t>(at)];
}

void SetLinkIndex::OnAppend(const L_ListS& list) {
  // 1. Only one more element than last noted is an append the index can
  //    follow; anything else is indexed afresh when next asked.
  if (!list.HasStorage() || list.Items().size() != size_ + 1) {
    Reset();
    Note(list);
    return;
  }
  // 2. The new last element joins every mode already indexed.
  const std::int32_t pos = list.Ubound();
  for (Keys& k : modes_) {
    if (k.built) k.Add(list(pos), pos);
  }
  Note(list);
}

void SetLinkIndex::Reset() {
  for (Keys& k : modes_) {
    k.keys.Clear();
    k.first_at.clear();
    k.built = false;
  }
}

}  // namespace velto
