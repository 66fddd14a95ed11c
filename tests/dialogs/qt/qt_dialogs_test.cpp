// The engine's dialogs on the Qt backend (offscreen): a message box with a
// stock icon, an input box, a list editor on an INI store, an options dialog
// bound to INI entries, the two-list dialog and a progress window mid-task,
// each answered with real Qt input and kept as a picture under the build's
// artifacts folder. The pictures are for people to look at; the checks are on
// the model's size, the icon's and the bar's pixels and what the dialogs hand
// back.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_install.h"
#include "dialogs/mb_select.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbx_multiselect.h"
#include "dialogs/msgbxform.h"
#include "dialogs/pis.h"
#include "dialogs/progressinfoform.h"
#include "platform/profile.h"
#include "platform/qt/qt_views.h"
#include "runtime/module_state.h"
#include "tests/platform/qt/qt_fixture.h"

namespace velto::testing {
namespace {

using platform::qt::Pixels;
using platform::qt::WidgetOf;
using platform::qt::WindowOf;
using runtime::Variant;

// These tests drive real dialogs from inside the call that shows them. A test queues handlers with
// WhenShown, then makes the engine call, which does not return until the dialog is answered; a 20
// ms timer running in that modal loop finds the visible dialog and hands it to the next handler.
// Handlers reach the Qt widgets through WidgetOf, send input, and store what they saw in locals of
// the test. After the call the test checks its result, the INI entries and answered_. The progress
// test needs no handler, since its window does not block.
class QtDialogsTest : public QtFormsTest {
 protected:
  // The base fixture comes first, then the module states and the profile cache are cleared so that
  // nothing read or set by an earlier test is seen here. MB_InstallHooks runs after the assignment
  // to HostHooks(), because that assignment replaces the whole set.
  void SetUp() override {
    QtFormsTest::SetUp();
    runtime::ResetModuleStates();
    TXT_InitConsts();
    platform::ProfileClearCache();
    prefix_.MakeDir("C:\\Velto Data\\param");
    HostHookSet hooks = SilentHostHooks();
    // Both arguments are ignored, so each lookup through this hook answers settings_. The lambda
    // holds this fixture's address and must not stay installed after the test.
    hooks.INI_SectFile = [this](const std::string&, const std::string&) { return settings_; };
    HostHooks() = hooks;
    MB_InstallHooks();
  }
  // The saved hooks are put back here because the installed set captures this fixture, which is
  // destroyed after TearDown.
  void TearDown() override {
    QtFormsTest::TearDown();
    HostHooks() = saved_hooks_;
    runtime::ResetModuleStates();
    platform::ProfileClearCache();
  }

