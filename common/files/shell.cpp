/*
 * Starts the program that belongs to a file, either from an action definition or from the
 * registry's file associations, and reports a failed start in a dialog. A definition is parsed,
 * built into one command line, split into arguments and handed to the current launcher; the
 * Windows-association action goes to the launcher's ShellExecute, which looks up a command
 * template instead. In both routes the file's name enters its argument only after the split. The
 * shared state is the launcher pointer, while the caller's skip flag travels by reference through
 * the calls, so one answer in the dialog silences later errors of the same batch.
 */
#include "common/files/shell.h"

#include <sys/stat.h>

#include <optional>

#include "common/text/chunk.h"
#include "common/system/dosjob.h"
#include "common/system/sysinfo.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "platform/forms/form.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "runtime/convert.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {
namespace {

using runtime::Contains;
using runtime::InStr;
using runtime::Replace;

// Stands for the file while a command line is split into arguments, so that
// the file's own characters (blanks, quotes) never decide where an argument
// ends. No action definition holds control characters.
constexpr std::string_view kFileToken = "\x01VeltoFile\x01";

// Switches written inside an action definition. SHL_ParseAction turns each of them into a flag and
// strips it from the parameters; "<xparm<" is not a flag but the border between program and
// parameters.
constexpr std::string_view kMarkNoQuotes = "<noquotes<";
constexpr std::string_view kMarkDde = "<dde<";
constexpr std::string_view kMarkNoSpcParm = "<NoSpcBetwEXEnPARM<";
constexpr std::string_view kMarkNoSpcFile = "<NoSpcBefFileNm<";
constexpr std::string_view kMarkShortName = "<shortname<";
constexpr std::string_view kMarkXparm = "<xparm<";
// A program text starting with this is a ready command template: SHL_BuildCommand drops the prefix
// and puts no quotes around the rest, so "%1" in it is filled where it stands.
constexpr std::string_view kSubstitute = "Substitute %1 In: ";
// Compared with the printer entry read in SHL_SubstPercent, so it has to match the INI reader's
// missing-entry marker exactly.
constexpr std::string_view kNotFound = "*** not found ***";

std::string RemoveAll(std::string_view s, std::string_view what) { return Replace(s, what, ""); }

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The default value of a key as text, nullopt when missing.
std::optional<std::string> RegDefault(platform::HKEY root, const std::string& sub_key) {
  platform::HKEY k = 0;
  if (platform::RegOpenKeyEx(root, sub_key, 0, platform::KEY_QUERY_VALUE, &k) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Two queries: the first gets type and size, the second fills a buffer of that size. A value
  // that is not a string counts as missing.
  std::uint32_t type = 0, size = 0;
  std::optional<std::string> out;
  if (platform::RegQueryValueEx(k, "", &type, nullptr, &size) == platform::ERROR_SUCCESS &&
      (type == platform::REG_SZ || type == platform::REG_EXPAND_SZ)) {
    std::vector<std::uint8_t> data(size);
    if (platform::RegQueryValueEx(k, "", &type, data.data(), &size) == platform::ERROR_SUCCESS) {
      std::string text(data.begin(), data.begin() + size);
      // Registry strings usually carry their terminating zero in the stored size; without the cut
      // it would stay in the text and spoil the key paths and commands built from it.
      auto zero = text.find('\0');
      if (zero != std::string::npos) text.resize(zero);
      out = text;
    }
  }
  platform::RegCloseKey(k);
  return out;
}

// 0 missing, 1 file, 2 folder.
int PathKind(const std::string& windows_path) {
  // A path that cannot be turned into a native one raises an error, which counts as missing here,
  // so callers only have to handle the three results.
  try {
    struct stat st {};
    if (::stat(runtime::ToNative(windows_path).c_str(), &st) != 0) return 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
  } catch (const runtime::VbError&) {
    return 0;
  }
}

// Replaces the file token in every argument.
std::vector<std::string> ArgsWithFile(const std::string& command, const std::string& file) {
  // Split first, replace second: with the token in the line, a file "C:\My Docs\a.txt" stays one
  // argument even where the definition has no quotes around it.
  std::vector<std::string> args = SHL_SplitCommandLine(command);
  for (auto& a : args) a = Replace(a, kFileToken, file);
  return args;
}

class PlatformLauncher final : public ShellLauncher {
 public:
  std::int32_t Start(const std::string& program, const std::vector<std::string>& args, int show) override {
    return platform::StartProcess(program, args, show);
  }
  std::int32_t ShellExecute(platform::Hwnd, const std::string& verb, const std::string& file,
                            const std::string& parameters, const std::string& directory, int show) override {
    std::string command;
    // Results follow the Windows convention: above 32 is success, anything lower is a code that
    // SHL_ShellErrText can name. The lookup's own failure codes are passed on unchanged.
    const std::int32_t found = SHL_FindAssociation(file, verb, command);
    if (found <= 32) return found;
    // The file and the parameters fill the template's placeholders as whole
    // arguments; a template without "%1" gets the file last.
    std::vector<std::string> args = SHL_SplitCommandLine(command);
    if (args.empty()) return 31;
    bool placed = false;
    std::vector<std::string> out;
    for (std::size_t i = 1; i < args.size(); ++i) {
      // Only an argument that is exactly "%*" is expanded, and it may become several arguments or
      // none, depending on how the parameters split.
      if (args[i] == "%*") {
        for (auto& p : SHL_SplitCommandLine(parameters)) out.push_back(p);
        continue;
      }
      std::string a = args[i];
      if (Contains(a, "%1") || InStr(a, "%L", runtime::vbTextCompare) > 0) {
        // Both placeholders become the token first and the file goes in last. Putting the file in
        // directly would let the "%L" pass alter a file name that itself contains "%L".
        a = Replace(Replace(a, "%1", kFileToken), "%L", kFileToken, 1, -1, runtime::vbTextCompare);
        placed = true;
      }
      out.push_back(Replace(a, kFileToken, file));
    }
    if (!placed) out.push_back(file);
    (void)directory;
    try {
      platform::StartProcess(args[0], out, show);
    } catch (const runtime::VbError& e) {
      // Turns run-time errors into shell result codes: 70 (permission denied) becomes 5, 53 and 76
      // (file or path not found) become 2, and the rest become 11, the code for a bad program
      // file.
      if (e.Number() == 70) return 5;
      return e.Number() == 53 || e.Number() == 76 ? 2 : 11;
    }
    return 42;
  }
};

// Returns a reference to the pointer itself, so SHL_SetLauncher can assign through it. The
// function statics are built on first use, which keeps this independent of the start-up order of
// other source files.
ShellLauncher*& CurrentLauncher() {
  static PlatformLauncher platform_launcher;
  static ShellLauncher* current = &platform_launcher;
  return current;
}

// The file name as the command gets it: its short form when asked for.
std::string FileForm(const std::string& file, VbBool short_name) {
  return short_name ? SYS_ShortPathName(file) : file;
}

// The owner form would only see the hook calls around a DDE execute request,
// which never comes: no DDE server answers here.
VbBool RunCore(platform::Form* /*owner*/, const std::string& command, const std::string& file, VbBool is_dde,
               VbBool short_name, SHL_DdeSpec& dde, VbBool& skip) {
  // The text for the error dialog, with the long file name even when the program is given the
  // short one.
  const std::string shown = Replace(command, kFileToken, file);
  std::vector<std::string> args = ArgsWithFile(command, FileForm(file, short_name));
  auto start = [&] {
    // A blank command raises "file not found", so it reaches the same dialog as a program that is
    // missing.
    if (args.empty()) runtime::Raise(53);
    std::vector<std::string> rest(args.begin() + 1, args.end());
    SHL_Launcher().Start(args[0], rest, platform::SW_SHOWNORMAL);
  };
  if (!is_dde) {
    try {
      start();
    } catch (const runtime::VbError& e) {
      // The dialog takes the number by reference, so it needs a variable. Its Stop button raises a
      // new error from inside this handler, which this try does not catch and which therefore
      // reaches the caller.
      std::int32_t n = e.Number();
      SHL_ActionErrorDialog(shown, n, "", skip);
      return kFalse;
    }
    return kTrue;
  }
  // DDE: link defaults, then the path of a conversation no server answers:
  // the program is started and linked again, which fails the same way.
  if (dde.App.empty() && !args.empty()) {
    // The default application name is the program's file name without folder and extension:
    // "C:\Apps\Word.exe" gives "Word". Without a "\" the search yields npos, and npos + 1 wraps to
    // 0, so the whole text is taken.
    std::string base = args[0].substr(args[0].find_last_of('\\') + 1);
    auto dot = base.find_last_of('.');
    dde.App = dot == std::string::npos ? base : base.substr(0, dot);
  }
  if (dde.Topic.empty()) dde.Topic = "system";
  // A DDE action ends in the dialog and returns false even when the program starts; a failed start
  // merely replaces this number with the more telling one.
  std::int32_t n = kErrDdeNoAnswer;
  try {
    start();
  } catch (const runtime::VbError& e) {
    n = e.Number();
  }
  SHL_ActionErrorDialog(shown, n, "", skip);
  return kFalse;
}

}  // namespace

ShellLauncher& SHL_Launcher() { return *CurrentLauncher(); }

// Null brings the built-in launcher back. The pointer is only stored, not owned, so a launcher set
// here must outlive its use.
void SHL_SetLauncher(ShellLauncher* launcher) {
  // Initialised on the first call, before the assignment below, so it captures the built-in
  // launcher. Reading it after the assignment would lose the way back.
  static ShellLauncher* platform_launcher = CurrentLauncher();
  CurrentLauncher() = launcher != nullptr ? launcher : platform_launcher;
}

// Goes from file to class to command: for "C:\a\b.txt" and "open" it reads the default value of
// ".txt", say "txtfile", then that of "txtfile\shell\open\command". Folders use the class
// "Folder". Returns 2 when the path does not exist, 31 when there is no extension, class or
// command, and 42 with the command filled in.
std::int32_t SHL_FindAssociation(const std::string& file, const std::string& verb, std::string& command_OUT) {
  command_OUT.clear();
  const int kind = PathKind(file);
  if (kind == 0) return 2;
  std::string cls;
  if (kind == 2) {
    cls = "Folder";
  } else {
    const std::string name = file.substr(file.find_last_of('\\') + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return 31;
    auto c = RegDefault(platform::HKEY_CLASSES_ROOT, name.substr(dot));
    if (!c || c->empty()) return 31;
    cls = *c;
  }
  auto cmd = RegDefault(platform::HKEY_CLASSES_ROOT, cls + "\\shell\\" + verb + "\\command");
  if (!cmd || runtime::Trim(*cmd).empty()) return 31;
  command_OUT = *cmd;
  return 42;
}

std::int32_t SHL_FindExecutable(const std::string& file, const std::string& directory, std::string& program_OUT) {
  program_OUT.clear();
  // The two parts are joined without a separator, so a relative file needs a directory that ends
  // in "\".
  const std::string full = file.find(":\\") != std::string::npos ? file : directory + file;
  std::string command;
  const std::int32_t rc = SHL_FindAssociation(full, "open", command);
  if (rc <= 32) return rc;
  auto args = SHL_SplitCommandLine(command);
  if (args.empty()) return 31;
  program_OUT = args[0];
  return rc;
}

// Splits by the usual Windows argument rules. Blanks and tabs outside quotes separate arguments, a
// pair of quotes on its own gives an empty argument, and an unclosed quote runs to the end of the
// line.
std::vector<std::string> SHL_SplitCommandLine(const std::string& command) {
  std::vector<std::string> out;
  std::string cur;
  bool in_arg = false, quoted = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == '\\') {
      std::size_t n = 0;
      while (i < command.size() && command[i] == '\\') {
        ++n;
        ++i;
      }
      // Backslashes are special only before a quote, where each pair yields one. Three and a quote
      // give one backslash and a literal quote; two and a quote give one backslash and open or
      // close quoting. The loop's own step then passes the quote.
      if (i < command.size() && command[i] == '"') {
        cur.append(n / 2, '\\');
        if (n % 2 == 1) {
          cur += '"';
        } else {
          quoted = !quoted;
        }
      } else {
        cur.append(n, '\\');
        // The inner loop stopped on the first character after the backslashes; stepping back lets
        // the outer loop handle it, otherwise it would be lost.
        --i;
      }
      in_arg = true;
    } else if (c == '"') {
      if (quoted && i + 1 < command.size() && command[i + 1] == '"') {
        cur += '"';  // "" inside quotes is one quote
        ++i;
      } else {
        quoted = !quoted;
      }
      in_arg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_arg) out.push_back(cur);
      cur.clear();
      in_arg = false;
    } else {
      cur += c;
      in_arg = true;
    }
  }
  if (in_arg) out.push_back(cur);
  return out;
}

