#include "runtime/test_faults.h"

#include <atomic>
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

#ifdef VELTO_TEST_FAULTS
namespace {
std::atomic<bool> g_refuse_unnamed{false};
std::atomic<bool> g_refuse_exchange{false};
std::atomic<bool> g_refuse_one_call_walk{false};
}  // namespace
#endif

void TestRefuseUnnamedFiles([[maybe_unused]] bool refuse) {
#ifdef VELTO_TEST_FAULTS
  g_refuse_unnamed.store(refuse, std::memory_order_relaxed);
#endif
}

bool TestUnnamedFilesRefused() {
#ifdef VELTO_TEST_FAULTS
  return g_refuse_unnamed.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void TestRefuseNameExchange([[maybe_unused]] bool refuse) {
#ifdef VELTO_TEST_FAULTS
  g_refuse_exchange.store(refuse, std::memory_order_relaxed);
#endif
}

bool TestNameExchangeRefused() {
#ifdef VELTO_TEST_FAULTS
  return g_refuse_exchange.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void TestRefuseOneCallWalk([[maybe_unused]] bool refuse) {
#ifdef VELTO_TEST_FAULTS
  g_refuse_one_call_walk.store(refuse, std::memory_order_relaxed);
#endif
}

bool TestOneCallWalkRefused() {
#ifdef VELTO_TEST_FAULTS
  return g_refuse_one_call_walk.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

}  // namespace velto::runtime
