#include "runtime/test_faults.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace velto::runtime {

int TestWriteFault() {
#ifdef VELTO_TEST_FAULTS
  // Read once: the variable is part of how the program was started.
  static const std::string flag = [] {
    const char* v = std::getenv("VELTO_TEST_DISK_FULL_FLAG");
    return std::string(v ? v : "");
  }();
  if (flag.empty()) return 0;
  struct stat st{};
  return ::stat(flag.c_str(), &st) == 0 ? ENOSPC : 0;
#else
  return 0;
#endif
}

bool TestWriteFaultsBuiltIn() {
#ifdef VELTO_TEST_FAULTS
  return true;
#else
  return false;
#endif
}

}  // namespace velto::runtime
