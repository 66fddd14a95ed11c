// The Click handler bodies of the set window's menu items, one function per
// item, named after the item's control ("fMnu_EZ_Click"). The menu table
// (set_menu_table.h) names each item's body, and the handler frame
// (BlocksSetfrm::RunHandler, set_handlers.cpp) runs it: a misspelt handler
// fails to build. index: the item's index in a user-menu array, else -1.
#pragma once

#include <cstdint>

namespace velto {

class BlocksSetfrm;

// Frame only: menu heads whose items carry the work (set_handlers.cpp).
void fMnu_HoardixMenu_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_B_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EF_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_E_4_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_E_5_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOXXS_Click(BlocksSetfrm& win, std::int16_t index);

// Show Next and the F8 colour (set_shownext.cpp).
void fMnu_E_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOG_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOA_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOO_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOP_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EON_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOE_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOQ_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOT_Click(BlocksSetfrm& win, std::int16_t index);

// Grab an address typed in (grab_url.cpp).
void fMnu_U_Click(BlocksSetfrm& win, std::int16_t index);

// The colour lists' dialogs (lst_listdlg.cpp).
void fMnu_EIB_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EIJ_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EIA_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EIG_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EIP_Click(BlocksSetfrm& win, std::int16_t index);

// The sets dialog (set_dialog.cpp).
void fMnu_EIS_Click(BlocksSetfrm& win, std::int16_t index);

// Save Set (set_saved_dlg.cpp).
void fMnu_EA_Click(BlocksSetfrm& win, std::int16_t index);

// New set and Exit (set_startup.cpp).
void fMnu_EW_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_X_Click(BlocksSetfrm& win, std::int16_t index);

// Sets, view options, keys, options dialogs, grab and save codes, user menus (set_menu_items.cpp).
void fMnu_EE_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_C_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EIL_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_ET_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EM_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EN_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EP_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EY_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_ES_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EL_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EFK_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EFL_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EID_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOXXD_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOXXV_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOxx7_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOXXG_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOXXF_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOXXW_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOXXI_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOXXT_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EOXXL_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EIO_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EZ_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EK_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_EG_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_BN_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_BY_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_z__Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_zz1__Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_zz2__Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_zz3__Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_zz4__Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_zz5__Click(BlocksSetfrm& win, std::int16_t index);

// Help (set_help_items.cpp).
void fMnu_HC_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_HL_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_HM_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_HK_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_HI_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_HQ_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_HA_Click(BlocksSetfrm& win, std::int16_t index);
void fMnu_HT_Click(BlocksSetfrm& win, std::int16_t index);

}  // namespace velto
