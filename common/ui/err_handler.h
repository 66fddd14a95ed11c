// The central error handler with its log and its box.
//
// ERR_ErrorHandler writes one record of twelve comma-separated fields to the
// error log (ERR_FormatRecord), shows a box unless the switch Err_Silent (or
// the indicator hook) answers for the user, and then lets the action be
// skipped (OK) or ends the program (Cancel). ERR_Mode -2 logs one event and
// nothing else. A log that cannot be written never ends the program: the
// record goes to standard error instead.
//
// The lower layers reach the handler through the host hook ErrorHandler
// (common/core/host_hooks.h) and the error model of common/core/err.h;
// ERR_InstallHooks() puts this handler there, and every program's start
// calls it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/err.h"

namespace velto {

namespace platform {
class Form;
}

// The note appended to the procedure name when the log path was not set.
inline constexpr std::string_view kErrDefaultLogName = "VeltErr.LOG";
inline constexpr std::string_view kErrFallbackLog = "C:\\VeltErr.LOG";
// The sentence a procedure name may carry so that OK never closes its form.
inline constexpr std::string_view kErrSkipStepNote =
    " - This module will skip the current step and continue.";

// The central error handler (installed as the host hook ErrorHandler).
// `proc_name_INOUT` receives the default-path note when the log path was not
// set. Ends the program (EndProgram) on Cancel and on the fatal path.
void ERR_ErrorHandler(std::int32_t err_no, platform::Form* frm, std::string& proc_name_INOUT,
                      std::string& extra_INOUT);
// Puts ERR_ErrorHandler and the Err_Silent exchange into the host hooks.
void ERR_InstallHooks();

// Reads [Main] "Err_ResumeNext" and "Err_Silent" (missing: on) and
// "IniHideMsgs" (missing: off) of `settings_file`.
void ERR_LoadSwitches(const std::string& settings_file);
// Sets the log path from [Main] "ErrLog" of `ini_file`, relative to the data
// folder; a missing or empty entry gives "VeltErr.LOG" in the data folder.
void ERR_LoadLogPath(const std::string& ini_file);
// The caption of the active form, "Form Not defined" when there is none.
void ERR_ActiveFormCaption(std::string& caption_OUT);
// Type name and value of the active form's active control ("Not defined"
// and "" when there is none). A password box gives "(hidden)".
void ERR_ActiveControlInfo(std::string& data_OUT, std::string& control_type_OUT);
// The message ErrorHandler composes (without the log path part's record).
std::string ERR_ComposeMessage(std::int32_t err_no, const std::string& proc_name,
                               const std::string& extra, const std::string& form_caption,
                               const std::string& control_type, const std::string& data,
                               double now, const std::string& log_path);
// One record of the log: twelve comma-separated fields and CR LF. Inside
// every text field a CR LF pair or a lone LF becomes one blank and a double
// quote is doubled; single CRs stay.
std::string ERR_FormatRecord(double now, std::int32_t err_no, const std::string& event,
                             const std::string& install_dir, const std::string& exe,
                             const std::string& caption, bool more, const std::string& screen,
                             const std::string& control, const std::string& data,
                             const std::string& full_message);
// Splits one record line (without its CR LF) back into its twelve fields
// (unquoted, doubled quotes undone); false when the line is not a record.
bool ERR_ParseRecord(std::string_view line, std::string fields_OUT[12]);

// Velto's viewer of the error log. 0 when the user declined, else the list
// dialog's result (2 = OK); `text_OUT` is the text shown.
std::int16_t ERR_ShowLog(const std::string& opt_section, const std::string& opt_key,
                         const std::string& opt_file, const std::string& values_file,
                         const std::string& values_arg, std::string& text_OUT);

}  // namespace velto
