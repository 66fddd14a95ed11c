// The Qt forms backend: form windows, input sent to the model, menus, modal
// display and the system dialogs (see qt_backend.h).
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QFontDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/list_box.h"
#include "platform/controls/menu.h"
#include "platform/dialog_focus.h"
#include "platform/forms/backend.h"
#include "platform/forms/input_codes.h"
#include "platform/forms/msg_box.h"
#include "platform/forms/screen.h"
#include "platform/forms_internal.h"
#include "platform/loop.h"
#include "platform/qt/qt_activate.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_loop.h"
#include "platform/qt/qt_views.h"
#include "platform/user_input.h"
#include "runtime/paths.h"

namespace velto::platform::qt {

namespace {

constexpr int kMenuBarPixels = 20;

QString Q(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQ(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class QtFormsBackend;
QtFormsBackend* g_backend = nullptr;

// Runs a user's action on the model for a widget signal (a combo box pick),
// then draws what it changed (defined with the backend).
void RunUserInput(Form& form, const std::function<void()>& act);

// Modality is the model's own: while a modal form is shown, only its window
// takes the user's clicks, keys and close box; the others refuse them and
// bring the modal window forward instead. Qt's window modality is not used:
// it must be set while a window is hidden, so each modal show would hide and
// show the window again, and a window left in Qt's list of modal windows
// blocks every other one for good.
//
// The form that holds the others back is the innermost modal display that
// has not closed yet (defined with the backend). A box that has hidden stays
// on the model's modal stack until its nested loop next looks, which may be
// after a wait of the loop; a click the user makes on another window in
// that moment (the box is already gone from the screen) must reach it, not
// be refused for a box nobody sees.
const Form* BlockingModal();
bool BehindModal(const Form& form) {
  const Form* top = BlockingModal();
  return top != nullptr && top != &form;
}
// Raises and activates the window of the modal form on top (defined with the
// backend).
void RaiseTopModal();

// A form's window: a menu bar over the client area that holds the controls'
// widgets. The close box asks the model.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(Form& form)
      : form_(&form), owner_(form.weak_from_this()), tracked_(!owner_.expired()) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    menu_bar_ = new QMenuBar(this);
    client_ = new QWidget(this);
  }

  Form& TheForm() const { return *form_; }
  // False once a form held by a shared pointer has gone.
  bool Alive() const { return !tracked_ || !owner_.expired(); }
  QWidget* Client() const { return client_; }
  QMenuBar* MenuBar() const { return menu_bar_; }
  // True when the form is to be shown again after its window was hidden.
  // Such a form gets a new window: a window manager withdraws a hidden
  // window some time after the hide, and one mapped again before it has
  // finished is taken away unmapped, a form that nobody can see or click
  // while it counts as shown (a modal box would hold the program).
  bool WantsNewWindow() const { return hidden_once_ && form_->IsLoaded() && form_->Visible(); }

  QWidget* ViewOf(const Control* control) const {
    auto it = views_.find(control);
    if (it == views_.end() || it->second.life.expired()) return nullptr;
    return it->second.widget;
  }
  // The control a widget (or one of its children) shows; nullptr for none.
  Control* ControlAt(QWidget* widget) const {
    for (QWidget* w = widget; w != nullptr && w != this; w = w->parentWidget()) {
      for (const auto& [control, view] : views_) {
        if (view.widget == w && !view.life.expired()) return const_cast<Control*>(control);
      }
    }
    return nullptr;
  }

  void MarkDirty(const Control* control) { dirty_.insert(control); }
  void MarkAllDirty() { all_dirty_ = true; }
  void MarkMenusDirty() { menus_dirty_ = true; }

  // Brings the window up to date with the model, its visibility too.
  void Sync();
  // Rebuilds the menu bar from the model (not while one of its menus is open).
  void SyncMenuBar();
  // The top-level menu item whose caption has access key `letter`.
  QAction* MenuForAccessKey(unsigned char letter) const;

  bool closing_by_model = false;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct View {
    QWidget* widget = nullptr;
    std::weak_ptr<int> life;
  };
  void SyncStructure();
  void SyncFrame();
  // True when the user may not resize the window (see SyncFrame).
  bool FixedSize() const;
  // Frameless and masked to the form's window region while it has one.
  void SyncShape();
  // Caption, icon, enabled and topmost: compared at every pass, since the
  // model changes them without telling the backend.
  void SyncWindowProps();
  // Shows or hides the window as the model's Visible says (see Sync).
  void SyncVisibility();
  // Sends the user's picks in the view of `control` to the model.
  void ConnectInput(Control& control, QWidget& view);

  Form* form_;
  std::weak_ptr<Form> owner_;
  bool tracked_;  // the form is held by a shared pointer
  QMenuBar* menu_bar_;
  QWidget* client_;
  std::map<const Control*, View> views_;
  std::set<const Control*> dirty_;
  bool all_dirty_ = true;
  bool menus_dirty_ = true;
  bool has_menu_bar_ = false;
  bool shaped_ = false;
  bool hidden_once_ = false;  // the window was on the screen and was hidden
  std::string icon_path_;
};

// What picking a menu item does: the menu bar runs the item's Click, a
// pop-up menu notes the item for the model to run once the menu has closed.
using PickFn = std::function<void(Menu& item)>;

// Fills `menu` with the visible sub-items of `parent` (each sub-menu fills
// itself when it opens, after its own Click).
void FillMenu(QMenu& menu, Menu& parent, const PickFn& pick);

// Makes the QMenu or QAction that shows `item` inside `container`.
void AddMenuItem(QWidget& container, Menu& item, const PickFn& pick) {
  if (!item.IsLoaded() || !item.Visible()) return;
  auto add = [&](QAction* action) {
    if (auto* menu = qobject_cast<QMenu*>(&container)) {
      menu->addAction(action);
    } else {
      static_cast<QMenuBar&>(container).addAction(action);
    }
  };
  if (item.IsSeparator()) {
    auto* separator = new QAction(&container);
    separator->setSeparator(true);
    add(separator);
    return;
  }
  std::weak_ptr<int> life = item.LifeToken();
  Menu* model = &item;
  if (!item.Items().empty()) {
    auto* sub = new QMenu(Q(item.Caption()), &container);
    sub->setEnabled(item.Enabled());
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, model, life, pick] {
      // Dropping a menu down raises its Click first (check marks are set there).
      if (life.expired()) return;
      NoteUserInput();
      model->FireClick();
      sub->clear();
      if (!life.expired()) FillMenu(*sub, *model, pick);
    });
    add(sub->menuAction());
    return;
  }
  auto* action = new QAction(Q(item.Caption()), &container);
  action->setEnabled(item.Enabled());
  action->setCheckable(item.Checked());
  action->setChecked(item.Checked());
  QObject::connect(action, &QAction::triggered, action, [model, life, pick] {
    if (!life.expired()) pick(*model);
  });
  add(action);
}

