#include "runtime/name_exchange.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/test_faults.h"

namespace velto::runtime {

namespace {

// renameat2 with the test's refusal of exchanges in front of it.
int Rename2(const std::string& from, const std::string& to, unsigned flags) {
  if ((flags & RENAME_EXCHANGE) != 0 && TestSwitchOn(TestSwitch::kRefuseNameExchange)) {
    errno = EINVAL;
    return -1;
  }
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

// The staged file is gone and the errno of the failing call is the answer.
bool Fail(const std::string& staged, int err, int& err_OUT) {
  ::unlink(staged.c_str());
  err_OUT = err;
  return false;
}

}  // namespace

bool NoNameExchange(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP; }

bool PutStagedInPlace(const std::string& staged, const std::string& native, bool target_exists, int& err_OUT,
                      const std::function<bool(int&)>& named) {
  const auto after_naming = [&] { return !named || named(err_OUT); };
  // 1. A file taken to be missing gets the staged file's name outright,
  // unless one appeared meanwhile.
  if (!target_exists) {
    if (Rename2(staged, native, RENAME_NOREPLACE) == 0) return after_naming();
    if (errno != EEXIST && !NoNameExchange(errno)) return Fail(staged, errno, err_OUT);
  }
  // 2. The names traded, then the old file (now under the staging name)
  // removed.
  if (Rename2(staged, native, RENAME_EXCHANGE) == 0) {
    if (!after_naming()) return false;
    ::unlink(staged.c_str());
    return true;
  }
  // 3. A name gone meanwhile, or a file system that cannot trade names: the
  // rename over the name.
  if (errno != ENOENT && !NoNameExchange(errno)) return Fail(staged, errno, err_OUT);
  if (::rename(staged.c_str(), native.c_str()) != 0) return Fail(staged, errno, err_OUT);
  return after_naming();
}

bool LinkName(const std::string& source, const std::string& name, bool replace_left, int& err_OUT) {
  if (::link(source.c_str(), name.c_str()) == 0) return true;
  if (errno == EEXIST && replace_left && ::unlink(name.c_str()) == 0 && ::link(source.c_str(), name.c_str()) == 0) {
    return true;
  }
  err_OUT = errno;
  return false;
}

}  // namespace velto::runtime
