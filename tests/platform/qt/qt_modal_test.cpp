// Modal forms on the Qt backend: a box takes the user's input wherever it
// was shown from (a menu dropping down, a click's handler), the other
// windows refuse input only while it is open and work again afterwards
// however the display ended, a form shown and hidden again within one handler
// never flickers its window, and a right press opens a form's pop-up menu.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/command_button.h"
#include "platform/controls/menu.h"
#include "tests/platform/qt/qt_fixture.h"

namespace velto::platform {
namespace {

using qt::WidgetOf;
using qt::WindowOf;

class QtModalTest : public velto::testing::QtFormsTest {};

class MainForm : public Form {
 public:
  MainForm() : Form("MainForm") {
    SetCaption("Main");
    Move(0, 0, 6000, 4000);
    fGo.SetCaption("Go");
    fGo.Move(120, 120, 1215, 375);
    fGo.Click = [this] { log.push_back("go"); };
    fSet.SetCaption("&Set");
    fSet.Click = [this] {
      log.push_back("set drops down");
      if (on_set) on_set();
    };
    fName.SetCaption("&Name");
    fName.SetParentMenu(&fSet);
    fName.Click = [this] { log.push_back("name"); };
    fPop.SetCaption("Pop");
    fPop.SetVisible(false);
    fAlpha.SetCaption("&Alpha");
    fAlpha.SetParentMenu(&fPop);
    fAlpha.Click = [this] { log.push_back("alpha"); };
    fMore.SetCaption("&More");
    fMore.SetParentMenu(&fPop);
    fMore.Click = [this] { log.push_back("more"); };
    fBeta.SetCaption("&Beta");
    fBeta.SetParentMenu(&fMore);
    fBeta.Click = [this] { log.push_back("beta"); };
  }
  void Form_MouseDown(std::int16_t button, std::int16_t, float, float) override {
    log.push_back("down " + std::to_string(button));
    if (button == vbRightButton) PopupMenu(fPop);
  }
  void Form_MouseUp(std::int16_t button, std::int16_t, float, float) override {
    log.push_back("up " + std::to_string(button));
  }
  CommandButton& fGo = Add<CommandButton>("fGo");
  Menu& fSet = Add<Menu>("fSet");
  Menu& fName = Add<Menu>("fName");
  Menu& fPop = Add<Menu>("fPop");
  Menu& fAlpha = Add<Menu>("fAlpha");
  Menu& fMore = Add<Menu>("fMore");
  Menu& fBeta = Add<Menu>("fBeta");
  std::function<void()> on_set;
  std::vector<std::string> log;
};

// A message box as the dialog engine makes one: its OK hides it (and may
// show it again at once, for a box that stays open after its answer).
class BoxForm : public Form {
 public:
  BoxForm() : Form("BoxForm") {
    SetCaption("Box");
    Move(3000, 3000, 4000, 2000);
    fOK.SetCaption("OK");
    fOK.SetDefault(true);
    fOK.Move(120, 120, 1215, 375);
    fOK.Click = [this] {
      ++answers;
      Hide();
      if (stay_open) Show();
      if (after_answer) after_answer();
    };
  }
  CommandButton& fOK = Add<CommandButton>("fOK");
  bool stay_open = false;
  // What the user does right after the answer, before the box's modal
  // display has ended.
  std::function<void()> after_answer;
  int answers = 0;
};

// The user: every 5 ms, once `ready` answers true, does `act` once (from a
// timer of its own, as the act may open a modal level).
class User {
 public:
  void When(std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({std::move(ready), std::move(act)});
    if (!timer_.isActive()) {
      QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
      timer_.start(5);
    }
  }
  bool Done() const { return next_ == steps_.size(); }

