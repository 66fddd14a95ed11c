// The file a read took whole, held open for a copy of it in the same piece
// of work: a page's information block is read, then the page is copied, and
// the copy takes the descriptor and bytes of that read instead of opening
// and reading the file again.
//
// Only a read made while a OneLook of this thread is open (folder_scope.h)
// is held, one file at a time: the next such read replaces it, a copy takes
// it, and the end of the OneLook lets it go, so no file stays open past the
// piece of work (a drive can be unmounted after it). The bytes are used only
// while the file's status says it is unchanged since the read; otherwise
// the copy reads the held descriptor afresh. A process made by fork takes
// nothing its parent held.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace velto::runtime {

// The largest file whose bytes are held.
inline constexpr std::size_t kHeldReadMax = 1 << 20;

struct HeldRead {
  int fd = -1;          // open for reading; the taker closes it
  struct stat st {};    // the status the read saw
  std::string bytes;    // the whole file as read
};

// Whether a read now would be held (a OneLook of this thread is open).
bool HoldingReads();
// Holds the read of the native path: takes ownership of `fd`; the file held
// before is let go.
void HoldRead(const std::string& native, int fd, const struct stat& st, std::string_view bytes);
// The held read of the native path, given over to the caller (who closes
// its descriptor); std::nullopt when another file or none is held.
std::optional<HeldRead> TakeHeldRead(const std::string& native);
// Lets the held file go.
void DropHeldRead();
// Whether the status `now` shows the file as `then` saw it: same file,
// size, last-write and status-change times.
bool UnchangedSince(const struct stat& then, const struct stat& now);

}  // namespace velto::runtime
