// The Qt backend shows the model: every control kind at the model's
// geometry with its texts, check marks and selections, and real input
// through Qt reaches the model's events in the order the model promises.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "platform/controls/check_box.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/command_button.h"
#include "platform/controls/common_dialog.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/frame.h"
#include "platform/controls/image.h"
#include "platform/controls/label.h"
#include "platform/controls/line.h"
#include "platform/controls/list_box.h"
#include "platform/controls/menu.h"
#include "platform/controls/option_button.h"
#include "platform/controls/picture_box.h"
#include "platform/controls/shape.h"
#include "platform/controls/text_box.h"
#include "platform/controls/timer.h"
#include "platform/forms/backend.h"
#include "platform/qt/qt_views.h"
#include "runtime/paths.h"
#include "tests/platform/qt/qt_fixture.h"

namespace velto::platform {
namespace {

using qt::Pixels;
using qt::WidgetOf;
using qt::WindowOf;

// Every TEST_F below runs on a fresh loop and forms model with the Qt backend installed. WindowOf
// and WidgetOf then lead from a form or control to the Qt widget that shows it, and input sent to
// that widget comes back as model events.
class QtBackendTest : public velto::testing::QtFormsTest {};

// One control of each kind the backend has to show, at fixed places, so that a test can walk
// Controls() and compare each widget with its model.
class GalleryForm : public Form {
 public:
  // The reference members below are initialised after the Form base and before this body runs, so
  // each control already exists when its properties are set here.
  GalleryForm() : Form("GalleryForm") {
    SetCaption("Gallery");
    Move(0, 0, 9000, 7000);
    fLabel.SetCaption("&Name:");
    fLabel.Move(120, 120, 1200, 255);
    fText.Move(1440, 120, 2400, 285);
    fList.Move(120, 600, 2000, 1500);
    // This mode lets a Ctrl click add a row to the selection. The test needs it to hold rows 1 and
    // 3 at once.
    fList.SetMultiSelect(2);
    fCombo.Move(2280, 600, 1600, 315);
    fCheck.Move(4200, 120, 1600, 255);
    fCheck.SetCaption("&Keep");
    fFrame.Move(4200, 600, 2400, 1500);
    fFrame.SetCaption("Mode");
    fOption1.Move(120, 300, 1800, 255);
    fOption1.SetCaption("Fast");
    fOption2.Move(120, 660, 1800, 255);
    fOption2.SetCaption("Safe");
    // From here the option's Left and Top count from the frame's corner, not the form's. The Qt
    // parent must be the frame's widget as well, or the geometry check would compare different
    // origins.
    fOption1.SetContainer(&fFrame);
    fOption2.SetContainer(&fFrame);
    fOK.Move(6840, 120, 1215, 375);
    fOK.SetCaption("OK");
    fPicture.Move(120, 2400, 1215, 1215);
    fImage.Move(1440, 2400, 495, 495);
    fShape.Move(2280, 2400, 1215, 900);
    fShape.SetShapeKind(2);
    // A line is given by its two ends, not by a corner and a size, which is why the geometry check
    // leaves it out.
    fLine.SetEnds(3600, 2400, 4800, 3000);
    fGrid.Move(4200, 2400, 4200, 2400);
    fMenuFile.SetCaption("&File");
    fMenuExit.SetCaption("E&xit");
    // Exit goes under File, so File alone stands on the menu bar.
    fMenuExit.SetParentMenu(&fMenuFile);
  }
  // Controls are added in the order of these declarations, because member initialisers run in that
  // order.
  Label& fLabel = Add<Label>("fLabel");
  TextBox& fText = Add<TextBox>("fText");
  ListBox& fList = Add<ListBox>("fList");
  ComboBox& fCombo = Add<ComboBox>("fCombo");
  CheckBox& fCheck = Add<CheckBox>("fCheck");
  Frame& fFrame = Add<Frame>("fFrame");
  OptionButton& fOption1 = Add<OptionButton>("fOption1");
  OptionButton& fOption2 = Add<OptionButton>("fOption2");
  CommandButton& fOK = Add<CommandButton>("fOK");
  PictureBox& fPicture = Add<PictureBox>("fPicture");
  Image& fImage = Add<Image>("fImage");
  Shape& fShape = Add<Shape>("fShape");
  Line& fLine = Add<Line>("fLine");
  FlexGrid& fGrid = Add<FlexGrid>("fGrid");
  Timer& fTimer = Add<Timer>("fTimer");
  Menu& fMenuFile = Add<Menu>("fMenuFile");
  Menu& fMenuExit = Add<Menu>("fMenuExit");
};

// The log without the events of the Shift, Ctrl and Alt keys themselves
// (QTest presses them before the key they modify, as a keyboard does).
std::vector<std::string> WithoutModifierKeys(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& line : log) {
    // The last word of the entry is its code: "form down 16" gives "16" and is dropped, "file
    // click" gives "click" and stays. Without a space rfind returns npos, and npos + 1 is 0, so
    // the whole line is compared.
    const std::string code = line.substr(line.rfind(' ') + 1);
    if (code != "16" && code != "17" && code != "18") out.push_back(line);
  }
  return out;
}

// The model's rectangle in pixels, relative to the control's container. QWidget::geometry() is
// relative to the parent widget, so the two can be compared directly when the parents match.
QRect ModelRect(const Control& c) {
  return QRect(Pixels(c.Left()), Pixels(c.Top()), Pixels(c.Width()), Pixels(c.Height()));
}

// The state is set before Show, so the first half checks that new widgets are built from the
// model. The second half changes the model afterwards and checks that existing widgets are
// updated.
TEST_F(QtBackendTest, GalleryShowsEveryKindAtTheModelsGeometryAndState) {
  auto form = NewForm<GalleryForm>();
  GalleryForm& f = *form;
  f.Load();
  for (const char* item : {"alpha", "beta", "gamma", "delta"}) f.fList.AddItem(item);
  f.fList.ClickItem(1);
  // With Ctrl held, row 3 joins row 1 instead of replacing it, which gives the {1, 3} expected
  // below.
  f.fList.ClickItem(3, vbCtrlMask);
  f.fCombo.AddItem("red");
  f.fCombo.AddItem("green");
  f.fCombo.SetListIndex(1);
  f.fText.SetText("typed text");
  f.fCheck.SetValue(1);
  f.fOption2.SetValue(true);
  // The grid gets its size first, so that cell (2, 1) exists within 4 rows and 3 columns when its
  // text is set.
  f.fGrid.SetRows(4);
  f.fGrid.SetCols(3);
  f.fGrid.SetTextMatrix(2, 1, "cell");
  f.Show();

  QWidget* window = WindowOf(f);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Gallery");
  EXPECT_EQ(window->width(), Pixels(f.ScaleWidth()));
  // ScaleHeight leaves the menu bar out, so the window is taller than the model's inner area by
  // the bar's 20 pixels. The width needs no such addition.
  EXPECT_EQ(window->height(), Pixels(f.ScaleHeight()) + 20) << "the menu bar sits above the controls";

  // Geometry: every widget where the model puts it (frames hold their options).
  for (Control* c : f.Controls()) {
    QWidget* w = WidgetOf(*c);
    // Timers and menus have no widget that WidgetOf could return. They must be passed over before
    // the assertion below, which would end the test.
    if (dynamic_cast<Timer*>(c) != nullptr || dynamic_cast<Menu*>(c) != nullptr) {
      EXPECT_EQ(w, nullptr) << c->Name();
      continue;
    }
    ASSERT_NE(w, nullptr) << c->Name();
    if (dynamic_cast<Line*>(c) == nullptr) EXPECT_EQ(w->geometry(), ModelRect(*c)) << c->Name();
    EXPECT_TRUE(w->isVisible()) << c->Name();
  }
  EXPECT_EQ(WidgetOf(f.fOption1)->parentWidget(), WidgetOf(f.fFrame));

  // Texts, check marks and selections come from the model.
  // The label's access key ("&Name:") is drawn underlined.
  EXPECT_NE(static_cast<QLabel*>(WidgetOf(f.fLabel))->text().indexOf("<u>N</u>ame:"), -1);
  // These static_casts check nothing at run time. If the backend shows a control kind with another
  // widget class, the cast here has to change with it.
  EXPECT_EQ(static_cast<QLineEdit*>(WidgetOf(f.fText))->text(), "typed text");
  EXPECT_EQ(static_cast<QCheckBox*>(WidgetOf(f.fCheck))->checkState(), Qt::Checked);
  EXPECT_FALSE(static_cast<QRadioButton*>(WidgetOf(f.fOption1))->isChecked());
  EXPECT_TRUE(static_cast<QRadioButton*>(WidgetOf(f.fOption2))->isChecked());
  EXPECT_EQ(static_cast<QComboBox*>(WidgetOf(f.fCombo))->currentText(), "green");
  auto* list = static_cast<QListWidget*>(WidgetOf(f.fList));
  ASSERT_EQ(list->count(), 4);
  // Rows are collected from top to bottom, so the result doesn't depend on the order in which they
  // were selected.
  std::vector<int> selected;
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->isSelected()) selected.push_back(i);
  }
  EXPECT_EQ(selected, (std::vector<int>{1, 3}));
  auto* grid = static_cast<QTableWidget*>(WidgetOf(f.fGrid));
  EXPECT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(grid->item(2, 1)->text(), "cell");
  EXPECT_EQ(grid->columnWidth(0), Pixels(f.fGrid.ColWidth(0)));

  // Later model changes reach the widgets at the next pass of the loop.
  f.fCheck.SetValue(0);
  f.fLabel.SetCaption("Other");
  f.fText.Move(1440, 240);
  // The widgets are read only after this pass of the loop, since the changes above needn't have
  // reached Qt before it.
  DoEvents();
  EXPECT_EQ(static_cast<QCheckBox*>(WidgetOf(f.fCheck))->checkState(), Qt::Unchecked);
  EXPECT_EQ(static_cast<QLabel*>(WidgetOf(f.fLabel))->text(), "Other");
  EXPECT_EQ(WidgetOf(f.fText)->geometry(), ModelRect(f.fText));

  // A picture of the form for people to look at (not compared).
  QDir().mkpath(VELTO_ARTIFACT_DIR);
  // The platform name is part of the file name because the fixture sets QT_QPA_PLATFORM only when
  // it is unset. A run on another platform thus writes a picture of its own instead of replacing
  // the offscreen one.
  const QString png = QString(VELTO_ARTIFACT_DIR) + "/gallery-" + QGuiApplication::platformName() + ".png";
  EXPECT_TRUE(window->grab().save(png));
}