 private:
  void Poll() {
    if (acting_ || Done() || !steps_[next_].ready()) return;
    acting_ = true;
    std::function<void()> act = steps_[next_++].act;
    QTimer::singleShot(0, [this, act] {
      acting_ = false;
      act();
    });
  }
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool acting_ = false;
  QTimer timer_;
};

bool BoxOnTop(const Form& box) { return TopModalForm() == &box && WindowOf(box) != nullptr && WindowOf(box)->isVisible(); }

void Click(Control& control) { QTest::mouseClick(WidgetOf(control), Qt::LeftButton); }

TEST_F(QtModalTest, OtherWindowsRefuseInputOnlyWhileTheBoxIsOpen) {
  auto main = NewForm<MainForm>();
  auto box = NewForm<BoxForm>();
  main->Show();
  User user;
  user.When([&] { return BoxOnTop(*box); }, [&] {
    Click(main->fGo);
    WindowOf(*main)->close();
    Click(box->fOK);
  });
  box->Show(vbModal);
  EXPECT_EQ(box->answers, 1);
  EXPECT_TRUE(main->log.empty()) << "neither the click nor the close box reached the window behind the box";
  EXPECT_TRUE(main->IsLoaded());

  Click(main->fGo);
  EXPECT_EQ(main->log, (std::vector<std::string>{"go"}));
}

// A box that stays open after its answer (shown again at once by its
// button) leaves no modality behind: the window under it and the box itself
// both take clicks afterwards.
TEST_F(QtModalTest, ABoxShownAgainByItsOwnAnswerLeavesEveryWindowUsable) {
  auto main = NewForm<MainForm>();
  auto box = NewForm<BoxForm>();
  box->stay_open = true;
  main->Show();
  User user;
  user.When([&] { return BoxOnTop(*box); }, [&] { Click(box->fOK); });
  box->Show(vbModal);
  ASSERT_TRUE(box->Visible());
  DoEvents();
  EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
  Click(main->fGo);
  EXPECT_EQ(main->log, (std::vector<std::string>{"go"}));
  Click(box->fOK);
  EXPECT_EQ(box->answers, 2);
}

// The user clicks the window's menu bar as soon as the box has gone from the
// screen, while the box's nested loop has not yet seen it close (it may be
// waiting for the next timer): the click reaches the menu bar and the menu
// drops down. It used to be refused, as if the box were still open.
TEST_F(QtModalTest, AClickRightAfterTheBoxWentReachesTheWindowBeforeTheBoxsLoopHasEnded) {
  auto main = NewForm<MainForm>();
  auto box = NewForm<BoxForm>();
  main->Show();
  auto* bar = WindowOf(*main)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->actions().isEmpty());
  box->after_answer = [&] {
    ASSERT_FALSE(WindowOf(*box)->isVisible()) << "the box has gone from the screen";
    ASSERT_EQ(TopModalForm(), box.get()) << "its modal display has not ended yet";
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().front()).center());
  };
  User user;
  user.When([&] { return BoxOnTop(*box); }, [&] { Click(box->fOK); });
  box->Show(vbModal);
  EXPECT_EQ(box->answers, 1);
  EXPECT_EQ(main->log, (std::vector<std::string>{"set drops down"}));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "the menu is open";
  menu->close();
}

// The dialog engine shows a box modeless to set its focus, hides it and
// shows it modally: the window appears once. Each extra hide and show is a
// chance for a window manager to leave the window unmapped.
TEST_F(QtModalTest, AFormShownHiddenAndShownAgainByOneHandlerShowsItsWindowOnce) {
  auto box = NewForm<BoxForm>();
  int shows = 0, hides = 0;
  struct Counter : QObject {
    int& shows;
    int& hides;
    Counter(int& s, int& h) : shows(s), hides(h) {}
    bool eventFilter(QObject* object, QEvent* event) override {
      auto* widget = qobject_cast<QWidget*>(object);
      if (widget != nullptr && widget->isWindow() && widget->windowTitle() == "Box") {
        if (event->type() == QEvent::Show) ++shows;
        if (event->type() == QEvent::Hide) ++hides;
      }
      return false;
    }
  } counter(shows, hides);
  qApp->installEventFilter(&counter);
  box->Show();
  box->fOK.SetFocus();
  box->Hide();
  box->Show();
  DoEvents();
  qApp->removeEventFilter(&counter);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(hides, 0);
  ASSERT_NE(WindowOf(*box), nullptr);
  EXPECT_TRUE(WindowOf(*box)->isVisible());
}

// A form shown again after its window was hidden comes up in a new window
// (a window manager may still be withdrawing the old one), which takes the
// user's input. The old window is deleted only once the handler that hid
// it has ended: Qt may still be delivering that handler's input to it.
TEST_F(QtModalTest, AFormShownAgainAfterAHideGetsANewWindowAndTheOldGoesAfterTheHandler) {
  auto main = NewForm<MainForm>();
  auto box = NewForm<BoxForm>();
  main->Show();
  DoEvents();
  QWidget* first_seen = nullptr;
  QPointer<QWidget> first, again;
  bool first_kept_in_handler = false;
  main->fGo.Click = [&] {
    box->Show();
    DoEvents();
    first = first_seen = WindowOf(*box);
    box->Hide();
    DoEvents();
    box->Show();
    DoEvents();
    again = WindowOf(*box);
    first_kept_in_handler = !first.isNull();
  };
  Click(main->fGo);
  DoEvents();
  ASSERT_NE(first_seen, nullptr);
  ASSERT_FALSE(again.isNull());
  EXPECT_NE(again.data(), first_seen);
  EXPECT_TRUE(first_kept_in_handler);
  EXPECT_TRUE(first.isNull()) << "the old window outlived the handler";
  EXPECT_TRUE(again->isVisible());
  Click(box->fOK);
  EXPECT_EQ(box->answers, 1);
  EXPECT_FALSE(box->Visible());
}

