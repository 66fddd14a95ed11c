// The graphical forms backend on Qt 6 Widgets: every form the model shows
// becomes a window and every control a widget, placed at the model's position
// and size (15 twips per pixel; Qt scales pixels for the screen's device
// pixel ratio). The model stays the truth: widgets are redrawn from it after
// each change, and the user's keys and clicks go to the model (through
// platform/user_input.h) instead of changing the widgets themselves, so they
// raise the same events, in the same order, as TestUser's.
//
// - Keys on a form window become KeyDown/KeyPress/KeyUp with the language's
//   key codes (platform/qt/qt_keys.h), KeyPreview first; Tab, Enter (Default
//   button) and Esc (Cancel button) act as the model says. Alt+letter opens
//   the top-level menu with that access key, else reaches the model.
// - Clicks: buttons, check and option buttons, list items (double clicks
//   too), the form; the right and middle buttons raise MouseDown and MouseUp
//   at the press (a right press on a form that pops up its menu opens it);
//   the close box asks QueryUnload (mode 0) and the window stays when the
//   form refuses.
// - Menus: the menu bar and its drop-downs are built from the model when
//   they open (a drop-down's own Click runs first, as the model expects);
//   pop-up menus open at the mouse.
// - A form with a window region shows as a frameless window as large as the
//   whole form (its client area where border and caption bar would put it),
//   masked to the region, so only the ellipse is drawn and takes the mouse.
//   A topmost form stays on top of other windows.
// - Shows and hides reach a window before the loop next waits, so a form
//   shown, hidden and shown again by one handler maps its window once; a
//   hidden window gives up its native window, so a window manager never
//   sees a window come back that it is still withdrawing.
// - Modal forms, message boxes and the file and font dialogs run the loop's
//   nested wait (platform/loop.h), never a Qt loop of their own, so sockets,
//   timers and posted messages keep running while they are open. A modal
//   form's modality is the model's: while its display is open every other
//   form window refuses clicks, keys and its close box and brings the modal
//   one forward. A modal form that has hidden holds nothing back any more,
//   even before its nested loop has noticed, so a click made right after a
//   box went is not lost. Nothing is left to undo when the display ends,
//   whichever way it ends.
//
// This library is the only code that includes Qt; the hidden programs never
// link it.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

class QWidget;

namespace velto::platform {
class Control;
class Form;
}  // namespace velto::platform

namespace velto::platform::qt {

enum class UiKind { kHeadless, kQt };

// The backend a program starts with: VELTO_UI=headless or =qt decides;
// otherwise Qt when a display exists (DISPLAY or WAYLAND_DISPLAY), else
// headless. `env` reads a variable (nullptr when unset).
UiKind ChooseUi(const std::function<const char*(const char*)>& env = std::getenv);

// Installs the Qt backend (and its loop wait), making the Qt application
// object when there is none. Returns false, leaving the headless backend,
// when Qt cannot start. A display Qt cannot reach never ends the program:
// unless QT_QPA_PLATFORM names a platform, Qt falls back to its offscreen one.
bool InstallQtBackend();
// Installs what ChooseUi picks; true when it is Qt. A display chosen from
// DISPLAY or WAYLAND_DISPLAY that Qt cannot reach leaves the program
// headless (one line on standard error); VELTO_UI=qt keeps Qt even then.
bool InstallBackendForEnvironment();
// Restores the headless backend and closes every window of the Qt one.
void UninstallQtBackend();

// The window of a shown form and the widget of a control (nullptr when it
// has none); for tests and screenshots. Pending model changes are drawn first.
QWidget* WindowOf(const Form& form);
QWidget* WidgetOf(const Control& control);

}  // namespace velto::platform::qt
