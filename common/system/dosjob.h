// Command jobs: a command runs as its own process, started from its argument
// vector, and the caller waits (the loop kept alive with events off) until
// it has finished or the time-out passed. Each job gets a number and a
// "Done" mark in the job-status INI (TmpIx in the data folder); a program
// started with "DoDosCmd_Done" and a job number sets the mark, as ready-made
// job programs expect. Also the program associated with a file and WIN.INI
// values.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/vbtypes.h"
#include "common/ini/ini.h"

namespace velto {

// The argument that marks a job as done.
inline constexpr std::string_view kDosDoneArg = "DoDosCmd_Done";
// How long marking a job as done keeps trying when the status INI cannot be
// written (seconds).
inline constexpr float kDosDoneGiveUpSeconds = 10.0f;
// The error of a WIN.INI value that filled the read buffer.
inline constexpr std::int32_t kErrIniValueTooLong = kErrIniTooLong;
// The read buffer of WIN.INI values (characters).
inline constexpr std::uint32_t kWinIniBuffer = 64000;

// Runs a job and waits for it. With `use_batch` the command is the job: its
// words (split at "," with `comma_args`, else by the command-line rules),
// after the words of `prefix`. Without it, the data folder's program
// `batch_name` is started with this program's path and "DoDosCmd_Done<n>" and
// must mark the job itself. True when the job finished before the time-out
// (0 or less: no time-out).
VbBool SYS_DoDosCmd(const std::string& command, std::int32_t window_style, const std::string& batch_name,
                    VbBool use_batch, VbBool comma_args, const std::string& prefix,
                    const std::string& job_folder, float timeout);
// Marks job `job_number` as done; gives up after kDosDoneGiveUpSeconds.
void SYS_DosCmdDone(const std::string& job_number);
// Deletes the job files and clears the job folder of the data folder (moving
// its files to `backup_folder` on the same drive when given). An empty job
// folder name clears nothing.
void SYS_DelDosTemp(const std::string& job_folder, const std::string& backup_folder);
// The job-status INI: TmpIx in the data folder.
std::string SYS_DosJobIniPath();
// The program associated with the file's type, "" when none.
std::string SYS_FindAssocExe(const std::string& file);
// A WIN.INI value; a missing entry gives "*** not found ***" when INI_CurMode
// is not 0, else "". INI_CurMode is 0 afterwards. Raises 1413 for a value
// that fills the buffer.
std::string SYS_GetWinIni(const std::string& section, const std::string& key);

}  // namespace velto
