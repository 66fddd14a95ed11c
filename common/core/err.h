// The error model and the central error handler with its log.
//
// Error model. Every operation that traps its own run-time failures is written
// as its steps run through one ErrTrap:
//
//   ErrTrap t("FM_Something", form);
//   t([&] { ...step 1... });
//   t([&] { ...step 2... });
//
// A step that raises (runtime::VbError; std::bad_alloc counts as error 7 "Out
// of memory"; any other std::exception as error 51 with its what() text) is
// handed to ErrorHandler with the error number, the form, the procedure name
// and the extra text. After that the following steps run when the switch
// Err_ResumeNext is on ("resume next") and are skipped when it is off (the
// operation is left). ErrorHandler itself may end the program: EndProgram
// throws platform::ProgramEnded, which no trap catches, so it unwinds to the
// program's main (or to the test).
//
// IgnoreErrors(step) runs a step "with run-time errors ignored": a failure is
// dropped without a report.
//
// ErrorHandler writes one record of twelve comma-separated fields to the
// error log (ERR_LogRecord), shows a box unless the switch Err_Silent (or the
// indicator hook) answers for the user, and then lets the action be skipped
// (OK) or ends the program (Cancel). ERR_Mode -2 logs one event and nothing
// else. A log that cannot be written never ends the program: the record goes
// to standard error instead.
//
// The shared library reaches the handler through the host hook ErrorHandler
// (common/host_hooks.h); ERR_InstallHooks() puts this handler there, and every
// program's start calls it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <string_view>

#include "common/core/vbtypes.h"
#include "runtime/vb_error.h"

namespace velto {

namespace platform {
class Form;
}

// ERR_Mode value: log this one event only.
inline constexpr std::int16_t ERR_ModeLogOnly = -2;
// Error numbers given to exceptions that are not run-time errors.
inline constexpr std::int32_t kErrOtherException = 51;  // "Internal error"
// The note appended to the procedure name when the log path was not set.
inline constexpr std::string_view kErrDefaultLogName = "VeltErr.LOG";
inline constexpr std::string_view kErrFallbackLog = "C:\\VeltErr.LOG";
// The sentence a procedure name may carry so that OK never closes its form.
inline constexpr std::string_view kErrSkipStepNote =
    " - This module will skip the current step and continue.";

struct ErrState {
  bool Err_ResumeNext = false;
  bool Err_Silent = false;
  std::int16_t ERR_Mode = 0;
  bool ERR_KeepForms = false;
  bool ERR_AutoAnswer = false;
  // 0 off, -1 debug mode, 99 after a "break" answer.
  std::int16_t ERR_DebugMode = 0;
  std::string gERR_LastMessage;
  platform::Form* ERR_NoticeWin = nullptr;
  std::string gPAFN_Errorlog;
  // The log viewer's list dialog (the dialog engine's grid selection):
  // (text, message, option section, option key, option file, values file,
  // values argument) returns the dialog's result (2 OK, 7 show the whole
  // log). Unset: the list is not shown and the result is 0.
  std::function<std::int16_t(const std::string& text, const std::string& message,
                             const std::string& opt_section, const std::string& opt_key,
                             const std::string& opt_file, const std::string& values_file,
                             const std::string& values_arg)>
      show_log_list;
  void reset() { *this = ErrState(); }
};
ErrState& ERR_State();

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

// ---- error model --------------------------------------------------------------

// What a failed step raised: number and text (the text is empty when it is
// the standard description of the number).
struct ErrCaught {
  std::int32_t number = 0;
  std::string text;
};

// Runs `step`; returns true when it completed, else fills `caught_OUT`.
// ProgramEnded (and any exception that is not a std::exception) passes.
template <class F>
bool ERR_RunStep(F&& step, ErrCaught& caught_OUT) {
  try {
    step();
    return true;
  } catch (const runtime::VbError& e) {
    caught_OUT.number = e.Number();
    caught_OUT.text =
        e.Description() == runtime::ErrorDescription(e.Number()) ? std::string() : e.Description();
  } catch (const std::bad_alloc&) {
    caught_OUT.number = runtime::kErrOutOfMemory;
    caught_OUT.text.clear();
  } catch (const std::exception& e) {
    caught_OUT.number = kErrOtherException;
    caught_OUT.text = e.what();
  }
  return false;
}

// A trapping operation's steps. See the comment at the top of this header.
class ErrTrap {
 public:
  explicit ErrTrap(std::string proc_name, platform::Form* frm = nullptr)
      : proc_name_(std::move(proc_name)), frm_(frm) {}

  // Runs the step unless an earlier failure left the operation.
  template <class F>
  ErrTrap& operator()(F&& step) {
    if (left_) return *this;
    ErrCaught caught;
    if (!ERR_RunStep(std::forward<F>(step), caught)) Report(caught);
    return *this;
  }

  // Extra text handed to ErrorHandler with the next failure.
  void SetExtra(std::string extra) { extra_ = std::move(extra); }
  // Skips every further step (the operation's own "Exit").
  void Leave() { left_ = true; }
  bool Left() const { return left_; }
  bool Failed() const { return failures_ > 0; }
  std::int32_t LastError() const { return last_error_; }
  const std::string& ProcName() const { return proc_name_; }

 private:
  void Report(const ErrCaught& caught);

  std::string proc_name_;
  platform::Form* frm_;
  std::string extra_;
  bool left_ = false;
  std::int32_t failures_ = 0;
  std::int32_t last_error_ = 0;
};

// Runs `step` with run-time errors ignored; true when it completed.
template <class F>
bool IgnoreErrors(F&& step) {
  ErrCaught caught;
  return ERR_RunStep(std::forward<F>(step), caught);
}

}  // namespace velto