// Cuts a definition into program, parameters and tail. "x.exe<xparm</f:<NoSpcBefFileNm<>>O" gives
// the program "x.exe", the parameters "/f:", the tail ">>O" and the no-space-before-file flag. The
// flags are written whether or not their marker occurs, so the caller's earlier values do not
// survive.
void SHL_ParseAction(const std::string& definition, std::string& program_OUT, std::string& parameters_OUT,
                     VbBool& is_dde_OUT, VbBool& no_quotes_OUT, VbBool& short_name_OUT,
                     VbBool& no_space_before_file_OUT, VbBool& no_space_before_parameters_OUT,
                     std::string& tail_OUT) {
  std::string head = definition;
  tail_OUT.clear();
  if (auto t = definition.find(">>"); t != std::string::npos) {
    head = definition.substr(0, t);
    tail_OUT = definition.substr(t);
  }
  // The program: up to the first "<xparm<" in any case, trimmed, one pair of
  // surrounding quotes removed.
  const std::int32_t x = InStr(head, kMarkXparm, runtime::vbTextCompare);
  program_OUT = runtime::Trim(x > 0 ? head.substr(0, static_cast<std::size_t>(x - 1)) : head);
  if (!program_OUT.empty() && program_OUT.front() == '"') {
    program_OUT.erase(0, 1);
    if (!program_OUT.empty() && program_OUT.back() == '"') program_OUT.pop_back();
  }
  const std::pair<std::string_view, VbBool*> markers[] = {
      {kMarkNoQuotes, &no_quotes_OUT},           {kMarkDde, &is_dde_OUT},
      {kMarkNoSpcParm, &no_space_before_parameters_OUT}, {kMarkNoSpcFile, &no_space_before_file_OUT},
      {kMarkShortName, &short_name_OUT},
  };
  for (const auto& [mark, flag] : markers) {
    *flag = ToVbBool(Contains(head, mark));
    if (*flag) head = RemoveAll(head, mark);
  }
  // Taken after the markers were stripped, so the switches do not reach the program as parameters.
  parameters_OUT.clear();
  if (auto p = head.find(kMarkXparm); p != std::string::npos) parameters_OUT = head.substr(p + kMarkXparm.size());
}

