// Msgbxform: the one dialog form of the engine. Every message box and dialog
// is a fresh instance, built and shown by MB_Dialog (mb_dialog.h).
//
// Contract:
// - Each control array holds a hidden design element 0; the control builder
//   uses element 0 for the first table control of its kind and loads element
//   c (the control's table number) for the others. fButton(k) is button k.
// - fLastData_OUT.Caption carries the result (a button number, -2 for a key
//   hide, the cancel number, -1 asks MB_Dialog to build again; the design
//   caption reads as 0), its Tag the last-key record.
// - fOptions_IN.Tag collects the option markers (Any Key Hides, KeyHides,
//   NoHide, the close-at-release marker); dOptions holds NoKeys and
//   FndLastVal.
// - The Tag is "MsgBxForm", the clock value at loading and a serial number of
//   the instance: two dialogs loaded in one clock tick still differ.
// - The handlers trap their own failures and report them to ErrorHandler
//   under their own names.
// - Ifrm is the hidden utility form whose sorted list box fSortList the list
//   sorts use; it is created on first use and stays loaded.
#pragma once

#include <cstdint>
#include <string>

#include "platform/controls/check_box.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/command_button.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/frame.h"
#include "platform/controls/image.h"
#include "platform/controls/label.h"
#include "platform/controls/line.h"
#include "platform/controls/list_box.h"
#include "platform/controls/option_button.h"
#include "platform/controls/picture_box.h"
#include "platform/controls/shape.h"
#include "platform/controls/text_box.h"
#include "platform/forms/control.h"
#include "platform/forms/control_array.h"
#include "platform/forms/form.h"
#include "platform/forms/picture.h"

namespace velto {

// Built-in icon kinds, in the order the option flags test them.
enum class MbIcon { kStop, kQuestion, kExclamation, kInformation };

class Msgbxform : public platform::Form {
 public:
  Msgbxform();

  // Controls (design values in twips).
  platform::Label& fMsg = Add<platform::Label>("fMsg");
  platform::Image& fIcon = Add<platform::Image>("fIcon");
  platform::Label& fSzCtl = Add<platform::Label>("fSzCtl");
  platform::ControlArray<platform::CommandButton>& fButton =
      AddArray<platform::CommandButton>("fButton");
  platform::Label& fLastData_OUT = Add<platform::Label>("fLastData_OUT");
  platform::Label& fOptions_IN = Add<platform::Label>("fOptions_IN");
  platform::PictureBox& fValiPic = Add<platform::PictureBox>("fValiPic");
  platform::ControlArray<platform::Label>& fValiLabel = AddArray<platform::Label>("fValiLabel");
  platform::CommandButton& fValiButton = Add<platform::CommandButton>("fValiButton");
  platform::Frame& fInvisibleFramex = Add<platform::Frame>("fInvisibleFramex");
  platform::ControlArray<platform::TextBox>& fTextBox = AddArray<platform::TextBox>("fTextBox");
  platform::ControlArray<platform::TextBox>& fTextBoxM = AddArray<platform::TextBox>("fTextBoxM");
  platform::ControlArray<platform::OptionButton>& fOption =
      AddArray<platform::OptionButton>("fOption");
  platform::ControlArray<platform::CheckBox>& fCheck = AddArray<platform::CheckBox>("fCheck");
  platform::ControlArray<platform::Label>& fLabel = AddArray<platform::Label>("fLabel");
  platform::ControlArray<platform::Shape>& fShape = AddArray<platform::Shape>("fShape");
  platform::ControlArray<platform::Line>& fLine = AddArray<platform::Line>("fLine");
  platform::ControlArray<platform::Image>& fImage = AddArray<platform::Image>("fImage");
  platform::ControlArray<platform::ListBox>& fListBox = AddArray<platform::ListBox>("fListBox");
  platform::ControlArray<platform::ListBox>& fLBMulti1 = AddArray<platform::ListBox>("fLBMulti1");
  platform::ControlArray<platform::ListBox>& fLBMulti2 = AddArray<platform::ListBox>("fLBMulti2");
  platform::ControlArray<platform::ComboBox>& fComboBox = AddArray<platform::ComboBox>("fComboBox");
  platform::ControlArray<platform::ComboBox>& fComboBoxstyle0 =
      AddArray<platform::ComboBox>("fComboBoxstyle0");
  platform::ControlArray<platform::FlexGrid>& fGrid = AddArray<platform::FlexGrid>("fGrid");

  // Public members.
  std::string dOptions;
  std::int16_t dInxCancel = 0;
  std::int16_t dLastKeyCode_B4IntrprtKeyPadKeys = 0;
  std::int16_t dLastShift_B4IntrprtKeyPadKeys = 0;
  // The picture a SetPic option put on the form.
  platform::Picture dPicture;
  // True when the modal display began while another modal form was open: a
  // NoHide press then only hides the form.
  bool dNestedModal = false;

  // The picture stored for an icon kind.
  const platform::Picture& IconPicture(MbIcon kind) const;

  // Events.
  void Form_Load() override;
  void Form_Activate() override;
  void Form_QueryUnload(std::int16_t& cancel, std::int16_t unload_mode) override;
  void Form_KeyDown(std::int16_t& key_code, std::int16_t shift) override;
  void Form_KeyUp(std::int16_t& key_code, std::int16_t shift) override;
  void fButton_Click(std::int16_t index);
  void fList_Click(platform::ListBox& list, const char* handler_name);
  void fList_DblClick(platform::Control& list, const char* handler_name);
  void fGrid_DblClick(std::int16_t index);
  void fList_MouseDown(std::int16_t shift, float y);
  void fTextBoxM_KeyDown(std::int16_t index, std::int16_t& key_code, std::int16_t shift);
  void fValiButton_Click();

  // Keyboard state of this instance (the key handling reads and sets it).
  bool dFirstActivate = true;
  std::int16_t dKeyHandled = 0;
  std::int16_t dKeyDownSeen = 0;
  std::int16_t dMouseDownShift = 0;
  float dMouseDownY = 0;
};

// The hidden utility form with the sorted list box fSortList.
class Ifrm : public platform::Form {
 public:
  Ifrm();
  platform::ListBox& fSortList = Add<platform::ListBox>("fSortList");
};
// The one Ifrm instance, loaded and hidden on first use.
Ifrm& MB_Ifrm();

}  // namespace velto
