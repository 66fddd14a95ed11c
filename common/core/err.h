// The error model: every operation that traps its own run-time failures is
// written as its steps run through one ErrTrap:
//
//   ErrTrap t("FM_Something", form);
//   t([&] { ...step 1... });
//   t([&] { ...step 2... });
//
// A step that raises (runtime::VbError; std::bad_alloc counts as error 7 "Out
// of memory"; any other std::exception as error 51 with its what() text) is
// handed to the host hook ErrorHandler (common/core/host_hooks.h) with the
// error number, the form, the procedure name and the extra text. After that
// the following steps run when the switch Err_ResumeNext is on ("resume
// next") and are skipped when it is off (the operation is left). The handler
// itself may end the program: EndProgram throws platform::ProgramEnded, which
// no trap catches, so it unwinds to the program's main (or to the test).
//
// IgnoreErrors(step) runs a step "with run-time errors ignored": a failure is
// dropped without a report.
//
// The switches of the handler (ErrState) live here so that every layer can
// read and set them; the central handler with its log and its box is in the
// window layer (common/ui/err_handler.h), and every program's start installs
// it into the host hooks.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>

#include "runtime/vb_error.h"

namespace velto {

namespace platform {
class Form;
}

// ERR_Mode value: log this one event only.
inline constexpr std::int16_t ERR_ModeLogOnly = -2;
// Error numbers given to exceptions that are not run-time errors.
inline constexpr std::int32_t kErrOtherException = 51;  // "Internal error"

// The switches of the error handler.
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
