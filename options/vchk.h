// The version check: a small answer file from the maker's web site, fetched
// as an ordinary page request, that says whether a newer Velto exists.
//
// Contract:
// - The periodic check runs only when the user switched it on ([Main]
//   "CodesV3" of the main settings; missing: off), when it is due ("CodesV":
//   next check day and notice-until day; "CodesV1": interval in days, 1 to
//   300) and while the page fetcher already has page requests outstanding.
// - The request carries only the version text: no installation day, no
//   count of pages, nothing else about the user.
// - An answer is "<kind><yy><mm><dd><record>" where the record starts with
//   the second digit of the day and is a "|" list: show-at-once flag, notice
//   text, repeat interval in minutes. An answer that is empty, shorter than
//   seven characters, longer than kVchkMaxAnswerBytes, of an unknown kind or
//   with a date that is not a real day is malformed: it changes no notice
//   state beyond clearing the pending notice, stores no date, and when the
//   user asked for the check it gives the "Cannot retrieve New Version Info
//   at this time." question with the reason.
// - Notices live only in memory; "CodesV" is written when a complete answer
//   arrives (and by the start-up on the first start).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/system/timeout.h"

namespace velto {

struct DCReqRec;

// The request id of version-check requests (their results are not pages).
inline constexpr std::int32_t kVchkReqId = -99;
inline constexpr std::size_t kVchkMaxAnswerBytes = 64 * 1024;
inline constexpr std::int32_t kVchkMaxIntervalDays = 300;
inline constexpr std::int32_t kVchkNoticeDays = 10;
inline constexpr const char* kVchkFileName = "~!vchk.txt";
inline constexpr const char* kVchkPartialSuffix = ".###";
// The defaults of the maker's address settings ([Main] "VersionInfoURL" and
// "MakerSiteName").
inline constexpr const char* kVchkDefaultURL = "https://www.velto.example/version/";
inline constexpr const char* kVchkDefaultSite = "www.velto.example";

enum class VchkParse { kOk, kEmpty, kTooShort, kTooLong, kBadDate, kUnknownKind };

struct VchkAnswer {
  char kind = 0;                // 'U' repeated update notice, 'O' shown once
  std::int32_t until_day = 0;   // day number of the notice's last day
  std::string rec;              // from the seventh character on
  bool show_at_once = false;    // chunk 1 of rec
  std::string text;             // chunk 2
  std::int32_t repeat_mins = 0; // chunk 3; 0 when not a number or not positive
};

// Reads an answer; kOk fills `out`, anything else leaves it untouched.
VchkParse VCHK_ParseAnswer(std::string_view info, VchkAnswer& out);
// Why an answer was not taken, for the user.
std::string VCHK_ParseFailureText(VchkParse why);

struct VchkState {
  std::optional<std::int32_t> NextCheckDay;
  std::int32_t NoticeUntilDay = 0;
  std::string NoticeKind;
  VchkAnswer Notice;
  TO_Rec NoticeTimer;
  bool NoticeTimerStarted = false;
  bool UserAsked = false;
  void reset() { *this = VchkState(); }
};
VchkState& VCHK_State();

void VCHK_CheckDue();
void VCHK_Request();
void VCHK_ShowResult(const DCReqRec& rec);
void VCHK_ApplyInfo(const std::string& info, bool force, bool& not_shown_INOUT);
void VCHK_ShowLast(bool force, bool& not_shown_INOUT);
std::string VCHK_ResultPath();
// The address the request goes to: the version folder, "vchk.txt?" and the
// version text.
std::string VCHK_RequestURL();
// Stores NextCheckDay and NoticeUntilDay in "CodesV".
void VCHK_StoreDays();
// Puts the check where the options dialogs and the result intake call it:
// the dialogs' request (the user asked: the answer or its failure is shown),
// last-answer and notices-off buttons, and the intake of results with
// request id kVchkReqId.
void VCHK_InstallHooks();

}  // namespace velto
