#include "platform/window.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/process.h"
#include "runtime/name_exchange.h"
#include "runtime/paths.h"
#include "runtime/text.h"

namespace velto::platform {
namespace {

// ---- The run folder ---------------------------------------------------------
//
// <prefix>/run/windows/w-<pid>-<instance>-<hwnd>.win
//     one entry per published window, exclusively flocked by its owner for the
//     window's life. An entry is written under a ".tmp-" name, locked, then
//     renamed into place; a caption change renames its new entry over the old
//     one, so the name stays in the folder for the window's whole life and a
//     reader that listed it can always open it. The owner removes an entry's
//     name before it lets the lock go: a reader that can take the lock of the
//     file its name still leads to has found the entry of a dead process, and
//     removes it. A lock that could be taken on a file the name no longer
//     leads to was let go by a caption change (or a window that went), and
//     says nothing of its owner.
// <prefix>/run/windows/captions/<hash>.lock
//     one per caption: every published window holds a shared lock on its
//     caption's file, a window that must be unique an exclusive one taken
//     without waiting, so of several processes racing for a caption exactly
//     one wins.
// <prefix>/run/inbox/<pid>-<instance>
//     the FIFO through which other processes post messages to this one's
//     windows; fixed-size records, each written in one write (atomic).

constexpr std::size_t kMaxEntryBytes = 16 * 1024;
constexpr std::uint32_t kInboxMagic = 0x56574d31;  // "VWM1"

struct InboxRecord {
  std::uint32_t magic;
  std::uint32_t msg;
  std::int32_t hwnd;
  std::int32_t sender_pid;
  std::uint64_t wparam;
  std::int64_t lparam;
};
static_assert(sizeof(InboxRecord) == 32);

std::string RunFolder() { return runtime::Prefix() + "/run"; }
std::string WindowsFolder() { return RunFolder() + "/windows"; }
std::string CaptionsFolder() { return WindowsFolder() + "/captions"; }
std::string InboxFolder() { return RunFolder() + "/inbox"; }

void MakeFolders() {
  for (const std::string& dir : {runtime::Prefix(), RunFolder(), WindowsFolder(), CaptionsFolder(),
                                 InboxFolder()}) {
    ::mkdir(dir.c_str(), 0700);
  }
}

// Runs `make` (a call that makes a file in the run folder, false with errno
// set when it failed); a failure for a missing folder makes the run folders
// and tries once more. The folders are made only when missing, so a window
// shown costs no failing mkdir calls, and one removed meanwhile (by a clean-up
// or a test's fresh prefix) is made again on first need.
template <class Make>
bool InRunFolders(Make&& make) {
  if (make()) return true;
  if (errno != ENOENT) return false;
  MakeFolders();
  return make();
}

std::string Hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string InboxPath(std::int32_t pid, std::uint64_t instance) {
  return InboxFolder() + "/" + std::to_string(pid) + "-" + Hex(instance);
}

std::uint64_t CaptionHash(std::string_view caption) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : caption) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string CaptionLockPath(std::string_view caption) {
  return CaptionsFolder() + "/" + Hex(CaptionHash(caption)) + ".lock";
}

// Captions may hold any byte; the entry keeps them %-escaped on one line.
std::string Escape(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == '%' || c == 0x7f) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}


std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const int hi = i + 2 < s.size() && s[i] == '%' ? runtime::HexDigitValue(s[i + 1]) : -1;
    const int lo = hi >= 0 ? runtime::HexDigitValue(s[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct Entry {
  WindowEntryInfo info;
  Hwnd hwnd = 0;  // the handle in its owner process
};

// Reads "key=value" lines; false when a required field is missing.
bool ParseEntry(std::string_view text, Entry& e) {
  bool have_pid = false, have_instance = false, have_hwnd = false, have_caption = false;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    std::string value(line.substr(eq + 1));
    if (key == "pid") {
      e.info.pid = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10));
      have_pid = e.info.pid > 0;
    } else if (key == "instance") {
      e.info.instance = std::strtoull(value.c_str(), nullptr, 16);
      have_instance = true;
    } else if (key == "hwnd") {
      e.hwnd = static_cast<Hwnd>(std::strtol(value.c_str(), nullptr, 10));
      have_hwnd = e.hwnd > 0;
    } else if (key == "program") {
      e.info.program = Unescape(value);
    } else if (key == "class") {
      e.info.class_name = Unescape(value);
    } else if (key == "caption") {
      e.info.caption = Unescape(value);
      have_caption = true;
    }
  }
  return have_pid && have_instance && have_hwnd && have_caption;
}

