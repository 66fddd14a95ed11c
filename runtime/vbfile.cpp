/*
 * Keeps a process-wide table of open files, indexed by file number, and carries out the file
 * statements on it. Open checks the request, opens a descriptor and fills a slot; the other
 * statements find the slot through FileOf, check the mode and move the file's own 64-bit position.
 * Sequential input is read through a block cache and sequential output is gathered in a buffer,
 * while Binary and Random go straight to the descriptor. Buffered bytes reach the file on a full
 * block, a length query, a Seek or a Close, so a write error may surface in a later statement than
 * the one that caused it.
 */
#include "runtime/vbfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/change_notices.h"
#include "runtime/paths.h"
#include "runtime/test_faults.h"
#include "runtime/vb_error.h"

namespace velto::runtime {
namespace {

constexpr std::int32_t kErrBadRecordLength = 59;
constexpr std::int32_t kErrBadRecordNumber = 63;
constexpr std::int32_t kErrDeviceIO = 57;
// Reads of sequential input and buffered writes of Print/Write move in
// blocks of this size.
constexpr std::size_t kBlockSize = 64 * 1024;
// Largest position a 32-bit LOF/Seek can report.
constexpr std::int64_t kMaxPosition = 0x7fffffff;

// One open file and the owner of its descriptor. Copying is deleted because two owners would close
// the same descriptor twice.
struct OpenFile {
  int fd = -1;
  OpenMode mode = OpenMode::Input;
  bool can_read = false;
  bool can_write = false;
  std::int32_t record_length = kDefaultRecordLength;
  // Device and inode identify the file itself, so two spellings of a path, or two hard links, are
  // recognized as one file.
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t pos = 0;        // 0-based offset of the next read or write
  std::int64_t last = 0;       // Binary/Random: offset just after the last byte used
  bool get_short = false;      // Binary/Random: the last Get ran past the end
  std::string rbuf;            // Input: cached bytes starting at rbuf_off
  std::int64_t rbuf_off = 0;
  std::string wbuf;            // Output/Append: bytes not yet written, ending at pos
  bool write_error_pending = false;

  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    // Close sets fd to -1 once it has closed the descriptor, so this runs for files still open at
    // process end and for an Open that fails halfway.
    if (fd >= 0) {
      try {
        Flush();
      } catch (...) {
        // Closing at process end has nobody to report to.
      }
      ::close(fd);
    }
  }

  void WriteAt(std::int64_t offset, const char* data, std::size_t n) {
    if (n > 0) {
      if (const int fault = TestWriteFault()) RaiseErrno(fault, kErrDeviceIO, kErrPermissionDenied);
    }
    // pwrite may take fewer bytes than asked, so the loop goes on with the rest: if 6 of 10 bytes
    // at offset 100 are taken, the next call writes 4 bytes at 106.
    while (n > 0) {
      ssize_t w = ::pwrite(fd, data, n, offset);
      if (w < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, kErrDeviceIO, kErrPermissionDenied);
      }
      data += w;
      n -= static_cast<std::size_t>(w);
      offset += w;
    }
  }

  void Flush() {
    if (wbuf.empty()) return;
    // The buffer is emptied before the write, which can throw. A failed block is thus reported
    // once and dropped, and neither a later Flush nor the destructor tries it again.
    std::string pending;
    pending.swap(wbuf);
    // pos already counts the buffered bytes, so the block starts that much earlier: with pos 1000
    // and 200 bytes pending it goes to offset 800.
    WriteAt(pos - static_cast<std::int64_t>(pending.size()), pending.data(), pending.size());
  }

  std::size_t ReadAt(std::int64_t offset, char* data, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = ::pread(fd, data + got, n - got, offset + static_cast<std::int64_t>(got));
      if (r < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, kErrDeviceIO, kErrPermissionDenied);
      }
      // Zero bytes means the end of the file, the one case in which the result is smaller than n;
      // errors raise instead.
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  }

  std::int64_t Length() {
    // Buffered output has to be in the file first, or the size would leave it out.
    Flush();
    struct stat st{};
    if (fstat(fd, &st) != 0) RaiseErrno(errno, kErrDeviceIO);
    return st.st_size;
  }

  // Sequential input: the byte at pos, or -1 at the end.
  int Peek() {
    std::int64_t end = rbuf_off + static_cast<std::int64_t>(rbuf.size());
    // Refills when pos has left the cached range. At the end of the file the cache stays empty, so
    // each further call reads again and notices bytes appended since.
    if (pos < rbuf_off || pos >= end) {
      rbuf.resize(kBlockSize);
      rbuf.resize(ReadAt(pos, rbuf.data(), kBlockSize));
      rbuf_off = pos;
      if (rbuf.empty()) return -1;
    }
    // The cast keeps byte 0xFF at 255; as a signed char it would come out as -1 and look like the
    // end of the file.
    return static_cast<unsigned char>(rbuf[static_cast<std::size_t>(pos - rbuf_off)]);
  }
};