// A box raised while a menu drops down (its Click refreshes check marks and
// may ask the user) takes the click; the menu then opens and its item
// works, and so does the window.
TEST_F(QtModalTest, ABoxRaisedWhileAMenuDropsDownTakesTheClickAndTheMenuOpensAfter) {
  auto main = NewForm<MainForm>();
  auto box = NewForm<BoxForm>();
  main->on_set = [&] { box->Show(vbModal); };
  main->Show();
  User user;
  user.When([&] { return BoxOnTop(*box); }, [&] { Click(box->fOK); });
  user.When([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
            [&] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_N); });
  QTest::keyClick(WindowOf(*main), Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(RunNestedUntil([&] { return user.Done() && QApplication::activePopupWidget() == nullptr; }, 30000));
  DoEvents();
  EXPECT_EQ(box->answers, 1);
  Click(main->fGo);
  EXPECT_EQ(main->log, (std::vector<std::string>{"set drops down", "name", "go"}));
}

// A right press raises MouseDown (which pops the menu up, sub-menus
// included) and MouseUp; an item of a sub-menu is picked after the
// sub-menu's own Click.
TEST_F(QtModalTest, ARightPressOpensTheFormsPopUpMenuWithItsSubMenus) {
  auto main = NewForm<MainForm>();
  main->Show();
  auto pick = [](const char* caption) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    for (QAction* a : menu->actions()) {
      if (a->text() == caption) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }
  };
  User user;
  user.When([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
            [&] { pick("&More"); });
  user.When([] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->title() == "&More";
  }, [&] { pick("&Beta"); });
  QTest::mouseClick(WindowOf(*main), Qt::RightButton, {}, QPoint(200, 150));
  EXPECT_TRUE(user.Done());
  EXPECT_EQ(main->log, (std::vector<std::string>{"down 2", "more", "beta", "up 2"}));
}

// With a menu open the user cannot move the focus (Qt holds the pointer and
// the keyboard), so the application loses it only to another program, such
// as the browser coming forward a moment after Velto asked it to. Qt would
// close the menu then and the click that opened it would be lost: a menu of
// the menu bar and a pop-up menu both stay open, and their items still work.
TEST_F(QtModalTest, AnOpenMenuStaysOpenWhenAnotherProgramTakesTheFocus) {
  auto main = NewForm<MainForm>();
  main->Show();
  auto lose_focus = [] {
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
  };
  auto pick = [](const char* caption) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions()) {
      if (a->text() == caption) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }
  };

  // The menu bar's menu.
  auto* bar = WindowOf(*main)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().front()).center());
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "the menu is open";
  lose_focus();
  EXPECT_EQ(QApplication::activePopupWidget(), menu) << "the menu is open again";
  pick("&Name");
  DoEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  // A pop-up menu on a right press, with its sub-menu open: both open again,
  // and the sub-menu's pick is still the answer.
  auto sub_open = [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->title() == "&More";
  };
  User user;
  user.When([] { return QApplication::activePopupWidget() != nullptr; }, [&] { pick("&More"); });
  user.When(sub_open, lose_focus);
  user.When(sub_open, [&] { pick("&Beta"); });
  // Menus that never came back are closed after a while, so the test fails
  // rather than waits for good.
  QTimer give_up;
  give_up.setSingleShot(true);
  QObject::connect(&give_up, &QTimer::timeout, [] {
    while (QWidget* menu = QApplication::activePopupWidget()) menu->hide();
  });
  give_up.start(30000);
  QTest::mouseClick(WindowOf(*main), Qt::RightButton, {}, QPoint(200, 150));
  EXPECT_TRUE(user.Done());
  // The menus dropped down again, raising their Click each time.
  EXPECT_EQ(main->log, (std::vector<std::string>{"set drops down", "set drops down", "name", "down 2", "more",
                                                 "more", "beta", "up 2"}));
}

}  // namespace
}  // namespace velto::platform