std::string SHL_BuildCommand(const std::string& definition, const std::string& file, VbBool& is_dde_OUT,
                             VbBool& short_name_OUT) {
  std::string program, parameters, tail;
  VbBool no_quotes = kFalse, no_spc_file = kFalse, no_spc_parm = kFalse;
  SHL_ParseAction(definition, program, parameters, is_dde_OUT, no_quotes, short_name_OUT, no_spc_file,
                  no_spc_parm, tail);
  // The program is quoted again because parsing removed its quotes, and a path with blanks would
  // otherwise split. With "x.exe", "/p" and the tail ">>O", the line becomes "x.exe" in quotes,
  // then /p >>O.
  std::string command =
      program.rfind(kSubstitute, 0) == 0 ? program.substr(kSubstitute.size()) : Quoted(program);
  if (!parameters.empty()) command += (no_spc_parm ? "" : " ") + parameters;
  if (!tail.empty()) command += (no_spc_file ? "" : " ") + tail;
  std::string file_arg = file;
  if (short_name_OUT) {
    // Parsing takes the program text before it strips the markers, so one written ahead of
    // "<xparm<" is still in the line and has to go here.
    command = RemoveAll(command, kMarkShortName);
    file_arg = SYS_ShortPathName(file);
  }
  if (no_quotes) {
    command = RemoveAll(command, kMarkNoQuotes);
  } else {
    file_arg = Quoted(file_arg);
  }
  // Percent placeholders are filled before ">>O" and ">>P", so a "%1" inside a file name inserted
  // by those two is not expanded. The name put in for "%1" gets no quotes here, unlike the one for
  // ">>O".
  SHL_SubstPercent(command, file, short_name_OUT);
  command = Replace(command, ">>O", file_arg);
  command = Replace(command, ">>P", file_arg);
  return command;
}