void FillMenu(QMenu& menu, Menu& parent, const PickFn& pick) {
  for (Menu* item : parent.Items()) AddMenuItem(menu, *item, pick);
}

// The menu bar's picks run the item's Click at once.
void RunPick(Menu& item) {
  if (item.IsLoaded() && item.CanBePicked()) item.FireClick();
}

void FormWindow::SyncMenuBar() {
  if (QApplication::activePopupWidget() != nullptr) return;  // a menu is open: later
  menus_dirty_ = false;
  menu_bar_->clear();
  bool any = false;
  for (Control* c : form_->Controls()) {
    auto* menu = dynamic_cast<Menu*>(c);
    if (menu == nullptr || menu->ParentMenu() != nullptr) continue;
    AddMenuItem(*menu_bar_, *menu, RunPick);
    any = any || menu->Visible();
  }
  has_menu_bar_ = any;
  menu_bar_->setVisible(any);
  all_dirty_ = true;  // the client area moves with the bar
}

QAction* FormWindow::MenuForAccessKey(unsigned char letter) const {
  if (!has_menu_bar_) return nullptr;
  for (QAction* action : menu_bar_->actions()) {
    if (!action->isVisible() || !action->isEnabled()) continue;
    if (forms_detail::AccessKey(FromQ(action->text())) == letter) return action;
  }
  return nullptr;
}

void FormWindow::SyncStructure() {
  // Views of controls that left the form go; new controls get one, inside
  // their container's view when it has one.
  std::set<const Control*> present;
  for (Control* c : form_->Controls()) present.insert(c);
  for (auto it = views_.begin(); it != views_.end();) {
    if (present.count(it->first) == 0 || it->second.life.expired()) {
      delete it->second.widget;
      it = views_.erase(it);
    } else {
      ++it;
    }
  }
  bool made = false;
  // A container's view is made before the views of the controls inside it,
  // whatever order the form added them in: a control made first would sit
  // on the client area, under its container's view, where the container
  // takes every click meant for it.
  std::function<void(Control&)> make = [&](Control& c) {
    if (views_.count(&c) != 0) return;
    QWidget* parent = client_;
    if (Control* holder = c.Container(); holder != nullptr && present.count(holder) != 0) {
      make(*holder);
      if (QWidget* container = ViewOf(holder)) parent = container;
    }
    QWidget* view = MakeView(c, parent);
    views_[&c] = View{view, c.LifeToken()};
    if (view != nullptr) {
      ConnectInput(c, *view);
      dirty_.insert(&c);
      made = true;
    }
    if (dynamic_cast<Menu*>(&c) != nullptr) menus_dirty_ = true;
  };
  for (Control* c : form_->Controls()) make(*c);
  if (made) {
    // The stacking order follows ZOrder (higher is nearer the front).
    std::vector<std::pair<std::int64_t, QWidget*>> order;
    for (Control* c : form_->Controls()) {
      if (QWidget* v = ViewOf(c)) order.emplace_back(c->ZPosition(), v);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [z, v] : order) v->raise();
  }
}

