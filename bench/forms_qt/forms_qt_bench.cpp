// The Qt backend beside the headless one, in the same run:
// - loop latency: a posted window message to its handler, while 16 loopback
//   connections keep the loop busy;
// - timer jitter: how far a 10 ms timer's ticks stray from 10 ms under the
//   same load;
// - filling a list box with 50,000 items and a grid with 10,000 rows through
//   the model and shown by the backend, against the same fill of plain Qt
//   widgets shown in a window of their own (the ratio is printed).
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
// Usage: forms_qt_bench
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/colors.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/list_box.h"
#include "platform/forms/form.h"
#include "platform/loop.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_views.h"
#include "platform/window.h"
#include "runtime/paths.h"
#include "tests/support/loopback_listen.h"

namespace {

using namespace velto::platform;
using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// 16 loopback connections that send to each other without end while watched.
class BusySockets {
 public:
  BusySockets() {
    std::uint16_t port = 0;
    int listener = velto::testing::ListenLoopback(16, port, 0);
    sockaddr_in addr = velto::testing::LoopbackAddress(port);
    for (int i = 0; i < 16; ++i) {
      int a = ::socket(AF_INET, SOCK_STREAM, 0);
      ::connect(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      int b = ::accept(listener, nullptr, nullptr);
      for (int fd : {a, b}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      fds_.push_back(a);
      fds_.push_back(b);
    }
    ::close(listener);
  }
  ~BusySockets() {
    Stop();
    for (int fd : fds_) ::close(fd);
  }
  void Start() {
    static char chunk[4096] = {};
    for (std::size_t i = 0; i < fds_.size(); i += 2) {
      WatchFd(fds_[i], kIoWrite, [](int fd, unsigned) {
        [[maybe_unused]] ssize_t n = ::send(fd, chunk, sizeof chunk, MSG_NOSIGNAL);
      });
      WatchFd(fds_[i + 1], kIoRead, [](int fd, unsigned) {
        char buf[4096];
        [[maybe_unused]] ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      });
    }
  }
  void Stop() {
    for (int fd : fds_) UnwatchFd(fd);
  }

 private:
  std::vector<int> fds_;
};

struct LoopFigures {
  double latency_median_us = 0, latency_p99_us = 0;
  double jitter_mean_us = 0, jitter_max_us = 0;
};

LoopFigures MeasureLoop() {
  LoopFigures out;
  BusySockets sockets;
  sockets.Start();

  // 1. Posted message to handler.
  Clock::time_point posted;
  std::vector<double> latencies;
  bool handled = false;
  Hwnd hwnd = CreateWindow("BenchWindow", {}, [&](Hwnd, std::uint32_t msg, WParam, LParam) -> LResult {
    if (msg == WM_USER) {
      latencies.push_back(Micros(Clock::now() - posted));
      handled = true;
    }
    return 0;
  });
  for (int i = 0; i < 2000; ++i) {
    handled = false;
    posted = Clock::now();
    PostMessage(hwnd, WM_USER);
    RunNestedUntil([&] { return handled; });
  }
  DestroyWindow(hwnd);
  std::sort(latencies.begin(), latencies.end());
  out.latency_median_us = latencies[latencies.size() / 2];
  out.latency_p99_us = latencies[latencies.size() * 99 / 100];

  // 2. A 10 ms timer's ticks.
  std::vector<double> ticks;
  LoopTimer timer([&] { ticks.push_back(Micros(Clock::now().time_since_epoch())); });
  timer.SetInterval(10);
  timer.SetEnabled(true);
  RunNestedUntil([&] { return ticks.size() >= 201; });
  timer.SetEnabled(false);
  double sum = 0, worst = 0;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const double stray = std::abs(ticks[i] - ticks[i - 1] - 10000.0);
    sum += stray;
    worst = std::max(worst, stray);
  }
  out.jitter_mean_us = sum / static_cast<double>(ticks.size() - 1);
  out.jitter_max_us = worst;
  sockets.Stop();
  return out;
}

class FillForm : public Form {
 public:
  FillForm() : Form("FillForm") {
    Move(0, 0, 9000, 7000);
    fList.Move(120, 120, 4000, 6000);
    fGrid.Move(4200, 120, 4500, 6000);
    fGrid.SetCols(4);
    fGrid.SetRows(1);
  }
  ListBox& fList = Add<ListBox>("fList");
  FlexGrid& fGrid = Add<FlexGrid>("fGrid");
};

std::string Item(int i) { return "C:\\Velto Data\\pages\\page" + std::to_string(i) + ".htm"; }

void PrintLoop(const char* name, const LoopFigures& f) {
  std::printf("%-9s posted message -> handler: median %.1f us, p99 %.1f us; "
              "10 ms timer: mean stray %.0f us, worst %.0f us\n",
              name, f.latency_median_us, f.latency_p99_us, f.jitter_mean_us, f.jitter_max_us);
}

}  // namespace

int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char prefix[] = "/tmp/velto-bench-XXXXXX";
  if (::mkdtemp(prefix) == nullptr) return 1;
  velto::runtime::SetPrefix(prefix);

