// The language's file numbers and file I/O: Open ... As #n, Close, Line Input,
// Print #, Write #, Get/Put, Input(n, #f), LOF, EOF, Seek, Loc and FreeFile.
// Paths are Windows paths (runtime/paths.h). Files are bytes: one character is
// one byte of code page 1252 and nothing is translated on the way in or out.
// Failures raise VbError with the numbers the language raises.
//
// File numbers are process-wide (1..511) and used from the one window thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace velto::runtime {

enum class OpenMode { Input, Output, Append, Binary, Random };
// "Access Read", "Access Write", "Access Read Write"; Default lets the mode
// decide (Input reads, Output/Append write, Binary/Random read and write
// where they may, else read only).
enum class OpenAccess { Default, Read, Write, ReadWrite };
// "Shared" (the default) takes no lock. The three Lock clauses take an
// exclusive advisory lock on the file, so a second locking open of the same
// file, in this process or another, fails with error 70 until it is closed.
enum class OpenLock { Shared, LockRead, LockWrite, LockReadWrite };

inline constexpr std::int16_t kMaxFileNumber = 511;
inline constexpr std::int32_t kDefaultRecordLength = 128;

// The lowest file number not in use (1..255 for range 0, 256..511 for range
// 1); error 67 when all are taken.
std::int16_t FreeFile(int range = 0);

// Open path For mode [Access access] [lock] As #filenum [Len = record_length].
// Errors: 52 a bad file number or name, 55 the number is in use or the file is
// already open in a way the mode does not allow beside it, 53 Input (or Access
// Read) of a missing file, 75 a folder or a file that may not be opened so,
// 76 a missing folder, 70 a file locked by another opener. A read-only file
// (no owner write bit) opens for Binary/Random without Access for reading
// only and refuses other writing opens with 75.
void Open(std::string_view path, OpenMode mode, std::int16_t filenum,
          OpenAccess access = OpenAccess::Default, OpenLock lock = OpenLock::Shared,
          std::int32_t record_length = 0);

// Close #filenum; a number that is not open is ignored.
void Close(std::int16_t filenum);
// Close without numbers: every open file.
void CloseAll();
// Whether the number is open.
bool IsOpen(std::int16_t filenum);

// Line Input #filenum: the next line without its end. CR LF, a lone CR and a
// lone LF each end a line; the last line needs no end. Error 62 at the end.
std::string LineInput(std::int16_t filenum);

// Print #filenum, text: the text and CR LF; with `line_end` false (the
// trailing-semicolon form) the text alone.
void Print(std::int16_t filenum, std::string_view text, bool line_end = true);

// One field of Write #: text is written between double quotes, numbers
// plainly with "." as the decimal point, booleans as #TRUE# / #FALSE#,
// WriteNull as #NULL#.
struct WriteNull {};
using WriteField = std::variant<std::string, double, bool, WriteNull>;
// Write #filenum, fields...: the fields separated by commas, then CR LF.
void Write(std::int16_t filenum, std::initializer_list<WriteField> fields);

// Input #filenum, var: the next comma-separated field, as Input # reads it:
// blanks before a field are skipped, a quoted field runs to its closing quote
// (a comma or line end inside is kept), an unquoted field ends at a comma or
// a line end and loses its trailing blanks. Error 62 at the end.
std::string InputField(std::int16_t filenum);

// Input(n, #filenum): the next n bytes; error 62 when fewer remain.
std::string Input(std::int32_t n, std::int16_t filenum);

// Position "not given" for Get and Put: the current position.
inline constexpr std::int32_t kCurrentPosition = 0;

// Get #filenum, position, buffer: reads buffer.size() bytes from the 1-based
// byte position (Binary) or record (Random; the buffer is the record's data,
// as a fixed-length text, error 59 when longer than the record). Bytes past
// the end leave the rest of the buffer unchanged and make EOF true.
// Error 54 in another mode, 63 for a position below 0.
void Get(std::int16_t filenum, std::int32_t position, std::string& buffer);
// Put #filenum, position, text: writes the bytes at the 1-based byte position
// (Binary) or record (Random, as for Get); writing past the end extends the
// file (a gap reads as zero bytes).
void Put(std::int16_t filenum, std::int32_t position, std::string_view text);

// LOF: the file's length in bytes.
std::int32_t LOF(std::int16_t filenum);
// EOF (named Eof, since EOF is a C macro): Input/Output/Append: the
// position is at the end. Binary/Random: the last Get could not read
// everything it asked for.
bool Eof(std::int16_t filenum);
// Seek(filenum): the 1-based position of the next read or write (the record
// number in Random mode).
std::int32_t Seek(std::int16_t filenum);
// Seek #filenum, position: moves there (1-based; error 63 below 1).
void Seek(std::int16_t filenum, std::int32_t position);
// Loc: Binary: the position of the last byte read or written; Random: the
// last record read or written; sequential modes: the byte position / 128.
std::int32_t Loc(std::int16_t filenum);

// The native paths of the files open in this process, and whether one is
// open in a writing mode (the file statements refuse to touch those).
bool IsNativeFileOpen(std::string_view native_path, bool for_writing_only);

}  // namespace velto::runtime