void FormWindow::ConnectInput(Control& control, QWidget& view) {
  auto* combo = dynamic_cast<ComboBox*>(&control);
  auto* box = qobject_cast<QComboBox*>(&view);
  if (combo == nullptr || box == nullptr) return;
  std::weak_ptr<int> life = control.LifeToken();
  Form* form = form_;
  // Only a user's pick: the model's own changes are drawn with signals blocked.
  QObject::connect(box, &QComboBox::activated, box, [form, combo, life](int index) {
    if (life.expired() || !combo->EffectiveEnabled()) return;
    RunUserInput(*form, [combo, index] { UserPickComboItem(*combo, index); });
  });
}

void FormWindow::SyncWindowProps() {
  const QString title = Q(form_->Caption());
  if (windowTitle() != title) setWindowTitle(title);
  const std::string icon = form_->Icon().handle != 0 ? form_->Icon().path : std::string();
  if (icon != icon_path_) {
    icon_path_ = icon;
    setWindowIcon(icon.empty() ? QIcon() : QIcon(QString::fromStdString(runtime::ToNative(icon))));
  }
  if (isEnabled() != form_->Enabled()) setEnabled(form_->Enabled());
  const bool top = form_->TopMost();
  if (top != windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
    // Changing a window's flags hides it; it comes back as it was.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, top);
    if (shown) show();
  }
}

void FormWindow::SyncFrame() {
  const int bar = has_menu_bar_ ? kMenuBarPixels : 0;
  const int w = Pixels(form_->ScaleWidth());
  const int h = Pixels(form_->ScaleHeight());
  // A window with a region draws its whole window itself, frameless: the
  // client area sits where the border and the caption bar would put it, and
  // the region's coordinates are the whole window's.
  const bool shaped = form_->WindowRegion().has_value();
  const int x0 = shaped ? Pixels((form_->Width() - form_->ScaleWidth()) / 2) : 0;
  const int y0 = shaped ? Pixels(form_->Height() - form_->ScaleHeight()) - x0 - bar : 0;
  menu_bar_->setGeometry(x0, y0, w, kMenuBarPixels);
  client_->setGeometry(x0, y0 + bar, w, h);
  SyncShape();
  if (form_->WindowState() == vbNormal) {
    const QSize size = shaped ? QSize(Pixels(form_->Width()), Pixels(form_->Height())) : QSize(w, h + bar);
    // A form with a fixed border, and a shaped one (its shape is made for
    // the size the program gives it), keeps that size: the window manager
    // offers no resizing, so the user never sees controls laid out for
    // another size, cut off or left small in a larger window. A sizable
    // form follows the user (resizeEvent).
    if (FixedSize()) {
      setFixedSize(size);
    } else {
      setMinimumSize(0, 0);
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      resize(size);
    }
    move(Pixels(form_->Left()), Pixels(form_->Top()));
  }
  QPalette palette = client_->palette();
  palette.setColor(QPalette::Window, ToQColor(form_->BackColor()));
  client_->setAutoFillBackground(true);
  client_->setPalette(palette);
  // The strip where the frame would be takes the form's colour.
  setAutoFillBackground(shaped);
  if (shaped) setPalette(palette);
}

void FormWindow::SyncShape() {
  const auto& region = form_->WindowRegion();
  const bool shaped = region.has_value();
  if (shaped != shaped_) {
    // Changing a window's flags hides it; it comes back as it was.
    shaped_ = shaped;
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, shaped);
    if (shown) show();
  }
  if (!shaped) {
    if (!mask().isEmpty()) clearMask();
    return;
  }
  // Only the ellipse shows and takes the mouse.
  const auto& r = *region;
  const QRegion ellipse(QRect(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)),
                        QRegion::Ellipse);
  if (ellipse != mask()) setMask(ellipse);
}

void FormWindow::Sync() {
  if (!form_->IsLoaded()) return;
  SyncStructure();
  if (menus_dirty_) SyncMenuBar();
  if (all_dirty_) SyncFrame();
  SyncWindowProps();
  SyncVisibility();
  menu_bar_->raise();
  for (Control* c : form_->Controls()) {
    if (!all_dirty_ && dirty_.count(c) == 0) continue;
    if (QWidget* v = ViewOf(c)) UpdateView(*c, *v);
  }
  dirty_.clear();
  all_dirty_ = false;
  // The model's focus is the window's focus.
  if (Control* active = form_->ActiveControl()) {
    if (QWidget* v = ViewOf(active); v != nullptr && isActiveWindow() && !v->hasFocus()) {
      v->setFocus(Qt::OtherFocusReason);
    }
  }
}

void FormWindow::SyncVisibility() {
  const bool wanted = form_->Visible();
  if (wanted == isVisible()) return;
  if (!wanted) {
    hide();
    hidden_once_ = true;
    return;
  }
  switch (form_->WindowState()) {
    case vbMinimized:
      showMinimized();
      break;
    case vbMaximized:
      showMaximized();
      break;
    default:
      showNormal();
  }
  raise();
  activateWindow();
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (closing_by_model || !form_->IsLoaded()) {
    event->accept();
    return;
  }
  if (BehindModal(*form_)) {
    event->ignore();
    RaiseTopModal();
    return;
  }
  // The close box: the model decides (QueryUnload may cancel); the window
  // goes when the model unloads or hides the form.
  event->ignore();
  if (form_->ControlBox()) UserCloseBox(*form_);
}

