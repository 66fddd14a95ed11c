// Many entries of one file read with one look at the file.
#include "common/ini/ini_reader.h"

#include <utility>

#include "common/core/host_hooks.h"
#include "common/ini/ini_internal.h"
#include "platform/profile.h"

namespace velto {

using namespace ini_detail;

IniFileReader::IniFileReader(std::string file)
    : file_(std::move(file)), direct_(file_ != INI_HostFile && !HasPrefix(file_, ">>")) {}

IniFileReader::~IniFileReader() = default;

std::string IniFileReader::GetV(const std::string& section, const std::string& key, INI_MissingMode mode) {
  // 1. A plain value of a plain file comes from the copy, as INI_GetEntry
  // would take it after asking the host for the entry and its count.
  if (mode != INI_MissingMode::kCurrent) INI_State().INI_CurMode = mode;
  if (direct_ && !HasPrefix(key, kIniSplitPrefix) && INI_HookVirtual(1, section, key, file_).empty() &&
      INI_HookVirtual(1, section, count_key_.assign(kIniSplitPrefix).append(key), file_).empty()) {
    if (!copy_) copy_ = platform::ProfileDocument(file_);
    std::string value;
    if (LookUpInCopy(*copy_, section, key, value) == OneLook::kPlain) {
      INI_State().INI_CurMode = INI_MissingMode::kMessage;
      return value;
    }
  }
  // 2. Anything else is read as ever; what runs meanwhile (a message) may
  // change the file, so the next read looks at it again.
  copy_.reset();
  return INI_GetV(section, key, file_, mode);
}

}  // namespace velto