  // The engine's dialog on screen, once its window is shown.
  static Msgbxform* ShownDialog() {
    // The type name is compared before the static_cast, which does no check of its own. A form
    // that is visible in the model may not have its Qt window up yet, so the widget is asked as
    // well.
    for (platform::Form& f : platform::Forms()) {
      if (f.TypeName() != "Msgbxform" || !f.Visible() || !f.IsModal()) continue;
      QWidget* window = WindowOf(f);
      if (window != nullptr && window->isVisible()) return static_cast<Msgbxform*>(&f);
    }
    return nullptr;
  }
  // Runs `act` on the next dialog shown (polling with the loop's own timers,
  // so a slow machine only waits longer); a further WhenShown waits for a
  // dialog other than the one answered last.
  void WhenShown(std::function<void(Msgbxform&)> act) {
    // Only the first entry starts the timer; Poll itself carries on for the others. That keeps a
    // single chain of timers running however many handlers are queued.
    acts_.push_back(std::move(act));
    if (acts_.size() == 1) Poll();
  }
  void Poll() {
    // A one-shot timer that arms itself again until a dialog turns up. It fires only while an
    // event loop runs, which here is the dialog's own modal loop.
    QTimer::singleShot(20, [this] {
      Msgbxform* d = ShownDialog();
      // The dialog answered last may still be on screen while it closes, so it is passed over by
      // address; otherwise the next handler would be spent on it.
      if (d == nullptr || d == last_) {
        Poll();
        return;
      }
      last_ = d;
      // Counted before the handler runs, so a handler cut short by an ASSERT still counts as
      // answered.
      ++answered_;
      // The handler is taken off the queue and the next poll armed before it runs. So the next
      // poll is already pending if act itself brings up another dialog, and act may call WhenShown
      // without starting a second chain.
      auto act = std::move(acts_.front());
      acts_.pop_front();
      if (!acts_.empty()) Poll();
      act(*d);
    });
  }
  // Keeps a picture of the form and checks it has the model's size.
  static QImage Keep(platform::Form& d, const std::string& name) {
    QWidget* window = WindowOf(d);
    // The model's size is in its own scale units, and Pixels turns it into what Qt reports.
    EXPECT_EQ(window->width(), Pixels(d.ScaleWidth())) << name;
    EXPECT_EQ(window->height(), Pixels(d.ScaleHeight())) << name;
    const QPixmap shot = window->grab();
    // QPixmap::save does not create folders, so the path has to exist first.
    QDir().mkpath(VELTO_ARTIFACT_DIR);
    // The platform name keeps runs on different Qt platforms from overwriting each other: "input"
    // on offscreen becomes dialog-input-offscreen.png.
    const QString png = QString(VELTO_ARTIFACT_DIR) + "/dialog-" + QString::fromStdString(name) + "-" +
                        QGuiApplication::platformName() + ".png";
    EXPECT_TRUE(shot.save(png)) << png.toStdString();
    return shot.toImage();
  }
  // The share of the pixels of `w`'s rectangle in the window's picture that
  // differ from the rectangle's corner.
  static double Drawn(const QImage& shot, QWidget& w, QWidget& window) {
    // The picture is in device pixels while widget geometry is in logical ones. At a ratio of 2, a
    // 32 by 32 widget at (10, 10) is read as 64 by 64 at (20, 20).
    const qreal dpr = shot.devicePixelRatio();
    const QRect r(w.mapTo(&window, QPoint(0, 0)) * dpr, w.size() * dpr);
    const QRgb corner = shot.pixel(r.topLeft());
    int differ = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence "<=" in
    // both loops.
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) differ += shot.pixel(x, y) != corner ? 1 : 0;
    }
    return static_cast<double>(differ) / (r.width() * r.height());
  }
  // Clicks the middle of the control's widget. The ASSERT leaves only this function, so the
  // calling handler goes on after a failure.
  static void Click(platform::Control& c) {
    QWidget* w = WidgetOf(c);
    ASSERT_NE(w, nullptr) << c.Name();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
  }
  // Finds a button by its exact caption, ampersand included, among the visible ones. Index 0 is
  // passed over in the search and serves only as the reference to return once the failure has been
  // recorded.
  static platform::CommandButton& Button(Msgbxform& d, std::string_view caption) {
    for (std::int32_t i : d.fButton.Indexes()) {
      if (i > 0 && d.fButton(i).Visible() && d.fButton(i).Caption() == caption) return d.fButton(i);
    }
    ADD_FAILURE() << "no button " << caption;
    return d.fButton(0);
  }

  const std::string settings_ = "C:\\Velto Data\\param\\Hoardix.ini";
  int answered_ = 0;
  std::deque<std::function<void(Msgbxform&)>> acts_;
  Msgbxform* last_ = nullptr;
  // Initialised when the fixture is constructed, which is before SetUp replaces the hooks.
  HostHookSet saved_hooks_ = HostHooks();
};

