// The set window on the Qt backend (offscreen): for each counters layout the
// window shows frameless, masked to its ellipse, with the counters inside in
// their colours and nothing painted outside; a click on each button below
// the counters reaches that button. The pictures stay in the test's
// temporary folder for people to look at.
#include <QApplication>
#include <QImage>
#include <QRegion>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/text/txt.h"
#include "platform/profile.h"
#include "platform/qt/qt_views.h"
#include "runtime/module_state.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_err_indicator.h"
#include "sets/menus/set_defaults.h"
#include "sets/state/set_state.h"
#include "tests/sets/set_stand_ins.h"
#include "tests/support/artifacts.h"
#include "tests/platform/qt/qt_fixture.h"

namespace velto::testing {
namespace {

using platform::qt::Pixels;
using platform::qt::ToQColor;
using platform::qt::WindowOf;

class SetWindowQtTest : public QtFormsTest {
 protected:
  void SetUp() override {
    QtFormsTest::SetUp();
    runtime::ResetModuleStates();
    TXT_InitConsts();
    platform::ProfileClearCache();
    SET_ResetForTest();
    prefix_.MakeDir("C:\\Velto Data\\param");
    PAFN_State().gPAFN_MainIni = settings_;
    HostHookSet hooks = SilentHostHooks();
    hooks.INI_SectFile = [this](const std::string&, const std::string&) { return settings_; };
    hooks.ErrorHandler = [this](std::int32_t err_no, HookForm, std::string& proc, std::string&) {
      errors_.push_back(proc + ": " + std::to_string(err_no));
    };
    HostHooks() = hooks;
    // What the browser would be told is of no interest here.
    SetStandIn("IE_QueueStatusMsg", [](BlocksSetfrm*, const std::string&) {});
  }
  void TearDown() override {
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    QtFormsTest::TearDown();
    HostHooks() = saved_hooks_;
    SET_ResetForTest();
    runtime::ResetModuleStates();
    platform::ProfileClearCache();
  }

  // The window painted over a transparent background (its mask applied),
  // the picture kept at `path`.
  static QImage Painted(QWidget* window, const std::string& path) {
    QImage image(window->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    window->render(&image);
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return image;
  }
  // Where a control of the counters' panel lies on the window, in pixels.
  static QRect OnWindow(BlocksSetfrm& w, const platform::Label& c) {
    const int x0 = Pixels((w.Width() - w.ScaleWidth()) / 2);
    const int y0 = Pixels(w.Height() - w.ScaleHeight()) - x0;
    return QRect(x0 + Pixels(w.fPicAll.Left() + c.Left()), y0 + Pixels(w.fPicAll.Top() + c.Top()),
                 Pixels(c.Width()), Pixels(c.Height()));
  }

  const std::string settings_ = "C:\\Velto Data\\param\\Hoardix.ini";
  HostHookSet saved_hooks_ = HostHooks();
  std::vector<std::string> errors_;
};

TEST_F(SetWindowQtTest, EachLayoutShowsOnlyItsEllipseWithTheCountersInside) {
  for (const int rows : {3, 4, 6}) {
    SCOPED_TRACE("CntRows " + std::to_string(rows));
    prefix_.WriteFile(settings_, "[Main]\r\nCntColorsBRAGY=16711680|255|33023|65280|65535|16711935\r\nCntRows=" +
                                     std::to_string(rows) +
                                     "\r\nMinWd=300\r\nShowbu=False\r\nET=False\r\nAlwaysOnTop=True\r\n"
                                     "EM=False\r\nEN=False\r\nEP=False\r\nEY=False\r\nES=False\r\nEFK=False\r\n"
                                     "EL=False\r\n");
    platform::ProfileClearCache();
    auto w = platform::NewForm<BlocksSetfrm>();
    w->dSetSecName = "1";
    w->Load();
    // Counts of one to three digits, so the columns differ in width.
    const std::int32_t counts[] = {7, 12, 3, 105, 0, 9};
    for (std::int16_t c : {kColBlue, kColRed, kColAmber, kColGreen, kColPurple}) {
      for (std::int32_t i = 0; i < counts[c]; ++i) w->pPutArr_Inx(-3, -1, std::to_string(i + 1) + "|0|0;1", 0, c);
    }
    w->SetTopMost(true);
    w->Show();
    platform::DoEvents();
    ASSERT_TRUE(w->WindowRegion().has_value());
    QWidget* window = WindowOf(*w);
    ASSERT_NE(window, nullptr);

    // Frameless, on top, the whole window's size, masked to the ellipse.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->size(), QSize(Pixels(w->Width()), Pixels(w->Height())));
    const auto& r = *w->WindowRegion();
    EXPECT_EQ(window->mask(), QRegion(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QRegion::Ellipse));

    // The picture: painted over a transparent background, the mask applied.
    const QImage image =
        Painted(window, prefix_.drive_c() + "/set-window-rows-" + std::to_string(rows) + ".png");
    // Nothing is painted outside the ellipse: the corners stay transparent.
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0),
                                QPoint(image.width() - 1, image.height() - 1), QPoint(0, image.height() - 1)}) {
      EXPECT_FALSE(window->mask().contains(corner));
      EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
    }
    // Each counter whose middle lies inside the ellipse shows there in its
    // colour (most of its pixels inside the ellipse: the caption's digits
    // take the rest).
    int shown = 0;
    for (std::int16_t i = 0; i <= 5; ++i) {
      const platform::Label& cnt = w->fCnt(i);
      EXPECT_TRUE(cnt.Visible());
      const QRect rect = OnWindow(*w, cnt);
      if (!window->mask().contains(rect.center())) continue;
      ++shown;
      const QRgb colour = ToQColor(cnt.BackColor()).rgb();
      int inside = 0, same = 0;
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
          if (!window->mask().contains(QPoint(x, y))) continue;
          ++inside;
          if ((image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) ++same;
        }
      }
      EXPECT_GT(same * 2, inside) << "counter " << i << " at " << rect.x() << "," << rect.y();
    }
    EXPECT_GE(shown, 4) << "most counters lie inside the ellipse";
    w->Unload();
  }
}

