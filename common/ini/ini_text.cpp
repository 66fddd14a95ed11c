// Text-level helpers: whole INI files read section by section, key=value
// blocks between markers, section lookup in a file's text, entry copies,
// unique entry names and the re-install of parameter files.
#include <filesystem>

#include "common/text/chunk.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/ini/ini_internal.h"
#include "common/text/txt.h"
#include "platform/profile.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/format.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

using namespace ini_detail;

namespace {

// Stored as the scan position when nothing is found; it lies past the end of the text, so a scan
// continued from it finds nothing again.
constexpr std::int32_t kNotFoundPos = 2147483647;
// Largest section body, in bytes, that INI_FindSectionInFile hands out; exactly this size still
// passes.
constexpr std::size_t kMaxSectionText = 50000;

// Lines of a text; CR LF and LF both end a line.
std::vector<std::string> SplitLines(const std::string& text) {
  // Blank lines are kept, but a line end at the very end of the text adds no extra line:
  // "a\r\n\r\nb\r\n" gives "a", "" and "b".
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string::npos ? text.size() : lf;
    std::size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(start, stop - start));
    start = lf == std::string::npos ? text.size() : lf + 1;
  }
  return lines;
}

// Leaves slot 0 in place, so real entries start at index 1 in the readers below.
void ResetList(VbArray<std::string>& list) { list.ReDim(0, 0); }

void PutAt(VbArray<std::string>& list, std::int32_t i, const std::string& v) {
  if (list.UBound() < i) list.ReDimPreserve(i);
  list(i) = v;
}

}  // namespace

// Index 0 collects whatever stands before the first header. Each header opens the next index, and
// its own line is part of the text: "[A]" followed by "x=1" gives name "A" and text
// "[A]\r\nx=1\r\n". The stop section is compared with exact case.
bool INI_ReadSectionsText(std::string& file_INOUT, VbArray<std::string>& names_OUT,
                          VbArray<std::string>& texts_OUT, const std::string& stop_section,
                          const std::string& section, const std::string& key) {
  ResetList(texts_OUT);
  ResetList(names_OUT);  // cleared, so no name of an earlier read survives
  const std::string path = BasePath(section, key, file_INOUT);
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  std::int32_t index = 0;
  std::string current;
  for (const auto& line : SplitLines(text)) {
    if (!line.empty() && line.front() == '[' && line.back() == ']') {
      // The check comes at the next header: the stop section is collected whole.
      if (current == stop_section) break;
      ++index;
      current = line.substr(1, line.size() - 2);
      PutAt(names_OUT, index, current);
      PutAt(texts_OUT, index, "");
    }
    // Line ends are written anew, so a file with bare LF also comes out with CR LF.
    texts_OUT(index) += line + "\r\n";
  }
  return true;
}

// Collects key=value lines between two marker lines, keys and values sharing one index from 1 up.
// The result is true once the start marker was met, even if no entry followed or the end marker
// never came; without it both lists stay empty.
bool INI_ReadSectionEntries(const std::string& file, VbArray<std::string>& keys_OUT,
                            VbArray<std::string>& values_OUT, const std::string& start_marker,
                            const std::string& end_marker, std::int32_t line_limit) {
  ResetList(keys_OUT);
  ResetList(values_OUT);
  std::string text;
  if (!ReadWholeFile(file, text)) return false;
  bool started = false;
  std::int32_t count = 0;
  for (const auto& line : SplitLines(text)) {
    ++count;
    // The limit counts from the top of the file, including lines before the start marker; zero or
    // less means no limit.
    if (line_limit > 0 && count > line_limit) break;
    if (!started) {
      started = HasPrefixNoCase(line, start_marker);
      // The marker line itself is never taken as an entry, even if it contains "=".
      continue;
    }
    if (HasPrefixNoCase(line, end_marker)) break;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = line.substr(0, eq);
    // A key met again keeps its place and takes the later value.
    std::int32_t at = -1;
    // Keys are compared with exact case and untrimmed, so "Key" and "key" are two entries.
    for (std::int32_t i = 1; i <= keys_OUT.UBound() && at < 0; ++i) {
      if (keys_OUT(i) == k) at = i;
    }
    if (at < 0) {
      at = keys_OUT.UBound() + 1;
      PutAt(keys_OUT, at, k);
    }
    // Only the first "=" separates: "a=b=c" stores "b=c" under "a".
    PutAt(values_OUT, at, line.substr(eq + 1));
  }
  return started;
}