  // Headless first, then Qt, in the same process.
  const LoopFigures headless = MeasureLoop();
  if (!qt::InstallQtBackend()) {
    std::fprintf(stderr, "Qt cannot start\n");
    return 1;
  }
  const LoopFigures with_qt = MeasureLoop();
  PrintLoop("headless", headless);
  PrintLoop("qt", with_qt);
  std::printf("loop latency ratio qt/headless (median): %.2f\n",
              with_qt.latency_median_us / headless.latency_median_us);

  // Fills: through the model and the backend (drawn once the loop passes),
  // against plain widgets.
  auto form = NewForm<FillForm>();
  form->Show();
  const auto t0 = Clock::now();
  for (int i = 0; i < 50000; ++i) form->fList.AddItem(Item(i));
  DoEvents();
  const auto t1 = Clock::now();
  for (int i = 0; i < 10000; ++i) form->fGrid.AddItem(Item(i) + "\t200\t12345\tdone");
  DoEvents();
  const auto t2 = Clock::now();

  // The plain widgets are shown as the backend shows the model's: in a
  // window of the form's size, at the controls' places, the grid without
  // headers, so both sides lay out and paint what they hold.
  QWidget plain_window;
  plain_window.resize(qt::Pixels(form->Width()), qt::Pixels(form->Height()));
  QListWidget plain_list(&plain_window);
  plain_list.setGeometry(qt::Pixels(form->fList.Left()), qt::Pixels(form->fList.Top()),
                         qt::Pixels(form->fList.Width()), qt::Pixels(form->fList.Height()));
  QTableWidget plain_grid(1, 4, &plain_window);
  plain_grid.setGeometry(qt::Pixels(form->fGrid.Left()), qt::Pixels(form->fGrid.Top()),
                         qt::Pixels(form->fGrid.Width()), qt::Pixels(form->fGrid.Height()));
  plain_grid.horizontalHeader()->hide();
  plain_grid.verticalHeader()->hide();
  plain_window.show();
  QCoreApplication::processEvents();
  const auto p0 = Clock::now();
  for (int i = 0; i < 50000; ++i) plain_list.addItem(QString::fromStdString(Item(i)));
  QCoreApplication::processEvents();
  const auto p1 = Clock::now();
  for (int i = 0; i < 10000; ++i) {
    const int row = plain_grid.rowCount();
    plain_grid.insertRow(row);
    plain_grid.setItem(row, 0, new QTableWidgetItem(QString::fromStdString(Item(i))));
    plain_grid.setItem(row, 1, new QTableWidgetItem(QStringLiteral("200")));
    plain_grid.setItem(row, 2, new QTableWidgetItem(QStringLiteral("12345")));
    plain_grid.setItem(row, 3, new QTableWidgetItem(QStringLiteral("done")));
  }
  QCoreApplication::processEvents();
  const auto p2 = Clock::now();
  const double list_ms = Micros(t1 - t0) / 1000, grid_ms = Micros(t2 - t1) / 1000;
  const double plain_list_ms = Micros(p1 - p0) / 1000, plain_grid_ms = Micros(p2 - p1) / 1000;
  std::printf("list box 50,000 items: model+qt %.1f ms, plain QListWidget %.1f ms, ratio %.2f\n",
              list_ms, plain_list_ms, list_ms / plain_list_ms);
  std::printf("grid 10,000 rows:      model+qt %.1f ms, plain QTableWidget %.1f ms, ratio %.2f\n",
              grid_ms, plain_grid_ms, grid_ms / plain_grid_ms);
  form->Unload();
  qt::UninstallQtBackend();
  std::filesystem::remove_all(prefix);
  return 0;
}