bool FormWindow::FixedSize() const {
  // Border styles 0 none, 1 fixed single, 3 fixed dialog, 4 fixed tool
  // window; 2 and 5 are sizable.
  const std::int16_t border = form_->BorderStyle();
  return form_->WindowRegion().has_value() || (border != 2 && border != 5);
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A sizable form resized by the user (its frame dragged, a key of the
  // window manager) takes the new size, and its Resize event lays it out.
  if (!event->spontaneous() || !Alive() || !form_->IsLoaded() || form_->WindowState() != vbNormal || FixedSize()) {
    return;
  }
  const int bar = has_menu_bar_ ? kMenuBarPixels : 0;
  const QSize now = event->size();
  const float width = static_cast<float>(now.width() * kTwipsPerPixel) + form_->Width() - form_->ScaleWidth();
  const float height =
      static_cast<float>(std::max(0, now.height() - bar) * kTwipsPerPixel) + form_->Height() - form_->ScaleHeight();
  if (Pixels(form_->Width()) == Pixels(width) && Pixels(form_->Height()) == Pixels(height)) return;
  Form* form = form_;
  RunUserInput(*form, [form, width, height] { form->Move(form->Left(), form->Top(), width, height); });
}

void FormWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A move the window manager made (a title-bar drag, a key, another program)
  // becomes the form's position, so the next sync does not put the window
  // back and the program sees where the user put it.
  if (!event->spontaneous() || !Alive() || !form_->IsLoaded() || form_->WindowState() != vbNormal) return;
  const QPoint at = pos();
  if (Pixels(form_->Left()) == at.x() && Pixels(form_->Top()) == at.y()) return;
  form_->Move(static_cast<float>(at.x() * kTwipsPerPixel), static_cast<float>(at.y() * kTwipsPerPixel));
}

// ---- The backend --------------------------------------------------------------------

class QtFormsBackend : public FormsBackend, public QObject {
 public:
  QtFormsBackend() {
    loop_.SetBeforeWait([this] { Flush(); });
    qApp->installEventFilter(this);
  }
  ~QtFormsBackend() override {
    qApp->removeEventFilter(this);
    for (auto& [form, window] : windows_) {
      window->closing_by_model = true;
      delete window;
    }
    DeleteGraveyard(true);
    if (busy_cursor_) QGuiApplication::restoreOverrideCursor();
  }

  FormWindow* WindowFor(const Form& form) const {
    auto it = windows_.find(&form);
    return it == windows_.end() ? nullptr : it->second;
  }

  // Draws every pending model change.
  void Flush() {
    for (auto it = windows_.begin(); it != windows_.end();) {
      if (!it->second->Alive()) {
        Bury(it->second);
        it = windows_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [form, window] : windows_) {
      // The old window goes with the graveyard, once no input handler of
      // its own runs: taking only its native window away while Qt still
      // delivers input to it left Qt holding a freed window.
      if (window->WantsNewWindow()) {
        FormWindow* fresh = new FormWindow(window->TheForm());
        Bury(window);
        window = fresh;
      }
      window->Sync();
    }
    const bool busy = Screen().MousePointer() == vbHourglass;
    if (busy != busy_cursor_) {
      busy_cursor_ = busy;
      if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      } else {
        QGuiApplication::restoreOverrideCursor();
      }
    }
    DeleteGraveyard(false);
  }

  // ---- FormsBackend.
  // Shows and hides reach the window at the next Flush (before the loop
  // waits, and at the start and end of a modal display), so a form shown,
  // hidden and shown again within one handler maps its window once.
  void FormShown(Form& form) override {
    FormWindow* window = WindowFor(form);
    if (window == nullptr) {
      window = new FormWindow(form);
      windows_[&form] = window;
    }
    window->MarkAllDirty();
  }
  void FormHidden(Form& form) override {
    if (FormWindow* window = WindowFor(form)) window->MarkAllDirty();
  }
  void FormUnloaded(Form& form) override {
    auto it = windows_.find(&form);
    if (it == windows_.end()) return;
    it->second->hide();
    Bury(it->second);
    windows_.erase(it);
  }
  void PropertyChanged(Object& object, std::string_view property) override {
    if (auto* form = dynamic_cast<Form*>(&object)) {
      if (FormWindow* window = WindowFor(*form)) {
        window->MarkAllDirty();
        if (property == "Size" && form->IsLoaded()) ApplyWindowState(*form, *window);
      }
      return;
    }
    auto* control = dynamic_cast<Control*>(&object);
    if (control == nullptr) return;
    if (FormWindow* window = WindowFor(control->Parent())) {
      window->MarkDirty(control);
      if (dynamic_cast<Menu*>(control) != nullptr) window->MarkMenusDirty();
    }
  }
  void Refresh(Object& object) override { PropertyChanged(object, "Refresh"); }

