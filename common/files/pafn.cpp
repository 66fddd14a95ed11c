#include "common/files/pafn.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/core/err.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/system/sysinfo.h"
#include "common/text/txt.h"
#include "platform/forms/msg_box.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "runtime/filesys.h"
#include "runtime/module_state.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

constexpr std::int16_t kAttrDirectory = 16;

std::string CR() { return "\r"; }
std::string CRCR() { return "\r\r"; }
std::string Aborted(const std::string& first_sentence) {
  return first_sentence + CRCR() + "Action aborted.";
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "[a-z,A-Z]:\*": a letter (or a comma, as the pattern admits), ":" and "\".
bool LooksLikeDrivePath(std::string_view text) {
  return text.size() >= 3 && (IsLetter(text[0]) || text[0] == ',') && text[1] == ':' &&
         text[2] == '\\';
}

// Only the colon of a full path's drive ("C:" then "\" or nothing) is exempt.
bool DriveColonAt2(std::string_view text) {
  return text.size() >= 2 && IsLetter(text[0]) && text[1] == ':' &&
         (text.size() == 2 || text[2] == '\\');
}

bool Refused(unsigned char c, bool extended) {
  if (c < 32) return true;
  switch (c) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
      return true;
    default:
      break;
  }
  return c >= 128 && !extended;
}

// Looks the entry up: 0 found (attributes set), 53 no such entry, 76 its
// folder is missing, else the run-time error the lookup raised. Within one
// look of a folder scope, a path looked up already is answered as before
// (runtime/folder_scope.h).
std::int32_t LookupEntry(const std::string& path, std::int16_t& attrs_OUT) {
  attrs_OUT = 0;
  // A missing entry is the common answer (a page not fetched yet): it is
  // told without an error raised and caught.
  try {
    if (const std::optional<std::int16_t> found = runtime::FindAttr(path)) {
      attrs_OUT = *found;
      return 0;
    }
  } catch (const runtime::VbError& e) {
    return e.Number();
  }
  std::string parent = FN_Dir(path, "\\");
  if (parent.size() > 3) parent.pop_back();
  if (parent.empty()) return runtime::kErrFileNotFound;
  try {
    const std::optional<std::int16_t> pa = runtime::FindAttr(parent);
    if (!pa) return runtime::kErrPathNotFound;
    return (*pa & kAttrDirectory) ? runtime::kErrFileNotFound : runtime::kErrPathNotFound;
  } catch (const runtime::VbError& e) {
    return e.Number();
  }
}

void ShowDirMessage(const std::string& folder, const std::string& reason) {
  MB_Msg("Error In Directory name: " + PAFN_Shown(folder) + CRCR() + reason, "0", "16|", "");
}

void ShowFileMessage(const std::string& path, const std::string& reason) {
  MB_Msg("Error In File Name: " + PAFN_Shown(path) + CRCR() + reason, "0", "16|", "");
}

// The native folder a mapped drive stands for, without a trailing "/" ("" for
// Z:, the root); nullopt for a drive that is not mapped.
std::optional<std::string> ShownRoot(char drive) {
  if (drive == 'z' || drive == 'Z') return std::string();
  if (drive != 'c' && drive != 'C') return std::nullopt;
  std::string root;
  IgnoreErrors([&] { root = runtime::SpeltNative("C:\\"); });
  while (!root.empty() && root.back() == '/') root.pop_back();
  if (root.empty()) return std::nullopt;
  return root;
}

// The refused characters as a message lists them: each printable one as it
// is, each control code by its number ("(code 9)"), so none is invisible.
std::string ListedChars(const std::string& bad) {
  std::string out;
  for (const char ch : bad) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) {
      out += "(code " + std::to_string(c) + ")";
    } else {
      out += ch;
    }
  }
  return out;
}

// A character that ends a path inside a text.
bool EndsPath(char c) {
  return c == '\r' || c == '\n' || c == '"' || c == '<' || c == '>' || c == '|' || c == '*' || c == '?';
}

// "." or ".." among the folder names after the drive.
bool HasDotComponent(std::string_view text) {
  std::size_t pos = 3;
  while (pos <= text.size()) {
    std::size_t end = text.find('\\', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(pos, end - pos);
    if (part == "." || part == "..") return true;
    pos = end + 1;
  }
  return false;
}

}  // namespace