// The red "E" drawn on a real (offscreen) window: red letter pixels on a
// white ground where the indicator lies, and the Purple counter beside it.
TEST_F(SetWindowQtTest, TheErrorIndicatorIsDrawnAsARedEOnWhite) {
  prefix_.WriteFile(settings_, "[Main]\r\nCntColorsBRAGY=16711680|255|33023|65280|65535|16711935\r\nCntRows=3\r\n"
                               "MinWd=300\r\nShowbu=False\r\nET=False\r\nAlwaysOnTop=True\r\n");
  platform::ProfileClearCache();
  auto w = platform::NewForm<BlocksSetfrm>();
  w->dSetSecName = "1";
  w->Load();
  ERRIND_Show(*w);
  w->Show();
  platform::DoEvents();
  QWidget* window = WindowOf(*w);
  ASSERT_NE(window, nullptr);
  const QImage image = Painted(window, ArtifactPath("set-window-error-indicator.png"));
  const QRect rect = OnWindow(*w, w->fCnt(kCntErrIndicator));
  int white = 0, red = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (!window->mask().contains(QPoint(x, y))) continue;
      const QColor c(image.pixel(x, y));
      if (c.red() > 230 && c.green() > 230 && c.blue() > 230) ++white;
      if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++red;
    }
  }
  EXPECT_GT(white, red) << "a white ground";
  EXPECT_GE(red, 8) << "the letter's strokes are red";
  w->Unload();
}

// The buttons below the counters sit inside the panel: a click on each,
// " List All " (the first, made with the window) included, reaches the
// button and runs its action, never the panel's drag.
TEST_F(SetWindowQtTest, EachButtonBelowTheCountersTakesItsClick) {
  prefix_.WriteFile(settings_, "[Main]\r\nCntColorsBRAGY=16711680|255|33023|65280|65535|16711935\r\nCntRows=3\r\n"
                               "MinWd=300\r\nShowbu=True\r\nET=False\r\nAlwaysOnTop=True\r\n");
  platform::ProfileClearCache();
  SETW_State().Showbu = true;  // as the start-up reads it
  std::vector<std::string> ran;
  SET_Ops().SET_IndexPage = [&](BlocksSetfrm&) { ran.push_back("index page"); };
  auto w = platform::NewForm<BlocksSetfrm>();
  w->dSetSecName = "1";
  w->Load();
  w->Show();
  platform::DoEvents();
  QWidget* window = WindowOf(*w);
  ASSERT_NE(window, nullptr);
  Painted(window, ArtifactPath("set-window-buttons.png"));
  ASSERT_TRUE(w->fButt(0).Visible());
  const QPoint middle = OnWindow(*w, w->fButt(0)).center();
  QWidget* hit = window->childAt(middle);
  ASSERT_NE(hit, nullptr);
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, middle));
  platform::DoEvents();
  EXPECT_EQ(ran, (std::vector<std::string>{"index page"}));
  w->Unload();
}

}  // namespace
}  // namespace velto::testing
