// Reading: the one reader INI_GetEntry, its typed getters, the missing-entry
// modes and the layer's two message paths.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/text/chunk.h"
#include "common/files/pafn.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/ini/ini_internal.h"
#include "common/text/txt.h"
#include "platform/profile.h"
#include "runtime/convert.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

using namespace ini_detail;

IniModuleState& INI_State() { return runtime::ModuleState<IniModuleState>(); }

std::string INI_ResolveFile(const std::string& section, const std::string& key,
                            const std::string& file_arg, std::string& file_OUT,
                            bool& redirected_OUT, std::string& head_OUT) {
  file_OUT = file_arg == INI_HostFile ? INI_SectFile(section, key) : file_arg;
  std::string base;
  SplitRedirect(file_OUT, head_OUT, base);
  redirected_OUT = !head_OUT.empty();
  return base;
}

namespace ini_detail {

// The plain value is taken as LookUpPlain takes it: cut at a NUL, a value beginning
// with the missing marker is missing, and a value too long for the big read
// raises. A count that is there gives kAsk: a split value is read under the
// lock anyway.
OneLook LookUpInCopy(const platform::IniDocument& doc, const std::string& section, const std::string& key,
                     std::string& value_OUT) {
  // Names without the characters escaping replaces are looked up as they
  // are, and the count's key of such a key is made on the stack: readers of
  // many entries look up every one of them here. (The count's prefix needs
  // no escaping, so the count's key does only when the key does.)
  std::string section_buf, key_buf, count_buf;
  const std::string_view esc_section = StoredSection(section, section_buf);
  const std::string_view esc_key = StoredKey(key, key_buf);
  std::array<char, 64> count_chars;
  std::string_view count_key = esc_key.data() == key.data() ? CountKey(key, count_chars) : std::string_view();
  if (count_key.empty()) {
    count_buf = INI_EscapeKey(CountKey(key));
    count_key = count_buf;
  }
  // Both looked up with one look for the section.
  const auto [count, found] = doc.FindTwo(esc_section, count_key, esc_key);
  if (count) return OneLook::kAsk;
  if (!found) return OneLook::kMissing;
  const std::string_view text = found->substr(0, found->find('\0'));
  if (HasPrefix(text, INI_NotFound)) return OneLook::kMissing;
  if (found->size() >= static_cast<std::size_t>(kIniBigBuffer - 1)) runtime::Raise(kErrIniTooLong);
  value_OUT.assign(text);
  INI_Unescape(value_OUT);
  return OneLook::kPlain;
}

bool NoSplitCountInCopy(const std::string& section, const std::string& key, const std::string& file_arg,
                        const platform::IniDocument* doc) {
  // A file the host names, or one that may be reached through an
  // alternative-file pointer, is left to the full read.
  if (!IsPlainFileArg(file_arg)) return false;
  const std::string count_key = CountKey(key);
  if (!INI_HookVirtual(1, section, count_key, file_arg).empty()) return false;
  // The count's prefix needs no escaping, so the count's key is stored as
  // it is exactly when the key is.
  std::string section_buf, key_buf;
  const std::string_view stored_key = StoredKey(key, key_buf);
  std::string_view stored_count = count_key;
  if (stored_key.data() != key.data()) {
    key_buf = INI_EscapeKey(count_key);
    stored_count = key_buf;
  }
  const std::string_view stored_section = StoredSection(section, section_buf);
  if (doc) return !doc->Find(stored_section, stored_count);
  return !platform::ProfileDocument(file_arg)->Find(stored_section, stored_count);
}

}  // namespace ini_detail

