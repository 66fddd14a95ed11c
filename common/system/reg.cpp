/*
 * Reads, writes and deletes registry values, opening a key for just the operation at hand and
 * closing it before the answer goes back. Reads run through REG_OpenKey and REG_QueryValue, and
 * the path reader walks down key by key before handing the last key to REG_QueryValue. The two
 * writers open or create their key themselves and share WriteValue for the bytes. A failing
 * Windows result has a base for its step added and goes to REG_LogError, which sets the mode in
 * the shared error state first. The answer rests on the read, write or delete itself, so a failed
 * close does not change it.
 */
#include "common/system/reg.h"

#include <vector>

#include "common/text/chunk.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"

namespace velto {
namespace {

using platform::HKEY;

const std::string kCrLf = "\r\n";

std::string Num(std::int64_t n) { return std::to_string(n); }

// Log text of the value operations: Type, ValueName, Value, Key, SubKey.
std::string ValueText(std::int32_t type, const std::string& value_name, const std::string& value,
                      HKEY key, const std::string& sub_key) {
  // The fields are joined without escaping, so a "|" inside a name or value shifts the fields
  // after it in the log.
  return Num(type) + "|" + value_name + "|" + value + "|" + Num(key) + "|" + sub_key;
}

// An OK-only message with the program title.
void ShowOK(const std::string& msg) { MB_Msg(msg, "0", "", ""); }

// Empty and Null become "" here, so they never reach the text conversion; the writers use this
// both for the log text and for the bytes of a string value.
std::string ValueAsText(const runtime::Variant& v) {
  return runtime::IsEmpty(v) || runtime::IsNull(v) ? std::string() : runtime::VarCStr(v);
}

// Writes a value of type 1 or 4 to an open key; other types write nothing
// and count as written. The string is written whole, with its terminating
// zero, so that it reads back complete.
std::int32_t WriteValue(HKEY key, std::int32_t type, const std::string& value_name,
                        const runtime::Variant& value) {
  if (type == kRegTypeString) {
    auto bytes = platform::RegSzBytes(ValueAsText(value));
    return platform::RegSetValueEx(key, value_name, platform::REG_SZ, bytes.data(),
                                   static_cast<std::uint32_t>(bytes.size()));
  }
  if (type == kRegTypeDword) {
    // Empty is written as 0. A negative Long keeps its bit pattern: -1 is stored as FFFFFFFF, and
    // REG_QueryValue casts it back to -1.
    auto n = static_cast<std::uint32_t>(runtime::IsEmpty(value) ? 0 : runtime::VarCLng(value));
    auto bytes = platform::RegDwordBytes(n);
    return platform::RegSetValueEx(key, value_name, platform::REG_DWORD, bytes.data(), 4);
  }
  return platform::ERROR_SUCCESS;
}

}  // namespace

void REG_LogError(std::int32_t number, const std::string& text) {
  // The mode belongs to the shared error state, not to this call, so it must be set before
  // ErrorHandler runs.
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string proc = "REG_LogError";
  std::string extra = text;
  ErrorHandler(number, nullptr, proc, extra);
}

// On success the caller owns the handle and must close it; on failure the handle is 0 and there is
// nothing to close.
VbBool REG_OpenKey(HKEY key, const std::string& sub_key, std::int32_t access, VbBool show,
                   HKEY& handle_OUT) {
  handle_OUT = 0;
  std::int32_t rc = platform::RegOpenKeyEx(key, sub_key, 0, static_cast<std::uint32_t>(access), &handle_OUT);
  if (rc == platform::ERROR_SUCCESS) return kTrue;
  handle_OUT = 0;
  // A missing key is an expected answer and is not logged, though it is still shown when asked
  // for. Any other result is logged: 5 becomes 787005.
  if (rc != platform::ERROR_FILE_NOT_FOUND) {
    REG_LogError(rc + kRegErrOpen, Num(access) + "|" + Num(key) + "|" + sub_key);
  }
  if (show) {
    ShowOK("Error Opening Registry Key Entry:" + kCrLf + "Key/Path=" + sub_key + kCrLf +
           "DLL Returned=" + Num(rc));
  }
  return kFalse;
}

// The requested type only picks the buffer size and the error offset; the type found in the
// registry decides what value_OUT holds. On failure value_OUT is an empty string, not Empty.
VbBool REG_QueryValue(HKEY key, const std::string& sub_key, std::int32_t type,
                      const std::string& value_name, runtime::Variant& value_OUT, VbBool show) {
  value_OUT = std::string();
  HKEY h = 0;
  if (!REG_OpenKey(key, sub_key, platform::KEY_QUERY_VALUE, show, h)) return kFalse;
  const std::string log_text = ValueText(type, value_name, "", key, sub_key);

  std::vector<std::uint8_t> buf(type == kRegTypeDword ? 4 : kRegStringBuffer, 0);
  // The size goes in as the room in the buffer and comes back as the number of bytes stored. Data
  // that does not fit fails with 234, logged as 783234 for a string request or 784234 for a number
  // request.
  std::uint32_t size = static_cast<std::uint32_t>(buf.size());
  std::uint32_t reg_type = 0;
  std::int32_t rc = platform::RegQueryValueEx(h, value_name, &reg_type, buf.data(), &size);
  if (rc != platform::ERROR_SUCCESS) {
    REG_LogError(rc + (type == kRegTypeDword ? kRegErrQueryDword : kRegErrQueryString), log_text);
    if (show) {
      ShowOK("Error Retrieving Registry Key Entry:" + kCrLf + "Key=" + value_name + kCrLf +
             "DLL Returned=" + Num(rc));
    }
    // The handle is closed on this path too, and a failing close gets its own offset, so the log
    // tells it apart from a close after a good read.
    std::int32_t crc = platform::RegCloseKey(h);
    if (crc != platform::ERROR_SUCCESS) REG_LogError(crc + kRegErrQueryCloseFailed, log_text);
    return kFalse;
  }
  std::int32_t crc = platform::RegCloseKey(h);
  if (crc != platform::ERROR_SUCCESS) REG_LogError(crc + kRegErrQueryCloseGood, log_text);

  if (reg_type == platform::REG_SZ || reg_type == platform::REG_EXPAND_SZ) {
    // The whole text up to its terminating zero (a value stored without one
    // is taken whole as well).
    std::string text(buf.begin(), buf.begin() + size);
    // The bytes behind the first zero are dropped, since the stored size normally counts the
    // terminator.
    auto zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    value_OUT = text;
  } else if (reg_type == platform::REG_DWORD && size == 4) {
    // The bytes are put together lowest first: 01 02 00 00 gives 1 + 2 * 256 = 513. Each is
    // widened to 32 bits before the shift, so the top byte cannot overflow a signed int.
    auto n = static_cast<std::uint32_t>(buf[0]) | static_cast<std::uint32_t>(buf[1]) << 8 |
             static_cast<std::uint32_t>(buf[2]) << 16 | static_cast<std::uint32_t>(buf[3]) << 24;
    value_OUT = static_cast<std::int32_t>(n);
  } else {
    // Also reached by a REG_DWORD whose size is not 4 bytes; the caller gets a plain 1 as a sign
    // that something is there.
    value_OUT = static_cast<std::int32_t>(1);
  }
  return kTrue;
}

// Opens all keys but the last itself, each relative to the one before, and lets REG_QueryValue
// open the last key and read the value. For "A\B\C\V" the loop opens A and B, then C is queried
// for V.
runtime::Variant REG_GetValueByPath(HKEY key, const std::string& path, std::int32_t type, VbBool show) {
  VbArray<std::string> parts;
  // An empty path still splits into one empty part, so n is at least 1 and parts(n - 1) is valid.
  CHUNK_SplitX(path, "\\", CHUNK_NoExclude, parts, 0);
  const std::int32_t n = parts.Count();
  runtime::Variant result;
  // Only handles opened here are collected; the caller's `key` is left out and so stays open.
  std::vector<HKEY> opened;
  auto close_all = [&] {
    for (HKEY h : opened) {
      std::int32_t rc = platform::RegCloseKey(h);
      if (rc != platform::ERROR_SUCCESS) {
        REG_LogError(rc + kRegErrPathClose, Num(type) + "|" + Num(key) + "|" + path);
      }
    }
  };
  if (n < 3) {
    // Two parts: key and value name; one part: a value of `key` itself.
    runtime::Variant v;
    std::string sub = n == 2 ? parts(0) : std::string();
    if (REG_QueryValue(key, sub, type, parts(n - 1), v, show)) result = v;
    return result;
  }
  HKEY at = key;
  // The last two parts are the key to query and the value name, so the walk stops at n - 3; with
  // three parts it opens just the first.
  for (std::int32_t i = 0; i <= n - 3; ++i) {
    HKEY h = 0;
    if (!REG_OpenKey(at, parts(i), platform::KEY_QUERY_VALUE, show, h)) {
      // A level that cannot be opened ends the walk: the levels above it are closed and the result
      // stays Empty.
      close_all();
      return result;
    }
    opened.push_back(h);
    at = h;
  }
  runtime::Variant v;
  if (REG_QueryValue(at, parts(n - 2), type, parts(n - 1), v, show)) result = v;
  else result = std::string();
  close_all();
  return result;
}

// Writes only to a key that already exists. It opens the key directly instead of through
// REG_OpenKey, so a missing key is logged here as well, as 791002.
VbBool REG_SetValue(HKEY key, const std::string& sub_key, std::int32_t type,
                    const std::string& value_name, const runtime::Variant& value, VbBool show) {
  const std::string log_text = ValueText(type, value_name, ValueAsText(value), key, sub_key);
  HKEY h = 0;
  std::int32_t rc = platform::RegOpenKeyEx(key, sub_key, 0, platform::KEY_SET_VALUE, &h);
  if (rc != platform::ERROR_SUCCESS) {
    REG_LogError(rc + kRegErrSetOpen, log_text);
    if (show) {
      ShowOK("Error Opening Registry Key Entry:" + kCrLf + "Key/Path=" + sub_key + kCrLf +
             "DLL Returned=" + Num(rc));
    }
    return kFalse;
  }
  std::int32_t wrc = WriteValue(h, type, value_name, value);
  if (wrc != platform::ERROR_SUCCESS) {
    // Every type other than the number type is logged under the string offset.
    REG_LogError(wrc + (type == kRegTypeDword ? kRegErrSetDword : kRegErrSetString), log_text);
    if (show) {
      ShowOK("Error Setting Registry Key Entry:" + kCrLf + "Key=" + value_name + kCrLf +
             "DLL Returned=" + Num(wrc));
    }
  }
  // Runs after a failed write too; the write's result then picks the offset for a failing close.
  std::int32_t crc = platform::RegCloseKey(h);
  if (crc != platform::ERROR_SUCCESS) {
    REG_LogError(crc + (wrc != platform::ERROR_SUCCESS ? kRegErrSetCloseFailed : kRegErrSetCloseGood),
                 log_text);
  }
  return ToVbBool(wrc == platform::ERROR_SUCCESS);
}

// RegCreateKeyEx opens the key when it already exists, so this also sets a value in an existing
// key. A key created here stays when writing the value fails.
VbBool REG_CreateKeySetValue(std::int32_t type, const std::string& value_name,
                             const runtime::Variant& value, VbBool show, HKEY key,
                             const std::string& sub_key) {
  const std::string log_text = ValueText(type, value_name, ValueAsText(value), key, sub_key);
  HKEY h = 0;
  std::int32_t rc = platform::RegCreateKeyEx(key, sub_key, platform::KEY_SET_VALUE, &h);
  if (rc != platform::ERROR_SUCCESS) {
    REG_LogError(rc + kRegErrCreate, log_text);
    if (show) {
      ShowOK("Error Creating Registry Key Entry: " + kCrLf + "Key= " + Num(key) + sub_key + kCrLf +
             "DLL RegCreateKeyEx Returned=" + Num(rc));
    }
    return kFalse;
  }
  std::int32_t wrc = WriteValue(h, type, value_name, value);
  if (wrc != platform::ERROR_SUCCESS) {
    REG_LogError(wrc + (type == kRegTypeDword ? kRegErrCreateDword : kRegErrCreateString), log_text);
    if (show) {
      ShowOK("Error Creating Registry Key Entry: " + kCrLf + "Key=" + value_name + kCrLf +
             "DLL RegSetValueEx Returned=" + Num(wrc));
    }
  }
  // The result of this close is not looked at, unlike in REG_SetValue.
  platform::RegCloseKey(h);
  return ToVbBool(wrc == platform::ERROR_SUCCESS);
}

// Removes one value and leaves its key in place. The answer is True only when the delete call
// itself succeeded.
VbBool REG_DeleteValue(HKEY key, const std::string& sub_key, const std::string& value_name, VbBool show) {
  HKEY h = 0;
  std::int32_t rc = platform::RegOpenKeyEx(key, sub_key, 0, platform::KEY_SET_VALUE, &h);
  if (rc != platform::ERROR_SUCCESS) {
    REG_LogError(rc + kRegErrDeleteOpen, sub_key);
    if (show) {
      ShowOK("Error Opening Registry Key Entry:" + kCrLf + "Key/Path=" + sub_key + "|" + value_name +
             kCrLf + "DLL Returned=" + Num(rc));
    }
    return kFalse;
  }
  const std::string log_text = sub_key + "|" + value_name;
  std::int32_t drc = platform::RegDeleteValue(h, value_name);
  if (drc != platform::ERROR_SUCCESS) {
    REG_LogError(drc + kRegErrDelete, log_text);
    if (show) {
      ShowOK("Error Erasing Registry Key Entry:" + kCrLf + "Key/Path=" + sub_key + "|" + value_name +
             kCrLf + "DLL Returned=" + Num(drc));
    }
  }
  std::int32_t crc = platform::RegCloseKey(h);
  if (crc != platform::ERROR_SUCCESS) {
    // The offset records whether the delete before the close had worked: a close result of 6 is
    // logged as 771006 after a good delete and 770006 after a failed one.
    REG_LogError(crc + (drc != platform::ERROR_SUCCESS ? kRegErrDeleteCloseFailed : kRegErrDeleteCloseGood),
                 log_text);
  }
  return ToVbBool(drc == platform::ERROR_SUCCESS);
}

}  // namespace velto