TEST_F(QtDialogsTest, MessageBoxShowsItsStockIcon) {
  const std::set<std::string> icons = {"48", "16", "64", "288"};
  for (const std::string& option : icons) {
    SCOPED_TRACE(option);
    // Filled in by the handler while MB_Dialog is still running. If the handler never gets that
    // far it stays 0 and the check on the quarter fails.
    double drawn = 0;
    WhenShown([&](Msgbxform& d) {
      ASSERT_TRUE(d.fIcon.Visible());
      QWidget* icon = WidgetOf(d.fIcon);
      ASSERT_NE(icon, nullptr);
      EXPECT_TRUE(icon->isVisible());
      const QImage shot = Keep(d, "icon-" + option);
      drawn = Drawn(shot, *icon, *WindowOf(d));
      // "&No" is the second caption in "&Yes|&No", which is why the call is expected to give 2.
      Click(Button(d, "&No"));
    });
    VbArray<std::string> defs{0, 0}, vals{0, 0};
    ARR_Tbl lists{0, 0, 0, 0};
    std::string details;
    std::shared_ptr<Msgbxform> dialog;
    EXPECT_EQ(MB_Dialog("Remove the selected pages from the list?", Variant(std::string("&Yes|&No")),
                        Variant(option), "Velto", defs, vals, lists, details, dialog),
              2);
    // A quarter of the icon's square at least is the icon's own drawing.
    EXPECT_GT(drawn, 0.25);
  }
  // One dialog for each of the four options.
  EXPECT_EQ(answered_, 4);
}

TEST_F(QtDialogsTest, InputBoxTakesTypedText) {
  WhenShown([&](Msgbxform& d) {
    auto* box = qobject_cast<QLineEdit*>(WidgetOf(d.fTextBox(0)));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "news");
    Keep(d, "input");
    // Cleared through the model but typed into the widget, so the returned "sports" shows both
    // that the clearing reached Qt and that the keys came back to the model.
    d.fTextBox(0).SetText("");
    QTest::keyClicks(box, "sports");
    Click(Button(d, "&OK"));
  });
  std::string details;
  EXPECT_EQ(MB_InputBox("Name of the new rule:", "New rule", "news", details), "sports");
  EXPECT_EQ(answered_, 1);
}

TEST_F(QtDialogsTest, ListEditorMovesTheClickedItem) {
  const std::string store = "C:\\Velto Data\\param\\lists.ini";
  INI_PutV("Lists", "Rules", "alpha|beta|gamma", store);
  // Both handlers are queued before the call, because a move makes MB_SelectFromList show the list
  // again: the first handler moves the item and the second sees the result.
  WhenShown([&](Msgbxform& d) {
    auto* list = qobject_cast<QListWidget*>(WidgetOf(d.fListBox(0)));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    // An item view takes its mouse events on the viewport, and visualItemRect is in viewport
    // coordinates, so the click goes there and not to the list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(d.fListBox(0).ListIndex(), 1);
    Click(Button(d, "Move &Down"));
  });
  WhenShown([&](Msgbxform& d) {
    auto* list = qobject_cast<QListWidget*>(WidgetOf(d.fListBox(0)));
    ASSERT_NE(list, nullptr);
    // Moving index 1 down turns alpha, beta, gamma into alpha, gamma, beta, and the selection
    // follows beta to index 2.
    EXPECT_EQ(list->item(2)->text(), "beta");
    EXPECT_TRUE(list->item(2)->isSelected());
    Keep(d, "list-editor");
    Click(Button(d, "&OK"));
  });
  MbSelectArgs a;
  a.ini_file = store;
  a.section = "Lists";
  a.key = "Rules";
  a.item_word = "rule";
  a.ok = true;
  a.cancel_flag = true;
  a.cancel_caption = "&Cancel";
  a.edit_caption = "&Edit";
  a.remove_caption = "&Remove";
  a.up_caption = "Move &Up";
  a.down_caption = "Move &Down";
  EXPECT_EQ(MB_SelectFromList(a), 2);
  EXPECT_EQ(INI_GetV("Lists", "Rules", store, INI_MissingMode::kEmpty), "alpha|gamma|beta");
  EXPECT_EQ(answered_, 2);
}

