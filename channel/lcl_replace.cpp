#include "channel/lcl_replace.h"

#include <cerrno>

#include "runtime/filesys.h"
#include "runtime/folder_scope.h"
#include "runtime/name_exchange.h"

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

// 2. and 3. The staging file takes the file's name (runtime/name_exchange.h),
// and the old contents under the staging name go. The staging file is gone
// on failure.
bool PutInPlace(const std::string& staged, const std::string& native, bool target_exists, int& err_OUT) {
  if (!runtime::PutStagedInPlace(staged, native, target_exists, err_OUT,
                                 [](int& err) { return !StopsAfter(2, err); })) {
    return false;
  }
  return !StopsAfter(3, err_OUT);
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
  if (runtime::LinkName(source_native, native, false, err_OUT)) {
    if (StopsAfter(1, err_OUT) || StopsAfter(2, err_OUT)) return false;
    return !StopsAfter(3, err_OUT);
  }
  if (err_OUT != EEXIST) return false;
  err_OUT = 0;
  // 1. The second name under the staging name (one an ended process left
  // goes first).
  const std::string staged = runtime::StagingName(native);
  if (!runtime::LinkName(source_native, staged, true, err_OUT)) return false;
  if (StopsAfter(1, err_OUT)) return false;
  return PutInPlace(staged, native, true, err_OUT);
}

}  // namespace velto