PafnState& PAFN_State() { return runtime::ModuleState<PafnState>(); }

VbBool PAFN_FindBadChars(std::string_view text, std::string& bad_OUT, VbBool extended) {
  const bool skip2 = DriveColonAt2(text);
  bool ok = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 1 && skip2) continue;
    const auto c = static_cast<unsigned char>(text[i]);
    if (Refused(c, extended != 0)) {
      bad_OUT += static_cast<char>(c);
      ok = false;
    }
  }
  return ToVbBool(ok);
}

void PAFN_ReplaceBadChars(std::string& text_INOUT, std::string_view replacement, VbBool extended) {
  // The text is a name, not a path: every refused character goes, the colon
  // at position 2 included, so that the result passes the check.
  std::string out;
  for (const char ch : text_INOUT) {
    if (Refused(static_cast<unsigned char>(ch), extended != 0)) {
      out += replacement;
    } else {
      out += ch;
    }
  }
  text_INOUT = out;
}

void PAFN_CheckPathParts(std::string& path_INOUT, std::string_view replacement, VbBool extended) {
  std::string out;
  std::size_t pos = 0;
  bool first = true;
  for (;;) {
    std::size_t end = path_INOUT.find('\\', pos);
    std::string part = path_INOUT.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!(first && part.size() >= 2 && part[1] == ':')) PAFN_ReplaceBadChars(part, replacement, extended);
    if (!first) out += '\\';
    out += part;
    first = false;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  path_INOUT = out;
  if (!path_INOUT.empty()) TXT_EnsureSuffix(path_INOUT, "\\", kTrue, kTrue);
}

namespace {

// Steps 2 to 5 of the folder-name check: what is wrong with the name itself
// ("" when nothing is), the folder not looked at.
std::string DirNameFault(const std::string& f) {
  std::string reason;
  // 2, 3, 4. Drive form x:\..., a drive that exists, no doubled "\". The
  // drive is made current unless it is so already: the drives are mapped
  // for the life of the process, so making the current one current again
  // changes nothing and cannot fail (the host folder of every page of a set
  // is checked here).
  if (!LooksLikeDrivePath(f)) {
    reason = Aborted("Dir name must be of format x:\\name where x is drive letter.");
  } else if (!(IsLetter(f[0]) && runtime::CurrentDrive() == static_cast<char>(f[0] & ~0x20)) &&
             !FM_ChangeDrive(f.substr(0, 1), 0)) {
    reason = Aborted("Invalid drive letter.");
  } else if (f.find("\\\\") != std::string::npos) {
    reason = Aborted(" \"\\\\\" with directory name not allowed. Change to \"\\\".");
  }
  // 5. Characters (each "\" is allowed and does not count).
  if (reason.empty()) {
    std::string bad;
    PAFN_FindBadChars(f, bad, kTrue);
    std::string listed;
    for (char c : bad) {
      if (c != '\\') listed += c;
    }
    if (!listed.empty()) {
      reason = "Invalid directory name. Includes character(s) " + ListedChars(listed) +
               " which are not allowed in a filename. Enter a file name in format xxxxxxxx.xxx ";
    } else if (HasDotComponent(f)) {
      reason = Aborted("Invalid directory name. \".\" and \"..\" are not allowed as names.");
    }
  }
  return reason;
}

}  // namespace

std::string PAFN_FromTyped(const std::string& typed) {
  const std::string t = runtime::Trim(typed);
  std::string native;
  if (t == "~" || t.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') return typed;
    native = std::string(home) + t.substr(1);
  } else if (t.starts_with("/")) {
    native = t;
  } else {
    return typed;
  }
  // "." and ".." and doubled "/" are left for the checks to refuse: the drive
  // form keeps them as typed.
  std::string windows = typed;
  IgnoreErrors([&] { windows = runtime::ToWindows(native); });
  return windows;
}

std::string PAFN_Shown(const std::string& path) {
  if (path.size() < 3 || !IsLetter(path[0]) || path[1] != ':' || path[2] != '\\') return path;
  const std::optional<std::string> root = ShownRoot(path[0]);
  if (!root) return path;
  std::string out = *root;
  for (std::size_t i = 2; i < path.size(); ++i) out += path[i] == '\\' ? '/' : path[i];
  return out;
}

