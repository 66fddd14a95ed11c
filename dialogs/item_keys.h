// An index of item texts for the list editors: each distinct key once, in
// the order first seen, found in constant time.
//
// Contract:
// - Two texts have the same key when they are equal exactly (exact case) or
//   equal after ASCII and 1252 letters are folded to lower case (ignoring
//   case), the same equality the list searches use.
// - Insert keeps the first text seen for a key; later equal texts are
//   refused. Positions count the distinct keys from 0 in the order they were
//   first inserted and never change until Clear.
// - Texts walked in the order they were inserted are found by comparing each
//   with the next held text (FindNext), without hashing.
// - The index is open-addressed (one flat slot table, linear probing), so
//   inserting and finding allocate nothing beyond the table's growth and the
//   stored texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto {

class ItemKeys {
 public:
  explicit ItemKeys(bool exact_case) : exact_(exact_case) {}

  // The key's position and true when it was new (the text is now held), or
  // the position of the equal key already held and false.
  std::pair<std::int32_t, bool> Insert(std::string_view text);
  // The position of the text's key, -1 when not held.
  std::int32_t Find(std::string_view text) const;
  bool Contains(std::string_view text) const { return Find(text) >= 0; }
  // Find for a caller that walks texts in about the order their keys were
  // inserted: a text equal byte for byte to the one held at `cursor` is
  // found there without hashing, and the cursor moves past it; any other is
  // found as Find finds it, the cursor left where it was.
  std::int32_t FindNext(std::string_view text, std::size_t& cursor) const;

  // Room for `n` more keys without the table growing as they come.
  void Reserve(std::size_t n);
  void Clear();

  std::size_t size() const { return texts_.size(); }
  bool empty() const { return texts_.empty(); }
  // The held texts, by position.
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  std::uint64_t Hash(std::string_view text) const;
  bool Same(std::string_view a, std::string_view b) const;
  // The slot holding the text's key, or the empty slot where it would go.
  std::size_t SlotOf(std::string_view text, std::uint64_t hash) const;
  void Grow(std::size_t wanted_keys);

  bool exact_;
  std::vector<std::string> texts_;
  std::vector<std::uint64_t> hashes_;
  // One slot: position + 1 (0 marks an empty slot) and the high half of the
  // key's hash, so most mismatches are told apart without reading a text.
  struct Slot {
    std::uint32_t held = 0;
    std::uint32_t tag = 0;
  };
  // The size is a power of two at least one and a half times the keys held.
  std::vector<Slot> slots_;
};

}  // namespace velto
