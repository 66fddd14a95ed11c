/*
 * Tests the registry functions end to end through a hive file under a temporary prefix that each
 * test owns. Keys are created or opened, values are written, read back, listed and deleted, and
 * the returned codes are checked at each step. One test plants a hand-written hive file before its
 * first open, and another lets several processes write at once. The fixture compares the number of
 * open handles before and after, so a test has to close what it opens, even a handle whose key it
 * has deleted.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/text.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_prefix.h"

namespace velto::platform {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the prefix still exists here. An ASSERT that leaves
  // a test early also skips its RegCloseKey calls and may show up as a second failure here.
  void TearDown() override { EXPECT_EQ(RegOpenHandleCount(), open_before_); }

  HKEY Create(HKEY root, std::string_view path) {
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyEx(root, path, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    return k;
  }
  // Asks twice: a null buffer yields the size, then the sized vector is filled. For a value
  // without data the vector stays empty.
  static std::vector<std::uint8_t> Read(HKEY k, std::string_view name, std::uint32_t& type) {
    std::uint32_t size = 0;
    EXPECT_EQ(RegQueryValueEx(k, name, &type, nullptr, &size), ERROR_SUCCESS);
    std::vector<std::uint8_t> data(size);
    EXPECT_EQ(RegQueryValueEx(k, name, &type, data.data(), &size), ERROR_SUCCESS);
    return data;
  }

  testing::TempPrefix prefix_;
  // Declared after prefix_, so the count is taken once the prefix is set up. Comparing with this
  // count rather than with zero ignores handles that were already open.
  std::size_t open_before_ = RegOpenHandleCount();
};

// The cases use bytes and names that would upset a file of lines with space-separated fields if
// written raw: a newline inside the blob, and spaces, a backslash and a percent sign in a name.
TEST_F(RegistryTest, TypedValuesRoundTripThroughTheHiveFile) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Velto\\Test");
  struct Case {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {"", REG_SZ, RegSzBytes("default value")},
      {"Path", REG_EXPAND_SZ, RegSzBytes("%TEMP%\\x")},
      {"Count", REG_DWORD, RegDwordBytes(0xDEADBEEF)},
      {"Blob", REG_BINARY, {0, 1, 0xFF, '\n', '%', ' '}},
      {"List", REG_MULTI_SZ, RegMultiSzBytes({"a b", "", "c\\d"})},
      {"Name with spaces \\ and %", REG_SZ, RegSzBytes("")},
      {"Empty", REG_BINARY, {}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(RegSetValueEx(k, c.name, c.type, c.data.data(), static_cast<std::uint32_t>(c.data.size())),
              ERROR_SUCCESS)
        << c.name;
  }
  ASSERT_EQ(RegCloseKey(k), ERROR_SUCCESS);

  // A fresh open reads everything back from the file, names ignoring case.
  HKEY r = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\velto\\TEST", 0, KEY_READ, &r), ERROR_SUCCESS);
  for (const auto& c : cases) {
    std::uint32_t type = 0;
    // "Count" is looked up as "COUNT", for example, while the data must match byte for byte.
    EXPECT_EQ(Read(r, runtime::UCase(c.name), type), c.data) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  RegCloseKey(r);
}

TEST_F(RegistryTest, QueryReportsSizeAndRefusesSmallBuffers) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "A");
  auto v = RegSzBytes("12345");
  // Five characters and the closing NUL make 6 bytes.
  ASSERT_EQ(RegSetValueEx(k, "v", REG_SZ, v.data(), 6), ERROR_SUCCESS);
  std::uint8_t buf[8] = {};
  // One byte short of the 6 stored. The refused call still writes the needed size back, so a
  // caller can allocate and retry.
  std::uint32_t size = 5, type = 0;
  EXPECT_EQ(RegQueryValueEx(k, "v", &type, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(buf[0], 0);  // nothing copied
  size = 6;
  EXPECT_EQ(RegQueryValueEx(k, "v", &type, buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "12345");
  EXPECT_EQ(RegQueryValueEx(k, "missing", &type, buf, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST_F(RegistryTest, MissingKeysAndAccessRights) {
  HKEY k = 0;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "No\\Such", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(k, 0);
  HKEY w = Create(HKEY_CURRENT_USER, "No");
  RegCloseKey(w);
  // The key exists and was created with full access, so the refusal below comes from the rights of
  // this handle alone.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "No", 0, KEY_QUERY_VALUE, &k), ERROR_SUCCESS);
  auto d = RegDwordBytes(1);
  EXPECT_EQ(RegSetValueEx(k, "x", REG_DWORD, d.data(), 4), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
  // k still holds the old number. A second close has to fail without lowering the open count
  // again, or TearDown would see a mismatch.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyEx(12345, "x", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
  // Roots are separate trees.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "No", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, EnumerationAndDeletion) {
  HKEY k = Create(HKEY_CLASSES_ROOT, "CLSID\\{X}");
  HKEY s = Create(k, "InProcServer32");
  RegCloseKey(s);
  s = Create(k, "Second");
  RegCloseKey(s);
  auto a = RegSzBytes("a"), b = RegSzBytes("b");
  RegSetValueEx(k, "one", REG_SZ, a.data(), 2);
  RegSetValueEx(k, "two", REG_SZ, b.data(), 2);

  std::vector<std::string> keys, values;
  std::string name;
  // Indexes run from 0 without gaps, so the first failure marks the end. The key must not change
  // during the loop, because a deletion shifts later items.
  for (std::uint32_t i = 0; RegEnumKeyEx(k, i, name) == ERROR_SUCCESS; ++i) keys.push_back(name);
  std::uint32_t type = 0;
  for (std::uint32_t i = 0; RegEnumValue(k, i, name, &type, nullptr) == ERROR_SUCCESS; ++i)
    values.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"InProcServer32", "Second"}));
  EXPECT_EQ(values, (std::vector<std::string>{"one", "two"}));

  EXPECT_EQ(RegDeleteValue(k, "ONE"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(k, "one"), ERROR_FILE_NOT_FOUND);
  // With "one" gone, "two" has moved to index 0 and index 1 is past the end.
  EXPECT_EQ(RegEnumValue(k, 1, name, &type, nullptr), ERROR_NO_MORE_ITEMS);

  // Deletion is not recursive: both sub-keys must go before their parent can.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{X}"), ERROR_ACCESS_DENIED);  // has sub-keys
  EXPECT_EQ(RegDeleteKey(k, "Second"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(k, "Second"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(k, "InProcServer32"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{X}"), ERROR_SUCCESS);
  // A handle to a deleted key no longer reaches anything.
  EXPECT_NE(RegSetValueEx(k, "three", REG_SZ, a.data(), 2), ERROR_SUCCESS);
  RegCloseKey(k);
}

TEST_F(RegistryTest, CreateReportsDisposition) {
  std::uint32_t disp = 0;
  HKEY k = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_USERS, "x\\y", KEY_WRITE, &k, &disp), ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  RegCloseKey(k);
  // The same path in other case must find the existing key rather than create a twin.
  ASSERT_EQ(RegCreateKeyEx(HKEY_USERS, "X\\Y", KEY_WRITE, &k, &disp), ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);
}

TEST_F(RegistryTest, DamagedHiveLinesAreSkipped) {
  std::filesystem::create_directories(prefix_.root() + "/registry");
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // the first open. In the first V line, 4100 is the bytes 0x41 and 0, which read back as 'A' and
  // NUL.
  std::ofstream(prefix_.root() + "/registry/hive.reg")
      << "VELTO-REGISTRY 1\nK 80000001\\Good\nV 1 4100 :a\nV 1 4Z :bad\ngarbage\nK 1\\x\nV 4 01000000 :n\n";
  HKEY k = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Good", 0, KEY_READ, &k), ERROR_SUCCESS);
  std::uint32_t type = 0;
  EXPECT_EQ(Read(k, "a", type), (std::vector<std::uint8_t>{'A', 0}));
  std::uint32_t size = 0;
  EXPECT_EQ(RegQueryValueEx(k, "bad", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // "n" follows a K line with an unusable root. It must be dropped with that key, not attached to
  // Good, the last key that was read properly.
  EXPECT_EQ(RegQueryValueEx(k, "n", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  constexpr int kWriters = 3, kValues = 25;
  std::vector<pid_t> pids;
  // All the writers are started before any is waited for, so their writes can overlap.
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid =
        testing::SpawnChild("registry_writer", {prefix_.root(), std::to_string(w), std::to_string(kValues)});
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) EXPECT_EQ(testing::WaitChild(pid), 0) << "writer " << pid;
  HKEY k = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_READ, &k), ERROR_SUCCESS);
  std::string name;
  int n = 0;
  while (RegEnumValue(k, static_cast<std::uint32_t>(n), name, nullptr, nullptr) == ERROR_SUCCESS) ++n;
  // n served as the next index and ends as the count: 3 writers times 25 values is 75. A lost
  // update would leave fewer.
  EXPECT_EQ(n, kWriters * kValues);
  RegCloseKey(k);
}

}  // namespace
}  // namespace velto::platform
