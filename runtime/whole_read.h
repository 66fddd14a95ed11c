// A file opened and read whole once by a piece of work that both looks into
// its bytes and copies it (a saved page: its information block, then the
// page itself). The copy (FileCopy with the read) takes the open descriptor
// and the bytes instead of opening and reading the file again.
//
// The read belongs to its caller: its descriptor stays open while the
// caller keeps it and closes with it; nothing is held anywhere else. The
// copy writes the bytes read only while the file's status shows it
// unchanged since the read; otherwise it copies through the descriptor
// afresh, so a copy always gives the file as it is at the copy.
//
// Only a regular file of 1 to kWholeReadMax bytes is read this way (opened
// without waiting, so a pipe or a device never blocks); for any other the
// read fails and the caller goes the ordinary way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace velto::runtime {

// The largest file read whole.
inline constexpr std::size_t kWholeReadMax = 1 << 20;

class WholeRead {
 public:
  WholeRead() = default;
  ~WholeRead();
  WholeRead(const WholeRead&) = delete;
  WholeRead& operator=(const WholeRead&) = delete;

  // Opens and reads `path` (a Windows path); false, with nothing kept, when
  // it cannot be mapped or opened, is no regular file, is empty or larger
  // than kWholeReadMax, or changes size while it is read.
  bool Read(std::string_view path);

  bool Ok() const { return fd_ >= 0; }
  // The native path the file was opened under.
  const std::string& Native() const { return native_; }
  int Fd() const { return fd_; }
  // The status the read saw.
  const struct stat& Status() const { return st_; }
  std::string_view Bytes() const { return bytes_; }

  // Closes the file and lets the bytes go.
  void Close();

 private:

  int fd_ = -1;
  std::string native_;
  struct stat st_ {};
  std::string bytes_;
};

// Whether the status `now` shows the file as `then` saw it: same file,
// size, last-write and status-change times.
bool UnchangedSince(const struct stat& then, const struct stat& now);

}  // namespace velto::runtime