  void RunModal(Form& form, const std::function<bool()>& closed) override {
    // The window comes up (once) and to the front; the other windows refuse
    // input until the display has closed (see BlockingModal).
    Flush();
    if (FormWindow* window = WindowFor(form)) ActivateWhenShown(*window);
    struct Level {
      std::vector<ModalLevel>& levels;
      Level(std::vector<ModalLevel>& l, Form& f, const std::function<bool()>& c) : levels(l) {
        levels.push_back({&f, c});
      }
      ~Level() { levels.pop_back(); }
    } level(modal_levels_, form, closed);
    RunNestedUntil(closed);
    // The hidden window goes at once, not at the next wait.
    Flush();
  }

  // The innermost modal display still open: its end condition (the form
  // hidden or unloaded) is what its nested loop waits for.
  const Form* BlockingModal() const {
    for (auto it = modal_levels_.rbegin(); it != modal_levels_.rend(); ++it) {
      if (!it->closed()) return it->form;
    }
    return nullptr;
  }

  void RaiseModal() {
    const Form* top = BlockingModal();
    if (top == nullptr) return;
    if (FormWindow* window = WindowFor(*top); window != nullptr && window->isVisible()) {
      window->raise();
      window->activateWindow();
    }
  }

  void BringModalForward(Form& form) override {
    // Only a box on the screen comes forward: one hidden meanwhile is no
    // longer what the program waits for.
    if (FormWindow* window = WindowFor(form); window != nullptr && window->isVisible()) {
      window->raise();
      window->activateWindow();
      ActivateForUser(*window);
    }
  }

  std::int16_t ShowMessageBox(const MsgBoxRequest& request) override {
    QMessageBox box(IconOf(request.flags), Q(request.title), Q(request.prompt), QMessageBox::NoButton,
                    QApplication::activeWindow());
    std::map<QAbstractButton*, std::int16_t> answers;
    bool has_cancel = false;
    for (const auto& [caption, code] : request.buttons) {
      QPushButton* b = box.addButton(Q(caption), RoleOf(code));
      answers[b] = code;
      if (code == request.default_answer) box.setDefaultButton(b);
      if (code == vbCancel) {
        box.setEscapeButton(b);
        has_cancel = true;
      }
    }
    if (request.buttons.size() == 1) box.setEscapeButton(box.buttons().front());
    box.open();
    ActivateWhenShown(box);
    RunNestedUntil([&] { return !box.isVisible(); });
    auto it = answers.find(box.clickedButton());
    if (it != answers.end()) return it->second;
    return has_cancel ? vbCancel : request.default_answer;
  }

  Menu* ChoosePopupItem(Form& /*form*/, Menu& /*menu*/, const std::vector<Menu*>& items) override {
    QMenu popup;
    Menu* chosen = nullptr;
    // Items with sub-items open as sub-menus (their Click first, as on the
    // menu bar); an item picked at any depth is the answer.
    const PickFn pick = [&chosen](Menu& item) { chosen = &item; };
    for (Menu* item : items) AddMenuItem(popup, *item, pick);
    popup.popup(QCursor::pos());
    RunNestedUntil([&] { return !popup.isVisible(); });
    return chosen;
  }

