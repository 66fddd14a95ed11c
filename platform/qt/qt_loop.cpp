#include "platform/qt/qt_loop.h"

#include <cerrno>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

namespace velto::platform::qt {

namespace {

// poll() without waiting, retried when a signal interrupts it.
int PollNow(std::vector<pollfd>& fds) {
  for (;;) {
    int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), 0);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

QtLoopBackend::QtLoopBackend() = default;
QtLoopBackend::~QtLoopBackend() = default;

void QtLoopBackend::SyncNotifiers(const std::vector<pollfd>& fds) {
  std::map<int, short> wanted;
  for (const pollfd& p : fds) wanted[p.fd] |= p.events;
  for (auto it = notifiers_.begin(); it != notifiers_.end();) {
    it = wanted.count(it->first) != 0 ? std::next(it) : notifiers_.erase(it);
  }
  auto make = [this](int fd, QSocketNotifier::Type type) {
    auto n = std::make_unique<QSocketNotifier>(fd, type);
    QObject::connect(n.get(), &QSocketNotifier::activated, [this] { woken_ = true; });
    return n;
  };
  for (const auto& [fd, events] : wanted) {
    Notifiers& n = notifiers_[fd];
    if ((events & POLLIN) != 0 && !n.read) n.read = make(fd, QSocketNotifier::Read);
    if ((events & POLLIN) == 0) n.read.reset();
    if ((events & POLLOUT) != 0 && !n.write) n.write = make(fd, QSocketNotifier::Write);
    if ((events & POLLOUT) == 0) n.write.reset();
  }
}

void QtLoopBackend::SetNotifiersEnabled(bool enabled) {
  for (auto& [fd, n] : notifiers_) {
    if (n.read) n.read->setEnabled(enabled);
    if (n.write) n.write->setEnabled(enabled);
  }
}

int QtLoopBackend::Wait(std::vector<pollfd>& fds, int timeout_ms) {
  if (before_wait_) before_wait_();
  // 1. Something ready already, or no wait asked for: the poll answers.
  int ready = PollNow(fds);
  if (ready != 0 || timeout_ms == 0) return ready;

  // 2. Wait in Qt's dispatcher for a descriptor, the time-out or a display
  // event, whichever comes first; the display event is handled inside.
  SyncNotifiers(fds);
  SetNotifiersEnabled(true);
  woken_ = false;
  QTimer deadline;
  if (timeout_ms > 0) {
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, [this] { woken_ = true; });
    deadline.start(timeout_ms);
  }
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // An end of the program that Velto's application object stopped inside
  // Qt's frames goes on from here.
  if (EndRequested()) EndProgram(EndCode());
  // 3. Notifiers stay off between waits: the readiness they report belongs to
  // this wait, and nested waits enable their own.
  SetNotifiersEnabled(false);
  return PollNow(fds);
}

void QtLoopBackend::Dispatch() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (EndRequested()) EndProgram(EndCode());
  if (before_wait_) before_wait_();
}

}  // namespace velto::platform::qt
