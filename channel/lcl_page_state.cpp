/*
 * Fills one page's state from its block or its flag byte. After ReadKnown alone, keys and values
 * are not filled, so a caller that needs Get must call ReadBlock first.
 */
#include "channel/lcl_page_state.h"

#include "channel/lcl_block.h"
#include "channel/lcl_want.h"

namespace velto {

void WuPageState::ReadNew(std::int32_t page, const std::string& file, const std::string& content_type) {
  WU_ReadPageState(page, file, content_type, container, keys, values, has_list, localised, has_new_image,
                   truncated);
  // A later ReadBlock in the same check then returns at once and keeps these entries.
  block_read = true;
}

void WuPageState::ReadKnown(std::int32_t page, const std::string& file, const std::string& content_type) {
  WU_GetContainerPage(page, file, content_type, container, has_list, localised, has_new_image, truncated);
}

void WuPageState::ReadBlock(const std::string& file) {
  if (block_read) return;
  WU_ReadBlock(file, keys, values, kWuBlockEntries);
  block_read = true;
}

std::string WuPageState::Get(std::string_view key) const { return LCL_InfoGet(keys, values, key); }

}  // namespace velto