std::string EntryName(std::int32_t pid, std::uint64_t instance, Hwnd hwnd) {
  return "w-" + std::to_string(pid) + "-" + Hex(instance) + "-" + std::to_string(hwnd) + ".win";
}

bool SameFile(int fd, const std::string& path) {
  struct stat by_fd {}, by_name {};
  return ::fstat(fd, &by_fd) == 0 && ::stat(path.c_str(), &by_name) == 0 && by_fd.st_dev == by_name.st_dev &&
         by_fd.st_ino == by_name.st_ino;
}

// Reads the entry of one name. False when the name leads to no live entry; an
// entry of a dead process is removed on the way (with its inbox).
bool ReadEntry(const std::string& path, Entry& out) {
  // A caption change may trade the file under the name between the open and
  // the lock; the name is then opened again.
  for (int tries = 0; tries < 64; ++tries) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[kMaxEntryBytes];
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      // Nobody holds this file. If the name still leads to it, its owner died
      // holding the window; otherwise the owner replaced or removed it.
      const bool dead = SameFile(fd, path);
      if (dead) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
        Entry gone;
        if (::unlink(path.c_str()) == 0 && n > 0 &&
            ParseEntry(std::string_view(buf, static_cast<std::size_t>(n)), gone)) {
          ::unlink(InboxPath(gone.info.pid, gone.info.instance).c_str());
        }
      }
      ::close(fd);
      if (dead) return false;
      continue;
    }
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    ::close(fd);
    return n > 0 && ParseEntry(std::string_view(buf, static_cast<std::size_t>(n)), out);
  }
  return false;
}

// The live entries of the run folder; entries of dead processes are removed
// on the way.
std::vector<Entry> ScanEntries() {
  std::vector<Entry> entries;
  const std::string folder = WindowsFolder();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return entries;
  std::vector<std::string> names;
  while (dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    if (name.size() > 6 && name.substr(0, 2) == "w-" && name.substr(name.size() - 4) == ".win") {
      names.emplace_back(name);
    }
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    Entry e;
    if (ReadEntry(folder + "/" + name, e)) entries.push_back(std::move(e));
  }
  return entries;
}

// ---- This process's windows ---------------------------------------------------

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return runtime::LCase(a) < runtime::LCase(b);
  }
};

struct Publication {
  int entry_fd = -1;
  std::string entry_path;
  int caption_fd = -1;  // lock on the caption's file (-1: none held)
};

struct Window {
  std::string class_name;
  std::string caption;
  std::string tag;
  WindowProc proc;
  Hwnd parent = 0;
  bool destroying = false;
  std::map<std::string, std::intptr_t, CaseInsensitiveLess> props;
  Publication pub;
};

struct Foreign {
  std::int32_t pid = 0;
  std::uint64_t instance = 0;
  Hwnd remote = 0;
};

struct WindowState {
  std::map<Hwnd, std::unique_ptr<Window>> own;
  std::map<Hwnd, Foreign> foreign;
  std::map<std::tuple<std::int32_t, std::uint64_t, Hwnd>, Hwnd> foreign_by_key;
  Hwnd next_handle = 0x100;
  int inbox_fd = -1;
  std::string inbox_path;
  bool exit_hook = false;
};

// The loop delivers queued messages through here.
void DispatchQueued(const Message& m) { SendMessage(m.hwnd, m.msg, m.wparam, m.lparam); }

