#include "common/ui/err_handler.h"

#include <cstring>
#include <deque>

#include "common/text/chunk.h"
#include "common/ui/ctl.h"
#include "common/files/fm.h"
#include "common/files/fo.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/ui/mse.h"
#include "common/files/pafn.h"
#include "common/text/txt.h"
#include "platform/controls/text_box.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/msg_box.h"
#include "platform/forms/screen.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "runtime/clock.h"
#include "runtime/filesys.h"
#include "runtime/format.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "runtime/vbfile.h"
#include "runtime/dev_log.h"

namespace velto {

namespace {

using platform::Form;

constexpr std::int16_t kAnswerOK = 1;
constexpr std::int32_t kErrCannotUnloadHere = 365;
constexpr std::int32_t kLogViewBytes = 100000;
constexpr std::int16_t kLogListShowAll = 7;
constexpr std::int16_t kLogListOK = 2;

std::string CR() { return "\r"; }
std::string CRCR() { return "\r\r"; }

// The error number as the language's Str() writes it: a leading blank for
// numbers not below 0.
std::string SignedText(std::int32_t n) {
  return n >= 0 ? " " + std::to_string(n) : std::to_string(n);
}

// One text field of a record: CR LF pairs and lone LFs become one blank,
// double quotes are doubled; single CRs stay.
std::string QuoteField(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else if (c == '\n') {
      out += ' ';
    } else if (c == '"') {
      out += "\"\"";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

bool ContainsNoCase(std::string_view text, std::string_view find) {
  return runtime::InStr(text, find, runtime::vbTextCompare) > 0;
}

bool IsLoaded(const Form* frm) { return frm != nullptr && frm->IsLoaded(); }

// The dialog engine's forms carry "MsgBxForm" as the first chunk of their
// Tag; every one of them is unloaded, newest first.
void UnloadDialogs() {
  auto forms = platform::Forms();
  std::vector<Form*> dialogs;
  for (auto& f : forms) {
    if (CHUNK_Get(1, f.Tag()) == "MsgBxForm") dialogs.push_back(&f);
  }
  for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
    if ((*it)->IsLoaded()) (*it)->Unload();
  }
}

// The form that ErrorHandler cannot unload: ends the program when it is the
// first form or a modal form is open, else minimises and disables it.
void MinimiseStep(Form& frm) {
  auto forms = platform::Forms();
  if (forms.Count() > 0) {
    Form& first = forms.Item(0);
    if (first.hWnd() == frm.hWnd()) platform::EndProgram(0);
    if (!first.Enabled()) {
      platform::MsgBox(
          "This system cannot continue. (This form cannot be unloaded automatically.)" + CRCR() +
              "This system will now be terminated. All unsaved data will be lost.",
          platform::vbOKOnly);
      platform::EndProgram(0);
    }
  }
  platform::MsgBox(
      "This form cannot be unloaded automatically. It will be minimized and can be ignored.",
      platform::vbOKOnly);
  frm.SetEnabled(true);
  frm.SetWindowState(1);  // minimised
  frm.SetEnabled(false);
}

// Records that could not be written (the log lies on a full disk), oldest
// first, kept to be written ahead of the next record that can be.
constexpr std::size_t kErrHeldRecords = 64;
struct HeldRecords {
  std::string path;
  std::deque<std::string> lines;
  std::size_t dropped = 0;
  void reset() { *this = HeldRecords(); }
};
HeldRecords& Held() { return runtime::ModuleState<HeldRecords>(); }

// Appends one line (with CR LF) to the log. A log that cannot be written is
// reported on standard error instead; it never stops the program. Its
// records are held (the latest kErrHeldRecords) and written ahead of the
// next record once the log can be written again, so a spell of failures
// that began while the disk was full still reaches the log. Whatever part
// of a failed append reached the file is cut off again, under the lock that
// keeps the other programs' appends out meanwhile.
void AppendToLog(const std::string& path, const std::string& line) {
  HeldRecords& held = Held();
  if (held.path != path) {
    held.reset();
    held.path = path;
  }
  std::string text;
  if (held.dropped > 0) {
    text += "(" + std::to_string(held.dropped) + " earlier records could not be written)\r\n";
  }
  for (const std::string& h : held.lines) text += h;
  text += line;
  // One whole append under the log's lock: a record the disk took only part
  // of is cut off again, so the log holds whole records only (the held copy
  // is written later), whichever programs append to it at the same time.
  int err = 0;
  bool written = false;
  IgnoreErrors([&] { written = runtime::AppendWhole(path, text, err); });
  if (written) {
    held.lines.clear();
    held.dropped = 0;
    return;
  }
  std::string_view record = line;
  while (!record.empty() && (record.back() == '\n' || record.back() == '\r')) record.remove_suffix(1);
  runtime::DEV_Log(runtime::DevLevel::kError, "error log " + path + " cannot be written (" +
                                                  (err != 0 ? std::string(std::strerror(err)) : std::string("bad path")) +
                                                  "); record: " + std::string(record));
  held.lines.push_back(line);
  if (held.lines.size() > kErrHeldRecords) {
    held.lines.pop_front();
    ++held.dropped;
  }
}

// The program cannot go on: report, close every file and end.
[[noreturn]] void FatalPath(std::int32_t err_no) {
  const std::string msg = "Error" + std::to_string(err_no) + "in ErrorHandler" + gLF() +
                          "Error Handler did not process an error correctly. Possibly check " +
                          " the Errorlog path is not set to an incorrect drive mapping in the INI "
                          "file." +
                          "Program will now be stopped.";
  auto& s = ERR_State();
  AppendToLog(s.gPAFN_Errorlog.empty() ? std::string(kErrFallbackLog) : s.gPAFN_Errorlog,
              msg + "\r\n");
  IgnoreErrors([&] { platform::MsgBox(msg, platform::vbOKOnly); });
  IgnoreErrors([] { runtime::CloseAll(); });
  platform::EndProgram(0);
}

// The default log when none was loaded: "VeltErr.LOG" in the data folder, or
// the fallback path before the data folder is known.
std::string DefaultLogPath() {
  if (!PAFN_State().gPAFN_MainDataDir.empty()) {
    return PAFN_DataPath(std::string(kErrDefaultLogName), "", kFalse);
  }
  return std::string(kErrFallbackLog);
}

void FormStep(Form* frm, const std::string& proc_name) {
  auto& s = ERR_State();
  if (proc_name.find(kErrSkipStepNote) != std::string::npos) return;
  if (s.ERR_KeepForms) return;
  if (proc_name == "Form_Load" || proc_name == "Form_Paint" || ContainsNoCase(proc_name, "combo")) {
    if (IsLoaded(frm)) MinimiseStep(*frm);
    return;
  }
  if (!IsLoaded(frm)) return;
  try {
    frm->Unload();
  } catch (const runtime::VbError& e) {
    if (e.Number() != kErrCannotUnloadHere) throw;
    if (IsLoaded(frm)) MinimiseStep(*frm);
  }
}

}  // namespace

void ERR_InstallHooks() {
  auto& h = HostHooks();
  h.ErrorHandler = [](std::int32_t n, HookForm frm, std::string& proc, std::string& extra) {
    ERR_ErrorHandler(n, static_cast<Form*>(frm), proc, extra);
  };
  h.ERR_ExchangeSilent = [](bool silent) {
    const bool old = ERR_State().Err_Silent;
    ERR_State().Err_Silent = silent;
    return old;
  };
}

void ERR_LoadSwitches(const std::string& settings_file) {
  auto& s = ERR_State();
  s.Err_ResumeNext = INI_GetBool("Main", "Err_ResumeNext", settings_file, INI_MissingMode::kMissingTrue);
  s.Err_Silent = INI_GetBool("Main", "Err_Silent", settings_file, INI_MissingMode::kMissingTrue);
  INI_State().IniHideMsgs = INI_GetBool("Main", "IniHideMsgs", settings_file, INI_MissingMode::kEmpty);
}

void ERR_LoadLogPath(const std::string& ini_file) {
  INI_State().INI_CurMode = INI_MissingMode::kEmpty;
  std::string value = runtime::Trim(INI_GetV("Main", "ErrLog", ini_file, INI_MissingMode::kCurrent));
  if (value.empty()) value = std::string(kErrDefaultLogName);
  ERR_State().gPAFN_Errorlog = PAFN_DataPath(value, "", kFalse);
}

void ERR_ActiveFormCaption(std::string& caption_OUT) {
  const Form* f = platform::Screen().ActiveForm();
  caption_OUT = f ? f->Caption() : std::string("Form Not defined");
}

void ERR_ActiveControlInfo(std::string& data_OUT, std::string& control_type_OUT) {
  data_OUT.clear();
  const platform::Control* c = platform::Screen().ActiveControl();
  if (c == nullptr) {
    control_type_OUT = "Not defined";
    return;
  }
  CTL_ValueByType(*c, data_OUT, control_type_OUT);
  // A password box's value never reaches the log.
  if (const auto* t = dynamic_cast<const platform::TextBox*>(c); t && !t->PasswordChar().empty()) {
    data_OUT = "(hidden)";
  }
}

std::string ERR_ComposeMessage(std::int32_t err_no, const std::string& proc_name,
                               const std::string& extra, const std::string& form_caption,
                               const std::string& control_type, const std::string& data,
                               double now, const std::string& log_path) {
  std::string description;
  if (!extra.empty()) {
    description = extra;
  } else if (err_no <= 32767) {
    description = runtime::ErrorDescription(err_no);
  } else {
    description = "Windows Error";
  }
  std::string m = "<<<Logged event (auto processing; warning or error)>>>" + CRCR();
  m += "Description:" + CR() + "<<" + SignedText(err_no) + " - " + description + ">>." + CRCR();
  m += "INTERNAL. Proc: " + proc_name + CR();
  m += "Form: " + form_caption + CR();
  m += "Control: " + control_type + " / " + data + CRCR();
  m += "Event Logged at >> " + runtime::FormatDate(now, "Short Date") + " " +
       runtime::FormatDate(now, "hh:nn:ss") + " <<";
  m += " to file >>" + log_path + "<<";
  m += " Press OK to terminate this Action and continue. Press Cancel to End this system.";
  // The paths in it are named as the user sees them; the record's own path
  // fields keep the drive form.
  return PAFN_ShownText(m);
}

std::string ERR_FormatRecord(double now, std::int32_t err_no, const std::string& event,
                             const std::string& install_dir, const std::string& exe,
                             const std::string& caption, bool more, const std::string& screen,
                             const std::string& control, const std::string& data,
                             const std::string& full_message) {
  std::string r = "#" + runtime::FormatDate(now, "yyyy-mm-dd") + "#,";
  r += QuoteField(runtime::FormatDate(now, "hh:nn:ss")) + ",";
  r += std::to_string(err_no) + ",";
  r += QuoteField(event) + "," + QuoteField(install_dir) + "," + QuoteField(exe) + ",";
  r += QuoteField(caption) + ",";
  r += more ? "#TRUE#," : "#FALSE#,";
  r += QuoteField(screen) + "," + QuoteField(control) + "," + QuoteField(data) + ",";
  r += QuoteField(full_message) + "\r\n";
  return r;
}

bool ERR_ParseRecord(std::string_view line, std::string fields_OUT[12]) {
  std::size_t i = 0;
  for (int f = 0; f < 12; ++f) {
    std::string& out = fields_OUT[f];
    out.clear();
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return false;
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            out += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += line[i++];
      }
    } else {
      while (i < line.size() && line[i] != ',') out += line[i++];
    }
    if (f < 11) {
      if (i >= line.size() || line[i] != ',') return false;
      ++i;
    }
  }
  return i == line.size();
}