// Writes each event as a line of text in the order it arrives. Tests compare the whole log, so an
// extra, missing or misplaced event fails them.
class KeyForm : public Form {
 public:
  KeyForm() : Form("KeyForm") {
    // With key preview on, the form gets each key event before the control that has the focus.
    SetKeyPreview(true);
    fText.KeyDown = [this](std::int16_t& code, std::int16_t) { Log("text down", code); };
    fText.KeyPress = [this](std::int16_t& ascii) { Log("text press", ascii); };
    fText.KeyUp = [this](std::int16_t& code, std::int16_t) { Log("text up", code); };
    fOK.SetCaption("OK");
    // Enter presses this button even while the focus is in the text box.
    fOK.SetDefault(true);
    fOK.Click = [this] { log.push_back("ok click"); };
    fCancel.SetCaption("Cancel");
    // Escape presses this button in the same way.
    fCancel.SetCancel(true);
    fCancel.Click = [this] { log.push_back("cancel click"); };
    fList.DblClick = [this] { log.push_back("list dblclick " + std::to_string(fList.ListIndex())); };
    fList.Click = [this] { log.push_back("list click " + std::to_string(fList.ListIndex())); };
    fList.Move(120, 600, 2000, 1500);
    fOK.Move(2400, 120);
    fCancel.Move(2400, 600);
    fFile.SetCaption("&File");
    fFile.Click = [this] { log.push_back("file click"); };
    fExit.SetCaption("E&xit");
    fExit.SetParentMenu(&fFile);
    fExit.Click = [this] { log.push_back("exit click"); };
  }
  void Form_KeyDown(std::int16_t& code, std::int16_t /*shift*/) override { Log("form down", code); }
  void Form_KeyPress(std::int16_t& ascii) override { Log("form press", ascii); }
  void Form_KeyUp(std::int16_t& code, std::int16_t /*shift*/) override { Log("form up", code); }
  // A nonzero cancel keeps the form loaded. The call is logged before the decision, so a refused
  // close leaves its trace too.
  void Form_QueryUnload(std::int16_t& cancel, std::int16_t mode) override {
    log.push_back("query unload " + std::to_string(mode));
    if (refuse_close) cancel = 1;
  }
  void Log(const std::string& what, std::int16_t n) { log.push_back(what + " " + std::to_string(n)); }