  std::optional<std::string> ChooseFile(const FileDialogRequest& request) override {
    QFileDialog dialog(QApplication::activeWindow(), Q(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = NameFilters(request.filter);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      const int index = std::clamp<int>(request.filter_index, 1, static_cast<int>(filters.size())) - 1;
      dialog.selectNameFilter(filters[index]);
    }
    if (!request.init_dir.empty()) {
      dialog.setDirectory(QString::fromStdString(runtime::ToNative(request.init_dir)));
    }
    if (!request.default_ext.empty()) dialog.setDefaultSuffix(Q(request.default_ext));
    if (!request.file_name.empty()) dialog.selectFile(Q(request.file_name));
    dialog.open();
    ActivateWhenShown(dialog);
    RunNestedUntil([&] { return !dialog.isVisible(); });
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return runtime::ToWindows(dialog.selectedFiles().front().toStdString());
  }

  std::optional<Font> ChooseFont(const Font& current, std::int32_t /*flags*/) override {
    QFontDialog dialog(ToQFont(current), QApplication::activeWindow());
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.open();
    ActivateWhenShown(dialog);
    RunNestedUntil([&] { return !dialog.isVisible(); });
    if (dialog.result() != QDialog::Accepted) return std::nullopt;
    const QFont f = dialog.selectedFont();
    Font out;
    out.name = FromQ(f.family());
    out.size = static_cast<float>(f.pointSizeF());
    out.bold = f.bold();
    out.italic = f.italic();
    out.underline = f.underline();
    out.strikethrough = f.strikeOut();
    return out;
  }

  LoopBackend* LoopPart() override { return &loop_; }

  // A user's action on `form`: windows it unloads are deleted only after it.
  void RunInput(Form& form, const std::function<void()>& act) {
    std::shared_ptr<Form> keep = form.weak_from_this().lock();
    ++input_depth_;
    struct Depth {
      int& d;
      ~Depth() { --d; }
    } depth{input_depth_};
    act();
    if (FormWindow* still = WindowFor(form)) still->MarkAllDirty();
    Flush();
  }

  std::optional<int> LineWidthPixels(const Font& font, std::string_view line) override {
    return static_cast<int>(std::ceil(QFontMetricsF(ToQFont(font)).horizontalAdvance(Q(line))));
  }
  std::optional<int> LineHeightPixels(const Font& font) override {
    return static_cast<int>(std::ceil(QFontMetricsF(ToQFont(font)).height()));
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  static QMessageBox::Icon IconOf(std::int32_t flags) {
    switch (flags & 0x70) {
      case vbCritical:
        return QMessageBox::Critical;
      case vbQuestion:
        return QMessageBox::Question;
      case vbExclamation:
        return QMessageBox::Warning;
      case vbInformation:
        return QMessageBox::Information;
      default:
        return QMessageBox::NoIcon;
    }
  }
  static QMessageBox::ButtonRole RoleOf(std::int16_t code) {
    switch (code) {
      case vbOK:
      case vbYes:
      case vbRetry:
        return QMessageBox::AcceptRole;
      case vbCancel:
      case vbAbort:
        return QMessageBox::RejectRole;
      case vbNo:
        return QMessageBox::NoRole;
      default:
        return QMessageBox::ActionRole;
    }
  }
  // "Text (*.txt)|*.txt|All (*.*)|*.*" as Qt's "Text (*.txt)", "All (*)".
  static QStringList NameFilters(const std::string& filter) {
    QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
      QString patterns = parts[i + 1];
      patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
      patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
      out.push_back(parts[i] + QLatin1String(" (") + patterns + QLatin1Char(')'));
    }
    return out;
  }
  static void ApplyWindowState(Form& form, FormWindow& window) {
    if (!window.isVisible()) return;
    switch (form.WindowState()) {
      case vbMinimized:
        window.showMinimized();
        break;
      case vbMaximized:
        window.showMaximized();
        break;
      default:
        window.showNormal();
    }
  }
  // Windows of unloaded forms, and those replaced by a new window, are
  // deleted once no input handler of theirs runs.
  void Bury(FormWindow* window) {
    window->closing_by_model = true;
    window->hide();
    graveyard_.push_back(window);
  }
  void DeleteGraveyard(bool always) {
    if (!always && input_depth_ > 0) return;
    for (FormWindow* w : graveyard_) delete w;
    graveyard_.clear();
  }
  FormWindow* FormWindowOf(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    auto* window = dynamic_cast<FormWindow*>(widget->window());
    if (window == nullptr || window->closing_by_model) return nullptr;
    auto it = windows_.find(&window->TheForm());
    return it != windows_.end() && it->second == window ? window : nullptr;
  }
  bool HandleKey(FormWindow& window, QKeyEvent& key);
  bool HandleMouse(FormWindow& window, QWidget& widget, QMouseEvent& mouse);

  struct ModalLevel {
    Form* form;
    std::function<bool()> closed;
  };

  QtLoopBackend loop_;
  std::vector<ModalLevel> modal_levels_;  // the modal displays running, innermost last
  std::map<const Form*, FormWindow*> windows_;
  std::vector<FormWindow*> graveyard_;
  int input_depth_ = 0;
  bool busy_cursor_ = false;
  QPointer<QWidget> pressed_;
};

bool QtFormsBackend::HandleKey(FormWindow& window, QKeyEvent& key) {
  const VbKey k = TranslateKey(key);
  if (k.code == 0 && k.typed == 0) return true;
  Form& form = window.TheForm();
  // Alt+letter drops the menu with that access key down.
  if ((k.shift & vbAltMask) != 0 && k.code >= 'A' && k.code <= 'Z') {
    window.SyncMenuBar();
    if (QAction* menu = window.MenuForAccessKey(static_cast<unsigned char>(k.code + 32))) {
      window.MenuBar()->setActiveAction(menu);
      return true;
    }
  }
  ++input_depth_;
  try {
    UserPressKey(form, k.code, k.shift, k.typed);
  } catch (...) {
    --input_depth_;
    throw;
  }
  --input_depth_;
  if (FormWindow* still = WindowFor(form)) still->MarkAllDirty();
  Flush();
  return true;
}

bool QtFormsBackend::HandleMouse(FormWindow& window, QWidget& widget, QMouseEvent& mouse) {
  // Scroll bars and the menu bar work as Qt made them.
  for (QWidget* w = &widget; w != nullptr && w != &window; w = w->parentWidget()) {
    if (qobject_cast<QScrollBar*>(w) != nullptr || w == window.MenuBar()) return false;
  }
  Form& form = window.TheForm();
  Control* control = window.ControlAt(&widget);
  if (dynamic_cast<ComboBox*>(control) != nullptr) return false;  // its list opens as Qt does
  std::int16_t shift = 0;
  if (mouse.modifiers() & Qt::ShiftModifier) shift |= vbShiftMask;
  if (mouse.modifiers() & Qt::ControlModifier) shift |= vbCtrlMask;
  if (mouse.modifiers() & Qt::AltModifier) shift |= vbAltMask;
  ++input_depth_;
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } depth{input_depth_};
  if (mouse.button() != Qt::LeftButton) {
    // The right and middle buttons act at the press, as on the system the
    // model follows: MouseDown (where a right press opens a pop-up menu),
    // then MouseUp; their release does nothing more.
    if (mouse.type() != QEvent::MouseButtonPress) return true;
    const std::int16_t button = mouse.button() == Qt::RightButton    ? vbRightButton
                                : mouse.button() == Qt::MiddleButton ? vbMiddleButton
                                                                     : 0;
    if (button == 0) return true;
    const QPoint global = mouse.globalPosition().toPoint();
    if (control != nullptr) {
      QWidget* view = window.ViewOf(control);
      const QPoint at = view != nullptr ? view->mapFromGlobal(global) : QPoint();
      if (control->EffectiveEnabled()) {
        UserPress(*control, button, shift, static_cast<float>(at.x() * kTwipsPerPixel),
                  static_cast<float>(at.y() * kTwipsPerPixel));
      }
    } else {
      const QPoint at = window.Client()->mapFromGlobal(global);
      UserPressForm(form, button, shift, static_cast<float>(at.x() * kTwipsPerPixel),
                    static_cast<float>(at.y() * kTwipsPerPixel));
    }
    if (FormWindow* still = WindowFor(form)) still->MarkAllDirty();
    Flush();
    return true;
  }
  if (mouse.type() == QEvent::MouseButtonPress) {
    pressed_ = &widget;
    return true;
  }
  if (mouse.type() == QEvent::MouseButtonDblClick) {
    if (control != nullptr && control->EffectiveEnabled()) control->FireDblClick();
    else if (control == nullptr) form.Form_DblClick();
    Flush();
    return true;
  }
  // A release over the widget that was pressed is a click.
  const bool click = pressed_ == &widget && widget.rect().contains(mouse.position().toPoint());
  pressed_ = nullptr;
  if (!click) return true;
  if (auto* list = dynamic_cast<ListBox*>(control)) {
    auto* view = qobject_cast<QListWidget*>(window.ViewOf(list));
    if (view != nullptr) {
      const QPoint at = view->viewport()->mapFrom(&widget, mouse.position().toPoint());
      const int row = view->row(view->itemAt(at));
      if (row >= 0 && list->EffectiveEnabled()) UserClickItem(*list, row, shift);
    }
  } else if (auto* grid = dynamic_cast<FlexGrid*>(control)) {
    auto* view = qobject_cast<QTableWidget*>(window.ViewOf(grid));
    if (view != nullptr && grid->EffectiveEnabled()) {
      const QModelIndex cell = view->indexAt(view->viewport()->mapFrom(&widget, mouse.position().toPoint()));
      UserClickCell(*grid, cell.isValid() ? cell.row() : -1, cell.isValid() ? cell.column() : -1, shift);
    }
  } else if (control != nullptr) {
    if (control->EffectiveEnabled()) UserClick(*control, shift);
  } else {
    UserClickForm(form);
  }
  if (FormWindow* still = WindowFor(form)) still->MarkAllDirty();
  Flush();
  return true;
}