void ERR_ErrorHandler(std::int32_t err_no, platform::Form* frm, std::string& proc_name_INOUT,
                      std::string& extra_INOUT) {
  auto& s = ERR_State();
  try {
    // 1. The user must see the pointer while a box may come up.
    if (s.ERR_Mode != ERR_ModeLogOnly) MSE_Normal();
    // 2. No log path loaded yet.
    if (s.gPAFN_Errorlog.empty()) {
      s.gPAFN_Errorlog = DefaultLogPath();
      proc_name_INOUT +=
          " Also: gPAFN_Errorlog not set, error log written to " + s.gPAFN_Errorlog + ".";
    }
    // 3. Where the user was.
    std::string data, control_type, form_caption;
    ERR_ActiveControlInfo(data, control_type);
    ERR_ActiveFormCaption(form_caption);
    // 4. The message.
    const double now = runtime::Now();
    s.gERR_LastMessage = ERR_ComposeMessage(err_no, proc_name_INOUT, extra_INOUT, form_caption,
                                            control_type, data, now, s.gPAFN_Errorlog);
    // 5. The answer: 1 OK, 2 Cancel, 0 no question.
    std::int16_t answer = 0;
    if (s.ERR_Mode != ERR_ModeLogOnly) {
      if (IsLoaded(MSE_State().InfoMsgWin.get())) MSE_HideInfoMsg();
      s.ERR_AutoAnswer = false;
      HOOK_ErrIndicator();
      if (s.ERR_AutoAnswer) {
        answer = kAnswerOK;
      } else {
        answer = platform::MsgBox(s.gERR_LastMessage + "\r\n",
                                  platform::vbOKCancel | platform::vbCritical, "");
      }
      // 6. Debug question.
      if (s.ERR_DebugMode != 0) {
        s.ERR_DebugMode = -1;
        if (answer != kAnswerOK) {
          const auto r = platform::MsgBox(
              "To 'debug now press break. Yes will End system, Cancel will continue (same as "
              "press OK on error screen).",
              platform::vbYesNoCancel);
          if (r == platform::vbCancel) {
            s.ERR_DebugMode = 99;
            return;
          }
        }
      }
    }
    // 7, 8. The record.
    const auto& app = platform::App();
    std::string install_dir = app.Path;
    if (install_dir.ends_with('\\') && install_dir.size() > 3) install_dir.pop_back();
    AppendToLog(s.gPAFN_Errorlog,
                ERR_FormatRecord(now, err_no, proc_name_INOUT, install_dir, app.EXEName, app.Title,
                                 app.PrevInstance, form_caption, control_type, data,
                                 s.gERR_LastMessage));
    // 9. Log only.
    if (s.ERR_Mode == ERR_ModeLogOnly) {
      s.ERR_Mode = 0;
      return;
    }
    // 10. Cancel ends the program.
    if (answer != kAnswerOK) platform::EndProgram(0);
    // 11, 12. The form's step and the host's refresh; open dialogs close.
    FormStep(frm, proc_name_INOUT);
    HOOK_ErrRefresh();
    IgnoreErrors([] { UnloadDialogs(); });
  } catch (const runtime::VbError& e) {
    FatalPath(e.Number());
  } catch (const std::exception&) {
    FatalPath(kErrOtherException);
  }
}