  TextBox& fText = Add<TextBox>("fText");
  CommandButton& fOK = Add<CommandButton>("fOK");
  CommandButton& fCancel = Add<CommandButton>("fCancel");
  ListBox& fList = Add<ListBox>("fList");
  Menu& fFile = Add<Menu>("fFile");
  Menu& fExit = Add<Menu>("fExit");
  // Handlers write here through the captured this. The vector is constructed before the
  // constructor body installs them, so no handler can meet it unconstructed.
  std::vector<std::string> log;
  bool refuse_close = false;
};

// A control added to the form before its container still lies inside the
// container's view, above it, and takes its own clicks.
class ContainedFirstForm : public Form {
 public:
  ContainedFirstForm() : Form("ContainedFirstForm") {
    Move(0, 0, 6000, 4000);
    fButt(0).SetContainer(&fPanel);
    // The panel covers the button's whole area: the button spans 600 to 2100 across and 1800 to
    // 2100 down, inside 5000 by 3000. If the panel lay on top, it would take the click.
    fPanel.Move(0, 0, 5000, 3000);
    fButt(0).Move(600, 1800, 1500, 300);
    fButt(0).SetCaption(" List All ");
    fButt(0).Click = [this](std::int16_t index) { clicks.push_back("button " + std::to_string(index)); };
    // A click that falls through to the panel shows up as "panel" and fails the test's exact
    // comparison.
    fPanel.MouseDown = [this](std::int16_t, std::int16_t, float, float) { clicks.push_back("panel"); };
  }
  // The order of these two members is the case under test: the array is added before the panel
  // that will contain its button. Swapping them would leave the test with the ordinary order.
  ControlArray<Label>& fButt = AddArray<Label>("fButt");
  PictureBox& fPanel = Add<PictureBox>("fPanel");
  std::vector<std::string> clicks;
};