std::string PAFN_ShownText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A drive path starts at a letter that does not continue a word.
    const bool starts = i + 2 < text.size() && IsLetter(text[i]) && text[i + 1] == ':' && text[i + 2] == '\\' &&
                        (i == 0 || !(IsLetter(text[i - 1]) || (text[i - 1] >= '0' && text[i - 1] <= '9')));
    if (!starts) {
      out += text[i++];
      continue;
    }
    std::size_t end = i + 3;
    while (end < text.size() && !EndsPath(text[end])) {
      // The next drive path on the same line starts a path of its own.
      if (text[end] == ' ' && end + 3 < text.size() && IsLetter(text[end + 1]) && text[end + 2] == ':' &&
          text[end + 3] == '\\') {
        break;
      }
      ++end;
    }
    out += PAFN_Shown(text.substr(i, end - i));
    i = end;
  }
  return out;
}

std::string PAFN_WriteProblem(const std::string& folder) {
  std::string level = folder;
  if (!level.ends_with('\\')) level += '\\';
  // 1. The nearest level that exists: the missing ones would be made there.
  for (;;) {
    std::int16_t attrs = 0;
    if (level.size() <= 3 || LookupEntry(level.substr(0, level.size() - 1), attrs) == 0) break;
    const std::string parent = FN_ParentDir(level, "\\");
    if (parent.empty() || parent.size() >= level.size()) break;
    level = parent;
  }
  // 2. A probe file made there and removed again.
  int err = 0;
  try {
    err = runtime::WriteProbe(level);
  } catch (const runtime::VbError& e) {
    return "The folder " + PAFN_Shown(level) + " cannot be used: " + runtime::ErrorDescription(e.Number()) + ".";
  }
  if (err == 0) return {};
  return "The folder " + PAFN_Shown(level) + " cannot be written to: " + std::strerror(err) + ".";
}

std::string PAFN_DirNameFault(std::string& folder_INOUT) {
  if (!folder_INOUT.ends_with('\\')) folder_INOUT += '\\';
  return DirNameFault(folder_INOUT);
}

VbBool PAFN_CheckDirName(std::string& folder_INOUT, VbBool show, std::string& msg_INOUT,
                         VbBool& exists_OUT, VbBool allow_file) {
  // 1. Start with no message and a trailing "\" on the name.
  msg_INOUT.clear();
  if (!folder_INOUT.ends_with('\\')) folder_INOUT += '\\';
  const std::string& f = folder_INOUT;
  VbBool exists = exists_OUT;
  // 2 to 5. The name itself.
  std::string reason = DirNameFault(f);
  // 7. The folder itself.
  if (reason.empty()) {
    exists = kTrue;
    if (f.size() > 3) {
      std::int16_t attrs = 0;
      const std::int32_t err = LookupEntry(f.substr(0, f.size() - 1), attrs);
      if (err == runtime::kErrDiskNotReady) {
        reason = "Disk not ready. Insert disk and make sure that drive door is closed.";
      } else if (err == runtime::kErrPathNotFound || err == runtime::kErrFileNotFound) {
        exists = kFalse;
      } else if (err != 0) {
        reason = "Directory name is not in a valid format. Enter directory name in format "
                 "x:\\maindir\\subdir\\ where x is a valid drive letter.";
      } else if (!allow_file && !(attrs & kAttrDirectory)) {
        reason = "Invalid directory name. Name is used as a file name.";
      }
    }
  }
  // 8. A valid name hands back whether the folder exists; a bad one its reason.
  if (reason.empty()) {
    exists_OUT = exists;
    return kTrue;
  }
  msg_INOUT = reason;
  if (show) ShowDirMessage(f, reason);
  return kFalse;
}

VbBool PAFN_DirExists(const std::string& folder, VbBool show, std::string& msg_INOUT) {
  std::string f = folder;
  VbBool exists = kFalse;
  if (!PAFN_CheckDirName(f, show, msg_INOUT, exists, kFalse)) return kFalse;
  if (exists) return kTrue;
  msg_INOUT = "Dir does not exist.";
  if (show) ShowDirMessage(f, msg_INOUT);
  return kFalse;
}