// With a section name, returns that section's body without its header; with an empty name, returns
// the name of the next header. scan_pos_INOUT is 1-based and is set to the header's "[" on
// success. Passing it back unchanged finds the same header again, so a caller walking through the
// file must first move it on by at least one. text_OUT keeps its old value when nothing is found.
bool INI_FindSectionInFile(const std::string& file, const std::string& section, bool lf_flag,
                           std::int32_t& scan_pos_INOUT, std::string& text_OUT) {
  std::string text;
  if (!ReadWholeFile(file, text)) {
    scan_pos_INOUT = kNotFoundPos;
    return false;
  }
  // Anything below 1 starts at the top; otherwise the 1-based position becomes an offset, so 1 is
  // offset 0.
  std::size_t pos = scan_pos_INOUT < 1 ? 0 : static_cast<std::size_t>(scan_pos_INOUT - 1);
  while (pos < text.size()) {
    // Next line start at or after pos.
    if (pos > 0 && text[pos - 1] != '\n') {
      // A start in the middle of a line moves to the next line, because a header counts only at
      // the beginning of a line.
      const std::size_t lf = text.find('\n', pos);
      if (lf == std::string::npos) break;
      pos = lf + 1;
      continue;
    }
    if (lf_flag && pos == 0) {  // with the line-feed flag the first line is never a match
      const std::size_t lf = text.find('\n');
      if (lf == std::string::npos) break;
      pos = lf + 1;
      continue;
    }
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t next_line = eol < text.size() ? eol + 1 : text.size();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string name = line.substr(1, line.size() - 2);
      const bool match = section.empty() ? true : runtime::TextEquals(name, section);
      // Sections whose name begins with kIniAltPrefix are passed over even when they were asked
      // for by name.
      if (match && !HasPrefixNoCase(name, kIniAltPrefix)) {
        scan_pos_INOUT = static_cast<std::int32_t>(pos + 1);
        if (section.empty()) {
          text_OUT = name;
        } else {
          // The rest of the section: up to the next line that begins with "[".
          std::size_t end = next_line;
          // A "[" at the start of a line ends the body even without a closing "]", unlike the
          // header test above, which needs both.
          while (end < text.size() && text[end] != '[') {
            const std::size_t lf = text.find('\n', end);
            end = lf == std::string::npos ? text.size() : lf + 1;
          }
          // Too long a body raises an error rather than being cut; scan_pos_INOUT already points
          // at the header by then.
          if (end - next_line > kMaxSectionText) runtime::Raise(kErrIniSectionText);
          text_OUT = text.substr(next_line, end - next_line);
        }
        return true;
      }
    }
    pos = next_line;
  }
  scan_pos_INOUT = kNotFoundPos;
  return false;
}

// Empty destination parts are filled from the source and handed back, so the caller learns where
// the entry went, even if nothing was written. For example, giving only a new key copies the entry
// within the same section and file.
void INI_CopyEntry(const std::string& src_section, const std::string& src_key,
                   const std::string& src_file, INI_MissingMode& mode_INOUT, std::string& dst_section_INOUT,
                   std::string& dst_key_INOUT, std::string& dst_file_INOUT) {
  if (dst_section_INOUT.empty()) dst_section_INOUT = src_section;
  if (dst_key_INOUT.empty()) dst_key_INOUT = src_key;
  if (dst_file_INOUT.empty()) dst_file_INOUT = src_file;
  // A missing source is handled by the mode (message, error) but never
  // written as data.
  std::string value = INI_GetV(src_section, src_key, src_file, INI_MissingMode::kMarker);
  if (value == INI_NotFound) {
    // The marker and skip-copy modes leave silently; other modes show the message, with kCurrent
    // replaced by the mode held in the shared state.
    if (mode_INOUT != INI_MissingMode::kMarker && mode_INOUT != INI_MissingMode::kSkipCopy) {
      std::string ignored = std::string(INI_NotFound);
      INIMsg_Section_EN_Missing(src_section, src_key, ignored, BasePath(src_section, src_key, src_file),
                                mode_INOUT == INI_MissingMode::kCurrent ? INI_State().INI_CurMode : mode_INOUT);
    }
    return;
  }
  std::int16_t fail_mode = kIniWriteDefault;
  INI_PutV(dst_section_INOUT, dst_key_INOUT, IniValue(value), dst_file_INOUT, fail_mode);
}

