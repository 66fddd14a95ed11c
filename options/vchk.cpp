#include "options/vchk.h"

#include <cmath>
#include <string>

#include "channel/dcreq.h"
#include "channel/fetcherr.h"
#include "channel/lcl_state.h"
#include "common/core/err.h"
#include "common/files/fm.h"
#include "common/files/fo.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/mb_wrappers.h"
#include "options/abt.h"
#include "options/opt_files.h"
#include "options/opt_hooks.h"
#include "pages/uau_results.h"
#include "pages/uau_table.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/date.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

constexpr const char* kNoticeTitle = "- Version Update Info";
// The longest repeat interval a notice can ask for: one week.
constexpr std::int32_t kMaxRepeatMins = 7 * 24 * 60;

std::int32_t Today() { return TXT_DayNo(runtime::Variant::FromDate(runtime::Now())); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool TwoDigits(std::string_view s) { return s.size() == 2 && IsDigit(s[0]) && IsDigit(s[1]); }

// The day number of a two-digit year, month and day; false when the three do
// not name a real day (month 13 or 31 April would roll over).
bool DayOf(std::int32_t yy, std::int32_t mm, std::int32_t dd, std::int32_t& day_OUT) {
  if (mm < 1 || mm > 12 || dd < 1 || dd > 31) return false;
  const double serial = runtime::DateSerial(yy, mm, dd);
  if (runtime::Month(serial) != mm || runtime::Day(serial) != dd) return false;
  day_OUT = static_cast<std::int32_t>(std::floor(serial));
  return true;
}

std::int32_t RepeatMinutes(const std::string& chunk) {
  const std::string t = runtime::Trim(chunk);
  if (t.empty() || !runtime::IsNumeric(t)) return 0;
  const double v = TXT_Val(t);
  if (!(v > 0)) return 0;
  return v > kMaxRepeatMins ? kMaxRepeatMins : static_cast<std::int32_t>(v);
}

void ShowNotice(const std::string& text) {
  MB_Show(text, runtime::Variant(std::string("&OK")), runtime::Variant(std::string()), kNoticeTitle);
}

std::string MainSetting(const std::string& key, const std::string& dflt) {
  const std::string v = runtime::Trim(INI_GetV("Main", key, OPT_MainIni(), INI_MissingMode::kEmpty));
  return v.empty() ? dflt : v;
}

// Reads at most kVchkMaxAnswerBytes + 1 bytes of a file; false when it cannot
// be read. `too_long_OUT` says the file holds more than an answer may.
bool ReadAnswer(const std::string& path, std::string& text_OUT, bool& too_long_OUT) {
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t to_read = 0;
  std::string reason, details;
  text_OUT.clear();
  too_long_OUT = false;
  bool ok = false;
  IgnoreErrors([&] {
    ok = FO_ReadText(path, 1, static_cast<std::int32_t>(kVchkMaxAnswerBytes) + 1, kFalse, text_OUT, cut, to_read,
                     reason, past_end, details) != kFalse;
  });
  if (!ok) return false;
  too_long_OUT = cut != kFalse || text_OUT.size() > kVchkMaxAnswerBytes;
  return true;
}

// The "Cannot retrieve" question; Yes asks again.
void AskRetry(const std::string& problem) {
  std::string s, k, f, d, vf, vs;
  const std::int32_t r =
      MB_Msg("Cannot retrieve New Version Info at this time." + gCRCR() + "Problem: " + problem + gCRCR() +
                 "Do you want to try again now?",
             runtime::Variant(std::string("&Yes|&No")), runtime::Variant(std::string()), "", s, k, f, d, vf, vs);
  if (r == 1) {
    VCHK_Request();
  } else {
    VCHK_State().UserAsked = false;
  }
}

// Reads "CodesV" ("<next day>|<until day>"); false when missing or unreadable.
bool LoadDays(std::int32_t& next_OUT, std::int32_t& until_OUT) {
  const std::string v = INI_GetV("Main", "CodesV", OPT_MainIni(), INI_MissingMode::kEmpty);
  const std::string a = runtime::Trim(CHUNK_Get(1, v)), b = runtime::Trim(CHUNK_Get(2, v));
  const auto whole = [](const std::string& t) {
    if (t.empty() || t.size() > 9) return false;
    for (const char c : t) {
      if (!IsDigit(c)) return false;
    }
    return true;
  };
  if (!whole(a) || !whole(b)) return false;
  next_OUT = static_cast<std::int32_t>(TXT_Val(a));
  until_OUT = static_cast<std::int32_t>(TXT_Val(b));
  return true;
}

}  // namespace

