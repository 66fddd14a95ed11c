// The toolbar's command form ToolbarFrm: a hidden window that owns the five
// drop-down menus (Grab, Save, List, GoTo, FireFox), the Velto button's signal
// label and the link to the browser the toolbar sits in.
//
// Most menu items hand a command code of Velto's action vocabulary to Velto by
// starting the main program with the single argument "/FromIEContext/<code>"
// (an argument vector, never a command line a shell or a program would split
// again); the started Velto passes the code to the running one and ends. After
// sending, the browser's status line reads "Sent. Request: " and the item's
// caption without "&". Three items switch grab options in the main settings
// INI, one opens the current page in another browser (the program the main
// settings INI names, else the desktop's default browser through xdg-open;
// only an absolute URL is handed on, so no address can read as an option),
// and the Velto button starts Velto without a code.
//
// A chosen item reaches the form's window as WM_COMMAND with the item's
// command identifier (kFirstItemCommandId + its row in TB_MenuItems()); those
// identifiers stay apart from the toolbar buttons' own (1 to 6).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop.h"

namespace velto {

inline constexpr std::uint32_t WM_COMMAND = 273;
inline constexpr std::uint32_t WM_NOTIFY = 78;

enum class TbItemKind {
  kSend,          // sends its code with its own caption
  kSendOptions,   // fMnu_GO: sends its code with the caption of fMnu_GL
  kSeparator,     // "-"
  kSubmenu,       // fMnu_GL: holds the option switches, no action
  kOption,        // switches a [Main] boolean of the main settings INI
  kOtherBrowser,  // opens the current page in the other browser
};

struct TbMenuItem {
  std::string_view name;     // fMnu_GS ...
  std::string_view menu;     // the top-level menu it belongs to (fMnu_G ...)
  std::string_view caption;  // the design caption
  TbItemKind kind;
  std::string_view code;     // the command code, or the [Main] key of an option
};

struct TbTopMenu {
  std::string_view name;
  std::string_view caption;
};

// The five top-level menus in menu-bar order, and every item in menu order.
const std::vector<TbTopMenu>& TB_TopMenus();
const std::vector<TbMenuItem>& TB_MenuItems();
// The row of an item by name; -1 when there is none.
int TB_ItemIndex(std::string_view name);

inline constexpr std::int32_t kFirstItemCommandId = 100;
inline constexpr std::string_view kVeltoSwitch = "/FromIEContext/";
inline constexpr std::string_view kSentPrefix = "Sent. Request: ";
// The desktop's opener of addresses in the user's default browser.
inline constexpr std::string_view kDesktopOpener = "xdg-open";

// The browser the toolbar sits in, as the command form sees it.
class ToolbarBrowser {
 public:
  virtual ~ToolbarBrowser() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  // The address of the page shown; raises when it cannot be read.
  virtual std::string LocationHref() = 0;
  // Shows a message; with `yes_no` asks and returns true for Yes.
  virtual bool Message(const std::string& text, bool yes_no) = 0;
  // Shows a top-level menu as a pop-up under its button.
  struct ShownItem {
    std::int32_t command_id;
    std::string caption;
    bool checked;
    bool separator;
    int depth;  // 0 for items of the menu, 1 for those of its submenu
  };
  virtual void ShowPopupMenu(const std::string& caption, const std::vector<ShownItem>& items) = 0;
};

// Starts a program with an argument vector; returns false and a reason when it
// cannot be started. Tests replace it.
using ProgramStarter = bool (*)(const std::string& exe, const std::vector<std::string>& args, int show,
                                std::string& reason_OUT);

// The argument vector that hands `code` to Velto: one argument,
// "/FromIEContext/" followed by the code.
std::vector<std::string> GTOOLBAR_VeltoArgs(std::string_view code);
// "Sent. Request: " and the caption with every "&" removed.
std::string GTOOLBAR_StatusText(std::string_view caption);
// The caption of fMnu_GO for the three grab options.
std::string GTOOLBAR_GrabOptionsCaption(bool selected_only, bool links_containing, bool no_dupes);

class ToolbarFrm {
 public:
  ToolbarFrm();
  ~ToolbarFrm();
  ToolbarFrm(const ToolbarFrm&) = delete;
  ToolbarFrm& operator=(const ToolbarFrm&) = delete;

  // Keeps the browser (may be null: no status text, no page address).
  void Init(ToolbarBrowser* browser);
  platform::Hwnd hWnd() const { return hwnd_; }
  ToolbarBrowser* browser() const { return browser_; }

  // Starts Velto with the code and shows the caption in the status line. A
  // program that cannot be started is logged and the status line says so.
  void GTOOLBAR_DoVeltoMnu(std::string_view code, std::string_view caption);
  // Click of the item in row `index` of TB_MenuItems().
  void ClickItem(int index);
  // Click of fMnu_G: check marks and the fMnu_GO caption from the main INI.
  void RefreshGrabMenu();
  // Writes the signal label; a non-empty caption raises its change handler.
  void SetSignalCaption(const std::string& caption);
  const std::string& SignalCaption() const { return signal_caption_; }
  // The index the Velto button has in the button table.
  void SetVeltoButtonIndex(int index) { velto_button_index_ = index; }

  // The current caption and check mark of an item (by row).
  std::string ItemCaption(int index) const;
  bool ItemChecked(int index) const;
  // Shows the top-level menu whose caption is exactly `caption` (case and "&"
  // included); false when no top-level menu has it. Opening the Grab menu
  // refreshes it first.
  bool ShowMenuByCaption(const std::string& caption);

  static void SetProgramStarter(ProgramStarter starter);

 private:
  void OnSignalChange();
  void OpenInOtherBrowser();
  void SwitchOption(int index);

  platform::Hwnd hwnd_ = 0;
  ToolbarBrowser* browser_ = nullptr;
  std::vector<std::string> captions_;
  std::vector<bool> checked_;
  std::string signal_caption_;
  int velto_button_index_ = 0;
};

}  // namespace velto