namespace {

constexpr std::uint32_t kFirstBuffer = 200;

// One entry of one logical file, following alternative-file pointers; no
// split values, no messages. False when the entry is missing.
// Without the lock a long value can vanish between the short and the long
// read (another process turning it into parts): that reads as missing here,
// and the caller looks again under the lock.
bool LookUpPlain(const std::string& section, const std::string& key, const std::string& file_arg,
                 std::string& value_OUT, bool locked) {
  std::string file_text, head;
  bool redirected = false;
  const std::string path = INI_ResolveFile(section, key, file_arg, file_text, redirected, head);
  const std::string esc_section = INI_EscapeSection(section);
  const std::string esc_key = INI_EscapeKey(key);
  std::string text;
  const std::uint32_t n = ReadRaw(esc_section, esc_key, kFirstBuffer, path, text);
  if (HasPrefix(text, INI_NotFound)) {
    if (!redirected) return false;
    std::string alt = path;
    std::int32_t section_ptr = -1;
    if (INI_AltReadFile(section, key, alt, head, section_ptr) && !alt.empty()) {
      return LookUpPlain(section, key, alt, value_OUT, locked);
    }
    return false;
  }
  if (n == kFirstBuffer - 1) {
    const std::uint32_t big = ReadRaw(esc_section, esc_key, kIniBigBuffer, path, text);
    if (HasPrefix(text, INI_NotFound)) {
      if (!locked) return false;
      runtime::Raise(kErrIniLongVanished);
    }
    if (big == static_cast<std::uint32_t>(kIniBigBuffer - 1)) runtime::Raise(kErrIniTooLong);
  }
  INI_Unescape(text);
  value_OUT = std::move(text);
  return true;
}

// One part of a split value: offered to the host first, like every read.
bool ReadPart(const std::string& section, const std::string& part_key, const std::string& file,
              std::string& part_OUT) {
  std::string hooked = INI_HookVirtual(1, section, part_key, file);
  if (!hooked.empty()) {
    part_OUT = std::move(hooked);
    return true;
  }
  return LookUpPlain(section, part_key, file, part_OUT, true);
}

enum class SplitRead { kNotSplit, kFound, kPartMissing };

// A value stored in parts: the count entry holds the last part's index.
// A missing part makes the whole value missing, never a value with a hole.
SplitRead ReadSplit(const std::string& section, const std::string& key, const std::string& file,
                    std::string& value_OUT) {
  INI_State().INI_CurMode = INI_MissingMode::kMarker;
  const std::int16_t last = INI_GetInt(section, CountKey(key), file, INI_MissingMode::kCurrent);
  if (last == kIniMissingNumber) return SplitRead::kNotSplit;
  std::string joined;
  for (std::int32_t i = 0; i <= last; ++i) {
    std::string part;
    if (!ReadPart(section, PartKey(i, key), file, part)) return SplitRead::kPartMissing;
    joined += part;
  }
  value_OUT = std::move(joined);
  return SplitRead::kFound;
}

// Under the file's lock: split or plain, whichever the file holds now.
bool ReadLocked(const std::string& section, const std::string& key, const std::string& file,
                std::string& value_OUT) {
  platform::ProfileLock lock(BasePath(section, key, file));
  switch (ReadSplit(section, key, file, value_OUT)) {
    case SplitRead::kFound:
      return true;
    case SplitRead::kPartMissing:
      return false;
    case SplitRead::kNotSplit:
      break;
  }
  return LookUpPlain(section, key, file, value_OUT, true);
}

// True when the count entry of a split value is there.
bool HasSplitCount(const std::string& section, const std::string& key, const std::string& file) {
  INI_State().INI_CurMode = INI_MissingMode::kMarker;
  return INI_GetInt(section, CountKey(key), file, INI_MissingMode::kCurrent) != kIniMissingNumber;
}

// True when the copy of the file that the change watch keeps, taken while no
// writer could be inside a change, holds neither the entry nor the count of
// its parts: then a look under the lock would find it missing too. Files
// reached through an alternative-file pointer are left to that look.
bool MissingInSettledCopy(const std::string& section, const std::string& key, const std::string& file) {
  std::string file_text, head;
  bool redirected = false;
  const std::string path = INI_ResolveFile(section, key, file, file_text, redirected, head);
  if (redirected) return false;
  auto doc = platform::ProfileSettledDocument(path);
  if (!doc) return false;
  const std::string esc_section = INI_EscapeSection(section);
  return !doc->Find(esc_section, INI_EscapeKey(key)) && !doc->Find(esc_section, INI_EscapeKey(CountKey(key)));
}

// The count of parts and the plain value looked up in one look at the file:
// one parsed copy, two lookups, where the two-read form reads the count as
// an entry of its own and then the value. It gives kAsk wherever the two
// reads could see more than the one copy shows: the host answers the count,
// the file is reached through an alternative-file pointer or the host
// places the count in another file, or the count is there.
OneLook LookUpOnce(const std::string& section, const std::string& key, const std::string& file_arg,
                   std::string& value_OUT) {
  const std::string count_key = CountKey(key);
  if (!INI_HookVirtual(1, section, count_key, file_arg).empty()) return OneLook::kAsk;
  std::string file_text, head;
  bool redirected = false;
  const std::string path = INI_ResolveFile(section, key, file_arg, file_text, redirected, head);
  if (redirected) return OneLook::kAsk;
  if (file_arg == INI_HostFile) {
    std::string count_text, count_head;
    bool count_redirected = false;
    if (INI_ResolveFile(section, count_key, file_arg, count_text, count_redirected, count_head) != path ||
        count_redirected) {
      return OneLook::kAsk;
    }
  }
  return LookUpInCopy(*platform::ProfileDocument(path), section, key, value_OUT);
}

}  // namespace

