// The registry: a file-backed hive in the prefix (<prefix>/registry/hive.reg)
// with the calls and result codes of the Windows registry functions the
// program uses. Keys hold sub-keys and typed values; names compare ignoring
// case and keep the spelling they were created with. Every change runs under
// the exclusive lock of the registry folder and replaces the hive file
// atomically (temporary file, then rename); every read takes the shared lock,
// so several processes never see half a hive.
//
// Values are kept as the bytes the writer gave: a REG_SZ written with its
// terminating zero reads back with it, as on Windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

using HKEY = std::int32_t;

// The predefined roots (their Windows values as signed 32-bit numbers).
inline constexpr HKEY HKEY_CLASSES_ROOT = static_cast<HKEY>(0x80000000u);
inline constexpr HKEY HKEY_CURRENT_USER = static_cast<HKEY>(0x80000001u);
inline constexpr HKEY HKEY_LOCAL_MACHINE = static_cast<HKEY>(0x80000002u);
inline constexpr HKEY HKEY_USERS = static_cast<HKEY>(0x80000003u);

// Value types.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;

// Access rights.
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

// Result codes (the Windows error numbers).
inline constexpr std::int32_t ERROR_SUCCESS = 0;
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::int32_t ERROR_MORE_DATA = 234;
inline constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr std::int32_t ERROR_KEY_HAS_CHILDREN = 1020;
inline constexpr std::int32_t ERROR_WRITE_FAULT = 29;

// Dispositions of RegCreateKeyEx.
inline constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Largest value the hive stores (bytes); a bigger write is refused.
inline constexpr std::uint32_t kRegMaxValueBytes = 1u << 20;

// Opens `sub_key` below `key` (an empty sub-key opens the key again). The
// handle must be closed with RegCloseKey. A missing key gives 2.
std::int32_t RegOpenKeyEx(HKEY key, std::string_view sub_key, std::uint32_t options,
                          std::uint32_t access, HKEY* result);
// Opens or creates `sub_key` with every missing level.
std::int32_t RegCreateKeyEx(HKEY key, std::string_view sub_key, std::uint32_t access, HKEY* result,
                            std::uint32_t* disposition = nullptr);
std::int32_t RegCloseKey(HKEY key);

// Reads a value: `type` receives its type, `data` (may be null) up to `*size`
// bytes. `*size` receives the value's size; a buffer too small gives 234 and
// copies nothing. A missing value gives 2.
std::int32_t RegQueryValueEx(HKEY key, std::string_view value_name, std::uint32_t* type,
                             std::uint8_t* data, std::uint32_t* size);
// Writes `size` bytes of `data` under the type. The handle needs KEY_SET_VALUE.
std::int32_t RegSetValueEx(HKEY key, std::string_view value_name, std::uint32_t type,
                           const std::uint8_t* data, std::uint32_t size);
std::int32_t RegDeleteValue(HKEY key, std::string_view value_name);
// Deletes a key without sub-keys (one with sub-keys gives 5, as on Windows).
std::int32_t RegDeleteKey(HKEY key, std::string_view sub_key);

// Enumeration by index in creation order: 259 past the end.
std::int32_t RegEnumKeyEx(HKEY key, std::uint32_t index, std::string& name);
std::int32_t RegEnumValue(HKEY key, std::uint32_t index, std::string& name, std::uint32_t* type,
                          std::vector<std::uint8_t>* data);

// ---- Conveniences over the calls above (tests, set-up code) -------------------

// Encodes text values the way a Windows program writes them.
std::vector<std::uint8_t> RegSzBytes(std::string_view text);  // with the terminating zero
std::vector<std::uint8_t> RegMultiSzBytes(const std::vector<std::string>& texts);
std::vector<std::uint8_t> RegDwordBytes(std::uint32_t value);

// The number of keys this process holds open (tests check that nothing leaks).
std::size_t RegOpenHandleCount();

}  // namespace velto::platform
