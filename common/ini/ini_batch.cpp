// Several entries of one file written as one change.
#include <string_view>

#include "common/ini/ini.h"
#include "common/ini/ini_internal.h"
#include "common/text/txt.h"
#include "platform/profile.h"
#include "runtime/vb_error.h"

namespace velto {

using namespace ini_detail;

namespace {

// True when the text holds a byte up to 13 (the control characters a value
// line cannot keep). Asked of every value, without a branch per byte, so
// the compiler looks at a whole vector of bytes per step.
bool HasLineControl(std::string_view text) {
  bool any = false;
  for (const char c : text) any |= static_cast<unsigned char>(c) <= 13;
  return any;
}

}  // namespace

bool INI_PutEntries(const std::string& file, const std::vector<IniEntry>& entries,
                    std::int16_t& mode_INOUT) {
  auto& st = INI_State();
  // 1. The whole batch runs under the file's lock.
  platform::ProfileLock lock(BasePath("", "", file));

  // 2. Files the layer places itself (redirected, the host's) take the
  // entries one by one.
  if (file == INI_HostFile || HasPrefix(file, ">>")) {
    bool ok = true;
    for (const auto& e : entries) {
      std::string f = file;
      INI_PutV(e.section, e.key, e.value, f, mode_INOUT);
      ok = ok && !st.INI_LastWriteFailed;
    }
    return ok;
  }
  if (gCR().empty() || gLF().empty()) runtime::Raise(kErrIniNoLineBreaks);

  // 3. Each entry escaped and cleaned as INI_PutV does; long values and
  // values stored in parts before are kept for INI_PutV.
  // Under the lock nothing changes the file before the write, so one read
  // answers every entry's look for earlier parts.
  std::vector<platform::ProfileChange> changes;
  changes.reserve(entries.size());
  std::vector<const IniEntry*> in_parts;
  bool replaced = false;
  const auto before = platform::ProfileDocument(file);
  // A batch mostly writes one section: its escaped name is made once per run
  // of entries that share it.
  const std::string* section_of = nullptr;
  std::string esc_section;
  for (const auto& e : entries) {
    INI_CheckEntryName(e.section, e.key);
    if (section_of == nullptr || *section_of != e.section) {
      esc_section = INI_EscapeSection(e.section);
      section_of = &e.section;
    }
    std::string escaped = INI_EscapeValue(e.value.text());
    if (escaped.size() > static_cast<std::size_t>(kIniSplitAbove) ||
        before->Find(esc_section, CountKey(e.key)).has_value()) {
      in_parts.push_back(&e);
      continue;
    }
    if (HasLineControl(escaped)) {
      for (char& c : escaped) {
        if (static_cast<unsigned char>(c) <= 13) {
          c = ' ';
          replaced = true;
        }
      }
    }
    changes.push_back({esc_section, INI_EscapeKey(e.key), std::move(escaped)});
  }
  if (replaced) WarnCtlChars("INI_PutEntries");

  // 4. One write.
  const std::int32_t rc = changes.empty() ? 1 : platform::WritePrivateProfileChanges(changes, file);
  CheckRC(rc, [&] {
    return "write to ini file: " + file + "\r. Entries: " + std::to_string(changes.size()) +
           "\r\rError ignored but data not written to ini file.";
  }, mode_INOUT, file);
  if (rc == 0) return false;

  // 5. The values that need parts.
  bool ok = true;
  for (const IniEntry* e : in_parts) {
    std::string f = file;
    std::int16_t mode = mode_INOUT;
    INI_PutV(e->section, e->key, e->value, f, mode);
    ok = ok && !st.INI_LastWriteFailed;
  }
  return ok;
}

}  // namespace velto