TEST_F(QtBackendTest, AControlAddedBeforeItsContainerTakesItsOwnClicks) {
  auto form = NewForm<ContainedFirstForm>();
  form->Show();
  DoEvents();
  QWidget* button = WidgetOf(form->fButt(0));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->parentWidget(), WidgetOf(form->fPanel));
  QWidget* window = WindowOf(*form);
  // The centre of the button is converted to window coordinates, so that the window itself can be
  // asked what lies there.
  const QPoint middle = button->mapTo(window, button->rect().center());
  QWidget* hit = window->childAt(middle);
  ASSERT_NE(hit, nullptr);
  // The click goes to whichever widget childAt found on top, not straight to the button. Sending
  // it to the button would pass even if the panel covered it.
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, middle));
  DoEvents();
  EXPECT_EQ(form->clicks, (std::vector<std::string>{"button 0"}));
}

// A form with a fixed border keeps the size the program gives it (the
// window manager offers no resizing), and follows each size the program
// sets; a sizable form can be resized.
TEST_F(QtBackendTest, FixedBordersKeepTheProgramsSizeAndSizableOnesDoNot) {
  for (const std::int16_t border : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(border);
    auto form = NewForm<Form>("Sized");
    form->SetBorderStyle(border);
    form->Move(0, 0, 4500, 3000);
    form->Show();
    DoEvents();
    QWidget* window = WindowOf(*form);
    ASSERT_NE(window, nullptr);
    // Styles 2 and 5 are the sizable ones; the other four are fixed.
    const bool fixed = border != 2 && border != 5;
    // Qt holds a window at one size when its minimum and maximum are equal. A sizable window keeps
    // them apart.
    EXPECT_EQ(window->minimumSize() == window->maximumSize(), fixed);
    EXPECT_EQ(window->size(), QSize(Pixels(form->ScaleWidth()), Pixels(form->ScaleHeight())));
    // A fixed window has to move its size limits along with the new width, or the old maximum
    // would hold it back.
    form->SetWidth(6000);
    DoEvents();
    EXPECT_EQ(window->width(), Pixels(form->ScaleWidth()));
    if (fixed) EXPECT_EQ(window->maximumSize(), window->size());
    form->Unload();
  }
}

