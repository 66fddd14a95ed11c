#include "toolbar/buttons.h"

#include "common/files/pafn.h"
#include "common/files/fo.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "runtime/module_state.h"
#include "toolbar/tb_log.h"
#include "toolbar/toolbar_frm.h"

namespace velto {

ToolbarButtonsState& TB_Buttons() { return runtime::ModuleState<ToolbarButtonsState>(); }

void TB_Main() {
  TXT_InitConsts();
  // The toolbar shows a set-up problem but never ends its host.
  PAFN_State().no_end_on_setup_error = true;
  const std::string problem = PAFN_DataDirProblem();
  if (problem.empty()) {
    PAFN_LoadDataDir();
  } else {
    TB_Log("data folder: " + problem);
  }
  INI_SetMainIniPath();
  SetupToolbarButtons();
}

void SetupToolbarButtons() {
  ToolbarButtonsState& s = TB_Buttons();
  // 1.-3. The icon folder: param\ieicons\ of the data folder, or the folder
  //       [Main] "IEIcons" names below it.
  const std::string icons = INI_GetV("Main", "IEIcons", PAFN_State().gPAFN_MainIni, INI_MissingMode::kEmpty);
  const std::string sub = icons.empty() ? std::string("param\\ieicons") : "param\\ieicons\\" + icons;
  const std::string folder = PAFN_DataPath("", sub, kTrue);
  // 4. The signal button, then one button per top-level menu, numbered from 1.
  s.buttons.clear();
  std::int16_t id = 1;
  s.buttons.push_back({"Velto", kBtnsAutosize, id++, folder + "Velto.ico", kButtonKindSignal, kNoImage, "fButtAc"});
  s.velto_button_index = 0;
  for (const TbTopMenu& menu : TB_TopMenus()) {
    const std::string caption(menu.caption);
    s.buttons.push_back({caption, kBtnsMenu, id++, folder + caption + ".ico", kButtonKindMenu, kNoImage,
                         std::string(menu.name)});
  }
}

bool LoadButtonIcon(const std::string& file) {
  // An icon file opens with reserved 0, type 1 and a non-zero image count.
  std::string head, reason, details;
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t bytes = 0;
  if (!FO_ReadText(file, 1, 6, kFalse, head, cut, bytes, reason, past_end, details)) return false;
  if (head.size() < 6) return false;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  return byte(0) == 0 && byte(1) == 0 && byte(2) == 1 && byte(3) == 0 && (byte(4) | byte(5)) != 0;
}

void MkToolBar_LdIconImgs() {
  ToolbarButtonsState& s = TB_Buttons();
  // 1.-2. A new, empty image list.
  s.image_list.clear();
  // 3. Each icon that loads takes the next position; one that does not gets
  //    no image and leaves no gap.
  for (ToolbarButtonDef& b : s.buttons) {
    if (b.IconFile.empty() || !LoadButtonIcon(b.IconFile)) {
      b.ImageIndex = kNoImage;
      continue;
    }
    b.ImageIndex = static_cast<std::int32_t>(s.image_list.size());
    s.image_list.push_back(b.IconFile);
  }
}

int FindButtonByCommand(std::int32_t id_command) {
  const auto& buttons = TB_Buttons().buttons;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].CommandId == id_command) return static_cast<int>(i);
  }
  return 0;
}

void DoToolbarButton(ToolbarFrm& form, std::int32_t id_command) {
  const auto& buttons = TB_Buttons().buttons;
  // 1. The pressed button.
  const int index = FindButtonByCommand(id_command);
  if (index >= static_cast<int>(buttons.size())) return;
  const ToolbarButtonDef& b = buttons[static_cast<std::size_t>(index)];
  // 2. A menu button opens the top-level menu bound to it (found by caption).
  if (b.Kind == kButtonKindMenu) {
    for (const TbTopMenu& menu : TB_TopMenus()) {
      if (menu.name == b.BoundControl) form.ShowMenuByCaption(std::string(menu.caption));
    }
    return;
  }
  // 3. The signal button writes "<id>|<index>"; the form starts Velto.
  if (b.Kind == kButtonKindSignal) {
    form.SetVeltoButtonIndex(TB_Buttons().velto_button_index);
    form.SetSignalCaption(std::to_string(id_command) + "|" + std::to_string(index));
  }
  // 4. Any other kind: nothing.
}

}  // namespace velto