std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1>& Table() {
  static std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1> table;
  return table;
}

OpenFile& FileOf(std::int16_t filenum) {
  // The range test must come first, since indexing the array checks no bounds. Slot 0 is never
  // used.
  if (filenum < 1 || filenum > kMaxFileNumber || !Table()[filenum]) Raise(kErrBadFileNameOrNumber);
  return *Table()[filenum];
}

bool IsSequentialInput(const OpenFile& f) { return f.mode == OpenMode::Input; }
bool IsSequentialOutput(const OpenFile& f) {
  return f.mode == OpenMode::Output || f.mode == OpenMode::Append;
}
bool IsRecordMode(const OpenFile& f) {
  return f.mode == OpenMode::Binary || f.mode == OpenMode::Random;
}

void AppendOutput(OpenFile& f, std::string_view text) {
  if (!IsSequentialOutput(f)) Raise(kErrBadFileMode);
  f.wbuf.append(text);
  // pos has to move before Flush, which works out the block's start from it.
  f.pos += static_cast<std::int64_t>(text.size());
  if (f.wbuf.size() >= kBlockSize) f.Flush();
}

// The number formatting of Write #: up to 15 significant digits, no leading
// zero before the decimal point, exponent form for very large or small values.
std::string FormatNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  std::string s = buf;
  // Drops the zero before the point: 0.5 gives ".5" and -0.25 gives "-.25". A plain "0" has no
  // point and stays.
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

// Whether the parent folder of a native path exists (ENOENT on open means a
// missing file when it does, a missing folder when it does not).
bool ParentExists(const std::string& native) {
  std::string p = native;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.rfind('/');
  // A bare name lies in the current folder, which is taken to exist.
  if (slash == std::string::npos) return true;
  std::string parent = slash == 0 ? "/" : p.substr(0, slash);
  struct stat st{};
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t RecordOffset(const OpenFile& f, std::int32_t position) {
  if (position < 0) Raise(kErrBadRecordNumber);
  // Position 0 stands for the current one. Otherwise positions count from 1: record 3 of length
  // 128 starts at offset 256, byte 3 of a Binary file at offset 2.
  if (position == kCurrentPosition) return f.pos;
  std::int64_t unit = f.mode == OpenMode::Random ? f.record_length : 1;
  return (static_cast<std::int64_t>(position) - 1) * unit;
}

}  // namespace

std::int16_t FreeFile(int range) {
  int lo = range == 0 ? 1 : 256;
  int hi = range == 0 ? 255 : kMaxFileNumber;
  // The number is not reserved: until an Open takes it, a second call returns the same one.
  for (int n = lo; n <= hi; ++n)
    if (!Table()[n]) return static_cast<std::int16_t>(n);
  Raise(kErrTooManyFiles);
}

bool IsOpen(std::int16_t filenum) {
  return filenum >= 1 && filenum <= kMaxFileNumber && Table()[filenum] != nullptr;
}

bool IsNativeFileOpen(std::string_view native_path, bool for_writing_only) {
  // With no file open as asked, the file need not be looked at.
  const auto& table = Table();
  if (std::none_of(table.begin(), table.end(),
                   [&](const auto& f) { return f && (!for_writing_only || f->can_write); })) {
    return false;
  }
  struct stat st{};
  if (stat(std::string(native_path).c_str(), &st) != 0) return false;
  for (const auto& f : Table()) {
    if (f && f->dev == st.st_dev && f->ino == st.st_ino && (!for_writing_only || f->can_write))
      return true;
  }
  return false;
}

