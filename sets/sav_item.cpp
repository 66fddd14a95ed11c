#include "sets/sav_item.h"

namespace velto {

void SAV_SaveItem(const std::string& /*item_url*/, const std::string& /*title*/, const std::string& /*doc_url*/,
                  const std::string& /*link_text*/, bool /*as_flag*/, const std::string& /*kind*/) {}

}  // namespace velto
