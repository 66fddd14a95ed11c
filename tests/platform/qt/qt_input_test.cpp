// Input the Qt widgets take themselves (a combo box's drop-down list, grid
// cells, the font dialog) reaches the model, and model changes made after a
// form is shown (grid cursor, caption, topmost) reach the window.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "platform/controls/combo_box.h"
#include "platform/controls/common_dialog.h"
#include "platform/controls/flex_grid.h"
#include "tests/platform/qt/qt_fixture.h"

namespace velto::platform {
namespace {

using qt::WidgetOf;
using qt::WindowOf;

// Drives real Qt widgets with synthetic mouse clicks and a scripted dialog, then compares the
// form's model with what the widgets show. Each test builds a fresh PickForm, shows it and only
// then looks up the Qt widget or window behind it. Input is checked through the model's properties
// and, for the combo and the grid, the form's event log. Model changes made after Show are checked
// on the widget after DoEvents has run the pending redraw.
class QtInputTest : public velto::testing::QtFormsTest {};

class PickForm : public Form {
 public:
  // The member references below are bound by their default initializers before this body runs, so
  // the controls already exist here. The handlers capture this and append to log in the order the
  // events arrive.
  PickForm() : Form("PickForm") {
    SetCaption("Pick");
    Move(0, 0, 8000, 6000);
    fCombo.Move(120, 120, 2400, 315);
    fCombo.SetStyle(2);
    fCombo.Click = [this] { log.push_back("combo click " + std::to_string(fCombo.ListIndex())); };
    fGrid.Move(120, 600, 6000, 3000);
    fGrid.Click = [this] {
      log.push_back("grid click " + std::to_string(fGrid.Row()) + "," + std::to_string(fGrid.Col()));
    };
    fGrid.MouseDown = [this](std::int16_t, std::int16_t, float, float) {
      log.push_back("grid down");
    };
    fGrid.MouseUp = [this](std::int16_t, std::int16_t, float, float) {
      log.push_back("grid up");
    };
  }
  ComboBox& fCombo = Add<ComboBox>("fCombo");
  FlexGrid& fGrid = Add<FlexGrid>("fGrid");
  CommonDialog& fDialog = Add<CommonDialog>("fDialog");
  std::vector<std::string> log;
};

TEST_F(QtInputTest, AComboPickFromItsListBecomesListIndexWithItsClick) {
  auto form = NewForm<PickForm>();
  for (const char* item : {"daily", "weekly", "monthly"}) form->fCombo.AddItem(item);
  form->Show();
  auto* view = qobject_cast<QComboBox*>(WidgetOf(form->fCombo));
  ASSERT_NE(view, nullptr);
  view->showPopup();
  QAbstractItemView* list = view->view();
  ASSERT_TRUE(list->isVisible());
  // Index 2 is the third item, "monthly". visualRect answers in viewport coordinates, which is why
  // the click goes to the viewport and not to the list itself.
  const QRect row = list->visualRect(list->model()->index(2, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(form->fCombo.ListIndex(), 2);
  EXPECT_EQ(form->fCombo.Text(), "monthly");
  // The exact match also proves that filling the list and showing the form raised no Click, and
  // that the pick raised just one.
  EXPECT_EQ(form->log, (std::vector<std::string>{"combo click 2"}));
  EXPECT_EQ(form->ActiveControl(), &form->fCombo);
  DoEvents();
  EXPECT_EQ(view->currentText(), "monthly") << "the next redraw keeps the pick";
}

TEST_F(QtInputTest, GridCellClicksMoveTheCursorAndShiftStretchesTheSelection) {
  auto form = NewForm<PickForm>();
  form->fGrid.SetCols(3);
  form->fGrid.SetRows(5);
  form->Show();
  auto* view = qobject_cast<QTableWidget*>(WidgetOf(form->fGrid));
  ASSERT_NE(view, nullptr);
  // The position is worked out at each call, from the layout of that moment; row and column count
  // from 0, as in the model.
  auto cell = [&](int r, int c) { return view->visualItemRect(view->item(r, c)).center(); };

  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell(3, 2));
  EXPECT_EQ(form->log, (std::vector<std::string>{"grid down", "grid up", "grid click 3,2"}));
  // The plain click left the cursor at 3,2. Shift keeps that corner and moves only RowSel and
  // ColSel to 1,1, so 3 rows by 2 columns make 6 selected cells.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(1, 1));
  EXPECT_EQ(form->fGrid.Row(), 3);
  EXPECT_EQ(form->fGrid.Col(), 2);
  EXPECT_EQ(form->fGrid.RowSel(), 1);
  EXPECT_EQ(form->fGrid.ColSel(), 1);
  EXPECT_EQ(view->selectedItems().size(), 6) << "rows 1-3 by columns 1-2";

  // The program moves the cursor and grows the grid: the widget follows.
  form->fGrid.SetRows(8);
  // Row 7 is the last of 8 rows, so the grid has to grow first.
  form->fGrid.SetRow(7);
  form->fGrid.SetCol(0);
  DoEvents();
  EXPECT_EQ(view->rowCount(), 8);
  // Moving the cursor drops the stretched selection to one cell; the assertion also guards the
  // front() calls below.
  ASSERT_EQ(view->selectedItems().size(), 1);
  EXPECT_EQ(view->selectedItems().front()->row(), 7);
  EXPECT_EQ(view->selectedItems().front()->column(), 0);
}

TEST_F(QtInputTest, CaptionAndTopMostSetAfterShowReachTheWindow) {
  auto form = NewForm<PickForm>();
  form->Show();
  QWidget* window = WindowOf(*form);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  form->SetTopMost(true);
  form->SetEnabled(false);
  form->SetCaption("Pick - busy");
  DoEvents();
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Qt hides a widget when its window flags change, so the window has to be shown again for this
  // to hold.
  EXPECT_TRUE(window->isVisible()) << "a window stays shown when it becomes topmost";
  EXPECT_FALSE(window->isEnabled());
  EXPECT_EQ(window->windowTitle(), "Pick - busy");
}

TEST_F(QtInputTest, FontDialogAnswersTheChosenFontAndCancelKeepsTheOld) {
  auto form = NewForm<PickForm>();
  form->Show();
  form->fDialog.font.name = "DejaVu Sans";
  form->fDialog.font.size = 10;
  // Armed before ShowFont, which returns only once the dialog is answered; the tick therefore runs
  // inside the dialog's own event loop.
  QTimer::singleShot(50, [] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPointSize(14);
    chosen.setBold(true);
    dialog->setCurrentFont(chosen);
    dialog->accept();
  });
  form->fDialog.ShowFont();
  EXPECT_EQ(form->fDialog.font.name, "DejaVu Sans");
  EXPECT_EQ(form->fDialog.font.size, 14);
  EXPECT_TRUE(form->fDialog.font.bold);

  // A single-shot timer fires once, so the second dialog needs its own.
  QTimer::singleShot(50, [] {
    if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  form->fDialog.ShowFont();
  // The size is still the 14 accepted in the first round, not the initial 10.
  EXPECT_EQ(form->fDialog.font.size, 14) << "Cancel keeps the font";
}

}  // namespace
}  // namespace velto::platform