void Open(std::string_view path, OpenMode mode, std::int16_t filenum, OpenAccess access,
          OpenLock lock, std::int32_t record_length) {
  // The checks that need no descriptor come first, so a refused request does not create a file.
  if (filenum < 1 || filenum > kMaxFileNumber) Raise(kErrBadFileNameOrNumber);
  if (Table()[filenum]) Raise(kErrFileAlreadyOpen);
  if (record_length < 0 || record_length > 32767) Raise(kErrBadRecordLength);
  std::string native = ToNative(path);

  struct stat st{};
  bool exists = stat(native.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Raise(kErrPathFileAccess);
  if (exists) {
    // The language lets a file be open under several numbers only for
    // reading; a file open for Output or Append stands alone.
    bool new_is_sequential_write = mode == OpenMode::Output || mode == OpenMode::Append;
    for (const auto& f : Table()) {
      if (!f || f->dev != st.st_dev || f->ino != st.st_ino) continue;
      // The test works in both directions, for a new sequential writer and for one already open.
      // Input, Binary and Random openers may share a file.
      if (new_is_sequential_write || IsSequentialOutput(*f)) Raise(kErrFileAlreadyOpen);
    }
  }

  bool want_read = false;
  bool want_write = false;
  switch (mode) {
    case OpenMode::Input:
      if (access == OpenAccess::Write) Raise(kErrPathFileAccess);
      want_read = true;
      break;
    case OpenMode::Output:
    case OpenMode::Append:
      if (access == OpenAccess::Read) Raise(kErrPathFileAccess);
      want_write = true;
      break;
    case OpenMode::Binary:
    case OpenMode::Random:
      want_read = access != OpenAccess::Write;
      want_write = access != OpenAccess::Read;
      break;
  }
  // A read-only file (no owner write bit) refuses writing openers even where
  // the process could write it anyway, as the read-only attribute does.
  if (exists && want_write && !(st.st_mode & S_IWUSR)) {
    // Only Binary and Random can get here with want_read set, as Output and Append never read.
    if (access == OpenAccess::Default && want_read) want_write = false;
    else Raise(kErrPathFileAccess);
  }
  int flags = O_CLOEXEC;
  // O_CREAT goes with writing only, so a missing file opened for reading fails with ENOENT.
  if (want_read && want_write) flags |= O_RDWR | O_CREAT;
  else if (want_write) flags |= O_WRONLY | O_CREAT;
  else flags |= O_RDONLY;

  int fd = ::open(native.c_str(), flags, 0666);
  if (fd < 0 && errno == EACCES && access == OpenAccess::Default && want_read && want_write) {
    // Binary and Random without an Access clause fall back to reading only.
    want_write = false;
    fd = ::open(native.c_str(), O_CLOEXEC | O_RDONLY);
  }
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) Raise(ParentExists(native) ? kErrFileNotFound : kErrPathNotFound);
    RaiseErrno(err, kErrFileNotFound, kErrPathFileAccess);
  }
  auto file = std::make_unique<OpenFile>();
  // From here the OpenFile owns the descriptor, and a raise below closes it.
  file->fd = fd;
  // Asks again through the descriptor: the file may just have been created, and dev and ino must
  // describe what was really opened.
  if (fstat(fd, &st) != 0) RaiseErrno(errno, kErrDeviceIO);
  if (S_ISDIR(st.st_mode)) Raise(kErrPathFileAccess);
  // The lock comes before the truncation, so an Output open refused here leaves the other opener's
  // contents intact. LOCK_NB makes a taken lock fail at once instead of waiting.
  if (lock != OpenLock::Shared && flock(fd, LOCK_EX | LOCK_NB) != 0) Raise(kErrPermissionDenied);
  if (mode == OpenMode::Output && ftruncate(fd, 0) != 0) RaiseErrno(errno, kErrDeviceIO, kErrPathFileAccess);

  file->mode = mode;
  file->can_read = want_read;
  file->can_write = want_write;
  file->dev = st.st_dev;
  file->ino = st.st_ino;
  file->record_length = record_length > 0 ? record_length : kDefaultRecordLength;
  if (mode == OpenMode::Append) file->pos = file->Length();
  // The slot is filled last, so a failed Open leaves the number free.
  Table()[filenum] = std::move(file);
}

void Close(std::int16_t filenum) {
  if (!IsOpen(filenum)) return;
  // Taking the file out of the table first frees the number even when the flush fails.
  std::unique_ptr<OpenFile> f = std::move(Table()[filenum]);
  try {
    f->Flush();
  } catch (...) {
    ::close(f->fd);
    // Stops the destructor from closing the descriptor a second time, when its number might
    // already belong to another file.
    f->fd = -1;
    throw;
  }
  ::close(f->fd);
  f->fd = -1;
  // A file written here may be one a watcher keeps (an INI file written
  // line by line): the next answer looks again.
  if (!IsSequentialInput(*f)) NoticeOwnChange();
}

