#include "platform/profile_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/profile_lock.h"
#include "platform/profile_path.h"
#include "platform/profile_watch.h"
#include "runtime/vb_error.h"

namespace velto::platform {
namespace {


// A cached file is trusted without reading it only when its status is the
// same and the file was last changed well before it was read (settle_ns of
// the switches): time stamps move in coarse ticks, so a write within the same
// tick as the cached one could leave size, inode and times unchanged.
// Files kept parsed at once (queue side files come and go).
constexpr std::size_t kCacheMaxFiles = 64;

struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  s.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return s;
}

std::int64_t RealNowNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct CacheEntry {
  FileStamp stamp;
  // The parsed file, or only its text (after our own write, or when only a
  // write needed it): parsed when a read first needs it.
  std::shared_ptr<const IniDocument> doc;
  std::shared_ptr<const std::string> text;
  std::int64_t verified_ns = 0;
  std::uint64_t epoch = 0;
  std::uint64_t last_use = 0;
  mode_t mode = 0;
};

std::mutex g_cache_mutex;
std::unordered_map<std::string, CacheEntry>& Cache() {
  static std::unordered_map<std::string, CacheEntry> cache;
  return cache;
}
std::uint64_t g_use_counter = 0;
std::atomic<std::uint64_t> g_parse_count{0};

const std::shared_ptr<const IniDocument>& EmptyDocument() {
  static const std::shared_ptr<const IniDocument> empty = IniDocument::Parse(std::string());
  return empty;
}

std::shared_ptr<const IniDocument> ParseCounted(std::string text) {
  ++g_parse_count;
  return IniDocument::Parse(std::move(text));
}

void StoreLocked(const std::string& native, CacheEntry entry) {
  auto& cache = Cache();
  entry.last_use = ++g_use_counter;
  cache.insert_or_assign(native, std::move(entry));
  if (cache.size() > kCacheMaxFiles) {
    auto oldest = cache.begin();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->second.last_use < oldest->second.last_use) oldest = it;
    }
    cache.erase(oldest);
  }
}

// Reads the whole regular file into `buf` (grown as needed, never shrunk, so
// one buffer serves a thread's every call) and gives the bytes read. A read
// of a regular file returns less than asked only at its end, so a file that
// did not grow beyond the hint is read with one call.
std::optional<std::string_view> ReadWhole(int fd, off_t size_hint, std::string& buf) {
  if (buf.size() < static_cast<std::size_t>(size_hint) + 1) buf.resize(static_cast<std::size_t>(size_hint) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == buf.size()) buf.resize(buf.size() * 2);
    const std::size_t asked = buf.size() - got;
    ssize_t n = read(fd, buf.data() + got, asked);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < asked) break;
  }
  return std::string_view(buf.data(), got);
}

std::string& ThreadReadBuffer() {
  thread_local std::string buf;
  return buf;
}

}  // namespace

LoadedFile LoadFile(const std::string& native, const FolderLock* hold, bool parse, const struct stat* known) {
  LoadedFile result;
  result.doc = EmptyDocument();
  const ProfileTestSwitches& sw = ProfileTesting();
  if (hold && !sw.bypass_cache) {
    // Seen during this very hold: nobody else can have changed it since.
    std::lock_guard<std::mutex> g(g_cache_mutex);
    auto it = Cache().find(native);
    if (it != Cache().end() && it->second.epoch == hold->epoch) {
      CacheEntry& e = it->second;
      if (!e.doc && parse) {
        e.doc = ParseCounted(*e.text);
        e.text.reset();
      }
      e.last_use = ++g_use_counter;
      result.exists = true;
      result.readable = true;
      result.size = e.stamp.size;
      result.mode = e.mode;
      result.doc = e.doc ? e.doc : EmptyDocument();
      result.owned = e.text;
      result.text = e.doc ? std::string_view(e.doc->text()) : std::string_view(*e.text);
      return result;
    }
  }
  struct stat st{};
  const bool found = known ? (st = *known, true) : stat(native.c_str(), &st) == 0;
  if (!found || !S_ISREG(st.st_mode)) {
    std::lock_guard<std::mutex> g(g_cache_mutex);
    Cache().erase(native);
    result.exists = found;  // a folder of that name exists and reads as empty
    result.readable = !found;
    return result;
  }
  result.exists = true;
  result.size = st.st_size;
  result.mode = st.st_mode & 07777;
  const FileStamp stamp = StampOf(st);

  if (!sw.bypass_cache) {
    std::lock_guard<std::mutex> g(g_cache_mutex);
    auto it = Cache().find(native);
    if (it != Cache().end() && it->second.stamp == stamp) {
      CacheEntry& e = it->second;
      const bool same_hold = hold && e.epoch == hold->epoch;
      const bool settled =
          e.verified_ns - stamp.ctime_ns > sw.settle_ns && e.verified_ns - stamp.mtime_ns > sw.settle_ns;
      if (same_hold || settled) {
        if (!e.doc && parse) {
          e.doc = ParseCounted(*e.text);
          e.text.reset();
        }
        e.last_use = ++g_use_counter;
        if (hold) e.epoch = hold->epoch;
        result.readable = true;
        result.doc = e.doc;
        result.owned = e.text;
        result.text = e.doc ? std::string_view(e.doc->text()) : std::string_view(*e.text);
        return result;
      }
    }
  }

  // The status above is the one the text is cached under: a file changed
  // between it and the read shows another status next time and is read
  // again, so the cache never holds text under a status it did not have
  // before that text was read.
  int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return result;  // unreadable: reads as empty
  const std::optional<std::string_view> bytes = ReadWhole(fd, st.st_size, ThreadReadBuffer());
  close(fd);
  if (!bytes) return result;
  result.readable = true;
  result.size = static_cast<off_t>(bytes->size());
  if (!parse) {
    // Only a write needs it: it caches the text it writes, not this one.
    result.text = *bytes;
    return result;
  }
  std::shared_ptr<const IniDocument> same;
  if (!sw.bypass_cache) {
    // A file read again only because it changed recently is mostly still
    // the same text: keep its parsed form then. Changed by another process
    // the way queue files are (lines added at the end, a counter's digits,
    // entries turned into comments in place), only the lines the change
    // touched are read again.
    std::shared_ptr<const IniDocument> before;
    {
      std::lock_guard<std::mutex> g(g_cache_mutex);
      auto it = Cache().find(native);
      if (it != Cache().end()) before = it->second.doc;
    }
    if (before && before->text() == *bytes) {
      same = std::move(before);
    } else if (before) {
      same = IniDocument::Edited(*before, *bytes);
    }
  }
  result.doc = same ? same : ParseCounted(std::string(*bytes));
  result.text = result.doc->text();
  if (!sw.bypass_cache) {
    CacheEntry e;
    e.stamp = StampOf(st);
    e.doc = result.doc;
    e.verified_ns = RealNowNs();
    e.epoch = hold ? hold->epoch : 0;
    e.mode = st.st_mode & 07777;
    std::lock_guard<std::mutex> g(g_cache_mutex);
    StoreLocked(native, std::move(e));
  }
  return result;
}

