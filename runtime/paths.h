// The prefix and its drives (the file statements of the runtime and every
// platform stand-in resolve paths here): the system keeps Windows paths ("C:\Velto
// Data\param\Hoardix.ini"); this maps them onto the Linux file system.
// Drive C: is <prefix>/drive_c, drive Z: is the Linux root; any other drive is
// unavailable (error 68). Each component is matched case-insensitively when the
// exact name does not exist, so "c:\VELTO DATA" finds "Velto Data".
//
// Relative Windows paths ("param\x.ini", "\x.ini", "C:x.ini") resolve against
// the runtime's own current drive and per-drive current folders (ChDrive,
// ChDir, CurDir); the process's working directory is only read once, to seed
// that state, and is never changed.
#pragma once

#include <string>
#include <string_view>

namespace velto::runtime {

// The prefix folder: $VELTO_PREFIX, else ~/.velto.
std::string Prefix();
// True when Prefix() is `native_folder`, told without copying the prefix (a
// per-call check of a cache keyed by the prefix).
bool PrefixIs(std::string_view native_folder);
// Replaces the prefix for this process (tests); empty restores the default.
// The current drive and folders start afresh.
void SetPrefix(std::string_view native_folder);

// The absolute, normalised Windows form of `windows_path`: "/" becomes "\",
// relative forms are resolved against the current drive and folder, "." and
// ".." components are applied (".." never climbs above the drive root), and
// repeated separators collapse. A trailing "\" is kept. The drive letter is
// upper-cased; the other components keep their spelling. UNC ("\\server\x")
// and device ("\\?\", "\\.\") forms raise error 52, and so do an empty path
// and control characters or any of : < > " | inside the path.
std::string FullWindowsPath(std::string_view windows_path);

// Windows path to native path. Relative forms are resolved first
// (FullWindowsPath). Existing components take their on-disk spelling; the rest
// stay as written. A drive other than C: and Z: raises error 68, a wildcard
// ("*", "?") error 52.
std::string ToNative(std::string_view windows_path);

// The native path ToNative gives when every component exists as written:
// the same mapping without looking at the disk. Raises as ToNative does.
std::string SpeltNative(std::string_view windows_path);

// A native folder (with or without a trailing "/") joined with a name in it.
std::string JoinNative(const std::string& dir, const std::string& name);

// True when the file's folder (as spelt) is kept indexed under change notices
// and holds no entry of that name in any spelling: the file is known not to
// be there without asking the disk. False when it is there or when only the
// disk can tell. Inside a turn of the event loop the folder's notices are
// taken once per turn (runtime/change_notices.h): a file another process
// made during the turn may be reported missing until the next turn, one
// this process made is seen at once.
bool KnownMissing(std::string_view windows_path);

// Native absolute path to Windows path ("/tmp/x" -> "Z:\tmp\x",
// "<prefix>/drive_c/a" -> "C:\a").
std::string ToWindows(std::string_view native_path);

// The full Windows form of `windows_path` with every existing component in its
// on-disk spelling ("c:\velto data\PARAM\x.ini" -> "C:\Velto Data\param\x.ini"
// when those exist). Components that do not exist stay as written; a trailing
// "\" is kept. This is the long-name form of the path.
std::string LongPathName(std::string_view windows_path);

// The native location `windows_path` really names: ToNative, then every
// symbolic link of the part that exists resolved and "." and ".." applied
// (the missing rest is appended as written). Containment tests compare these
// forms, so neither a dot segment nor a link leads a path out of its folder.
std::string ResolvedNative(std::string_view windows_path);

// Where the file or folder open on `fd` really lies, as the kernel names what
// it opened (links resolved, dot segments applied); false when the kernel
// cannot say (no /proc, the entry removed meanwhile, a name beyond PATH_MAX).
bool OpenedLocation(int fd, std::string& native_OUT);

// The name of the entry of the native folder `native_dir` that equals `name`
// ignoring case (the exact spelling when that exists), or "" when none does.
std::string OnDiskName(const std::string& native_dir, const std::string& name);

// The upper-case drive letter of a full Windows path ('C', 'Z', ...).
char DriveOf(std::string_view full_windows_path);

// Current drive and folders, as ChDrive/ChDir/CurDir see them.
// The current drive letter (upper case).
char CurrentDrive();
// Makes `drive` current; raises 68 for an unmapped drive.
void SetCurrentDrive(char drive);
// The current folder of `drive` (0 = the current drive), as a full Windows
// path without a trailing "\" except at the root ("C:\").
std::string CurrentFolder(char drive = 0);
// Sets the current folder of the drive that `full_windows_path` names (the
// caller has checked that the folder exists).
void SetCurrentFolder(std::string_view full_windows_path);
// Forgets the current drive and folders; the next use seeds them again from
// the process's working directory.
void ResetCurrentFolders();

// The run-time error number a failed file call would have raised for errno
// `err`; `not_found` is the number for ENOENT (53 for files, 76 for paths),
// `denied` the one for EACCES/EPERM (70 for a file in use or locked, 75 for a
// file or folder the call may not touch).
int VbErrorFromErrno(int err, int not_found = 53, int denied = 70);
// Raises the run-time error VbErrorFromErrno gives.
[[noreturn]] void RaiseErrno(int err, int not_found = 53, int denied = 70);

// The program file a start of `native` means: the path itself when it exists;
// otherwise "X.exe" stands for the program "X" and "X.dll" for the library
// "libX.so" in the same folder (compared ignoring case), when that exists.
// Anything else is returned unchanged.
std::string ResolveProgramFile(std::string_view native);

}  // namespace velto::runtime