std::int16_t ERR_ShowLog(const std::string& opt_section, const std::string& opt_key,
                         const std::string& opt_file, const std::string& values_file,
                         const std::string& values_arg, std::string& text_OUT) {
  auto& s = ERR_State();
  text_OUT.clear();
  // 1. Close the error notice window.
  if (IsLoaded(s.ERR_NoticeWin)) s.ERR_NoticeWin->Unload();
  s.ERR_NoticeWin = nullptr;
  // 2. Offer the last message first; No ends here.
  if (!s.gERR_LastMessage.empty()) {
    const std::string line(40, '=');
    const std::string ask = "Last Error:" + CRCR() + line + CR() + line + CR() + s.gERR_LastMessage +
                            CR() + line + CR() + line + CRCR() + "Show List of All Errors now?";
    if (MB_Msg(ask, "4", "", "") == 2) return 0;
  }
  // 3. The caption above the list.
  const std::string message =
      std::string("These are") + " the most recent " + " events or problems that have occurred." +
      CRCR() + "Press OK to send details as feedback to developers." + CRCR() +
      "The feedback will be sent via an anonymous web form. You will be able to review all info "
      "that is being sent and add your own comments.";
  // 4. Only the last part of a long log is read at first.
  const double size = FM_FileLen(s.gPAFN_Errorlog);
  std::int32_t start = size > kLogViewBytes ? static_cast<std::int32_t>(size) - kLogViewBytes + 1 : 1;
  // 5. Read and show the log; "show all" reads it again from its start.
  std::int16_t result = 0;
  for (;;) {
    if (size == -1) {
      text_OUT = "No errors have been recorded.";
    } else {
      VbBool cut = kFalse, past_end = kFalse;
      std::int32_t to_read = 0;
      std::string reason, details;
      FO_ReadText(s.gPAFN_Errorlog, start, 0, kTrue, text_OUT, cut, to_read, reason, past_end,
                  details);
    }
    if (start == 1) {
      INI_PutV(opt_section, "RestButtCap", "Showing all logged errors.", opt_file);
    } else {
      const auto eol = text_OUT.find("\r\n");
      text_OUT = eol == std::string::npos ? std::string() : text_OUT.substr(eol + 2);
      INI_PutV(opt_section, "RestButtCap",
               "Show entire " + std::to_string(static_cast<std::int64_t>(size / 1024)) +
                   "k Log. [Now Viewing last 100k of log Only]",
               opt_file);
    }
    result = s.show_log_list
                 ? s.show_log_list(text_OUT, message, opt_section, opt_key, opt_file, values_file,
                                   values_arg)
                 : 0;
    IgnoreErrors([] { UnloadDialogs(); });
    if (result != kLogListShowAll) break;
    start = 1;
  }
  // 6. OK loads the switches the list set.
  if (result == kLogListOK) ERR_LoadSwitches(values_file);
  return result;
}

}  // namespace velto