void INI_GetEntry(const std::string& section, const std::string& key, std::string& value_OUT,
                  const std::string& file, INI_MissingMode mode) {
  auto& st = INI_State();
  if (mode != INI_MissingMode::kCurrent) st.INI_CurMode = mode;
  std::string hooked = INI_HookVirtual(1, section, key, file);
  if (!hooked.empty()) {
    value_OUT = std::move(hooked);
    st.INI_CurMode = INI_MissingMode::kMessage;
    return;
  }
  const INI_MissingMode caller_mode = st.INI_CurMode;
  const bool may_be_split = !HasPrefix(key, kIniSplitPrefix);
  std::string value;
  bool found = false;
  bool settled = false;
  // One entry is one read, however many looks (the count of parts, the
  // plain value, the settled copy) it takes. The scope ends before any
  // message: a dialog's event loop runs other readers on this thread.
  std::optional<platform::ProfileReadScope> one_read(std::in_place);
  // The count of parts and the plain value in one look where that settles
  // the read; else the count is read first.
  OneLook look = OneLook::kAsk;
  if (may_be_split) {
    look = LookUpOnce(section, key, file, value);
    if (look == OneLook::kPlain) {
      found = true;
      settled = true;
    } else if (look == OneLook::kAsk && HasSplitCount(section, key, file)) {
      // A split value is read again under the lock, so that a writer in
      // another process can never hand us a mix of old and new parts.
      found = ReadLocked(section, key, file, value);
      settled = true;
    }
  }
  if (!settled) {
    if (look != OneLook::kMissing) found = LookUpPlain(section, key, file, value, !may_be_split);
    // Missing without the lock may mean a writer was just turning the plain
    // entry into parts; look once more while no writer can be active, unless
    // a copy taken while none could be already shows it missing.
    if (!found && may_be_split && !MissingInSettledCopy(section, key, file)) {
      found = ReadLocked(section, key, file, value);
    }
  }
  one_read.reset();
  if (found) {
    value_OUT = std::move(value);
  } else {
    value_OUT = caller_mode == INI_MissingMode::kMessage ? std::string() : std::string(INI_NotFound);
    INIMsg_Section_EN_Missing(section, key, value_OUT, BasePath(section, key, file), caller_mode);
  }
  st.INI_CurMode = INI_MissingMode::kMessage;
}