VbBool PAFN_CheckFileName(const std::string& path, VbBool show, std::string& msg_INOUT,
                          VbBool& exists_OUT, VbBool allow_folder) {
  // 1, 2. The folder part must be a valid folder name.
  msg_INOUT.clear();
  exists_OUT = kFalse;
  std::string dir = FN_Dir(path, "\\");
  VbBool dir_exists = kFalse;
  if (!PAFN_CheckDirName(dir, show, msg_INOUT, dir_exists, kFalse)) return kFalse;
  std::string reason;
  const std::string name = FN_FileName(path, "\\");
  // 3. A file name must follow the folder, and not be "." or "..".
  if (runtime::RTrim(path).ends_with('\\')) {
    reason = Aborted("Must include file name after dir spec.");
  } else if (name == "." || name == "..") {
    reason = Aborted("Invalid File name. \".\" and \"..\" are not allowed as names.");
  }
  // 4, 5. Base name and extension hold no forbidden characters.
  if (reason.empty()) {
    std::string bad;
    if (!PAFN_FindBadChars(FN_BaseName(path, "\\"), bad, kTrue)) {
      reason = "Invalid File name. Includes character(s) " + ListedChars(bad) +
               " which are not allowed in a filename. Enter a file name in format xxxxxxxx.xxx ";
    } else if (bad.clear(), !PAFN_FindBadChars(FN_Ext(path, "\\"), bad, kTrue)) {
      reason = "Invalid File type.  Includes character(s) " + ListedChars(bad) +
               " which are not allowed in a filename. Enter a file name in format xxxxxxxx.xxx ";
    }
  }
  // 6. The path must not name a folder; a missing folder is an error, a missing file is not.
  if (reason.empty()) {
    std::int16_t attrs = 0;
    const std::int32_t err = LookupEntry(path, attrs);
    if (err == 0) {
      if ((attrs & kAttrDirectory) && !allow_folder) {
        reason = "That file name currently exists as a directory. Action aborted.";
      } else {
        exists_OUT = kTrue;
      }
    } else if (err == runtime::kErrPathNotFound) {
      reason = std::string(kPafnNoDirectory);
    } else if (err != runtime::kErrFileNotFound) {
      reason = "Path and file name is not in a valid format. Enter path and file name in format "
               "x:\\maindir\\subdir\\filename.type where x is a valid drive letter.";
    }
  }
  // 7. A valid name answers True; a bad one gives its reason, shown when asked.
  if (reason.empty()) return kTrue;
  msg_INOUT = reason;
  if (show) ShowFileMessage(path, reason);
  return kFalse;
}

VbBool PAFN_ValidFileName(const std::string& path, VbBool show, std::string& msg_INOUT,
                          VbBool allow_folder) {
  VbBool exists = kFalse;
  return PAFN_CheckFileName(path, show, msg_INOUT, exists, allow_folder);
}

VbBool PAFN_ValidFileNameEx(const std::string& path, std::int16_t show, std::string& msg_INOUT,
                            VbBool& exists_OUT, VbBool allow_folder) {
  return PAFN_CheckFileName(path, ToVbBool(show == kTrue), msg_INOUT, exists_OUT, allow_folder);
}

VbBool PAFN_FileExists(const std::string& path, VbBool show, std::string& msg_INOUT) {
  if (!PAFN_ValidFileName(path, show, msg_INOUT, kFalse)) return kFalse;
  std::int16_t attrs = 0;
  if (LookupEntry(path, attrs) == 0 && !(attrs & kAttrDirectory)) return kTrue;
  msg_INOUT = "File does not exist.";
  if (show) ShowFileMessage(path, msg_INOUT);
  return kFalse;
}

VbBool PAFN_FileThere(const std::string& path, std::int16_t show, std::string& msg_INOUT) {
  return PAFN_FileExists(path, ToVbBool(show == kTrue), msg_INOUT);
}

std::string PAFN_DataDirProblem() {
  const std::string dir_ini = platform::App().Path + "\\" + std::string(kDirIniName);
  const std::string named = runtime::RTrim(INI_GetV("Main", "Main Data Dir", dir_ini, INI_MissingMode::kEmpty));
  if (named.empty()) return dir_ini + " has no [Main] \"Main Data Dir\" entry";
  std::string dir = named, why;
  VbBool exists = kFalse;
  if (!PAFN_CheckDirName(dir, kFalse, why, exists, kFalse)) {
    for (char& c : why) if (c == '\r' || c == '\n') c = ' ';
    return "[Main] \"Main Data Dir\" of " + dir_ini + " names \"" + named + "\", which is not a usable folder name (" +
           runtime::Trim(why) + ")";
  }
  if (!exists) return "[Main] \"Main Data Dir\" of " + dir_ini + " names \"" + named + "\", which does not exist";
  return {};
}

