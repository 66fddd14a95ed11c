// One path as the system stores it and as the file system finds it, settled
// once where the path enters a piece of work and handed down from there, so
// the checks along the way compare the same answer instead of mapping the
// stored text again at each step.
//
// Contract:
// - Drive() is the path exactly as it was given ("C:\Velto Data\pages\h\x.htm"):
//   the text that messages, log reasons and stored files carry.
// - Native() is ResolvedNative (runtime/paths.h) of that text at the moment
//   the value was made: every existing part in its on-disk spelling, links
//   resolved, "." and ".." applied, the missing rest appended as written; a
//   folder (a text ending in "\") keeps its final "/".
// - A text that cannot be mapped (empty, a drive other than C: and Z:, a
//   wildcard, a form FullWindowsPath refuses) makes an unmapped value:
//   Mapped() is false, Native() is empty and the value lies inside nothing.
//   Making a value never raises.
// - IsInside(folder) is true when the path lies strictly below the folder,
//   both compared in their native forms: a dot segment or a link never leads
//   a path out of its folder, the folder itself is not inside itself, and a
//   sibling whose name merely starts with the folder's ("pages2" beside
//   "pages") is not inside.
// - The value says what the path named when it was made. A caller that
//   changes what the path names (a rename onto it, a link made there) makes
//   a new value for what follows.
#pragma once

#include <string>
#include <string_view>

namespace velto::runtime {

class ResolvedPath {
 public:
  // An unmapped value of the empty path.
  ResolvedPath() = default;
  // Maps `windows_path` now (see the contract).
  explicit ResolvedPath(std::string_view windows_path);
  // A value whose native form another answer of the same mapping already
  // gave (a cache of resolved folders); an empty `native` is unmapped.
  static ResolvedPath FromResolved(std::string windows_path, std::string native);

  const std::string& Drive() const { return drive_; }
  const std::string& Native() const { return native_; }
  bool Mapped() const { return !native_.empty(); }

  // True when this path lies strictly below `folder`.
  bool IsInside(const ResolvedPath& folder) const;

 private:
  std::string drive_;
  std::string native_;
};

}  // namespace velto::runtime