TEST_F(QtBackendTest, RealKeysRaiseKeyPreviewFirstAndEnterEscPressTheButtons) {
  auto form = NewForm<KeyForm>();
  form->Show();
  // The keys below are sent to the window, so the focus decides that the text box receives them.
  form->fText.SetFocus();
  QWidget* window = WindowOf(*form);
  ASSERT_NE(window, nullptr);

  QTest::keyClick(window, Qt::Key_A);
  // Down and up carry the key code, 65 for the A key, while press carries the character, 97 for a
  // lower-case "a" typed without Shift. In each of the three phases the form comes before the text
  // box.
  EXPECT_EQ(form->log, (std::vector<std::string>{"form down 65", "text down 65", "form press 97",
                                                "text press 97", "form up 65", "text up 65"}));
  EXPECT_EQ(form->fText.Text(), "a");
  // Model and widget must both hold a single "a". If Qt and the model each inserted the character,
  // it would appear twice.
  EXPECT_EQ(static_cast<QLineEdit*>(WidgetOf(form->fText))->text(), "a");

  form->log.clear();
  QTest::keyClick(window, Qt::Key_Return);
  QTest::keyClick(window, Qt::Key_Escape);
  // The log holds the clicks alone: Enter and Escape are used up by the buttons and raise no key
  // events on the form or the text box.
  EXPECT_EQ(form->log, (std::vector<std::string>{"ok click", "cancel click"}));

  // Shift+Tab moves the focus backwards in tab order, as the model says.
  form->log.clear();
  QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
  // It is enough that the focus has left the text box; which control received it is not checked.
  EXPECT_NE(form->ActiveControl(), &form->fText);
  EXPECT_TRUE(WithoutModifierKeys(form->log).empty()) << "Tab raises no key events";
}

TEST_F(QtBackendTest, AltLetterDropsTheMenuDownAndItsAccessKeyPicksTheItem) {
  auto form = NewForm<KeyForm>();
  form->Show();
  QWidget* window = WindowOf(*form);
  ASSERT_NE(window, nullptr);
  QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
  // The key click returns while the menu is still open, so the popup can be driven directly,
  // without the timer that the PopupMenu test needs.
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr) << "the File menu is open";
  // An open popup takes the keyboard, so the access key of "E&xit" is sent to the popup and not to
  // the window.
  QTest::keyClick(popup, Qt::Key_X);
  DoEvents();
  // The File menu's own Click comes first, as the menu drops down, and the chosen item's Click
  // follows.
  EXPECT_EQ(WithoutModifierKeys(form->log), (std::vector<std::string>{"file click", "exit click"}));
}

TEST_F(QtBackendTest, ClicksAndDoubleClicksOnListRowsReachTheModel) {
  auto form = NewForm<KeyForm>();
  for (const char* item : {"one", "two", "three"}) form->fList.AddItem(item);
  form->Show();
  auto* view = static_cast<QListWidget*>(WidgetOf(form->fList));
  ASSERT_NE(view, nullptr);
  // visualItemRect answers in the coordinates of the viewport, so the clicks must go to the
  // viewport and not to the list widget around it.
  const QPoint row2 = view->visualItemRect(view->item(2)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row2);
  EXPECT_EQ(form->fList.ListIndex(), 2);
  form->log.clear();
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row2);
  ASSERT_FALSE(form->log.empty());
  // Just the last entry is compared, because a double click may log plain clicks on its way.
  EXPECT_EQ(form->log.back(), "list dblclick 2");

  // A button click by mouse.
  form->log.clear();
  QTest::mouseClick(WidgetOf(form->fOK), Qt::LeftButton);
  EXPECT_EQ(form->log, (std::vector<std::string>{"ok click"}));
}

