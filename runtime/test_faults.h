// A full disk at will, for the whole-program tests: while the file named by
// the environment variable VELTO_TEST_DISK_FULL_FLAG exists, every write of
// file contents made through runtime/ and platform/ fails as on a full disk
// (ENOSPC). The test creates and removes that file; the programs look at it
// only when the variable is set.
//
// The switches are compiled only into builds configured with VELTO_TEST_FAULTS
// (on by default except in Release builds); elsewhere they never fire.
#pragma once

namespace velto::runtime {

// ENOSPC while the flag file exists, else 0.
int TestWriteFault();
// Whether this build has the switch (a test that needs it is skipped
// without).
bool TestWriteFaultsBuiltIn();

// Switches that make the file system behave, at will, as a poorer one does,
// for the tests of the code that must cope with it. Process-wide; a build
// without the switches ignores them (every switch reads as off).
enum class TestSwitch {
  // No unnamed files (O_TMPFILE): CreateWhole takes the staging file as it
  // does where the file system refuses unnamed files (runtime/whole_file.h).
  kRefuseUnnamedFiles,
  // No trading of names: every exchange of names is refused as such a file
  // system refuses it, with EINVAL (runtime/name_exchange.h).
  kRefuseNameExchange,
  // A kernel without the one-call walk that refuses links (openat2):
  // folders are opened one name at a time as on such a kernel
  // (runtime/pinned_file.h).
  kRefuseOneCallWalk,
};
void TestSetSwitch(TestSwitch which, bool on);
bool TestSwitchOn(TestSwitch which);

}  // namespace velto::runtime