namespace {

// The cached copy of a file that has not changed for a while, found with one
// stat of the path as spelt and no lock: every write of a file (a
// replacement, an append, a write in place) moves its status, so an
// unchanged settled status means an unchanged file. Null when that cannot be told this cheaply.
// `spelt_OUT` gets the path as spelt when a file stands there (that is then
// the file's native path), and `st_OUT` its status, for the read that follows.
std::shared_ptr<const IniDocument> SettledCopy(std::string_view windows_path, std::string& spelt_OUT,
                                               struct stat& st_OUT) {
  spelt_OUT.clear();
  if (windows_path.find_first_of("\\/:") == std::string_view::npos) return nullptr;
  std::string native;
  try {
    native = SpeltNativeKept(windows_path);
  } catch (const runtime::VbError&) {
    return nullptr;
  }
  struct stat& st = st_OUT;
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  spelt_OUT = native;
  const ProfileTestSwitches& sw = ProfileTesting();
  if (sw.bypass_cache) return nullptr;
  const FileStamp stamp = StampOf(st);
  std::lock_guard<std::mutex> g(g_cache_mutex);
  auto it = Cache().find(native);
  if (it == Cache().end() || !it->second.doc || !(it->second.stamp == stamp)) return nullptr;
  const CacheEntry& e = it->second;
  if (e.verified_ns - stamp.ctime_ns <= sw.settle_ns || e.verified_ns - stamp.mtime_ns <= sw.settle_ns) {
    return nullptr;
  }
  it->second.last_use = ++g_use_counter;
  return e.doc;
}

}  // namespace

std::optional<std::string> NativePathInHold(std::string_view windows_path) {
  if (windows_path.find_first_of("\\/:") == std::string_view::npos) return std::nullopt;
  std::string spelt;
  try {
    spelt = SpeltNativeKept(windows_path);
  } catch (const runtime::VbError&) {
    return std::nullopt;
  }
  std::uint64_t epoch = 0;
  if (!HeldByThisThread(FolderOf(spelt), epoch)) return std::nullopt;
  std::lock_guard<std::mutex> g(g_cache_mutex);
  auto it = Cache().find(spelt);
  if (it == Cache().end() || it->second.epoch != epoch) return std::nullopt;
  return spelt;
}

std::optional<std::string> NativePathFast(std::string_view windows_path) {
  if (auto in_hold = NativePathInHold(windows_path)) return in_hold;
  return NativePath(windows_path);
}

namespace {

std::shared_ptr<const IniDocument> WatchedDocument(std::string_view windows_path);

}  // namespace

// The file read without taking its folder's lock (see ProfilePeekDocument).
std::shared_ptr<const IniDocument> PeekDocument(std::string_view windows_path) {
  if (auto watched = WatchedDocument(windows_path)) return watched;
  if (NativePathInHold(windows_path)) return ReadDocument(windows_path);
  std::string spelt;
  struct stat st{};
  if (auto settled = SettledCopy(windows_path, spelt, st)) return settled;
  if (!spelt.empty()) return LoadFile(spelt, nullptr, true, &st).doc;
  auto native = NativePath(windows_path);
  if (!native) return EmptyDocument();
  return LoadFile(*native, nullptr, true).doc;
}