TEST_F(QtBackendTest, TheCloseBoxAsksQueryUnloadAndTheWindowStaysWhenRefused) {
  auto form = NewForm<KeyForm>();
  form->refuse_close = true;
  form->Show();
  QWidget* window = WindowOf(*form);
  ASSERT_NE(window, nullptr);
  // QWidget::close() sends the same close event as the close box, and the model sees it as mode 0.
  window->close();
  EXPECT_EQ(form->log, (std::vector<std::string>{"query unload 0"}));
  EXPECT_TRUE(form->IsLoaded());
  EXPECT_TRUE(window->isVisible());

  form->refuse_close = false;
  window->close();
  EXPECT_FALSE(form->IsLoaded());
  // Once the form agrees, its window is gone from the backend. The window pointer taken above must
  // not be used after this close.
  EXPECT_EQ(WindowOf(*form), nullptr);
}

TEST_F(QtBackendTest, MessageBoxOffersTheButtonsAndAnswersTheOneClicked) {
  // MsgBox doesn't return until it is answered, so the answer has to be scheduled beforehand. The
  // timer fires inside the loop that the box runs.
  QTimer::singleShot(50, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Save changes?");
    // The buttons are Yes, No and Cancel in that order, so vbDefaultButton2 makes No the default.
    EXPECT_EQ(box->defaultButton()->text(), "No");
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == "Cancel") b->click();
    }
  });
  EXPECT_EQ(MsgBox("Save changes?", vbYesNoCancel | vbDefaultButton2, "Velto"), vbCancel);
}

class PopupForm : public Form {
 public:
  PopupForm() : Form("PopupForm") {
    fEdit.SetCaption("Edit");
    // A hidden top-level menu stays off the menu bar but can still be given to PopupMenu, which
    // shows its items.
    fEdit.SetVisible(false);
    fCopy.SetCaption("&Copy");
    fCopy.SetParentMenu(&fEdit);
    fCopy.Click = [this] { log.push_back("copy"); };
    fPaste.SetCaption("&Paste");
    fPaste.SetParentMenu(&fEdit);
    fPaste.Click = [this] { log.push_back("paste"); };
    fDialog.dialog_title = "Open page";
  }
  // PopupMenu holds this handler until the menu closes, so the chosen item's Click has run by the
  // time the test's mouse click returns.
  void Form_Click() override { PopupMenu(fEdit); }
  Menu& fEdit = Add<Menu>("fEdit");
  Menu& fCopy = Add<Menu>("fCopy");
  Menu& fPaste = Add<Menu>("fPaste");
  CommonDialog& fDialog = Add<CommonDialog>("fDialog");
  std::vector<std::string> log;
};

TEST_F(QtBackendTest, PopUpMenuChoiceRunsTheItemsClick) {
  auto form = NewForm<PopupForm>();
  form->Show();
  // Set before the click that opens the menu, because that click doesn't return while the menu is
  // up.
  QTimer::singleShot(50, [] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    for (QAction* a : popup->actions()) {
      // Actions have no widgets of their own, so the click goes to the popup at the middle of the
      // item's rectangle. The text still contains the "&" of the caption.
      if (a->text() == "&Paste") QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
    }
  });
  QWidget* window = WindowOf(*form);
  ASSERT_NE(window, nullptr);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(150, 150));  // the form itself
  EXPECT_EQ(form->log, (std::vector<std::string>{"paste"}));
}

