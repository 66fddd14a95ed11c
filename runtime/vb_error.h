// Run-time errors of the language runtime: one exception type carrying the
// error number, its description and the source that raised it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velto::runtime {

class VbError : public std::runtime_error {
 public:
  VbError(std::int32_t number, std::string description, std::string source = {});

  std::int32_t Number() const { return number_; }
  const std::string& Description() const { return description_; }
  const std::string& Source() const { return source_; }

 private:
  std::int32_t number_;
  std::string description_;
  std::string source_;
};

// The standard description of a run-time error number; numbers without one
// give "Application-defined or object-defined error".
std::string ErrorDescription(std::int32_t number);

// Raises error `number`; an empty description takes the standard one.
[[noreturn]] void Raise(std::int32_t number, std::string_view description = {},
                        std::string_view source = {});

// Common error numbers.
inline constexpr std::int32_t kErrInvalidCall = 5;
inline constexpr std::int32_t kErrOverflow = 6;
inline constexpr std::int32_t kErrOutOfMemory = 7;
inline constexpr std::int32_t kErrSubscript = 9;
inline constexpr std::int32_t kErrTypeMismatch = 13;
inline constexpr std::int32_t kErrOutOfStringSpace = 14;
inline constexpr std::int32_t kErrBadFileNameOrNumber = 52;
inline constexpr std::int32_t kErrFileNotFound = 53;
inline constexpr std::int32_t kErrBadFileMode = 54;
inline constexpr std::int32_t kErrFileAlreadyOpen = 55;
inline constexpr std::int32_t kErrFileAlreadyExists = 58;
inline constexpr std::int32_t kErrDiskFull = 61;
inline constexpr std::int32_t kErrInputPastEnd = 62;
inline constexpr std::int32_t kErrTooManyFiles = 67;
inline constexpr std::int32_t kErrDeviceUnavailable = 68;
inline constexpr std::int32_t kErrPermissionDenied = 70;
inline constexpr std::int32_t kErrDiskNotReady = 71;
inline constexpr std::int32_t kErrRenameAcrossDisks = 74;
inline constexpr std::int32_t kErrPathFileAccess = 75;
inline constexpr std::int32_t kErrPathNotFound = 76;
inline constexpr std::int32_t kErrObjectVariableNotSet = 91;
inline constexpr std::int32_t kErrControlArrayElement = 340;
inline constexpr std::int32_t kErrPropertyNotSupported = 438;

}  // namespace velto::runtime