bool QtFormsBackend::eventFilter(QObject* object, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Keys on a form window belong to the model, not to Qt's shortcuts.
      if (FormWindowOf(object) != nullptr) {
        event->accept();
        return true;
      }
      return false;
    case QEvent::KeyPress:
      if (FormWindow* window = FormWindowOf(object)) {
        if (BehindModal(window->TheForm())) {
          RaiseModal();
          return true;
        }
        return HandleKey(*window, static_cast<QKeyEvent&>(*event));
      }
      return false;
    case QEvent::KeyRelease:
      // KeyUp was raised with the press.
      return FormWindowOf(object) != nullptr;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      if (FormWindow* window = FormWindowOf(object)) {
        if (BehindModal(window->TheForm())) {
          if (event->type() == QEvent::MouseButtonPress) RaiseModal();
          return true;
        }
        return HandleMouse(*window, static_cast<QWidget&>(*object), static_cast<QMouseEvent&>(*event));
      }
      return false;
    case QEvent::Wheel:
      return FormWindowOf(object) != nullptr && BehindModal(FormWindowOf(object)->TheForm());
    default:
      return false;
  }
}

void RunUserInput(Form& form, const std::function<void()>& act) {
  if (g_backend != nullptr) g_backend->RunInput(form, act);
}

void RaiseTopModal() {
  if (g_backend != nullptr) g_backend->RaiseModal();
}

const Form* BlockingModal() { return g_backend != nullptr ? g_backend->BlockingModal() : nullptr; }

}  // namespace

// ---- Choosing and installing -------------------------------------------------------------

UiKind ChooseUi(const std::function<const char*(const char*)>& env) {
  auto set = [&](const char* name) {
    const char* v = env(name);
    return v != nullptr && *v != '\0';
  };
  if (const char* ui = env("VELTO_UI"); ui != nullptr) {
    if (std::string_view(ui) == "headless") return UiKind::kHeadless;
    if (std::string_view(ui) == "qt") return UiKind::kQt;
  }
  return set("DISPLAY") || set("WAYLAND_DISPLAY") ? UiKind::kQt : UiKind::kHeadless;
}