void SHL_SubstPercent(std::string& command_INOUT, const std::string& file, VbBool short_name) {
  std::string& c = command_INOUT;
  if (!Contains(c, "%")) return;
  // The printer entry is read only when a printer placeholder occurs, so other actions work
  // without a printer. Its comma-separated parts fill "%2", "%3" and "%4" in that order:
  // "Laser,winspool,LPT1:" puts "LPT1:" in "%4".
  if (Contains(c, "%2") || Contains(c, "%3") || Contains(c, "%4")) {
    // Must be set before the read: it makes a missing entry come back as marker text, which the
    // next test recognises.
    INI_State().INI_CurMode = INI_MissingMode::kMarker;
    const std::string device = SYS_GetWinIni("windows", "device");
    if (device == kNotFound) {
      MB_Msg("Cannot print. No printers have been defined." + gCRCR() +
                 "Use Printers from Windows Control panel to setup printers.",
             "0", "", "");
      for (const char* p : {"%2", "%3", "%4", "%1"}) c = RemoveAll(c, p);
      return;
    }
    const std::string parts[] = {CHUNK_GetX(1, device, ",", CHUNK_NoExclude), CHUNK_GetX(2, device, ",", CHUNK_NoExclude),
                                 CHUNK_GetX(3, device, ",", CHUNK_NoExclude)};
    c = Replace(c, "%2", parts[0], 1, -1, runtime::vbTextCompare);
    c = Replace(c, "%3", parts[1], 1, -1, runtime::vbTextCompare);
    c = Replace(c, "%4", parts[2], 1, -1, runtime::vbTextCompare);
  }
  const std::string name = FileForm(file, short_name);
  c = Replace(c, "%1", name);
  c = Replace(c, "%L", name, 1, -1, runtime::vbTextCompare);
  if (InStr(c, "%S", runtime::vbTextCompare) > 0) {
    c = Replace(c, "%S", SYS_ShortPathName(file), 1, -1, runtime::vbTextCompare);
  }
}

