#include "platform/qt/qt_activate.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#ifdef VELTO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace velto::platform::qt {

namespace {

// The source indication of a request made for a direct user action.
[[maybe_unused]] constexpr unsigned kSourceUserAction = 2;

// Waits for the first exposure of a window, asks for its activation then and
// goes.
class ActivateOnExposure : public QObject {
 public:
  ActivateOnExposure(QWidget& widget, QWindow& window) : QObject(&window), widget_(&widget) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWindow*>(watched);
    if (event->type() == QEvent::Expose && window != nullptr && window->isExposed()) {
      window->removeEventFilter(this);
      if (widget_ != nullptr && widget_->isVisible()) ActivateForUser(*widget_);
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QWidget> widget_;
};

}  // namespace

void ActivateWhenShown(QWidget& window) {
  window.raise();
  window.activateWindow();
  ActivateForUser(window);
  QWindow* handle = window.windowHandle();
  // 1. Mapped already: the request made above is heard.
  if (handle == nullptr || handle->isExposed()) return;
  // 2. Not yet: asked again at its first exposure.
  new ActivateOnExposure(window, *handle);
}

bool ActivateForUser([[maybe_unused]] QWidget& window) {
#ifdef VELTO_HAVE_XCB
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return false;
  // 1. The window manager's atom; none exists without an EWMH window manager.
  static constexpr char kName[] = "_NET_ACTIVE_WINDOW";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
  xcb_atom_t active = XCB_ATOM_NONE;
  if (atom != nullptr) active = atom->atom;
  std::free(atom);
  if (active == XCB_ATOM_NONE) return false;
  // 2. The root of the window's screen, where the window manager listens.
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(c, xcb_query_tree(c, static_cast<xcb_window_t>(window.winId())), nullptr);
  xcb_window_t root = XCB_WINDOW_NONE;
  if (tree != nullptr) root = tree->root;
  std::free(tree);
  if (root == XCB_WINDOW_NONE) return false;
  // 3. The request, with no time of its own (the user's press was not ours).
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window.winId());
  event.type = active;
  event.data.data32[0] = kSourceUserAction;
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
  return true;
#else
  return false;
#endif
}

}  // namespace velto::platform::qt
