// The error-list report: what the user sends to the maker's feedback page
// when reporting a problem. It is sent only when the user asks for it (the
// Help menu's problems item hands the text the error-log viewer returned)
// and only after the user has seen the whole report and pressed Send.
//
// Contract:
// - The report is "Velto Version 2.00", "Build: <formatted version>.",
//   "Pages: <links requested>" and the error text, on lines separated by
//   carriage returns. The error text is cut to its last
//   kFbMaxErrorBytes bytes, so the report never grows with the log.
// - FB_ErrListReport shows the report in a read-only box with "&Send" and
//   "&Cancel" (Esc and the close box cancel); only Send opens the feedback
//   page ([Main] "FeedbackURL" of the main settings) in a new browser window
//   and fills its text field ErrorList. A page without the field offers
//   "Cannot Access Form. Try Again".
// - FB_ErrorLogTail reads the error log for such a report: "No errors have
//   been recorded." when there is no log, the whole log up to 100000 bytes,
//   else its last 100001 bytes; false when the log cannot be read.
#pragma once

#include <cstddef>
#include <string>

namespace velto {

inline constexpr std::size_t kFbMaxErrorBytes = 100001;
inline constexpr const char* kFbDefaultURL = "https://www.velto.example/feedback.htm";
inline constexpr const char* kFbFieldKey = "V#ErrorList";
inline constexpr float kFbWaitSeconds = 30;

std::string FB_ReportText(const std::string& error_text);
bool FB_ErrorLogTail(std::string& text_OUT);
std::string FB_FeedbackURL();
// True when the user confirmed and the form was filled.
bool FB_ErrListReport(std::string& error_text);

}  // namespace velto
