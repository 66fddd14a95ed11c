/*
 * Settles a Windows path into its native form once and keeps both strings, so containment is
 * answered later by comparing text alone.
 */
#include "runtime/resolved_path.h"

#include <utility>

#include "runtime/paths.h"
#include "runtime/vb_error.h"

namespace velto::runtime {

ResolvedPath::ResolvedPath(std::string_view windows_path) : drive_(windows_path) {
  try {
    native_ = ResolvedNative(windows_path);
  } catch (const VbError&) {
    native_.clear();
  }
}

ResolvedPath ResolvedPath::FromResolved(std::string windows_path, std::string native) {
  ResolvedPath p;
  p.drive_ = std::move(windows_path);
  p.native_ = std::move(native);
  return p;
}

bool ResolvedPath::IsInside(const ResolvedPath& folder) const {
  if (!Mapped() || !folder.Mapped()) return false;
  const std::string& f = folder.native_;
  // The folder's form with exactly one final "/" starts every path below it.
  const bool slash = f.ends_with('/');
  // With the folder "/a/pages", len is 9: "/a/pages/x" (10) passes and "/a/pages/" (9) does not.
  // The size test also keeps native_[f.size()] in range.
  const std::size_t len = f.size() + (slash ? 0 : 1);
  return native_.size() > len && native_.compare(0, f.size(), f) == 0 && (slash || native_[f.size()] == '/');
}

}  // namespace velto::runtime