// The file matters here only where the command holds the internal token. A command already built
// around a real file name is split as it stands, so its own quotes must keep that name together.
VbBool SHL_RunCommand(platform::Form* owner, const std::string& command, VbBool is_dde, VbBool short_name,
                      const std::string& file, SHL_DdeSpec& dde_INOUT, VbBool& skip_errors_INOUT) {
  return RunCore(owner, command, file, is_dde, short_name, dde_INOUT, skip_errors_INOUT);
}

VbBool SHL_DoFileAction(platform::Form* owner, std::string& action_INOUT, std::string& section_INOUT,
                        const std::string& file, VbBool& skip_errors_INOUT) {
  if (action_INOUT == kShlWindowsAssociation) {
    // SHL_ShellExecute takes the file by non-const reference, hence the copy.
    std::string file_copy = file;
    return SHL_ShellExecute(owner, file_copy, INI_GetV(section_INOUT, "AcOp", "::*", INI_MissingMode::kCurrent), skip_errors_INOUT);
  }
  SHL_DdeSpec dde;
  SHL_DDESettings("h", section_INOUT, "", "::*", dde);
  VbBool is_dde = kFalse, short_name = kFalse;
  // Built around a stand-in for the file, which fills its argument only
  // after the line was split.
  const std::string command = SHL_BuildCommand(action_INOUT, std::string(kFileToken), is_dde, short_name);
  return RunCore(owner, command, file, is_dde, short_name, dde, skip_errors_INOUT);
}

