// One loop under Qt: a modal message box opened from a timer tick, while 16
// loopback connections transfer data, leaves the transfers and the timer
// running; the box answers the button clicked.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/msg_box.h"
#include "tests/platform/qt/qt_fixture.h"

namespace velto::platform {
namespace {

class QtLoopTest : public velto::testing::QtFormsTest {};

using qt::WidgetOf;
using qt::WindowOf;

constexpr int kConnections = 16;
constexpr std::size_t kBytesEach = 256 * 1024;

void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A loopback TCP connection: the writer sends kBytesEach bytes as the socket
// takes them, the reader counts what arrives; both on the loop.
struct Transfer {
  int writer = -1, reader = -1;
  std::size_t sent = 0, received = 0;
  ~Transfer() {
    if (writer >= 0) {
      UnwatchFd(writer);
      ::close(writer);
    }
    if (reader >= 0) {
      UnwatchFd(reader);
      ::close(reader);
    }
  }
};

TEST_F(QtLoopTest, ModalBoxFromATimerTickKeepsSocketsAndTimersRunning) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, kConnections), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);

  std::vector<std::unique_ptr<Transfer>> transfers;
  for (int i = 0; i < kConnections; ++i) {
    auto t = std::make_unique<Transfer>();
    t->writer = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(t->writer, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    t->reader = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(t->reader, 0);
    NonBlocking(t->writer);
    NonBlocking(t->reader);
    transfers.push_back(std::move(t));
  }
  ::close(listener);

  auto all_done = [&] {
    for (const auto& t : transfers) {
      if (t->received < kBytesEach) return false;
    }
    return true;
  };
  // The sockets only start once the box is open, so every byte moves while
  // the modal box waits.
  auto start_transfers = [&] {
    static const std::vector<char> chunk(16 * 1024, 'x');
    for (auto& tp : transfers) {
      Transfer* t = tp.get();
      WatchFd(t->writer, kIoWrite, [t](int fd, unsigned) {
        const std::size_t left = kBytesEach - t->sent;
        ssize_t n = ::send(fd, chunk.data(), std::min(left, chunk.size()), MSG_NOSIGNAL);
        if (n > 0) t->sent += static_cast<std::size_t>(n);
        if (t->sent >= kBytesEach) UnwatchFd(fd);
      });
      WatchFd(t->reader, kIoRead, [t](int fd, unsigned) {
        char buf[16 * 1024];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) t->received += static_cast<std::size_t>(n);
      });
    }
  };

  // One timer opens the box from its tick; another keeps its rate meanwhile
  // (a timer never re-enters its own tick).
  int ticks = 0, ticks_at_open = -1, ticks_at_answer = -1;
  std::int16_t answer = 0;
  LoopTimer opener([&] {
    if (ticks_at_open >= 0) return;
    ticks_at_open = ticks;
    start_transfers();
    answer = MsgBox("Keep going?", vbYesNo, "Velto");
  });
  opener.SetInterval(30);
  opener.SetEnabled(true);
  LoopTimer timer([&] { ++ticks; });
  timer.SetInterval(10);
  timer.SetEnabled(true);

  // The "user" answers No once the transfers are through and the timer went
  // on ticking under the box.
  const auto started = std::chrono::steady_clock::now();
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    const bool give_up = std::chrono::steady_clock::now() - started > std::chrono::seconds(60);
    if (box == nullptr || (!give_up && (!all_done() || ticks < ticks_at_open + 5))) return;
    ticks_at_answer = ticks;
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == "No") b->click();
    }
  });
  user.start(5);

  ASSERT_TRUE(RunNestedUntil([&] { return answer != 0; }, 120000));
  EXPECT_EQ(answer, vbNo);
  EXPECT_TRUE(all_done()) << "every connection finished while the box was open";
  EXPECT_GE(ticks_at_answer - ticks_at_open, 5) << "the timer kept ticking under the box";
}

class StepForm : public Form {
 public:
  explicit StepForm(std::string name) : Form(name) {
    SetCaption(name);
    Move(0, 0, 4000, 3000);
    fGo.Move(120, 120, 1215, 375);
    fGo.SetCaption("Go");
  }
  CommandButton& fGo = Add<CommandButton>("fGo");
};

// A timer tick shows a modal form, whose button shows a second modal form;
// other timers keep ticking under both (one runs DoEvents in its tick), and
// the modal levels unwind in order as the user closes them.
TEST_F(QtLoopTest, NestedModalFormsFromATimerTickUnwindInOrder) {
  std::vector<std::string> log;
  auto outer = NewForm<StepForm>("Outer");
  auto inner = NewForm<StepForm>("Inner");
  outer->fGo.Click = [&] {
    log.push_back("inner shown");
    inner->Show(vbModal);
    log.push_back("inner closed");
  };
  inner->fGo.Click = [&] { inner->Unload(); };

  bool opened = false;
  LoopTimer opener([&] {
    if (opened) return;
    opened = true;
    outer->Show(vbModal);
    log.push_back("outer closed");
  });
  opener.SetInterval(20);
  opener.SetEnabled(true);
  // One timer runs DoEvents in its tick (the user's clicks may land inside
  // it, and it then waits for them to return); another only counts.
  LoopTimer busy([] { DoEvents(); });
  busy.SetInterval(10);
  busy.SetEnabled(true);
  int ticks = 0, ticks_when_inner = -1;
  LoopTimer steady([&] { ++ticks; });
  steady.SetInterval(10);
  steady.SetEnabled(true);

  // The user: clicks Go on the outer form, waits for some ticks under the
  // inner one, clicks its Go, then closes the outer form with its close box.
  // Each act runs from a timer of its own, since Qt never fires a timer again
  // while its own tick is still running (the click opens a modal level).
  bool acting = false;
  auto act = [&](std::function<void()> what) {
    acting = true;
    QTimer::singleShot(0, [&acting, what] {
      acting = false;
      what();
    });
  };
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    Form* top = TopModalForm();
    QWidget* modal = top != nullptr ? WindowOf(*top) : nullptr;
    if (modal == nullptr || acting) return;
    if (modal == WindowOf(*outer) && log.empty()) {
      act([&] { QTest::mouseClick(WidgetOf(outer->fGo), Qt::LeftButton); });
    } else if (inner->IsLoaded() && modal == WindowOf(*inner)) {
      if (ticks_when_inner < 0) ticks_when_inner = ticks;
      if (ticks >= ticks_when_inner + 5) act([&] { QTest::mouseClick(WidgetOf(inner->fGo), Qt::LeftButton); });
    } else if (modal == WindowOf(*outer) && log.size() == 2) {
      act([modal] { modal->close(); });
    }
  });
  user.start(5);

  ASSERT_TRUE(RunNestedUntil([&] { return log.size() == 3; }, 60000)) << log.size();
  EXPECT_EQ(log, (std::vector<std::string>{"inner shown", "inner closed", "outer closed"}));
  EXPECT_GE(ticks - ticks_when_inner, 5) << "the timer ticked under the inner form";
  EXPECT_FALSE(outer->IsLoaded());
}

}  // namespace
}  // namespace velto::platform