WindowState& W() {
  static WindowState* state = [] {
    SetMessageDispatcher(&DispatchQueued);
    return new WindowState();  // outlives static destructors
  }();
  return *state;
}

Window* Own(Hwnd h) {
  auto it = W().own.find(h);
  return it == W().own.end() ? nullptr : it->second.get();
}

std::int32_t Pid() { return static_cast<std::int32_t>(::getpid()); }

Hwnd NewHandle() { return W().next_handle++; }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Takes the lock on a caption's file: exclusive (without waiting) for a
// unique caption, else shared when it can be had at once. -1 when the lock
// was not had.
int LockCaption(std::string_view caption, bool exclusive) {
  const std::string path = CaptionLockPath(caption);
  int fd = -1;
  if (!InRunFolders([&] { return (fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) >= 0; })) {
    return -1;
  }
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void RemoveEntry(Publication& pub) {
  if (pub.entry_fd >= 0) {
    ::unlink(pub.entry_path.c_str());  // the name goes before the lock
    CloseFd(pub.entry_fd);
  }
  pub.entry_path.clear();
}

void Unpublish(Window& w) {
  RemoveEntry(w.pub);
  CloseFd(w.pub.caption_fd);
}

void OnInboxReadable(int fd, unsigned) {
  InboxRecord records[32];
  for (;;) {
    ssize_t n = ::read(fd, records, sizeof records);
    if (n <= 0) return;
    for (ssize_t i = 0; i + static_cast<ssize_t>(sizeof(InboxRecord)) <= n;
         i += static_cast<ssize_t>(sizeof(InboxRecord))) {
      const InboxRecord& r = records[static_cast<std::size_t>(i) / sizeof(InboxRecord)];
      if (r.magic != kInboxMagic) continue;
      if (Window* w = Own(r.hwnd); w && !w->destroying) {
        QueueMessage(Message{r.hwnd, r.msg, r.wparam, r.lparam});
      }
    }
  }
}

void RemoveOwnRunFiles() {
  WindowState& s = W();
  for (auto& [h, w] : s.own) RemoveEntry(w->pub);
  if (!s.inbox_path.empty()) ::unlink(s.inbox_path.c_str());
}

// The inbox exists once this process has published a window; the loop
// watches it (again after a test reset the loop's watches).
void EnsureInbox() {
  WindowState& s = W();
  if (s.inbox_fd >= 0 && s.inbox_path != InboxPath(Pid(), ProcessInstanceId())) {
    // The prefix changed (tests): the inbox moves with it.
    UnwatchFd(s.inbox_fd);
    CloseFd(s.inbox_fd);
    ::unlink(s.inbox_path.c_str());
  }
  if (s.inbox_fd < 0) {
    s.inbox_path = InboxPath(Pid(), ProcessInstanceId());
    ::unlink(s.inbox_path.c_str());
    if (!InRunFolders([&] { return ::mkfifo(s.inbox_path.c_str(), 0600) == 0; })) return;
    // Opened for reading and writing so it never reports end of file while
    // no sender has it open.
    s.inbox_fd = ::open(s.inbox_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (s.inbox_fd < 0) return;
    if (!s.exit_hook) {
      s.exit_hook = true;
      std::atexit(RemoveOwnRunFiles);
    }
  }
  if (!IsFdWatched(s.inbox_fd)) WatchFd(s.inbox_fd, kIoRead, OnInboxReadable);
}

// Gives the staged entry the entry's name (runtime/name_exchange.h). Where
// the window already has an entry the two files trade names in one step and
// the old one, now under the staging name, is removed (its owner's lock
// still on it, so no reader takes it for a dead process's). Trading names
// rather than renaming over the old entry keeps ext4 from writing the entry
// out at once: milliseconds for every caption change of a window that lives
// a moment, where the entry never needs to reach the disk.
bool PutEntryInPlace(const std::string& tmp, const std::string& path, bool replacing) {
  int err = 0;
  return runtime::PutStagedInPlace(tmp, path, replacing, err);
}

// Writes the window's entry and puts it in place of the one it had.
bool WriteEntry(Hwnd h, Window& w) {
  EnsureInbox();
  const std::string base = EntryName(Pid(), ProcessInstanceId(), h);
  const std::string tmp = WindowsFolder() + "/.tmp-" + base;
  const std::string path = WindowsFolder() + "/" + base;
  int fd = -1;
  if (!InRunFolders([&] { return (fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) >= 0; })) {
    return false;
  }
  if (::flock(fd, LOCK_EX) != 0) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  std::string text = "pid=" + std::to_string(Pid()) + "\ninstance=" + Hex(ProcessInstanceId()) +
                     "\nhwnd=" + std::to_string(h) + "\nprogram=" + Escape(App().EXEName) +
                     "\nclass=" + Escape(w.class_name) + "\ncaption=" + Escape(w.caption) + "\n";
  if (text.size() > kMaxEntryBytes || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      !PutEntryInPlace(tmp, path, w.pub.entry_fd >= 0)) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  // The old file lost its name to the new one; its lock goes with it.
  CloseFd(w.pub.entry_fd);
  w.pub.entry_fd = fd;
  w.pub.entry_path = path;
  return true;
}

bool Publishable(const Window& w) { return w.parent == 0 && !w.caption.empty(); }

// Brings the window's published state in line with its caption.
void Republish(Hwnd h, Window& w, int caption_fd) {
  if (!Publishable(w)) {
    Unpublish(w);
    if (caption_fd >= 0) ::close(caption_fd);
    return;
  }
  CloseFd(w.pub.caption_fd);
  w.pub.caption_fd = caption_fd;
  WriteEntry(h, w);
}

bool SameOwner(const Entry& e) { return e.info.pid == Pid() && e.info.instance == ProcessInstanceId(); }

// Another live window, of this or another process, with this caption.
bool CaptionTaken(std::string_view caption, Hwnd except) {
  for (auto& [h, w] : W().own) {
    if (h != except && !w->destroying && Publishable(*w) && w->caption == caption) return true;
  }
  for (const Entry& e : ScanEntries()) {
    if (!SameOwner(e) && e.info.caption == caption) return true;
  }
  return false;
}

Hwnd ForeignHandle(const Entry& e) {
  WindowState& s = W();
  auto key = std::make_tuple(e.info.pid, e.info.instance, e.hwnd);
  auto it = s.foreign_by_key.find(key);
  if (it != s.foreign_by_key.end()) return it->second;
  Hwnd h = NewHandle();
  s.foreign[h] = Foreign{e.info.pid, e.info.instance, e.hwnd};
  s.foreign_by_key[key] = h;
  return h;
}

// The live entry of a foreign handle.
bool LiveForeignEntry(Hwnd h, Entry& out) {
  auto it = W().foreign.find(h);
  if (it == W().foreign.end()) return false;
  const Foreign& f = it->second;
  Entry e;
  if (!ReadEntry(WindowsFolder() + "/" + EntryName(f.pid, f.instance, f.remote), e) || e.info.pid != f.pid ||
      e.info.instance != f.instance || e.hwnd != f.remote) {
    return false;
  }
  out = std::move(e);
  return true;
}

bool PostToForeign(Hwnd h, std::uint32_t msg, WParam wparam, LParam lparam) {
  Entry e;
  if (!LiveForeignEntry(h, e)) return false;
  const std::string inbox = InboxPath(e.info.pid, e.info.instance);
  // O_NONBLOCK: fails at once (ENXIO) when the owner has no reader open.
  int fd = ::open(inbox.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  InboxRecord r{kInboxMagic, msg, e.hwnd, Pid(), wparam, lparam};
  bool ok = ::write(fd, &r, sizeof r) == static_cast<ssize_t>(sizeof r);
  ::close(fd);
  return ok;
}

}  // namespace

std::uint64_t ProcessInstanceId() {
  static std::uint64_t id = 0;
  static std::int32_t for_pid = 0;
  if (id == 0 || for_pid != Pid()) {  // a forked child is another instance
    std::uint64_t v = 0;
    while (v == 0) {
      if (::getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
        v = (static_cast<std::uint64_t>(Pid()) << 32) ^ static_cast<std::uint64_t>(::time(nullptr));
      }
    }
    id = v;
    for_pid = Pid();
  }
  return id;
}

Hwnd CreateWindow(std::string_view class_name, std::string_view caption, WindowProc proc, Hwnd parent) {
  auto w = std::make_unique<Window>();
  w->class_name = class_name;
  w->caption = caption;
  w->proc = std::move(proc);
  w->parent = parent;
  const Hwnd h = NewHandle();
  Window& ref = *w;
  W().own[h] = std::move(w);
  if (Publishable(ref)) Republish(h, ref, LockCaption(ref.caption, false));
  return h;
}

Hwnd CreateUniqueCaptionWindow(std::string_view class_name, std::string_view caption, WindowProc proc) {
  Hwnd h = CreateWindow(class_name, "", std::move(proc));
  if (!ClaimUniqueCaption(h, caption)) {
    W().own.erase(h);  // never published, never seen by its procedure
    return 0;
  }
  return h;
}

bool ClaimUniqueCaption(Hwnd hwnd, std::string_view caption) {
  Window* w = Own(hwnd);
  if (!w || w->parent != 0 || caption.empty()) return false;
  const bool same = w->caption == caption && Publishable(*w);
  if (same) CloseFd(w->pub.caption_fd);  // our own shared lock would block us
  auto refuse = [&](int fd) {
    if (fd >= 0) ::close(fd);
    if (same) w->pub.caption_fd = LockCaption(caption, false);
    return false;
  };
  int fd = LockCaption(caption, true);
  if (fd < 0) return refuse(-1);
  // The lock settles races between unique claims; a window that took the
  // caption without the lock (it could not get even a shared one) shows up
  // in its process's entry.
  if (CaptionTaken(caption, hwnd)) return refuse(fd);
  w->caption = caption;
  Republish(hwnd, *w, fd);
  return true;
}

bool DestroyWindow(Hwnd hwnd) {
  Window* w = Own(hwnd);
  if (!w || w->destroying) return false;
  w->destroying = true;
  std::vector<Hwnd> children;
  for (auto& [h, c] : W().own) {
    if (c->parent == hwnd) children.push_back(h);
  }
  for (Hwnd c : children) DestroyWindow(c);
  Unpublish(*w);
  SendMessage(hwnd, WM_DESTROY);
  DropQueuedMessages([hwnd](const Message& m) { return m.hwnd == hwnd; });
  W().own.erase(hwnd);
  return true;
}

bool IsWindow(Hwnd hwnd) {
  if (Own(hwnd)) return true;  // also while its WM_DESTROY runs
  Entry e;
  return LiveForeignEntry(hwnd, e);
}

bool IsOwnWindow(Hwnd hwnd) { return Own(hwnd) != nullptr; }

std::string GetWindowText(Hwnd hwnd) {
  if (Window* w = Own(hwnd)) return w->caption;
  Entry e;
  return LiveForeignEntry(hwnd, e) ? e.info.caption : std::string();
}

bool SetWindowText(Hwnd hwnd, std::string_view caption) {
  Window* w = Own(hwnd);
  if (!w) return false;
  if (w->caption == caption) return true;
  const bool was_published = Publishable(*w);
  w->caption = caption;
  if (Publishable(*w) || was_published) Republish(hwnd, *w, Publishable(*w) ? LockCaption(caption, false) : -1);
  return true;
}

std::string GetClassName(Hwnd hwnd) {
  if (Window* w = Own(hwnd)) return w->class_name;
  Entry e;
  return LiveForeignEntry(hwnd, e) ? e.info.class_name : std::string();
}

Hwnd GetParent(Hwnd hwnd) {
  Window* w = Own(hwnd);
  return w ? w->parent : 0;
}

std::string GetWindowTag(Hwnd hwnd) {
  Window* w = Own(hwnd);
  return w ? w->tag : std::string();
}

void SetWindowTag(Hwnd hwnd, std::string_view tag) {
  if (Window* w = Own(hwnd)) w->tag = tag;
}

WindowProc SetWindowProc(Hwnd hwnd, WindowProc proc) {
  Window* w = Own(hwnd);
  if (!w) return {};
  std::swap(w->proc, proc);
  return proc;
}

WindowProc GetWindowProc(Hwnd hwnd) {
  Window* w = Own(hwnd);
  return w ? w->proc : WindowProc();
}

LResult CallWindowProc(const WindowProc& proc, Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam) {
  return proc ? proc(hwnd, msg, wparam, lparam) : DefWindowProc(hwnd, msg, wparam, lparam);
}

LResult DefWindowProc(Hwnd hwnd, std::uint32_t msg, WParam, LParam) {
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

bool SetProp(Hwnd hwnd, std::string_view name, std::intptr_t value) {
  Window* w = Own(hwnd);
  if (!w) return false;
  w->props[std::string(name)] = value;
  return true;
}

std::intptr_t GetProp(Hwnd hwnd, std::string_view name) {
  Window* w = Own(hwnd);
  if (!w) return 0;
  auto it = w->props.find(std::string(name));
  return it == w->props.end() ? 0 : it->second;
}

std::intptr_t RemoveProp(Hwnd hwnd, std::string_view name) {
  Window* w = Own(hwnd);
  if (!w) return 0;
  auto it = w->props.find(std::string(name));
  if (it == w->props.end()) return 0;
  std::intptr_t value = it->second;
  w->props.erase(it);
  return value;
}

Hwnd FindWindow(std::string_view class_name, std::string_view caption) {
  for (auto& [h, w] : W().own) {
    if (!w->destroying && w->parent == 0 && w->caption == caption &&
        (class_name.empty() || w->class_name == class_name)) {
      return h;
    }
  }
  for (const Entry& e : ScanEntries()) {
    if (SameOwner(e)) continue;
    if (e.info.caption == caption && (class_name.empty() || e.info.class_name == class_name)) {
      return ForeignHandle(e);
    }
  }
  return 0;
}

std::int32_t GetWindowThreadProcessId(Hwnd hwnd, std::int32_t* process_id) {
  std::int32_t pid = 0;
  if (Own(hwnd)) {
    pid = Pid();
  } else {
    Entry e;
    if (LiveForeignEntry(hwnd, e)) pid = e.info.pid;
  }
  if (process_id) *process_id = pid;
  return pid;
}

bool PostMessage(Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam) {
  if (Window* w = Own(hwnd)) {
    if (w->destroying) return false;
    QueueMessage(Message{hwnd, msg, wparam, lparam});
    return true;
  }
  return PostToForeign(hwnd, msg, wparam, lparam);
}

LResult SendMessage(Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam) {
  Window* w = Own(hwnd);
  if (!w) return 0;
  WindowProc proc = w->proc;  // the procedure may replace itself or destroy the window
  return CallWindowProc(proc, hwnd, msg, wparam, lparam);
}

bool GetWindowEntryInfo(Hwnd hwnd, WindowEntryInfo& info) {
  if (Window* w = Own(hwnd)) {
    info = WindowEntryInfo{Pid(), ProcessInstanceId(), App().EXEName, w->class_name, w->caption};
    return true;
  }
  Entry e;
  if (!LiveForeignEntry(hwnd, e)) return false;
  info = e.info;
  return true;
}

void DestroyAllWindowsForTest() {
  WindowState& s = W();
  // The procedures are not called: a test's procedure may refer to locals of
  // a test body that has already returned.
  for (auto& [h, w] : s.own) Unpublish(*w);
  DropQueuedMessages([&s](const Message& m) { return s.own.count(m.hwnd) != 0; });
  s.own.clear();
  s.foreign.clear();
  s.foreign_by_key.clear();
}

}  // namespace velto::platform