void CloseAll() {
  int first_error = 0;
  for (int n = 1; n <= kMaxFileNumber; ++n) {
    try {
      Close(static_cast<std::int16_t>(n));
    } catch (const VbError& e) {
      // One failure does not keep the remaining files open; the first error number is raised after
      // the loop.
      if (!first_error) first_error = e.Number();
    }
  }
  if (first_error) Raise(first_error);
}

std::string LineInput(std::int16_t filenum) {
  OpenFile& f = FileOf(filenum);
  if (!IsSequentialInput(f)) Raise(kErrBadFileMode);
  // Tells the end of the file, which raises, from an empty line, which returns "".
  if (f.Peek() < 0) Raise(kErrInputPastEnd);
  std::string line;
  for (;;) {
    int c = f.Peek();
    if (c < 0) break;
    // Take the run of ordinary bytes in the cache at once.
    std::size_t at = static_cast<std::size_t>(f.pos - f.rbuf_off);
    std::size_t end = at;
    while (end < f.rbuf.size() && f.rbuf[end] != '\r' && f.rbuf[end] != '\n') ++end;
    if (end > at) {
      line.append(f.rbuf, at, end - at);
      f.pos += static_cast<std::int64_t>(end - at);
      // Looks again through Peek, which loads the next block if needed, so a line may be longer
      // than the cache.
      continue;
    }
    ++f.pos;
    // This Peek may refill too, so a CR LF split between two blocks still counts as one line end.
    if (c == '\r' && f.Peek() == '\n') ++f.pos;
    break;
  }
  return line;
}

void Print(std::int16_t filenum, std::string_view text, bool line_end) {
  OpenFile& f = FileOf(filenum);
  AppendOutput(f, text);
  if (line_end) AppendOutput(f, "\r\n");
}

void Write(std::int16_t filenum, std::initializer_list<WriteField> fields) {
  OpenFile& f = FileOf(filenum);
  if (!IsSequentialOutput(f)) Raise(kErrBadFileMode);
  // The whole record is built first and appended once; the fields "a", 0.5 and true become
  // "a",.5,#TRUE# and CR LF.
  std::string out;
  bool first = true;
  for (const auto& field : fields) {
    if (!first) out += ',';
    first = false;
    if (const auto* s = std::get_if<std::string>(&field)) {
      out += '"';
      out += *s;
      out += '"';
    } else if (const auto* d = std::get_if<double>(&field)) {
      out += FormatNumber(*d);
    } else if (const auto* b = std::get_if<bool>(&field)) {
      out += *b ? "#TRUE#" : "#FALSE#";
    } else {
      out += "#NULL#";
    }
  }
  out += "\r\n";
  AppendOutput(f, out);
}

std::string InputField(std::int16_t filenum) {
  OpenFile& f = FileOf(filenum);
  if (!IsSequentialInput(f)) Raise(kErrBadFileMode);
  int c = f.Peek();
  while (c == ' ' || c == '\t') {
    ++f.pos;
    c = f.Peek();
  }
  // Blanks with nothing after them also raise error 62, since they were skipped first.
  if (c < 0) Raise(kErrInputPastEnd);
  std::string field;
  if (c == '"') {
    ++f.pos;
    // Without a closing quote the field runs to the end of the file.
    while ((c = f.Peek()) >= 0 && c != '"') {
      field += static_cast<char>(c);
      ++f.pos;
    }
    if (c == '"') ++f.pos;
    // Anything between the closing quote and the separator is dropped.
    while ((c = f.Peek()) >= 0 && c != ',' && c != '\r' && c != '\n') ++f.pos;
  } else {
    while ((c = f.Peek()) >= 0 && c != ',' && c != '\r' && c != '\n') {
      field += static_cast<char>(c);
      ++f.pos;
    }
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
  }
  // Takes just one separator, so "a,,b" yields an empty second field. CR LF counts as one.
  c = f.Peek();
  if (c == ',') {
    ++f.pos;
  } else if (c == '\r') {
    ++f.pos;
    if (f.Peek() == '\n') ++f.pos;
  } else if (c == '\n') {
    ++f.pos;
  }
  return field;
}

