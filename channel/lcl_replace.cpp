#include "channel/lcl_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/filesys.h"
#include "runtime/folder_scope.h"

namespace velto {

namespace {

// Steps left before a test's stop (0: no stop set; below 0: stopped).
std::int32_t g_steps_left = 0;

// Whether the test's stop ends the replace before this step.
bool Stopped(int& err_OUT) {
  if (g_steps_left >= 0) return false;
  err_OUT = ECANCELED;
  return true;
}

// Counts a step done; whether the test's stop falls right after it.
bool StopsAfter(std::int32_t /*step*/, int& err_OUT) {
  if (g_steps_left == 0) return false;
  if (--g_steps_left > 0) return false;
  g_steps_left = -1;
  err_OUT = ECANCELED;
  return true;
}

// A file system that cannot trade names answers one of these.
bool NoExchange(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP; }

// 2. and 3. The staging file takes the file's name: names traded with an
// existing file and the old contents dropped, a plain rename where there is
// none, the rename over it where trading is not to be had. The staging file
// is gone on failure.
bool PutInPlace(const std::string& staged, const std::string& native, bool target_exists, int& err_OUT) {
  int err = 0;
  // A file taken to be missing gets the staging file's name outright, unless
  // it appeared meanwhile.
  if (!target_exists) {
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, native.c_str(), RENAME_NOREPLACE) == 0) {
      if (StopsAfter(2, err_OUT)) return false;
      return !StopsAfter(3, err_OUT);
    }
    if (errno != EEXIST && !NoExchange(errno)) {
      err_OUT = errno;
      ::unlink(staged.c_str());
      return false;
    }
  }
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, native.c_str(), RENAME_EXCHANGE) == 0) {
    if (StopsAfter(2, err_OUT)) return false;
    ::unlink(staged.c_str());
    return !StopsAfter(3, err_OUT);
  }
  err = errno;
  if (err == ENOENT || NoExchange(err)) {
    if (::rename(staged.c_str(), native.c_str()) == 0) {
      if (StopsAfter(2, err_OUT)) return false;
      return !StopsAfter(3, err_OUT);
    }
    err = errno;
  }
  ::unlink(staged.c_str());
  err_OUT = err;
  return false;
}

// However a replace ends, this process's folder answers look at the disk
// again (its own change is seen at once).
struct OwnChange {
  ~OwnChange() { runtime::FolderScope::LookAgain(); }
};

}  // namespace

bool LCL_NoSecondNames(int err) {
  return err == EXDEV || err == EPERM || err == EMLINK || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS;
}

void LCL_SetReplaceStop(std::int32_t steps) { g_steps_left = steps; }

bool LCL_ReplaceWithText(const std::string& native, std::string_view text, int& err_OUT, bool target_exists) {
  return LCL_ReplaceWithText(native, text, {}, err_OUT, target_exists);
}

bool LCL_ReplaceWithText(const std::string& native, std::string_view text, std::string_view tail, int& err_OUT,
                         bool target_exists) {
  const OwnChange change;
  err_OUT = 0;
  if (Stopped(err_OUT)) return false;
  // 1. The new contents under the staging name.
  const std::string staged = runtime::StagingName(native);
  if (!runtime::WriteStaging(native, text, tail, err_OUT)) return false;
  if (StopsAfter(1, err_OUT)) return false;
  return PutInPlace(staged, native, target_exists, err_OUT);
}

bool LCL_ReplaceWithLink(const std::string& source_native, const std::string& native, int& err_OUT) {
  const OwnChange change;
  err_OUT = 0;
  if (Stopped(err_OUT)) return false;
  // Where the file does not exist yet the second name is made under its
  // own name: one step, and the file appears whole.
  if (::link(source_native.c_str(), native.c_str()) == 0) {
    if (StopsAfter(1, err_OUT) || StopsAfter(2, err_OUT)) return false;
    return !StopsAfter(3, err_OUT);
  }
  if (errno != EEXIST) {
    err_OUT = errno;
    return false;
  }
  // 1. The second name under the staging name.
  const std::string staged = runtime::StagingName(native);
  if (::link(source_native.c_str(), staged.c_str()) != 0) {
    if (errno != EEXIST || ::unlink(staged.c_str()) != 0 || ::link(source_native.c_str(), staged.c_str()) != 0) {
      err_OUT = errno;
      return false;
    }
  }
  if (StopsAfter(1, err_OUT)) return false;
  return PutInPlace(staged, native, true, err_OUT);
}

}  // namespace velto