TEST_F(QtDialogsTest, OptionsDialogShowsAndSavesItsIniEntries) {
  const std::string defs = "C:\\Velto Data\\param\\screens.ini";
  // The definition is a chain. Def in Opts points to the key Ctls of OptsList; each item there
  // names a control, a key of the same section (SpecA, SpecB) and a number. Opts 1 and 2 tie those
  // numbers to Main/Count and Main/Enabled, and C1 holds the condition for number 1.
  INI_PutV("Opts", "Def", "OptsList|Ctls", defs);
  INI_PutV("OptsList", "Ctls", "{TextBox|SpecA||1|}|{CheckBox|SpecB||2|}", defs);
  INI_PutV("OptsList", "SpecA", "4000", defs);
  INI_PutV("OptsList", "SpecB", "&Enabled", defs);
  INI_PutV("Opts", "1", "Main|Count|", defs);
  INI_PutV("Opts", "2", "Main|Enabled|", defs);
  INI_PutV("Opts", "C1", "{N|Count must be a number}", defs);
  INI_PutV("Main", "Count", "5", settings_);
  INI_PutV("Main", "Enabled", "False", settings_);
  WhenShown([&](Msgbxform& d) {
    auto* count = qobject_cast<QLineEdit*>(WidgetOf(d.fTextBox(0)));
    auto* enabled = qobject_cast<QCheckBox*>(WidgetOf(d.fCheck(0)));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(count->text(), "5");
    EXPECT_EQ(enabled->checkState(), Qt::Unchecked);
    EXPECT_EQ(enabled->text(), "&Enabled");
    Keep(d, "options");
    Click(d.fTextBox(0));  // the user's keys go where the focus is
    d.fTextBox(0).SetText("");
    QTest::keyClicks(count, "12");
    EXPECT_EQ(d.fTextBox(0).Text(), "12");
    Click(d.fCheck(0));
    // The call passes an empty button list, so the button is pressed by its index; the call then
    // gives 1.
    Click(d.fButton(1));
  });
  std::string message, vf = settings_, vs, details;
  std::int32_t validate_button = -1;
  std::shared_ptr<Msgbxform> dialog;
  EXPECT_EQ(MB_DialogValidated("Options", Variant(std::string()), Variant(std::string()), "", "Opts", "Def",
                               defs, message, vf, vs, validate_button, details, dialog),
            1);
  // The stored 5 has become the typed 12, and one click on the unchecked box has turned False into
  // True.
  EXPECT_EQ(INI_GetV("Main", "Count", settings_, INI_MissingMode::kMarker), "12");
  EXPECT_EQ(INI_GetV("Main", "Enabled", settings_, INI_MissingMode::kMarker), "True");
  EXPECT_EQ(answered_, 1);
}