// More than a check: on success the trimmed name is added to the "|"-separated list and written at
// once, so the name is taken when true is returned. message_OUT is empty on success and holds the
// reason on failure, whether or not it was shown.
bool INI_CheckNewEntryName(const std::string& section, const std::string& list_key,
                           std::string& file_INOUT, const std::string& new_name, bool show,
                           std::string& message_OUT, VbBool first_flag) {
  message_OUT.clear();
  try {
    // A reserved prefix is reported by an exception, which is turned into a message here.
    INI_CheckEntryName(section, new_name);
  } catch (const runtime::VbError&) {
    message_OUT = "Name cannot be prefixed with \"AltNo.\" or \"SplitEntry..\".";
    if (show) MB_Msg(message_OUT, "0", "Esc=1|", "");
    return false;
  }
  const std::string name = runtime::Trim(new_name);
  const std::string list = INI_GetV(section, list_key, file_INOUT, INI_MissingMode::kEmpty);
  VbBool added = kFalse;
  const std::string new_list =
      CHUNK_AddItem(list, name, "|", CHUNK_NoExclude, kUqIgnoreCase, kFalse, first_flag, added);
  // added stays false when the list already holds the name, and then the file is not written.
  if (added != kFalse) {
    std::int16_t mode = kIniWriteDefault;
    INI_PutV(section, list_key, IniValue(new_list), file_INOUT, mode);
    return true;
  }
  message_OUT = "Name already exists. You must enter a unique name.\r\r(Changes in upper/lower case are "
                "ignored.\rLeading and trailing blanks are ignored.)";
  if (show) MB_Msg(message_OUT, "0", "Esc=1|", "");
  return false;
}

// Tries the current date with .1, .2 and so on until one is accepted: if .1 and .2 are listed for
// today, .3 is returned. The accepted name is already in the list, as INI_CheckNewEntryName writes
// it. With show_flag -1, each number already taken shows its message first.
std::string INI_NewDatedEntryName(const std::string& section, const std::string& list_key,
                                  std::string& file_INOUT, std::int16_t show_flag,
                                  std::string& message_OUT, VbBool first_flag) {
  for (std::int32_t n = 1;; ++n) {
    const std::string candidate = runtime::FormatDate(runtime::Now(), "yyyymmdd") + "." + std::to_string(n);
    if (INI_CheckNewEntryName(section, list_key, file_INOUT, candidate, show_flag == -1, message_OUT,
                              first_flag)) {
      return candidate;
    }
  }
}

