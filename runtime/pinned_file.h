// A file filled piece by piece inside a folder held from its start, and
// named there once the fill ends.
//
// Open reaches the folder of a native path following no symbolic link on
// the way (the kernel's one-call walk, openat2 with RESOLVE_NO_SYMLINKS,
// where it has one; else from the root one name at a time, each step opened
// relative to the one before, O_DIRECTORY | O_NOFOLLOW), and holds the
// folder it reaches by descriptor. Everything after that (making the staging file, naming the
// file, removing the staging file) is done relative to that descriptor, so a
// link put anywhere in the folder chain after the caller settled the path
// never leads a write elsewhere: a link already there when Open walks fails
// the open (ELOOP or ENOTDIR), and one made later is never looked at.
//
// Contract:
// - The caller gives a path whose links are already resolved (ResolvedNative,
//   resolved_path.h): the walk takes any link in it for one swapped in.
// - The staging file (the final name followed by the caller's ending) is
//   made new, never opened through a link left at its name; one an earlier
//   fill left is removed first.
// - Finish closes the file and renames the staging file over the final name
//   in the held folder: a link at the final name is replaced, not followed.
//   A failed rename removes the staging file.
// - Every failure keeps the errno of the failing call; the object closes
//   what it holds when it goes (an unfinished staging file is removed).
#pragma once

#include <string>
#include <string_view>

namespace velto::runtime {

class PinnedFile {
 public:
  PinnedFile() = default;
  ~PinnedFile();
  PinnedFile(const PinnedFile&) = delete;
  PinnedFile& operator=(const PinnedFile&) = delete;

  // Holds the folder of `native_path` and makes its staging file
  // (`native_path`'s name + `staging_ending`) there. False with the errno.
  bool Open(const std::string& native_path, std::string_view staging_ending, int& err_OUT);
  bool IsOpen() const { return fd_ >= 0; }
  // Writes all of `bytes` to the staging file; 0 or the errno (WriteAll,
  // filesys.h: the whole-program tests' full disk fails it too).
  int Write(std::string_view bytes);
  // Closes the staging file and names it with the final name. False with the
  // errno of the first failing call (a failed close still names the file).
  bool Finish(int& err_OUT);
  // Closes and removes the staging file; the final name stays as it was.
  void Abandon();

 private:
  void CloseFolder();

  int folder_ = -1;
  int fd_ = -1;
  std::string leaf_;
  std::string staging_leaf_;
};

// Opens the absolute native folder `native_folder` one name at a time from
// the root without following a link; the descriptor (O_PATH) or -1 with the
// errno in err_OUT.
int OpenFolderNoLinks(const std::string& native_folder, int& err_OUT);

}  // namespace velto::runtime