VchkState& VCHK_State() { return runtime::ModuleState<VchkState>(); }

VchkParse VCHK_ParseAnswer(std::string_view info, VchkAnswer& out) {
  if (info.empty()) return VchkParse::kEmpty;
  if (info.size() > kVchkMaxAnswerBytes) return VchkParse::kTooLong;
  if (info.size() < 7) return VchkParse::kTooShort;
  if (info[0] != 'U' && info[0] != 'O') return VchkParse::kUnknownKind;
  // 1. Characters 2-3, 4-5 and 6-7: year, month and day of the last day.
  const std::string_view yy = info.substr(1, 2), mm = info.substr(3, 2), dd = info.substr(5, 2);
  if (!TwoDigits(yy) || !TwoDigits(mm) || !TwoDigits(dd)) return VchkParse::kBadDate;
  VchkAnswer a;
  const auto num = [](std::string_view s) { return (s[0] - '0') * 10 + (s[1] - '0'); };
  if (!DayOf(num(yy), num(mm), num(dd), a.until_day)) return VchkParse::kBadDate;
  // 2. The record from the seventh character: flag, text, repeat minutes.
  a.kind = info[0];
  a.rec = std::string(info.substr(6));
  a.show_at_once = IsTrueTxt(CHUNK_Get(1, a.rec)) != kFalse;
  a.text = CHUNK_Get(2, a.rec);
  a.repeat_mins = RepeatMinutes(CHUNK_Get(3, a.rec));
  out = a;
  return VchkParse::kOk;
}

std::string VCHK_ParseFailureText(VchkParse why) {
  switch (why) {
    case VchkParse::kOk: return {};
    case VchkParse::kEmpty: return "The version information received was empty.";
    case VchkParse::kTooShort: return "The version information received was too short to read.";
    case VchkParse::kTooLong: return "The version information received was too long to be version information.";
    case VchkParse::kBadDate: return "The version information received has no valid date.";
    case VchkParse::kUnknownKind: return "The version information received is of an unknown kind.";
  }
  return {};
}

std::string VCHK_ResultPath() { return LCL_PagesDir() + kVchkFileName; }

std::string VCHK_RequestURL() {
  std::string folder = MainSetting("VersionInfoURL", kVchkDefaultURL);
  if (folder.back() != '/') folder += '/';
  return folder + "vchk.txt?" + ABT_RawVersion();
}

void VCHK_StoreDays() {
  const VchkState& s = VCHK_State();
  INI_PutV("Main", "CodesV", std::to_string(s.NextCheckDay.value_or(Today())) + "|" +
                                  std::to_string(s.NoticeUntilDay), OPT_MainIni());
}

void VCHK_CheckDue() {
  VchkState& s = VCHK_State();
  const std::int32_t today = Today();
  // 1. The days, loaded once.
  if (!s.NextCheckDay) {
    std::int32_t next = 0, until = 0;
    if (LoadDays(next, until)) {
      s.NextCheckDay = next;
      s.NoticeUntilDay = until;
    } else {
      s.NextCheckDay = today;
      s.NoticeUntilDay = today + kVchkNoticeDays;
    }
  }
  // 2. The periodic request: switched on, due, and the fetcher busy anyway.
  const bool on = INI_GetBoolOr("Main", "CodesV3", OPT_MainIni(), false);
  if (on && today >= *s.NextCheckDay && L_UbndL(UAU_Table().FetchPendingList, 0) > 0) {
    const std::int32_t days = INI_GetInt("Main", "CodesV1", OPT_MainIni(), INI_MissingMode::kZero);
    s.NextCheckDay = today + std::min(kVchkMaxIntervalDays, std::max<std::int32_t>(1, days));
    VCHK_Request();
  }
  // 3. A repeated notice that is due again; an expired one is dropped.
  if (s.NoticeKind.empty()) return;
  if (today >= s.NoticeUntilDay) {
    s.NoticeKind.clear();
    return;
  }
  bool first = false;
  if (s.NoticeKind == "U" && (!s.NoticeTimerStarted || TO_IsUp(s.NoticeTimer, first))) {
    TO_Start(static_cast<float>(s.Notice.repeat_mins) * 60.0f, s.NoticeTimer);
    s.NoticeTimerStarted = true;
    ShowNotice(s.Notice.text);
  }
}

