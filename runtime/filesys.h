// The language's file statements over Windows paths: Dir, FileLen,
// FileDateTime, GetAttr/SetAttr, Kill, Name, MkDir, RmDir, FileCopy, ChDir,
// ChDrive and CurDir. Paths go through runtime/paths.h (relative forms against
// the current drive and folder, case-insensitive component matching); every
// failure raises VbError with the number the language raises.
//
// Attributes on Linux: directory 16; archive 32 for every regular file;
// hidden 2 when the name starts with "."; read-only 1 when the owner may not
// write. There are no system files and no volume labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::runtime {

class WholeRead;

inline constexpr std::int16_t vbNormal = 0;
inline constexpr std::int16_t vbReadOnly = 1;
inline constexpr std::int16_t vbHidden = 2;
inline constexpr std::int16_t vbSystem = 4;
inline constexpr std::int16_t vbVolume = 8;
inline constexpr std::int16_t vbDirectory = 16;
inline constexpr std::int16_t vbArchive = 32;

// Whether `name` matches the file pattern `pattern` as Windows matches them:
// ignoring case; "*" any run of characters; "?" one character, or none at the
// end of the name or before a "."; a pattern ending in ".*" also matches a
// name without a dot ("*.*" matches every name) and one ending in "." matches
// only names without a dot.
bool MatchesFilePattern(std::string_view pattern, std::string_view name);

// Dir(pattern, attributes): the first entry whose name matches the last
// component of `pattern` (a folder path ending in "\" means every entry).
// Normal files (read-only included) always qualify; hidden entries need
// vbHidden, folders vbDirectory ("." and ".." among them, except at a drive
// root). vbVolume asks for the volume label instead, which is "". Entries
// come in name order, ignoring case. A missing folder gives "".
std::string Dir(std::string_view pattern, std::int16_t attributes = vbNormal);
// Dir(): the next entry of the last search; "" when there are no more, and
// error 5 when there is no search going on (none yet, or "" already given).
std::string Dir();

// FileLen: the length in bytes; 53 when missing.
std::int32_t FileLen(std::string_view path);
// FileDateTime: the last-write time as a local date serial (days since
// 1899-12-30), whole seconds; 53 when missing.
double FileDateTime(std::string_view path);
// GetAttr: the attribute bits; 53 when missing.
std::int16_t GetAttr(std::string_view path);
// GetAttr's look without the error for a missing entry: the attribute bits,
// or std::nullopt when nothing stands at `path` (asked on hot paths where a
// missing page file is the common answer). A path that cannot be mapped
// raises as GetAttr does.
std::optional<std::int16_t> FindAttr(std::string_view path);
// Whether a new file can be made in the folder `windows_folder`: 0 when a
// probe file could be created there (it is removed at once), else the errno
// of the attempt. This asks the system itself, so a folder that its bits
// leave open but that refuses files (a read-only mount, /proc, /sys) is told
// too. A path that cannot be mapped raises as GetAttr does.
int WriteProbe(std::string_view windows_folder);
// SetAttr: applies the read-only bit (hidden, system and archive have no
// equivalent here and are ignored); vbDirectory or vbVolume raise 5, a
// missing file 53, a file open in this program 55.
void SetAttr(std::string_view path, std::int16_t attributes);

// Kill: deletes the file, or every normal file matching a pattern. 53 when
// nothing matches or the path is a folder, 75 for a read-only file, 70 for a
// file open in this program.
void Kill(std::string_view pathname);
// Name old As new: renames or moves a file or folder. 53 old missing, 58 new
// exists (a change of case alone is allowed), 74 another drive, 76 new's
// folder missing, 75 a file open in this program.
void Name(std::string_view old_path, std::string_view new_path);
// MkDir: 75 when it exists, 76 when its parent is missing.
void MkDir(std::string_view path);
// RmDir: 76 when missing, 75 when not empty or not a folder.
void RmDir(std::string_view path);
// FileCopy: copies bytes, last-write time and read-only state. 53 source
// missing, 70 source open for writing in this program, 75 target a folder,
// read-only or the source itself, 76 target's folder missing. With `read`
// (a WholeRead of the source, see whole_read.h) the copy takes its
// descriptor and bytes instead of opening the source again; a read of
// another file is not used.
void FileCopy(std::string_view source, std::string_view destination, const WholeRead* read = nullptr);

