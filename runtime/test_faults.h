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

// A file system without unnamed files (O_TMPFILE) at will, for the tests of
// runtime/whole_file.h: while set, CreateWhole takes the staging file as it
// does where the file system refuses unnamed files. Process-wide; a build
// without the switches ignores it.
void TestRefuseUnnamedFiles(bool refuse);
bool TestUnnamedFilesRefused();

// A file system that cannot trade names at will, for the tests of
// runtime/name_exchange.h: while set, every exchange of names is refused as
// such a file system refuses it (EINVAL). Process-wide; a build without the
// switches ignores it.
void TestRefuseNameExchange(bool refuse);
bool TestNameExchangeRefused();

// A kernel without the one-call walk that refuses links (openat2) at will,
// for the tests of runtime/pinned_file.h: while set, folders are opened one
// name at a time as on such a kernel. Process-wide; a build without the
// switches ignores it.
void TestRefuseOneCallWalk(bool refuse);
bool TestOneCallWalkRefused();

}  // namespace velto::runtime