TEST_F(QtDialogsTest, ValidationNoticeIsOneReadableLineAndGoesWithItsOk) {
  const std::string defs = "C:\\Velto Data\\param\\screens.ini";
  const std::string notice = "Count must be numeric";  // 21 characters
  INI_PutV("Opts", "Def", "OptsList|Ctls", defs);
  INI_PutV("OptsList", "Ctls", "{TextBox|SpecA||1|}", defs);
  INI_PutV("OptsList", "SpecA", "4000", defs);
  INI_PutV("Opts", "1", "Main|Count|", defs);
  INI_PutV("Opts", "C1", "{N|" + notice + "}", defs);
  INI_PutV("Main", "Count", "5", settings_);
  WhenShown([&](Msgbxform& d) {
    // "many" fails the {N|...} condition, so pressing the first button does not end the call but
    // leads to the notice.
    d.fTextBox(0).SetText("many");
    Click(d.fButton(1));
  });
  // Poll skips the dialog answered last, so this handler runs only if the notice comes up on
  // another Msgbxform than the one holding the refused text.
  WhenShown([&](Msgbxform& d) {
    ASSERT_TRUE(d.fValiPic.Visible());
    auto* label = qobject_cast<QLabel*>(WidgetOf(d.fValiLabel(0)));
    QWidget* panel = WidgetOf(d.fValiPic);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text().toStdString(), notice);
    // One line, wide enough for the whole text, inside the panel.
    const QFontMetrics metrics(label->font());
    // The width must hold the text as measured in the label's own font, and a height below two
    // line spacings rules out a wrapped second line.
    EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()));
    EXPECT_LT(label->height(), 2 * metrics.lineSpacing());
    EXPECT_LE(label->x() + label->width(), panel->width());
    // Taken before the OK is clicked, since the panel is gone afterwards.
    const QImage shot = Keep(d, "validation-notice");
    // The white text is drawn on the red panel.
    EXPECT_GT(Drawn(shot, *label, *WindowOf(d)), 0.05);
    // The panel's OK takes the panel away, on screen too.
    Click(d.fValiButton);
    EXPECT_FALSE(d.fValiPic.Visible());
    EXPECT_FALSE(panel->isVisible());
    // The notice's OK closes only the panel. The dialog itself is still open and has to be
    // answered, here with the second button, which gives 2.
    Click(Button(d, "&Cancel"));
  });
  std::string message, vf = settings_, vs, details;
  std::int32_t validate_button = -1;
  std::shared_ptr<Msgbxform> dialog;
  EXPECT_EQ(MB_DialogValidated("Options", Variant(std::string("&OK|&Cancel")), Variant(std::string("Esc=2|")), "",
                               "Opts", "Def", defs, message, vf, vs, validate_button, details, dialog),
            2);
  // Neither the refused text nor the cancelled dialog has written anything, so the entry is still
  // 5.
  EXPECT_EQ(INI_GetV("Main", "Count", settings_, INI_MissingMode::kMarker), "5");
  EXPECT_EQ(answered_, 2);
}

TEST_F(QtDialogsTest, LabelsUnderlineTheirAccessKeyAndShowADoubledAmpersandOnce) {
  const std::string defs = "C:\\Velto Data\\param\\screens.ini";
  INI_PutV("Opts", "Def", "OptsList|Ctls", defs);
  INI_PutV("OptsList", "Ctls", "{Label|W|Cap|0|}|{_TextBox|W||1|}", defs);
  INI_PutV("OptsList", "W", "3000", defs);
  // A label's "&" is a character; "#H160#" marks its access key.
  INI_PutV("OptsList", "Cap", "Salt & #H160#pepper:", defs);
  INI_PutV("Opts", "1", "Main|Count|", defs);
  INI_PutV("Main", "Count", "5", settings_);
  // Stays empty when no visible label has the expected caption, and the search at the end then
  // fails.
  std::string shown;
  WhenShown([&](Msgbxform& d) {
    for (std::int32_t i : d.fLabel.Indexes()) {
      // In the model's caption the literal "&" is doubled and the marker has become a single "&"
      // before the p.
      if (d.fLabel(i).Visible() && d.fLabel(i).Caption() == "Salt && &pepper:") {
        auto* label = qobject_cast<QLabel*>(WidgetOf(d.fLabel(i)));
        if (label != nullptr) shown = label->text().toStdString();
      }
    }
    Keep(d, "label-access-key");
    Click(d.fButton(1));
  });
  std::string message, vf = settings_, vs, details;
  std::int32_t validate_button = -1;
  std::shared_ptr<Msgbxform> dialog;
  MB_DialogValidated("Options", Variant(std::string()), Variant(std::string()), "", "Opts", "Def", defs, message, vf,
                     vs, validate_button, details, dialog);
  // Qt gets rich text: "&&" arrives as one escaped ampersand and "&p" as an underlined p.
  // Searching for the piece allows for markup around it.
  EXPECT_NE(shown.find("Salt &amp; <u>p</u>epper:"), std::string::npos) << shown;
  EXPECT_EQ(answered_, 1);
}