namespace {

// A read of the file as it stands, by the status checks above; `trust_OUT`
// is set when the result is the file's whole content (a regular file read,
// or no file at all), `exists_OUT` when a file stands there and `mode_OUT`
// to its access rights.
std::shared_ptr<const IniDocument> ReadByStatus(std::string_view windows_path, bool& trust_OUT, mode_t& mode_OUT,
                                                bool& exists_OUT) {
  trust_OUT = false;
  exists_OUT = false;
  auto native = NativePathInHold(windows_path);
  std::string spelt;
  struct stat st{};
  if (!native) {
    if (auto settled = SettledCopy(windows_path, spelt, st)) {
      trust_OUT = true;
      exists_OUT = true;
      mode_OUT = st.st_mode & 07777;
      return settled;
    }
    native = spelt.empty() ? NativePath(windows_path) : std::optional<std::string>(spelt);
  }
  if (!native) return EmptyDocument();
  // A folder that cannot be locked (or does not exist) is read unlocked:
  // files are only ever replaced whole, so the read still sees one version.
  FolderHold hold(FolderOf(*native), false);
  // The status found above serves the read when nobody could write in
  // between: this thread already held the folder's lock when it was made.
  const bool held_before = hold.get() && hold.get()->depth > 1;
  LoadedFile loaded = LoadFile(*native, hold.get(), true, !spelt.empty() && held_before ? &st : nullptr);
  trust_OUT = loaded.readable;
  exists_OUT = loaded.exists;
  mode_OUT = loaded.mode;
  return loaded.doc;
}

// The document of a copy the watch gave out, parsed (and the parse kept with
// the watch) when only its text was kept; the copy lets go of both.
std::shared_ptr<const IniDocument> TakeParsed(WatchedCopy& copy) {
  std::shared_ptr<const IniDocument> doc = std::move(copy.doc);
  if (!doc && copy.text) {
    doc = ParseCounted(*copy.text);
    WatchKeepParsed(copy.native, copy.text, doc);
  }
  copy.doc.reset();
  copy.text.reset();
  return doc;
}

// The copy the change watch vouches for, parsed when only its text is kept.
std::shared_ptr<const IniDocument> WatchedDocument(std::string_view windows_path) {
  if (ProfileTesting().bypass_cache) return nullptr;
  // Kept per thread so that the path it names is not copied anew each time.
  thread_local WatchedCopy copy;
  if (!WatchLookup(windows_path, copy)) return nullptr;
  return TakeParsed(copy);
}

}  // namespace

std::shared_ptr<const IniDocument> SettledDocument(std::string_view file) {
  if (ProfileTesting().bypass_cache) return nullptr;
  thread_local WatchedCopy copy;
  const bool found = WatchLookup(file, copy);
  if (!found || !copy.settled) {
    copy.doc.reset();
    copy.text.reset();
    return nullptr;
  }
  return TakeParsed(copy);
}

std::shared_ptr<const IniDocument> ReadDocument(std::string_view windows_path) {
  if (auto watched = WatchedDocument(windows_path)) return watched;
  // The watches go in place before the file is looked at, so a change made
  // after that look is noticed by the next read.
  std::uint64_t ticket = 0;
  if (!ProfileTesting().bypass_cache) {
    if (auto native = NativePathFast(windows_path)) ticket = WatchBegin(windows_path, *native);
  }
  bool trust = false, exists = false;
  mode_t mode = 0;
  auto doc = ReadByStatus(windows_path, trust, mode, exists);
  if (trust) WatchTrust(ticket, doc, mode, exists);
  return doc;
}

void KeepWrittenCopy(const std::string& native, off_t size, std::shared_ptr<const IniDocument> doc,
                     std::shared_ptr<const std::string> text, std::uint64_t epoch, mode_t mode) {
  std::lock_guard<std::mutex> g(g_cache_mutex);
  CacheEntry e;
  e.stamp.size = size;
  e.stamp.mtime_ns = -1;
  e.stamp.ctime_ns = -1;
  if (doc) {
    e.doc = std::move(doc);
  } else {
    e.text = std::move(text);
  }
  e.verified_ns = RealNowNs();
  e.epoch = epoch;
  e.mode = mode;
  StoreLocked(native, std::move(e));
}

void ForgetCached(const std::string& native) {
  std::lock_guard<std::mutex> g(g_cache_mutex);
  Cache().erase(native);
}

void ClearCached() {
  std::lock_guard<std::mutex> g(g_cache_mutex);
  Cache().clear();
}

ProfileTestSwitches& ProfileTesting() {
  static ProfileTestSwitches switches;
  return switches;
}

std::uint64_t ProfileParseCount() { return g_parse_count.load(); }

}  // namespace velto::platform
