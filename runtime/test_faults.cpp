#include "runtime/test_faults.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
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

#ifdef VELTO_TEST_FAULTS
namespace {
// One flag a switch, indexed by its number.
std::atomic<bool> g_switches[static_cast<std::size_t>(TestSwitch::kRefuseOneCallWalk) + 1];
}  // namespace
#endif

void TestSetSwitch([[maybe_unused]] TestSwitch which, [[maybe_unused]] bool on) {
#ifdef VELTO_TEST_FAULTS
  g_switches[static_cast<std::size_t>(which)].store(on, std::memory_order_relaxed);
#endif
}

bool TestSwitchOn([[maybe_unused]] TestSwitch which) {
#ifdef VELTO_TEST_FAULTS
  return g_switches[static_cast<std::size_t>(which)].load(std::memory_order_relaxed);
#else
  return false;
#endif
}

}  // namespace velto::runtime
