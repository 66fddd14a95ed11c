// The user menu items' check marks follow the items their codes run.
#include "sets/window/set_checkmarks.h"

#include "common/core/err.h"
#include "common/text/chunk.h"
#include "platform/controls/menu.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_host.h"

namespace velto {

void SetUserMnuChecks(BlocksSetfrm& win) {
  // The arrays in menu order with the chunk of dUbnd_Mnu_z_ holding each bound.
  static constexpr std::pair<const char*, std::int32_t> kArrays[] = {
      {"fMnu_z_", 6}, {"fMnu_zz1_", 1}, {"fMnu_zz2_", 2}, {"fMnu_zz3_", 3}, {"fMnu_zz4_", 4}, {"fMnu_zz5_", 5}};
  // 1., 2. Every element; one that fails is skipped.
  for (const auto& [name, chunk] : kArrays) {
    const auto bound = static_cast<std::int32_t>(CHUNK_GetN(chunk, win.dUbnd_Mnu_z_));
    for (std::int32_t i = 0; i <= std::max(bound, 0); ++i) {
      IgnoreErrors([&, name = name] {
        auto& item = dynamic_cast<platform::Menu&>(win.ControlByName(name, i));
        const std::string code = CHUNK_Get(1, item.Tag());
        const std::string row = win.DoMnuKeys(code, "-2", false);
        if (CHUNK_GetB(9, row) != kFalse) {
          item.SetChecked(true);
        } else if (item.Checked()) {
          item.SetChecked(false);
        }
      });
    }
  }
  // 3. The filter items' check marks from the main settings.
  SET_Host().SetFilterMenuChecks(win);
}


}  // namespace velto