void PAFN_LoadDataDir() {
  auto& s = PAFN_State();
  // 1, 2. Read the data folder from Dir.ini in the program folder.
  const std::string dir_ini = platform::App().Path + "\\" + std::string(kDirIniName);
  s.gPAFN_MainDataDir = runtime::RTrim(INI_GetV("Main", "Main Data Dir", dir_ini, INI_MissingMode::kEmpty));
  // 3. Check it as a folder name and drop the trailing "\".
  std::string msg;
  VbBool exists = kFalse;
  const VbBool valid = PAFN_CheckDirName(s.gPAFN_MainDataDir, kFalse, msg, exists, kFalse);
  if (s.gPAFN_MainDataDir.ends_with('\\')) s.gPAFN_MainDataDir.pop_back();
  // 4. A valid folder that exists becomes the INI layer's data folder.
  if (valid && exists) {
    INI_State().data_dir = s.gPAFN_MainDataDir;
    return;
  }
  // 5. Otherwise tell the user what to repair in Dir.ini.
  const std::string problem = (exists ? std::string() : "Directory does not exist." + CR()) + msg;
  const std::string text = "Error in setup for application." + CR() + CR() + "Problem:" + CR() +
                           problem + CR() + CR() + "Re-install " + std::string(kProductName) +
                           CR() + " or Edit entry:" + CR() + "Main Data Dir" + CR() + CR() +
                           "in file:" + CR() + dir_ini + CR() + CR() +
                           "and then try to start application again." + CR() + CR() +
                           "Ini file should contain: " + CR() + "[Main]" + CR() +
                           "Main Data Dir" + "=C:\\program files\\...";
  platform::MsgBox(text, platform::vbOKOnly, platform::App().Title);
  // 6. End the program unless the host asked to carry on.
  if (!s.no_end_on_setup_error) platform::EndProgram(0);
}

std::string PAFN_DataPath(const std::string& name, const std::string& subfolder, VbBool end_sep) {
  std::string result;
  if (name.find(":\\") != std::string::npos) {
    result = name;
  } else if (!subfolder.empty()) {
    result = PAFN_State().gPAFN_MainDataDir + "\\" + subfolder + "\\" + name;
  } else {
    result = PAFN_State().gPAFN_MainDataDir + "\\" + name;
  }
  if (end_sep) TXT_EnsureSuffix(result, "\\", kTrue, kTrue);
  return result;
}

void INI_SetMainIniPath() {
  auto& s = PAFN_State();
  s.gPAFN_MainIni = PAFN_DataPath(std::string(kMainIniName), "param", kFalse);
  INI_ApplyAltFiles(s.gPAFN_MainIni, "");
}

std::string CLOC_IniPath() {
  // 1. The components' INI in the Windows folder.
  const std::string path = runtime::Trim(WIN_Path_Windows()) + "Hoard" + "orl.ini";
  // 2. When it is missing, copy it from the template in the program folder.
  std::string msg;
  VbBool exists = kFalse;
  if (PAFN_CheckFileName(path, kFalse, msg, exists, kFalse) && !exists) {
    const std::string template_path = platform::App().Path + "\\" + std::string(kClocIniName);
    if (!FM_CopyFile(template_path, path, 0)) {
      // 3. No template: tell the user to re-install and end unless the host carries on.
      const bool no_end = PAFN_State().no_end_on_setup_error;
      MB_Msg("Error. Cannot find " + template_path + CRCR() + "Please re-install " +
                 (no_end ? std::string() : std::string(kProductName)),
             "0", "", "");
      if (!no_end) platform::EndProgram(0);
    }
  }
  // 4. The path, whether or not the copy worked.
  return path;
}

std::string CLOC_GetExePath(const std::string& section) {
  return INI_GetV(section, "RDXexe", CLOC_IniPath(), INI_MissingMode::kCurrent);
}

std::string CLOC_GetIniPath(const std::string& section) {
  return INI_GetV(section, "RDXini", CLOC_IniPath(), INI_MissingMode::kCurrent);
}

void CLOC_Put(const std::string& section, const std::string& value, const std::string& key) {
  INI_PutV(section, key, value, CLOC_IniPath(), kIniWriteDefault);
}

}  // namespace velto
