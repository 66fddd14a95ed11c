// Registry access: reads a value by its whole path, opens keys, reads, writes
// and deletes string and 32-bit number values, and creates a key with its
// first value. No operation raises for a registry failure: each answers
// success as True or False, writes the failure to the error log (log only, no
// dialog) under the Windows result plus an offset that names the operation
// and step, and shows it to the user when asked to.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/vbtypes.h"
#include "platform/registry.h"
#include "runtime/variant.h"

namespace velto {

// The value types the layer reads and writes.
inline constexpr std::int32_t kRegTypeString = 1;  // REG_SZ
inline constexpr std::int32_t kRegTypeDword = 4;   // REG_DWORD

// The read buffer of a string value (characters, the terminating zero
// included): a longer value is refused by the read (result 234).
inline constexpr std::uint32_t kRegStringBuffer = 255;

// Offsets added to the Windows result to name the failing operation and step.
inline constexpr std::int32_t kRegErrOpen = 787000;
inline constexpr std::int32_t kRegErrPathClose = 795000;
inline constexpr std::int32_t kRegErrQueryString = 783000;
inline constexpr std::int32_t kRegErrQueryDword = 784000;
inline constexpr std::int32_t kRegErrQueryCloseFailed = 785000;
inline constexpr std::int32_t kRegErrQueryCloseGood = 786000;
inline constexpr std::int32_t kRegErrSetOpen = 791000;
inline constexpr std::int32_t kRegErrSetString = 790000;
inline constexpr std::int32_t kRegErrSetDword = 792000;
inline constexpr std::int32_t kRegErrSetCloseFailed = 793000;
inline constexpr std::int32_t kRegErrSetCloseGood = 794000;
inline constexpr std::int32_t kRegErrCreate = 798000;
inline constexpr std::int32_t kRegErrCreateDword = 799000;
inline constexpr std::int32_t kRegErrCreateString = 800000;
inline constexpr std::int32_t kRegErrDeleteOpen = 776000;
inline constexpr std::int32_t kRegErrDelete = 777000;
inline constexpr std::int32_t kRegErrDeleteCloseFailed = 770000;
inline constexpr std::int32_t kRegErrDeleteCloseGood = 771000;

// The value at `path` (key levels and, last, the value name, joined by "\";
// a part may carry a "\" through the chunk escape). Text for string values,
// a Long for number values, 1 for any other registry type; Empty when any
// step fails. A two-part path reads the value from the first part's key; a
// one-part path reads the named value of `key` itself.
runtime::Variant REG_GetValueByPath(platform::HKEY key, const std::string& path, std::int32_t type,
                                    VbBool show);
VbBool REG_OpenKey(platform::HKEY key, const std::string& sub_key, std::int32_t access, VbBool show,
                   platform::HKEY& handle_OUT);
VbBool REG_QueryValue(platform::HKEY key, const std::string& sub_key, std::int32_t type,
                      const std::string& value_name, runtime::Variant& value_OUT, VbBool show);
VbBool REG_SetValue(platform::HKEY key, const std::string& sub_key, std::int32_t type,
                    const std::string& value_name, const runtime::Variant& value, VbBool show);
VbBool REG_CreateKeySetValue(std::int32_t type, const std::string& value_name,
                             const runtime::Variant& value, VbBool show, platform::HKEY key,
                             const std::string& sub_key);
VbBool REG_DeleteValue(platform::HKEY key, const std::string& sub_key, const std::string& value_name,
                       VbBool show);
// Logs one event only (no dialog) through the error handler.
void REG_LogError(std::int32_t number, const std::string& text);

}  // namespace velto