void VCHK_Request() {
  DCReqOpts opts;
  std::string id;
  DC_QueueURLReq(kVchkReqId, VCHK_ResultPath() + kVchkPartialSuffix, VCHK_RequestURL(), opts, true, false, "", "",
                 false, kDCReqChannel, id);
}

void VCHK_ShowResult(const DCReqRec& rec) {
  VchkState& s = VCHK_State();
  // 1. Nothing shown yet.
  bool not_shown = true;
  std::string problem;
  if (rec.LastEvent == kDCEventComplete) {
    // 2. A complete answer replaces the last one and is applied.
    const std::string partial = VCHK_ResultPath() + kVchkPartialSuffix;
    std::string text;
    bool too_long = false;
    if (ReadAnswer(partial, text, too_long) && !text.empty()) {
      IgnoreErrors([&] { FM_DeleteFile(VCHK_ResultPath(), -1, kFalse); });
      IgnoreErrors([&] { FM_RenameFile(partial, VCHK_ResultPath(), 0); });
      VchkAnswer unused;
      const VchkParse why = too_long ? VchkParse::kTooLong : VCHK_ParseAnswer(text, unused);
      if (why == VchkParse::kOk) {
        VCHK_ApplyInfo(text, s.UserAsked, not_shown);
      } else {
        s.NoticeKind.clear();
        problem = VCHK_ParseFailureText(why);
      }
      INI_EraseEntry("Main", "CodesV4", OPT_MainIni());
    } else {
      problem = VCHK_ParseFailureText(VchkParse::kEmpty);
    }
    if (!s.NextCheckDay) s.NextCheckDay = Today();
    VCHK_StoreDays();
  } else if (!s.UserAsked) {
    // 3. A failed periodic request is due again at the next trigger.
    s.NextCheckDay = Today();
  }
  // 4. The user asked: an answer shown is the one asked for, so later
  //    periodic answers are not forced on the user; otherwise say why
  //    nothing came.
  if (!s.UserAsked) return;
  if (!not_shown) {
    s.UserAsked = false;
    return;
  }
  if (problem.empty()) {
    problem = rec.HttpStatus == 404 ? "No new Version info on site. Go to " +
                                          MainSetting("MakerSiteName", kVchkDefaultSite) + " to check further."
                                    : DC_FetchErrText(rec.ErrCode);
  }
  AskRetry(problem);
}

void VCHK_ApplyInfo(const std::string& info, bool force, bool& not_shown_INOUT) {
  VchkState& s = VCHK_State();
  // 1. A malformed answer sets nothing but clears the pending notice.
  VchkAnswer a;
  not_shown_INOUT = true;
  if (VCHK_ParseAnswer(info, a) != VchkParse::kOk) {
    s.NoticeKind.clear();
    return;
  }
  s.NoticeKind = std::string(1, a.kind);
  s.NoticeUntilDay = a.until_day;
  s.Notice = a;
  // 2. Shown while the notice is current, or when forced.
  const bool show = Today() < s.NoticeUntilDay || force;
  if (!show) return;
  // 3. At once when the record says so or when forced; a repeated notice
  //    shown now is next due after its interval, one not shown at the next
  //    trigger.
  s.NoticeTimerStarted = false;
  if (a.show_at_once || force) {
    not_shown_INOUT = false;
    ShowNotice(a.text);
    if (a.repeat_mins > 0) {
      TO_Start(static_cast<float>(a.repeat_mins) * 60.0f, s.NoticeTimer);
      s.NoticeTimerStarted = true;
    }
  }
  // 4. A notice without a repeat interval is shown once only.
  if (a.repeat_mins == 0) s.NoticeKind.clear();
}

void VCHK_ShowLast(bool force, bool& not_shown_INOUT) {
  std::string text;
  bool too_long = false;
  if (!ReadAnswer(VCHK_ResultPath(), text, too_long) || text.empty()) return;
  if (too_long) {
    not_shown_INOUT = true;
    return;
  }
  VCHK_ApplyInfo(text, force, not_shown_INOUT);
}

void VCHK_InstallHooks() {
  OptHooks& h = OPT_Hooks();
  h.RequestVersionCheck = [] {
    VCHK_Request();
    VCHK_State().UserAsked = true;
  };
  h.ShowVersionInfo = [] {
    bool not_shown = true;
    VCHK_ShowLast(true, not_shown);
    return !not_shown;
  };
  h.ClearPendingNotice = [] { VCHK_State().NoticeKind.clear(); };
  UAU_ResultHooks().VCHK_ShowResult = [](const DCReqRec& rec) { VCHK_ShowResult(rec); };
}

}  // namespace velto