std::string Input(std::int32_t n, std::int16_t filenum) {
  OpenFile& f = FileOf(filenum);
  if (n < 0) Raise(kErrInvalidCall);
  if (!IsSequentialInput(f) && !IsRecordMode(f)) Raise(kErrBadFileMode);
  if (!f.can_read) Raise(kErrBadFileMode);
  std::int64_t length = f.Length();
  if (f.pos + n > length) Raise(kErrInputPastEnd);
  std::string out(static_cast<std::size_t>(n), '\0');
  // Reads past the Peek cache, which does no harm because Peek works from pos.
  out.resize(f.ReadAt(f.pos, out.data(), out.size()));
  // The file may have shrunk since its length was taken; pos has not moved yet.
  if (out.size() < static_cast<std::size_t>(n)) Raise(kErrInputPastEnd);
  f.pos += n;
  f.last = f.pos;
  return out;
}

void Get(std::int16_t filenum, std::int32_t position, std::string& buffer) {
  OpenFile& f = FileOf(filenum);
  if (!IsRecordMode(f)) Raise(kErrBadFileMode);
  if (!f.can_read) Raise(kErrBadFileMode);
  if (f.mode == OpenMode::Random && static_cast<std::int64_t>(buffer.size()) > f.record_length)
    Raise(kErrBadRecordLength);
  std::int64_t offset = RecordOffset(f, position);
  // Read straight into the buffer: what lies past the end is not written.
  const std::size_t n = f.ReadAt(offset, buffer.data(), buffer.size());
  f.get_short = n < buffer.size();
  std::int64_t advance = f.mode == OpenMode::Random ? f.record_length : static_cast<std::int64_t>(buffer.size());
  // Random moves by a whole record however short the buffer: 20 bytes from record 2 of length 128
  // are read at offset 128 and leave pos at 256. A read cut short by the end moves just as far.
  f.pos = offset + advance;
  f.last = f.pos;
}

void Put(std::int16_t filenum, std::int32_t position, std::string_view text) {
  OpenFile& f = FileOf(filenum);
  if (!IsRecordMode(f)) Raise(kErrBadFileMode);
  if (!f.can_write) Raise(kErrBadFileMode);
  if (f.mode == OpenMode::Random && static_cast<std::int64_t>(text.size()) > f.record_length)
    Raise(kErrBadRecordLength);
  std::int64_t offset = RecordOffset(f, position);
  // Keeps the end of the data within what LOF can report.
  if (offset + static_cast<std::int64_t>(text.size()) > kMaxPosition) Raise(kErrDiskFull);
  f.WriteAt(offset, text.data(), text.size());
  std::int64_t advance = f.mode == OpenMode::Random ? f.record_length : static_cast<std::int64_t>(text.size());
  f.pos = offset + advance;
  f.last = f.pos;
}

std::int32_t LOF(std::int16_t filenum) {
  std::int64_t n = FileOf(filenum).Length();
  return static_cast<std::int32_t>(n > kMaxPosition ? kMaxPosition : n);
}

bool Eof(std::int16_t filenum) {
  OpenFile& f = FileOf(filenum);
  // Reflects the last Get, not the position; Seek clears it.
  if (IsRecordMode(f)) return f.get_short;
  if (IsSequentialInput(f)) return f.Peek() < 0;
  return f.pos >= f.Length();
}

std::int32_t Seek(std::int16_t filenum) {
  OpenFile& f = FileOf(filenum);
  // With records of 128 bytes, pos 256 is record 3.
  std::int64_t p = f.mode == OpenMode::Random ? f.pos / f.record_length + 1 : f.pos + 1;
  return static_cast<std::int32_t>(p > kMaxPosition ? kMaxPosition : p);
}

void Seek(std::int16_t filenum, std::int32_t position) {
  OpenFile& f = FileOf(filenum);
  if (position < 1) Raise(kErrBadRecordNumber);
  // Must run before pos changes, because Flush derives the place of the buffered bytes from it.
  f.Flush();
  std::int64_t unit = f.mode == OpenMode::Random ? f.record_length : 1;
  f.pos = (static_cast<std::int64_t>(position) - 1) * unit;
  f.get_short = false;
}

std::int32_t Loc(std::int16_t filenum) {
  OpenFile& f = FileOf(filenum);
  std::int64_t p;
  switch (f.mode) {
    case OpenMode::Binary: p = f.last; break;
    // last lies just after the record used, so the division gives its 1-based number: 256 / 128 is
    // record 2.
    case OpenMode::Random: p = f.last / f.record_length; break;
    default: p = f.pos / 128; break;
  }
  return static_cast<std::int32_t>(p > kMaxPosition ? kMaxPosition : p);
}

}  // namespace velto::runtime
