#include "sets/sav_item.h"

#include "sets/set_state.h"

namespace velto {

// The request is made by the page saving's request writer, which is not in
// this build yet: say so instead of saving nothing silently.
void SAV_SaveItem(const std::string& /*item_url*/, const std::string& /*title*/, const std::string& /*doc_url*/,
                  const std::string& /*link_text*/, bool /*as_flag*/, const std::string& /*kind*/) {
  SET_NotAvailable("SAV_SaveItem");
}

}  // namespace velto
