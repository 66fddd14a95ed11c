#include "common/system/dosjob.h"

#include <vector>

#include "common/text/chunk.h"
#include "common/core/err.h"
#include "common/core/events_off.h"
#include "common/files/ff.h"
#include "common/files/fm.h"
#include "common/ini/ini.h"
#include "common/files/pafn.h"
#include "common/files/shell.h"
#include "common/system/timeout.h"
#include "common/text/txt.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {
namespace {

constexpr std::string_view kNotFound = "*** not found ***";
constexpr std::int64_t kPollMs = 20;
// Between two attempts to write a job's mark.
constexpr std::int64_t kDoneRetryMs = 100;

std::string DoneKey(std::int32_t n) { return "Done" + std::to_string(n); }

std::vector<std::string> Words(const std::string& text, bool commas) {
  if (!commas) return SHL_SplitCommandLine(text);
  std::vector<std::string> out;
  VbArray<std::string> parts;
  CHUNK_SplitX(text, ",", CHUNK_NoExclude, parts, 0);
  // The first part is the program path, whole. Each further part reaches
  // the program as the batch line passed it: read again by the command-line
  // rules (quotes group, and are not part of the word).
  bool first = true;
  for (const auto& p : parts.Items()) {
    if (first) {
      std::string program = runtime::Trim(p);
      if (program.size() >= 2 && program.front() == '"' && program.back() == '"') {
        program = program.substr(1, program.size() - 2);
      }
      if (!program.empty()) out.push_back(program);
      first = false;
      continue;
    }
    for (auto& w : SHL_SplitCommandLine(p)) out.push_back(std::move(w));
  }
  return out;
}

bool SamePath(const std::string& a, const std::string& b) {
  try {
    std::string fa = runtime::FullWindowsPath(a), fb = runtime::FullWindowsPath(b);
    while (fa.size() > 3 && fa.back() == '\\') fa.pop_back();
    while (fb.size() > 3 && fb.back() == '\\') fb.pop_back();
    return runtime::TextEquals(fa, fb);
  } catch (const runtime::VbError&) {
    return false;
  }
}

}  // namespace

std::string SYS_DosJobIniPath() { return PAFN_State().gPAFN_MainDataDir + "\\TmpIx"; }

VbBool SYS_DoDosCmd(const std::string& command, std::int32_t window_style, const std::string& batch_name,
                    VbBool use_batch, VbBool comma_args, const std::string& prefix,
                    const std::string& job_folder, float timeout) {
  // 1. Start the time-out, when one is given.
  TO_Rec rec;
  const bool timed = timeout > 0;
  if (timed) TO_Start(timeout, rec);
  const std::string ini = SYS_DosJobIniPath();
  // 2. The job's argument vector.
  std::string program;
  std::vector<std::string> args;
  if (use_batch) {
    std::vector<std::string> words = Words(prefix, false);
    for (auto& w : Words(command, comma_args != 0)) words.push_back(std::move(w));
    if (words.empty()) return kFalse;
    program = words[0];
    args.assign(words.begin() + 1, words.end());
  } else {
    program = PAFN_DataPath(batch_name, "", kFalse);
  }
  (void)job_folder;
  // 3. Let pending events run before the job starts.
  platform::DoEvents();
  // 4. and 5. A new job number, marked not done; a batch job gets the "done" call after it.
  const std::int32_t n = INI_IncCounter("Status", "MaxNo", ini, kTrue, INI_MissingMode::kEmpty);
  INI_PutV("Status", DoneKey(n), false, ini);
  if (!use_batch) {
    const auto& app = platform::App();
    args = {app.Path + "\\" + app.EXEName + ".exe", std::string(kDosDoneArg) + std::to_string(n)};
    if (!comma_args) {
      for (auto& w : Words(command, false)) args.push_back(std::move(w));
    }
  }
  // 6. Start the job.
  const std::int32_t pid = SHL_Launcher().Start(program, args, window_style);
  // 7. Done when the mark says so, or when the job's own process ended.
  for (;;) {
    bool ended = false;
    {
      EventsOffScope off;
      ended = pid <= 0 || platform::WaitForProcess(pid, kPollMs);
    }
    if (INI_GetBool("Status", DoneKey(n), ini, INI_MissingMode::kEmpty)) return kTrue;
    if (ended && use_batch) {
      INI_PutV("Status", DoneKey(n), true, ini);
      return kTrue;
    }
    if (ended && !use_batch) {
      // A job program that ended without its mark: wait for the mark only
      // (its completing instance may still be on the way).
      platform::RunNestedUntil([] { return false; }, kPollMs);
    }
    bool first = false;
    if (timed && TO_IsUp(rec, first)) return kFalse;
  }
}

void SYS_DosCmdDone(const std::string& job_number) {
  const std::string key = "Done" + runtime::Trim(job_number);
  IgnoreErrors([] { TXT_InitConsts(); });
  TO_Rec rec;
  TO_Start(kDosDoneGiveUpSeconds, rec);
  for (;;) {
    bool done = false;
    IgnoreErrors([&] {
      INI_State().INI_WriteQuiet = true;
      INI_PutV("Status", key, true, SYS_DosJobIniPath());
    });
    IgnoreErrors([&] {
      INI_State().INI_WriteQuiet = true;
      done = INI_GetBool("Status", key, SYS_DosJobIniPath(), INI_MissingMode::kEmpty);
    });
    INI_State().INI_WriteQuiet = false;
    if (done) return;
    bool first = false;
    if (TO_IsUp(rec, first)) return;
    IgnoreErrors([] {
      EventsOffScope off;
      platform::RunNestedUntil([] { return false; }, kDoneRetryMs);
    });
  }
}

void SYS_DelDosTemp(const std::string& job_folder, const std::string& backup_folder) {
  // 1. Delete the job's scratch file and status INI.
  FM_DeleteFile(PAFN_State().gPAFN_MainDataDir + "\\TmpCx", -1, kFalse);
  FM_DeleteFile(SYS_DosJobIniPath(), -1, kFalse);
  // 2. An empty name would name the data folder itself.
  if (runtime::Trim(job_folder).empty()) return;
  const std::string folder = PAFN_DataPath(job_folder, "", kFalse);
  if (SamePath(folder, PAFN_State().gPAFN_MainDataDir)) return;
  std::string backup;
  if (!backup_folder.empty()) backup = folder.substr(0, 2) + "\\" + backup_folder;
  // 3. Clear the job folder, backing its files up when a backup folder is given.
  FF_ClearDir(folder, backup, -1, -1, -1);
}

std::string SYS_FindAssocExe(const std::string& file) {
  const auto slash = file.find_last_of('\\');
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  std::string program;
  if (SHL_FindExecutable(name, folder, program) < 32) return {};
  return runtime::Trim(runtime::Replace(program, std::string(1, '\0'), " "));
}

std::string SYS_GetWinIni(const std::string& section, const std::string& key) {
  std::string buffer;
  const std::uint32_t copied = platform::GetProfileStringA(section, key, kNotFound, buffer, kWinIniBuffer);
  const INI_MissingMode mode = INI_State().INI_CurMode;
  INI_State().INI_CurMode = INI_MissingMode::kMessage;
  if (buffer.rfind(kNotFound, 0) == 0) return mode != INI_MissingMode::kMessage ? std::string(kNotFound) : std::string();
  if (copied == kWinIniBuffer - 1) runtime::Raise(kErrIniValueTooLong);
  const auto zero = buffer.find('\0');
  return zero == std::string::npos ? buffer : buffer.substr(0, zero);
}

}  // namespace velto
