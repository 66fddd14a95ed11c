/*
 * Builds an error report, shows it to the user and, once confirmed, has a feedback page opened
 * with it filled in. The error text comes from the caller, who can get it beforehand from the log
 * reader here. Address and report are each made once and serve both the confirmation and the
 * sending, so the user approves exactly what goes out.
 */
#include "options/fb_report.h"

#include <memory>

#include "common/core/err.h"
#include "common/files/fm.h"
#include "common/files/fo.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "options/abt.h"
#include "options/opt_files.h"
#include "runtime/convert.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "web/ie_forms.h"

namespace velto {

namespace {

constexpr std::size_t kWholeLogBytes = 100000;
constexpr std::int32_t kSend = 1;

std::string Tail(const std::string& text) {
  // Cuts from the front, because the newest errors stand at the end: 100005 bytes lose their first
  // 4.
  return text.size() > kFbMaxErrorBytes ? text.substr(text.size() - kFbMaxErrorBytes) : text;
}

// Shows the report as it will be sent; true on Send.
bool Confirm(const std::string& address, const std::string& report) {
  VbArray<std::string> defs, vals;
  ARR_Tbl lists;
  MB_AddCtl("TextBox", MB_CtlSpec("9000|6000||||||||-1"), report, defs, vals, lists, true);
  std::string details;
  std::shared_ptr<Msgbxform> dialog;
  const std::int16_t r =
      MB_Dialog("This report will be sent to " + address + gCR() + "Press Send to open the page with it filled in.",
                runtime::Variant(std::string("&Send|&Cancel")), runtime::Variant(std::string("Esc=2|DfltButton=2|")),
                "- Send Error Report", defs, vals, lists, details, dialog);
  // Buttons count from 1 in the order of the "&Send|&Cancel" list, so Esc, mapped to 2, counts as
  // a refusal.
  return r == kSend;
}

}  // namespace

std::string FB_ReportText(const std::string& error_text) {
  const std::string cr = gCR();
  const float pages = static_cast<float>(TXT_Val(INI_GetV("Main", "TTLPg", OPT_MainIni(), INI_MissingMode::kEmpty)));
  return std::string(kProductName) + " Version " + ABT_VersionNumberText() + cr + "Build: " + ABT_VersionText(true) +
         "." + cr + "Pages: " + runtime::CStr(pages) + cr + Tail(error_text);
}

bool FB_ErrorLogTail(std::string& text_OUT) {
  const std::string& log = ERR_State().gPAFN_Errorlog;
  // 1. No log: nothing was recorded.
  double length = -1;
  // An error raised here leaves length at -1, which the next test takes as no log.
  IgnoreErrors([&] { length = FM_FileLen(log); });
  if (log.empty() || length < 0) {
    text_OUT = "No errors have been recorded.";
    return true;
  }
  // 2. The whole log, or its last 100001 bytes.
  const std::int32_t start =
      length <= kWholeLogBytes ? 1 : static_cast<std::int32_t>(length - kFbMaxErrorBytes + 1);
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t to_read = 0;
  std::string reason, details;
  bool ok = false;
  // ok stays false when the read raises an error, so the caller gets false instead of the error.
  IgnoreErrors([&] {
    ok = FO_ReadText(log, start, static_cast<std::int32_t>(kFbMaxErrorBytes), kFalse, text_OUT, cut, to_read, reason,
                     past_end, details) != kFalse;
  });
  return ok;
}

std::string FB_FeedbackURL() {
  const std::string v = runtime::Trim(INI_GetV("Main", "FeedbackURL", OPT_MainIni(), INI_MissingMode::kEmpty));
  // Trimming first makes a setting of blanks only fall back to the default too.
  return v.empty() ? kFbDefaultURL : v;
}

bool FB_ErrListReport(std::string& error_text) {
  // 1. The report, shown first: nothing leaves without the user's Send.
  const std::string address = FB_FeedbackURL();
  const std::string report = FB_ReportText(error_text);
  if (!Confirm(address, report)) return false;
  // 2. The feedback page in a new window with ErrorList filled in.
  VbArray<std::string> keys(1, 1), values(1, 1);
  // Key and value belong together by index, so both arrays need the same bounds.
  keys(1) = kFbFieldKey;
  values(1) = report;
  std::string not_found, failed;
  return web::IE_OpenAndFillForm(address, keys, values, "Cannot Access Form. Try Again", kFbWaitSeconds, not_found,
                                 failed);
}

}  // namespace velto