std::string INI_GetV(const std::string& section, const std::string& key, const std::string& file,
                     INI_MissingMode mode) {
  std::string value;
  INI_GetEntry(section, key, value, file, mode);
  return value;
}

void INI_GetNumVar(const std::string& section, const std::string& key, double& number_OUT,
                   const std::string& file, INI_MissingMode mode) {
  const std::string value = INI_GetV(section, key, file, mode);
  number_OUT = value == INI_NotFound ? kIniMissingNumber : TXT_Val(value);
}

double INI_GetNum(const std::string& section, const std::string& key, const std::string& file,
                  INI_MissingMode mode) {
  double n = 0;
  INI_GetNumVar(section, key, n, file, mode);
  return n;
}

void INI_GetIntW(const std::string& section, const std::string& key, std::int16_t& number_OUT,
                 const std::string& file, INI_MissingMode mode) {
  auto& st = INI_State();
  INI_MissingMode taken = mode == INI_MissingMode::kCurrent ? st.INI_CurMode : mode;
  st.INI_CurMode = INI_MissingMode::kMarker;
  std::string raw;
  INI_GetEntry(section, key, raw, file, INI_MissingMode::kCurrent);
  st.INI_CurMode = taken;
  if (raw == INI_NotFound) {
    std::int16_t result = taken == INI_MissingMode::kMessage ? 0 : kIniMissingNumber;
    if (taken == INI_MissingMode::kEmpty) taken = INI_MissingMode::kZero;
    std::string value = std::to_string(result);
    INIMsg_Section_EN_Missing(section, key, value, BasePath(section, key, file), taken);
    number_OUT = value.empty() ? 0 : static_cast<std::int16_t>(TXT_Val(value));
  } else {
    number_OUT = runtime::CInt(TXT_Val(raw));
  }
  st.INI_CurMode = INI_MissingMode::kMessage;
}

std::int16_t INI_GetInt(const std::string& section, const std::string& key, const std::string& file,
                        INI_MissingMode mode) {
  std::int16_t n = 0;
  INI_GetIntW(section, key, n, file, mode);
  return n;
}

bool INI_GetBool(const std::string& section, const std::string& key, const std::string& file,
                 INI_MissingMode mode) {
  const std::string value = INI_GetV(section, key, file, mode == INI_MissingMode::kMissingTrue ? INI_MissingMode::kMarker : mode);
  if (value == INI_NotFound && mode == INI_MissingMode::kMissingTrue) return true;
  return IsTrueTxt(value) != kFalse;
}

void INI_GetBoolVar(const std::string& section, const std::string& key, bool& value_OUT,
                    const std::string& file) {
  value_OUT = INI_GetBool(section, key, file, INI_MissingMode::kCurrent);
}

bool INI_IsOn(const std::string& section, const std::string& key, const std::string& file) {
  bool b = false;
  INI_GetBoolVar(section, key, b, file);
  return b;
}

bool INI_GetBoolOr(const std::string& section, const std::string& key, const std::string& file,
                   bool default_value) {
  const std::string value = INI_GetV(section, key, file, INI_MissingMode::kMarker);
  if (value == INI_NotFound) return default_value;
  return IsTrueTxt(value) != kFalse;
}

bool INI_CachedBool(std::int32_t& cache_INOUT, const std::string& section, const std::string& key,
                    const std::string& file, INI_MissingMode mode) {
  if (cache_INOUT == 0) cache_INOUT = INI_GetBool(section, key, file, mode) ? 1 : 2;
  return cache_INOUT == 1;
}

std::int32_t INI_IncCounter(const std::string& section, const std::string& key,
                            const std::string& file, VbBool store, INI_MissingMode mode) {
  double n = 0;
  INI_GetNumVar(section, key, n, file, mode);
  const std::int32_t next = runtime::CLng(n) + 1;
  if (store != kFalse) INI_PutV(section, key, IniValue(next), file, kIniWriteDefault);
  return next;
}

