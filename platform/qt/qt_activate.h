// Activation of a window on behalf of the user. A hot key is pressed in
// another program's window and reaches Velto only through the key state,
// never as an event of its own window; a plain activation request
// (QWidget::activateWindow) then carries the time of the last event Velto
// saw, and a window manager that prevents focus stealing (openbox, for one)
// answers it by marking the window urgent, leaving it behind the window the
// user types in. The request made here says that a user action asked for it
// (_NET_ACTIVE_WINDOW with source indication 2, as a task bar sends), which
// the window manager honours. Outside X (the offscreen platform of the
// tests) nothing is sent.
#pragma once

class QWidget;

namespace velto::platform::qt {

// Asks the window manager to raise `window` and give it the focus, as the
// user's own request. False when there is no X connection to ask through.
bool ActivateForUser(QWidget& window);

// The same for a window just shown: the request is made now and again once
// the window manager has mapped the window (its first exposure), as one made
// before is not heard for a window the manager does not manage yet. A dialog
// the user opened from a hot key in the browser thus comes up in front with
// the keyboard, not behind the browser with the keys going into the page.
void ActivateWhenShown(QWidget& window);

}  // namespace velto::platform::qt