TEST_F(QtBackendTest, FileDialogAnswersAWindowsPathAndCancelLeavesFileName) {
  auto form = NewForm<PopupForm>();
  form->Show();
  // The host folder that stands for the root of drive C. A file picked there must come back as a
  // Windows path: folder + "/page.htm" becomes "C:\page.htm".
  const std::string folder = velto::runtime::ToNative("C:\\");
  QTimer::singleShot(50, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Open page");
    dialog->selectFile(QString::fromStdString(folder + "/page.htm"));
    // accept() is protected in QFileDialog, so it is called by name through the meta-object. The
    // file needn't exist, since this is the save dialog.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  form->fDialog.ShowSave();
  EXPECT_EQ(form->fDialog.file_name, "C:\\page.htm");

  QTimer::singleShot(50, [] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  // file_name still holds the answer of ShowSave, so a cancelled dialog that cleared or changed it
  // would be noticed.
  form->fDialog.ShowOpen();
  EXPECT_EQ(form->fDialog.file_name, "C:\\page.htm") << "Cancel keeps the name";
}

TEST_F(QtBackendTest, TextMetricsComeFromTheRealFonts) {
  Font font;
  font.name = "DejaVu Sans";
  font.size = 10;
  // Proportional letters: the deterministic metrics give both the same width.
  EXPECT_GT(TextWidthTwips(font, "WWWW"), TextWidthTwips(font, "iiii"));
  EXPECT_EQ(static_cast<int>(TextWidthTwips(font, "ab")) % kTwipsPerPixel, 0) << "whole pixels";
  // The pair "\r\n" counts as one line break, so the text is two lines high, not three.
  EXPECT_EQ(TextHeightTwips(font, "a\r\nb"), 2 * LineHeightTwips(font));
  // TearDown uninstalls the backend again after this, so a second UninstallQtBackend must do no
  // harm.
  qt::UninstallQtBackend();
  EXPECT_EQ(TextWidthTwips(font, "WWWW"), TextWidthTwips(font, "iiii")) << "headless again";
}

// A plain TEST without the fixture: ChooseUi only decides and needs no backend installed.
TEST(QtChooseUi, TheEnvironmentPicksTheBackend) {
  struct Case {
    const char* ui;
    const char* display;
    const char* wayland;
    qt::UiKind want;
  };
  // VELTO_UI wins over the display variables in both directions: "headless" holds with a display
  // present, "qt" without one. When it is unset, either display variable is enough for Qt, but an
  // empty DISPLAY counts as none.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, qt::UiKind::kHeadless},
      {nullptr, ":0", nullptr, qt::UiKind::kQt},
      {nullptr, nullptr, "wayland-0", qt::UiKind::kQt},
      {nullptr, "", nullptr, qt::UiKind::kHeadless},
      {"headless", ":0", nullptr, qt::UiKind::kHeadless},
      {"qt", nullptr, nullptr, qt::UiKind::kQt},
  };
  for (const Case& c : cases) {
    // ChooseUi reads its variables through this function, so the cases leave the environment of
    // the process untouched. A null result means that the variable is unset.
    auto env = [&c](const char* name) -> const char* {
      std::string n(name);
      if (n == "VELTO_UI") return c.ui;
      if (n == "DISPLAY") return c.display;
      if (n == "WAYLAND_DISPLAY") return c.wayland;
      return nullptr;
    };
    // Streaming a null char pointer is undefined, hence the "-" for unset values.
    EXPECT_EQ(qt::ChooseUi(env), c.want) << (c.ui ? c.ui : "-") << " " << (c.display ? c.display : "-");
  }
}

// Run alone (CTest starts each case in a process of its own): a display
// without a server must not end the program, which goes on headless.
TEST(QtChooseUi, ADisplayThatCannotBeReachedLeavesTheProgramHeadless) {
  // The check further down that no application object exists could not hold if an earlier test in
  // this process had created one.
  if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "Qt already runs in this process";
  // Display n has its socket at X followed by n, so the search ends at a number no server uses. If
  // X87 exists and X88 doesn't, the display is ":88".
  int n = 87;
  while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) ++n;
  const std::string display = ":" + std::to_string(n);
  ::setenv("DISPLAY", display.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("VELTO_UI");
  ::unsetenv("QT_QPA_PLATFORM");
  // The address is kept to show that the failed attempt leaves the very same backend in place, not
  // merely another headless one.
  FormsBackend* before = &Backend();
  EXPECT_FALSE(qt::InstallBackendForEnvironment());
  EXPECT_EQ(&Backend(), before);
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
  // The variable was unset above, so a value found here could only have been left behind by the
  // attempt to install.
  EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr) << "child processes see the environment unchanged";
}

}  // namespace
}  // namespace velto::platform