TEST_F(QtDialogsTest, TwoListDialogShowsBothLists) {
  // Both bounds are inclusive, so all holds four items and chosen holds one.
  L_ListS all(0, 3), chosen(0, 0);
  all(0) = "Gamma";
  all(1) = "Alpha";
  all(2) = "Delta";
  all(3) = "Beta";
  chosen(0) = "Delta";
  WhenShown([&](Msgbxform& d) {
    std::vector<QListWidget*> lists;
    for (std::int32_t i : d.fLBMulti2.Indexes()) {
      if (d.fLBMulti2(i).Visible()) lists.push_back(qobject_cast<QListWidget*>(WidgetOf(d.fLBMulti2(i))));
    }
    ASSERT_EQ(lists.size(), 2u);
    // Index order need not be screen order, so the lists are told apart by their x position: after
    // the swap, lists[0] is the left one.
    if (lists[0]->x() > lists[1]->x()) std::swap(lists[0], lists[1]);
    // Delta is already chosen, so three of the four items remain on the left, and Alpha leads
    // although Gamma comes first in all.
    EXPECT_EQ(lists[0]->count(), 3);
    EXPECT_EQ(lists[0]->item(0)->text(), "Alpha");
    ASSERT_EQ(lists[1]->count(), 1);
    EXPECT_EQ(lists[1]->item(0)->text(), "Delta");
    Keep(d, "two-list");
    Click(Button(d, "&OK"));
  });
  const L_ListL numbers;
  const L_ListS exclude;
  const VbArray<std::string> defs, vals;
  const ARR_Tbl lists;
  MbxMultiSelectArgs args;
  args.ItemWord = "Rule";
  args.UpDown = true;
  args.WordFilter = true;
  EXPECT_EQ(MBX_MultiSelect(chosen, all, numbers, exclude, defs, vals, lists, args), 2);
  EXPECT_EQ(answered_, 1);
}

TEST_F(QtDialogsTest, ProgressWindowMidTaskPaintsTheBarToTheModelsWidth) {
  std::int32_t n = 0;
  progress::PIS_Start("Checking pages", "page", 20, "", n, 0, kPisStopAsk);
  double done = 9;
  // With 9 of 20 done and page 10 in hand the bar is expected at half, that is 10 of 20, not at 45
  // percent.
  progress::PIS_Update(done, "page 10", n, kTrue, kFalse);  // half done
  // No modal loop runs here, so pending events are handled by hand before the window is looked at.
  platform::DoEvents();
  ProgressInfoform& w = *PIS_State().reports[static_cast<std::size_t>(n)].window;
  QWidget* window = WindowOf(w);
  ASSERT_NE(window, nullptr);
  const QImage shot = Keep(w, "progress");
  // Along the bar's second row (above the percentage label that sits on
  // it): green up to the model's half, white after.
  QWidget* bar = WidgetOf(w.fOpProgressBarpicture);
  ASSERT_NE(bar, nullptr);
  // A frame's border is not part of the bar, so only the contents rectangle is measured when the
  // widget is a QFrame.
  const QRect inside = qobject_cast<QFrame*>(bar) ? qobject_cast<QFrame*>(bar)->contentsRect() : bar->rect();
  const QPoint origin = bar->mapTo(window, inside.topLeft());
  const int y = origin.y() + 1;
  int green = 0, white = 0;
  for (int x = origin.x(); x < origin.x() + inside.width(); ++x) {
    const QColor c = shot.pixelColor(x, y);
    green += c == QColor(0, 255, 0) ? 1 : 0;
    white += c == QColor(255, 255, 255) ? 1 : 0;
  }
  const int half = Pixels(w.fOpProgressBarpicture.Width() / 2.0);
  EXPECT_NEAR(green, half, 1);
  // Green and white together must fill the row, with one pixel to spare; a third colour in the bar
  // would make the sum fall short.
  EXPECT_NEAR(green + white, inside.width(), 1);
  progress::PIS_Done(n, kFalse);
  // PIS_Done takes the Qt window away, so the form no longer has one.
  EXPECT_EQ(WindowOf(w), nullptr);
}

}  // namespace
}  // namespace velto::testing
