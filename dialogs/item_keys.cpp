#include "dialogs/item_keys.h"

#include <array>
#include <bit>
#include <algorithm>
#include <cstring>

#include "runtime/text.h"

namespace velto {

namespace {

// The lower-case form of every byte, made once: folding is then one load.
const std::array<unsigned char, 256>& FoldTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = runtime::LowerChar(static_cast<unsigned char>(c));
    return t;
  }();
  return table;
}

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

constexpr std::uint64_t kWordMix = 0x9E3779B97F4A7C15ull;

// The (at most) eight bytes of `text` from `at` as one word, folded to lower
// case unless `exact`. Only equal texts need equal words, so the byte order
// is the machine's own. Every load has a fixed size; the shifts that place
// the bytes of a short tail assume a little-endian machine.
static_assert(std::endian::native == std::endian::little);
std::uint64_t Word(std::string_view text, std::size_t at, bool exact) {
  const char* p = text.data() + at;
  const std::size_t n = text.size() - at;
  std::uint64_t w = 0;
  if (n >= 8) {
    std::memcpy(&w, p, 8);
  } else if (n >= 4) {
    // Two four-byte loads that overlap where n < 8: the shared bytes are
    // the same in both.
    std::uint32_t lo = 0, hi = 0;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    w = lo | (static_cast<std::uint64_t>(hi) << (8 * (n - 4)));
  } else if (n > 0) {
    const auto byte = [p](std::size_t k) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[k])); };
    w = byte(0) | byte(n / 2) << (8 * (n / 2)) | byte(n - 1) << (8 * (n - 1));
  }
  if (exact) return w;
  // Eight ASCII bytes fold together: a byte from 'A' to 'Z' gets its 0x20
  // bit, as the table gives it. Below 0x80 no sum carries into the next byte.
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  if ((w & kHigh) == 0) {
    const std::uint64_t from_a = w + 0x3F3F3F3F3F3F3F3Full;  // high bit: byte >= 'A'
    const std::uint64_t past_z = w + 0x2525252525252525ull;  // high bit: byte > 'Z'
    return w | ((from_a & ~past_z & kHigh) >> 2);
  }
  // Others byte by byte (a zero byte past the end folds to zero).
  const auto& fold = FoldTable();
  std::uint64_t folded = 0;
  for (std::size_t k = 0; k < 8; ++k) {
    folded |= static_cast<std::uint64_t>(fold[(w >> (8 * k)) & 0xFF]) << (8 * k);
  }
  return folded;
}

// Fewest slots a non-empty table has.
constexpr std::size_t kMinSlots = 16;

}  // namespace

std::uint64_t ItemKeys::Hash(std::string_view text) const {
  // Eight bytes at a time, each word mixed in with one multiplication: a few
  // steps per word instead of a multiplication per byte.
  std::uint64_t h = kFnvOffset ^ (text.size() * kFnvPrime);
  for (std::size_t at = 0; at < text.size(); at += 8) {
    h = (h ^ Word(text, at, exact_)) * kWordMix;
    h ^= h >> 32;
  }
  // The slot comes from the low bits and the tag from the high ones: mix
  // every bit into both.
  h *= kWordMix;
  return h ^ (h >> 29);
}

bool ItemKeys::Same(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  if (exact_) return a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0;
  // Folded words are equal exactly when their bytes fold equal.
  for (std::size_t at = 0; at < a.size(); at += 8) {
    if (Word(a, at, false) != Word(b, at, false)) return false;
  }
  return true;
}

std::size_t ItemKeys::SlotOf(std::string_view text, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  for (std::size_t s = static_cast<std::size_t>(hash) & mask;; s = (s + 1) & mask) {
    const Slot& slot = slots_[s];
    if (slot.held == 0) return s;
    if (slot.tag == tag && Same(texts_[slot.held - 1], text)) return s;
  }
}

void ItemKeys::Grow(std::size_t wanted_keys) {
  std::size_t slots = kMinSlots;
  while (2 * slots < 3 * wanted_keys) slots *= 2;
  if (slots <= slots_.size()) return;
  slots_.assign(slots, Slot{});
  const std::size_t mask = slots - 1;
  for (std::size_t i = 0; i < hashes_.size(); ++i) {
    std::size_t s = static_cast<std::size_t>(hashes_[i]) & mask;
    while (slots_[s].held != 0) s = (s + 1) & mask;
    slots_[s] = Slot{static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(hashes_[i] >> 32)};
  }
}

std::pair<std::int32_t, bool> ItemKeys::Insert(std::string_view text) {
  // 1. Keep the table at most two thirds full, so probes stay short.
  if (3 * (texts_.size() + 1) > 2 * slots_.size()) Grow(2 * (texts_.size() + 1));
  // 2. An equal key already held keeps its text and position.
  const std::uint64_t hash = Hash(text);
  const std::size_t s = SlotOf(text, hash);
  if (slots_[s].held != 0) return {static_cast<std::int32_t>(slots_[s].held - 1), false};
  // 3. A new key takes the next position.
  texts_.emplace_back(text);
  hashes_.push_back(hash);
  slots_[s] = Slot{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(hash >> 32)};
  return {static_cast<std::int32_t>(texts_.size() - 1), true};
}

std::int32_t ItemKeys::Find(std::string_view text) const {
  if (texts_.empty()) return -1;
  return static_cast<std::int32_t>(slots_[SlotOf(text, Hash(text))].held) - 1;
}

std::int32_t ItemKeys::FindNext(std::string_view text, std::size_t& cursor) const {
  // Equal bytes make equal keys, and each key is held once: the held text
  // at the cursor is the text's key.
  if (cursor < texts_.size() && texts_[cursor] == text) return static_cast<std::int32_t>(cursor++);
  return Find(text);
}

void ItemKeys::Reserve(std::size_t n) {
  texts_.reserve(texts_.size() + n);
  hashes_.reserve(hashes_.size() + n);
  Grow(texts_.size() + n);
}

void ItemKeys::Clear() {
  texts_.clear();
  hashes_.clear();
  std::fill(slots_.begin(), slots_.end(), Slot{});
}

}  // namespace velto
