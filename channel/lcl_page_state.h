// What a page check knows of a page that has a copy: its container page,
// the entries of its block, and the four states the flag byte keeps (has a
// component list, localised, has a replacement image, cut at the size
// limit). Both page checks (Velto's and the localiser's) fill it the same
// way: a page seen for the first time from its block, which also sets its
// flag byte; a known page from its flag byte alone. The block is read once,
// and only when a step needs its entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct WuPageState {
  std::string container;
  std::vector<std::string> keys, values;
  bool has_list = false, localised = false, has_new_image = false, truncated = false;
  // The block was read in this check.
  bool block_read = false;

  // A page seen for the first time: its block (the first entries) gives
  // the state and sets the flag byte.
  void ReadNew(std::int32_t page, const std::string& file, const std::string& content_type);
  // A known page: the state from its flag byte.
  void ReadKnown(std::int32_t page, const std::string& file, const std::string& content_type);
  // Reads the block unless this check has read it.
  void ReadBlock(const std::string& file);
  // The value of a block entry ("" when absent).
  std::string Get(std::string_view key) const;
};

}  // namespace velto