void INIMsg_Section_EN_Missing(const std::string& section, const std::string& key,
                               std::string& value_INOUT, const std::string& file, INI_MissingMode mode) {
  INI_State().INI_CurMode = INI_MissingMode::kMessage;
  switch (mode) {
    case INI_MissingMode::kMessage: {
      const std::string cr = "\r";
      const std::string text = "Error when trying to read from ini file. Entry or section of ini file missing." +
                               cr + "Ini file: " + file + cr + ". Section: " + section + cr +
                               ". Entry: " + key + cr + cr +
                               "Error ignored but no data read from ini file." + cr + cr +
                               "Press OK to continue. Press Cancel to Stop with Error.";
      // The message's event loop runs other readers on this thread: a read
      // scope the caller holds is set aside meanwhile.
      const platform::ProfileReadPause pause;
      const std::int32_t answer = INI_Msg("INIMsg_Section_EN_Missing", text, "1", "", "");
      if (answer == MB_InxCancel()) runtime::Raise(kErrUserCancel);
      break;
    }
    case INI_MissingMode::kError:
      runtime::Raise(kErrIniMissing);
    case INI_MissingMode::kEmpty:
      value_INOUT.clear();
      break;
    case INI_MissingMode::kZero:
      value_INOUT = "0";
      break;
    default:
      break;
  }
}

std::int32_t INI_Msg(const std::string& source, const std::string& message,
                     const std::string& buttons, const std::string& options,
                     const std::string& title) {
  if (INI_State().IniHideMsgs) {
    const bool was_silent = ERR_ExchangeSilent(true);
    std::string proc = source;
    std::string extra = message;
    ErrorHandler(0, nullptr, proc, extra);
    ERR_ExchangeSilent(was_silent);
    return 0;
  }
  // The settings files are named as the user sees them.
  return MB_Msg(PAFN_ShownText(message), buttons, options, title);
}

void CheckRC(std::int32_t result, const std::function<std::string()>& description, std::int16_t& mode_INOUT,
             const std::string& file) {
  auto& st = INI_State();
  if (mode_INOUT == kIniWriteDefault) mode_INOUT = st.INI_WriteQuiet ? kIniWriteQuiet : kIniWriteReport;
  if (result != 0) {
    st.INI_LastWriteFailed = false;
    st.INI_WriteQuiet = false;
    // The end of a spell of failures is worth one line in the log.
    if (!st.INI_FailingFiles.empty() && st.INI_FailingFiles.erase(runtime::LCase(file)) > 0 && st.IniHideMsgs) {
      INI_Msg("CheckRC", "Writing to ini file " + file + " works again.", "1", "", "");
    }
    return;
  }
  st.INI_LastWriteFailed = true;
  ++st.INI_WriteFailures;
  st.INI_WriteQuiet = false;
  if (mode_INOUT == kIniWriteReport) {
    // 1. Reported once per spell: a file that cannot be written fails every
    // attempt alike, and one report per attempt would flood the log.
    if (!st.INI_FailingFiles.insert(runtime::LCase(file)).second) return;
    // The system's reason, kept by the profile writer right after the
    // failing call (a full disk, a read-only file, a missing folder).
    const int err = platform::ProfileLastWriteError();
    const std::string cause = err != 0 ? "\r\rSystem error: " + std::string(std::strerror(err)) : std::string();
    const std::string text = "Return code zero indicating error from attempt to " + description() + cause +
                             "\r\r" + "Press OK to continue.";
    if (INI_Msg("CheckRC", text, "1", "", "") == MB_InxCancel()) runtime::Raise(kErrUserCancel);
  } else if (mode_INOUT == kIniWriteRaise) {
    runtime::Raise(kErrIniWrite);
  }
}

}  // namespace velto