VbBool SHL_ShellExecute(platform::Form* owner, std::string& file_INOUT, const std::string& ac_op,
                        VbBool& skip_errors_INOUT) {
  std::string verb = runtime::LCase(CHUNK_Get(1, ac_op));
  // Verbs other than these three fall back to "open", an empty one included.
  if (verb != "open" && verb != "print" && verb != "explore") verb = "open";
  const std::string parameters = CHUNK_Get(2, ac_op);
  const std::string show_text = runtime::Trim(CHUNK_Get(3, ac_op));
  // The window mode is 1 unless the third part gives a number from 0 to 10; "3" is used as 3,
  // while "12" leaves it at 1.
  int show = 1;
  if (!show_text.empty()) {
    const double v = runtime::Val(show_text);
    if (v >= 0 && v <= 10) show = static_cast<int>(runtime::CLng(v));
  }
  std::string folder = platform::App().Path;
  // The root of the drive the program lies on: "D:\Apps\Tool" gives "D:\". A program path without
  // a drive letter gives "C:\".
  const std::string directory = folder.size() >= 2 && folder[1] == ':' ? folder.substr(0, 2) + "\\" : "C:\\";
  HOOK_ShellNop(owner, "Windows");
  std::int32_t result = 0, caught = 0;
  try {
    result = SHL_Launcher().ShellExecute(owner != nullptr ? owner->hWnd() : 0, verb, file_INOUT, parameters,
                                         directory, show);
  } catch (const runtime::VbError& e) {
    caught = e.Number();
  }
  HOOK_ShellNop(owner, "Windows");
  if (caught != 0 || result < 32) {
    SHL_ActionErrorDialog(file_INOUT, caught, SHL_ShellErrText(result), skip_errors_INOUT);
    return kFalse;
  }
  return kTrue;
}

void SHL_DDESettings(const std::string& mode, const std::string& section, const std::string& key_prefix,
                     const std::string& ini_file, SHL_DdeSpec& dde_INOUT) {
  // Pairs each INI key with the address of its field, so the three modes share one list: "h" reads
  // into the fields, "p" writes them and "e" erases the entries without touching the fields. The
  // prefix actually ends the key, as in "DDE App " followed by it.
  const std::pair<std::string, std::string*> fields[] = {
      {"DDE Msg " + key_prefix, &dde_INOUT.Msg},
      {"DDE App " + key_prefix, &dde_INOUT.App},
      {"DDE Topic " + key_prefix, &dde_INOUT.Topic},
      {"DDE MsgIf " + key_prefix, &dde_INOUT.MsgIf},
  };
  if (mode == "h") {
    for (const auto& [key, value] : fields) *value = INI_GetV(section, key, ini_file, INI_MissingMode::kEmpty);
  } else if (mode == "p") {
    for (const auto& [key, value] : fields) INI_PutV(section, key, *value, ini_file);
  } else if (mode == "e") {
    for (const auto& [key, value] : fields) INI_EraseEntry(section, key, ini_file);
  } else {
    runtime::Raise(kErrShlBadDdeMode);
  }
}

void SHL_ActionErrorDialog(const std::string& command, std::int32_t& error_number_INOUT,
                           const std::string& extra_text, VbBool& skip_errors_INOUT) {
  // Set by "Skip All Files With Errors" in an earlier call; as long as the caller passes the same
  // flag on, later failures are not shown.
  if (skip_errors_INOUT) return;
  std::string error_text;
  if (error_number_INOUT > 0) {
    error_text = std::to_string(error_number_INOUT) + "   " + runtime::ErrorDescription(error_number_INOUT);
  }
  error_text += extra_text;
  const std::string msg = "Error when try to do Action. Action defined as: " + gCR() +
                          HOOK_FileErrExtra(command) + gCR() +
                          ". Change definition or correct problem and try again." + gCRCR() +
                          "Error Message: " + error_text + gCRCR() +
                          "Press \"Next File\" or Esc key to continue with other selected files and "
                          "directories. Press Stop to abort.";
  const std::int32_t button = MB_Msg(msg, "&Next File (Esc)|Skip &All Files With Errors|Sto&p", "Esc=1|", "");
  if (button == 2) skip_errors_INOUT = kTrue;
  // Stop leaves by an error instead of a return value, so it ends the caller's whole loop over
  // files. Callers must not swallow it as an ordinary start failure.
  if (button == 3) runtime::Raise(kErrUserStop);
}

std::string SHL_ShellErrText(std::int32_t result) {
  // Success has no text, so the result can be appended to a message without a test.
  if (result > 32) return {};
  switch (result) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 5: return "Access denied";
    case 8: return "Out of memory";
    case 11: return "Invalid EXE file or error in EXE image";
    case 26: return "A sharing violation occurred";
    case 27: return "Incomplete or invalid file association";
    case 28: return "DDE Time out";
    case 29: return "DDE transaction failed";
    case 30: return "DDE busy";
    case 31: return "No association for file extension";
    default: return "Unknown error " + std::to_string(result);
  }
}

}  // namespace velto
