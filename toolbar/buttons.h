// The toolbar's six buttons: a plain "Velto" button that starts Velto and five
// drop-down buttons (Grab, Save, List, GoTo, FireFox) that each open one
// top-level menu of the command form. The start-up fills the button table,
// the icons load into the toolbar's image list, and a press that the band
// passes on opens the bound menu or signals the Velto button to the form.
//
// Icons are the ".ico" files of the icon folder, one per caption. A button
// whose icon does not load gets the image index 99, which selects no image;
// the following icons keep consecutive positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velto {

class ToolbarFrm;

inline constexpr std::int16_t kBtnsAutosize = 0x10;
inline constexpr std::int16_t kBtnsMenu = 0x98;  // whole drop-down, auto size, drop-down
inline constexpr std::int32_t kButtonKindMenu = 1;
inline constexpr std::int32_t kButtonKindSignal = 2;
inline constexpr std::int32_t kNoImage = 99;

struct ToolbarButtonDef {
  std::string Caption;
  std::int16_t Style = 0;
  std::int16_t CommandId = 0;
  std::string IconFile;  // full path of the button's icon
  std::int32_t Kind = 0;
  std::int32_t ImageIndex = kNoImage;
  std::string BoundControl;  // fButtAc or the top-level menu's name
};

struct ToolbarButtonsState {
  std::vector<ToolbarButtonDef> buttons;
  // The loaded icons in image-list order (their files).
  std::vector<std::string> image_list;
  int velto_button_index = 0;
  void reset() { *this = ToolbarButtonsState(); }
};
ToolbarButtonsState& TB_Buttons();

// Start-up: text constants, the data folder (a failure is shown and the
// start-up goes on), the main settings INI path, then the button table.
void TB_Main();
// Fills the button table from the icon folder ([Main] "IEIcons" names a
// folder below "param\ieicons\").
void SetupToolbarButtons();
// Loads the icons into a new image list and sets each button's image index.
void MkToolBar_LdIconImgs();
// True when `file` holds an icon (an ICO header with at least one image).
bool LoadButtonIcon(const std::string& file);
// The row of the first button with that command identifier; 0 when none.
int FindButtonByCommand(std::int32_t id_command);
// A press of the button: a menu button opens its menu, the signal button
// writes "<id>|<index>" into the form's signal label.
void DoToolbarButton(ToolbarFrm& form, std::int32_t id_command);

}  // namespace velto