namespace {

// Whether this process made the application object (and may delete it).
bool g_own_app = false;

// The application object Velto makes. Qt closes every pop-up menu when the
// application loses the focus. With a menu open the pointer and the keyboard
// are Qt's, so the user cannot have moved the focus: another program took
// it. The browser Velto has just asked to come forward (after a dialog, to
// show its page) does so a moment later, and a click the user made on a
// menu in that moment would be lost. The menu the user has open is therefore
// shown again at once, and the window of its menu bar asks for the focus
// back.
//
// The end of the program (ProgramEnded) stops at this door: Qt's frames
// between here and the loop's wait are not made to be unwound, and the
// window-system event they were delivering (a close request, a key) would be
// left unfreed. The wait is cut short instead, and the loop's backend throws
// the end again once Qt has returned (QtLoopBackend).
class VeltoApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return Deliver(receiver, event);
    } catch (const ProgramEnded&) {
      if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->interrupt();
      return true;
    }
  }

 private:
  bool Deliver(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::ApplicationDeactivate) return QApplication::notify(receiver, event);
    // 1. The menus open, outermost first, before Qt closes them all.
    std::vector<QPointer<QMenu>> open;
    for (auto* m = qobject_cast<QMenu*>(activePopupWidget()); m != nullptr; m = qobject_cast<QMenu*>(m->parentWidget())) {
      open.insert(open.begin(), m);
    }
    const QPoint at = open.empty() ? QPoint() : open.front()->pos();
    const bool handled = QApplication::notify(receiver, event);
    if (open.empty() || open.front() == nullptr || open.front()->isVisible()) return handled;
    // 2. A menu of a menu bar drops down again from its bar; a pop-up menu
    // of its own opens again where it was (its caller is still waiting for
    // the pick).
    if (auto* bar = qobject_cast<QMenuBar*>(open.front()->parentWidget())) {
      if (!bar->window()->isVisible()) return handled;
      bar->window()->activateWindow();
      bar->setActiveAction(open.front()->menuAction());
    } else {
      open.front()->popup(at);
    }
    // 3. Its sub-menus that were open open again inside it.
    for (std::size_t i = 1; i < open.size(); ++i) {
      if (open[i - 1] == nullptr || open[i] == nullptr || !open[i - 1]->isVisible()) break;
      open[i - 1]->setActiveAction(open[i]->menuAction());
    }
    return handled;
  }
};

}  // namespace

bool InstallQtBackend() {
  if (g_backend != nullptr) return true;
  if (QApplication::instance() == nullptr) {
    // A display that cannot be reached must not end the program (Qt aborts
    // when its platform fails): unless a platform was asked for, Qt falls
    // back to its offscreen one, which InstallBackendForEnvironment refuses.
    const char* asked = std::getenv("QT_QPA_PLATFORM");
    const bool fallback = asked == nullptr || *asked == '\0';
    if (fallback) ::setenv("QT_QPA_PLATFORM", "xcb;offscreen", 1);
    static int argc = 1;
    static char name[] = "velto";
    static char* argv[] = {name, nullptr};
    new VeltoApplication(argc, argv);
    g_own_app = true;
    if (fallback) ::unsetenv("QT_QPA_PLATFORM");
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QApplication::setQuitOnLastWindowClosed(false);
  // The screen and its work area (less panels and task bars) are the real ones.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect all = screen->geometry();
    const QRect free = screen->availableGeometry();
    Screen().SetSizePixels(all.width(), all.height());
    Screen().SetWorkArea(WorkArea{free.left(), free.top(), free.right() + 1, free.bottom() + 1});
  }
  g_backend = new QtFormsBackend();
  SetFormsBackend(g_backend);
  SetClipboardSink([](const std::string& text) {
    if (QClipboard* board = QGuiApplication::clipboard()) board->setText(QString::fromStdString(text));
  });
  return true;
}

bool InstallBackendForEnvironment() {
  if (ChooseUi() != UiKind::kQt) return false;
  const char* ui = std::getenv("VELTO_UI");
  const bool asked = ui != nullptr && std::string_view(ui) == "qt";
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool platform_asked = platform != nullptr && *platform != '\0';
  if (!InstallQtBackend()) return false;
  // Chosen for a display Qt could not reach: headless after all, with a
  // line on standard error saying why.
  if (!asked && !platform_asked && QGuiApplication::platformName() == QLatin1String("offscreen")) {
    std::fputs("the display cannot be reached: running without windows\n", stderr);
    UninstallQtBackend();
    if (g_own_app) {
      delete QCoreApplication::instance();
      g_own_app = false;
    }
    return false;
  }
  return true;
}

void UninstallQtBackend() {
  if (g_backend == nullptr) return;
  if (&Backend() == g_backend) SetFormsBackend(nullptr);
  SetClipboardSink(nullptr);
  delete g_backend;
  g_backend = nullptr;
}

QWidget* WindowOf(const Form& form) {
  if (g_backend == nullptr) return nullptr;
  g_backend->Flush();
  return g_backend->WindowFor(form);
}

QWidget* WidgetOf(const Control& control) {
  if (g_backend == nullptr) return nullptr;
  g_backend->Flush();
  FormWindow* window = g_backend->WindowFor(control.Parent());
  return window == nullptr ? nullptr : window->ViewOf(&control);
}

}  // namespace velto::platform::qt