// For each file listed under [Main] Parm, saves the live file as an "OLD" copy, copies the
// installed file to a temporary name, carries the listed entries over from the old copy, then
// renames the result over the live file. One bad file does not stop the others; problems are
// gathered and shown in one message at the end. Both folders are joined to the file name directly,
// so they must end with a backslash.
void INI_Repair(const std::string& install_folder, const std::string& live_folder,
                const std::string& repair_ini) {
  std::vector<std::string> failures;
  // Keeps each item once, in the order first met, so the final message doesn't repeat itself.
  auto fail = [&](const std::string& item) {
    for (const auto& f : failures) {
      if (f == item) return;
    }
    failures.push_back(item);
  };
  VbArray<std::string> files;
  const std::string parm = INI_GetV("Main", "Parm", repair_ini, INI_MissingMode::kMarker);
  CHUNK_SplitX(parm == INI_NotFound ? std::string() : parm, "|", CHUNK_NoExclude, files, 0);
  for (const auto& f : files.Items()) {
    if (runtime::Trim(f).empty()) continue;
    const std::string old_copy = install_folder + "OLD" + f;
    const std::string live = live_folder + f;
    DeleteOneFile(old_copy);
    // False if there is no live file or it couldn't be saved; the installed file then goes in with
    // its own values.
    const bool has_old = FileExists(live) && CopyOneFile(live, old_copy);
    // The new file is built under a temporary name and renamed over the live
    // one, so the live file is never missing.
    const std::string temp = UnusedName(live);
    if (temp.empty() || !CopyOneFile(install_folder + f, temp)) {
      // An incomplete temporary file is removed, and the live file has not been touched at this
      // point.
      if (!temp.empty()) DeleteOneFile(temp);
      fail(live);
      continue;
    }
    if (has_old) {
      VbArray<std::string> sections;
      const std::string sec_list = INI_GetV(f, "Parm", repair_ini, INI_MissingMode::kMarker);
      CHUNK_SplitX(sec_list == INI_NotFound ? std::string() : sec_list, "|", CHUNK_NoExclude, sections, 0);
      for (const auto& s : sections.Items()) {
        if (s.empty()) continue;
        const std::int32_t count = static_cast<std::int32_t>(TXT_Val(CHUNK_GetX(1, INI_GetV(f, s, repair_ini, INI_MissingMode::kEmpty), "|", CHUNK_NoExclude)));
        // Both ends are included: a count of 2 reads the section name followed by 0, 1 and 2.
        // Empty specs are skipped, so numbering may start at 0 or 1.
        for (std::int32_t k = 0; k <= count; ++k) {
          const std::string spec = INI_GetV(f, s + std::to_string(k), repair_ini, INI_MissingMode::kEmpty);
          const std::string key = CHUNK_GetX(1, spec, "|", CHUNK_NoExclude);
          if (key.empty()) continue;
          const std::string value = INI_GetV(s, key, old_copy, INI_MissingMode::kMarker);
          // Only values found in the old copy overwrite the installed ones. A missing one keeps
          // the installed value and is reported, unless the second part of its spec is true:
          // "Key|True" marks an entry that may be absent.
          if (value != INI_NotFound) {
            INI_PutV(s, key, IniValue(value), temp, kIniWriteDefault);
          } else if (IsTrueTxt(CHUNK_GetX(2, spec, "|", CHUNK_NoExclude)) == kFalse ||
                     CHUNK_GetX(2, spec, "|", CHUNK_NoExclude).empty()) {
            fail(live + " (Entry: [" + s + "] " + key + ")");
          }
        }
      }
    }
    std::error_code ec;
    platform::ProfileForget(live);
    // The rename replaces an existing live file; if it fails, the temporary file is deleted and
    // the live one is listed as not updated.
    std::filesystem::rename(runtime::ToNative(temp), runtime::ToNative(live), ec);
    if (ec) {
      DeleteOneFile(temp);
      fail(live);
    }
  }
  if (failures.empty()) return;
  std::string text =
      "Error when try to rebuild parameter files after you ran setup. Program may not work correctly\r\r"
      "Run setup again to fix this problem.\r\rFollowing parameter files may not be correct: ";
  for (const auto& f : failures) text += "\r" + f;
  INI_Msg("INI_Repair", text, "0", "", "");
}

// value starts as false, so if the read leaves it alone, the box is set unchecked, or checked when
// invert is given.
void INI_SetChecked(const std::string& section, const std::string& key,
                    const std::function<void(bool)>& set_checked, const std::string& file,
                    bool invert) {
  bool value = false;
  INI_GetBoolVar(section, key, value, file);
  if (invert) value = !value;
  set_checked(value);
}

// The result has a leading blank, " 1" or " 0", which callers must expect. Only the word True or
// the number -1 counts as true, so an entry of "1" gives " 0".
std::string INI_GetBool01(const std::string& section, const std::string& key, const std::string& file) {
  try {
    std::string value;
    INI_GetEntry(section, key, value, file, INI_MissingMode::kCurrent);
    const std::string t = runtime::Trim(value);
    const bool is_true = runtime::TextEquals(t, "True") || (runtime::IsNumeric(t) && runtime::Val(t) == -1);
    return is_true ? " 1" : " 0";
  } catch (const runtime::VbError&) {
    // A failed read counts as false and is not passed on.
    return " 0";
  }
}

}  // namespace velto