// Replaces `destination` by `source` in one step (rename over an existing
// file), so readers see either the old or the new contents. Both must be on
// one drive; errors as Name raises them, except that an existing target is
// replaced.
void ReplaceFile(std::string_view source, std::string_view destination);

// Writes `bytes` (or, for CopyWhole, the bytes of the file `source`) as the
// whole new contents of `destination`: a staging file beside it first, then
// one rename over it, so the file under its name is always the old one or
// the new one whole, never part of either. False on failure, with the
// system error of the failing call in err_OUT (taken right after it) and
// the staging file removed; the old file then stays as it was.
bool WriteWhole(std::string_view destination, std::string_view bytes, int& err_OUT);
// WriteWhole to a native path the caller has already mapped.
bool WriteWholeNative(const std::string& native_destination, std::string_view bytes, int& err_OUT);
bool CopyWhole(std::string_view source, std::string_view destination, int& err_OUT);
// The staging file of the native path `native`: beside it, named after it
// and this process ("<name>.~<process number>.tmp"), a name nobody else uses.
std::string StagingName(const std::string& native);
// Makes the staging file of `native` afresh (one an earlier process of the
// same number left goes first) holding `bytes`, for the caller to put in
// the file's place. False with the errno of the failing call; no staging
// file is left then.
bool WriteStaging(const std::string& native, std::string_view bytes, int& err_OUT);
// The same holding `bytes` and then `more`.
bool WriteStaging(const std::string& native, std::string_view bytes, std::string_view more, int& err_OUT);
// Appends `bytes` at the end of the file at `path` (made when missing) as
// one whole: the file is locked (flock) for the append, so appends of
// several programs never mix, and a part the disk took of an append that
// failed (a full disk) is cut off again under that lock, so the file holds
// whole appends only. False on failure, with the system error of the failing
// call in err_OUT.
bool AppendWhole(std::string_view path, std::string_view bytes, int& err_OUT);
// Writes all `n` bytes at `p` to the open descriptor, again after an
// interrupted call; 0 or the errno of the failing call. A full disk that the
// whole-program tests set up fails it as the real one would.
int WriteAll(int fd, const char* p, std::size_t n);
// The first `limit` bytes of the regular file at `path` (0: all of it), read
// straight through one descriptor (no file number, no name check beyond the
// mapping's); cut_OUT says the file holds `limit` bytes or more. False for
// a path the mapping refuses, a file that does not open, is not a regular
// file, is empty or cannot be read.
bool ReadHead(std::string_view path, std::size_t limit, std::string& text_OUT, bool& cut_OUT);
// ReadHead of a native path already mapped.
bool ReadHeadNative(const std::string& native, std::size_t limit, std::string& text_OUT, bool& cut_OUT);
// Cuts an existing file back to its first `length` bytes (an append that
// failed midway taken back); false when it could not.
bool CutFile(std::string_view path, std::int64_t length);

// Last-write, last-access and status-change times of an existing file or
// folder as local date serials; false when it does not exist.
bool FileStamps(std::string_view path, double& modified_OUT, double& accessed_OUT,
                double& changed_OUT);
// Bytes free to the user on the drive that holds `path`; -1 when unknown.
double DiskFreeBytes(std::string_view path);
// The "drive" of a folder: the mount point that holds it (the walk up its
// parents stops where the device changes or at the root of its drive
// letter), as a Windows path ending in "\"; "" when the folder is missing.
std::string MountPointOf(std::string_view windows_path);
// The name of the user this program runs as.
std::string CurrentUserName();

// ChDir: makes the folder the current folder of its drive (the current drive
// stays); 76 when missing.
void ChDir(std::string_view path);
// ChDrive: makes the drive of the first letter current; "" does nothing; 68
// for an unmapped drive.
void ChDrive(std::string_view drive);
// CurDir: the current folder of the drive ("" = the current drive).
std::string CurDir(std::string_view drive = {});

}  // namespace velto::runtime
