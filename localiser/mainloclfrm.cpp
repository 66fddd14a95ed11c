#include "localiser/mainloclfrm.h"


#include <algorithm>
#include <cstring>
#include <optional>

#include "channel/dc_bounds.h"
#include "channel/dcreq.h"
#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "channel/queue.h"
#include "common/core/err.h"
#include "common/core/program_info.h"
#include "common/ui/err_handler.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/text/txt.h"
#include "common/ui/frm.h"
#include "localiser/lm_pagecheck.h"
#include "localiser/lm_result.h"
#include "platform/loop.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "runtime/vb_error.h"
#include "runtime/vbfile.h"
#include "runtime/dev_log.h"
#include "runtime/resolved_path.h"
#include "runtime/text.h"

namespace velto {

namespace {

constexpr std::string_view kProduct = "Velto";
bool g_busy = false;

void Log(std::int32_t err, std::string proc, std::string extra) {
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  runtime::DEV_Log(runtime::DevLevel::kError, "error " + std::to_string(err) + " in " + proc + (extra.empty() ? "" : ": ") + extra);
  ERR_ErrorHandler(err, nullptr, proc, extra);
}

// A spell of writes that fail for want of room: logged when it begins, with
// the system's reason, and once more when a result is posted again.
struct NoRoomSpell {
  bool on = false;
  void Failed(const std::string& what) {
    if (on) return;
    on = true;
    Log(runtime::kErrDiskFull, "LM_WorkStep",
        what + "; the result is kept in the input queue and finished again when there is room");
  }
  void Worked() {
    if (!on) return;
    on = false;
    Log(0, "LM_WorkStep", "Writing works again: results are finished and posted.");
  }
};
NoRoomSpell g_no_room;

// Makes the finished record fit one queue entry; what had to be cut is said
// in its extra information (first, so that a further cut keeps it) and in
// the error log.
void FitResult(DCReqRec& rec) {
  std::string cuts;
  DC_FitRecord(rec, cuts);
  if (cuts.empty()) return;
  Log(kErrResultCut, "LM_WorkStep", "result of " + rec.URL.substr(0, kDCResultCutField) + " cut to fit " +
                                        LCL_State().LoclResultQ + ": " + cuts);
  std::string note = runtime::Replace("Cut to fit the result queue: " + cuts + ".", ",", ".");
  if (note.size() > kDCResultCutField) note.resize(kDCResultCutField);
  const std::string item = std::to_string(kLmInfoInternal) + "," + note;
  rec.State.ExtraInfo = rec.State.ExtraInfo.empty() ? item : item + ",," + rec.State.ExtraInfo;
  std::string again;
  DC_FitRecord(rec, again);
}

enum class PostOutcome { kPosted, kNoRoom, kRefused };

// Posts the component records of the result and the finished record in one
// append, and only then finishes the queue entry. Records that cannot all be
// posted leave the entry to be taken again: for want of room (a full disk),
// or refused otherwise (why_OUT says why), which is tried a bounded number
// of times only. `download` is the download the step accepted for `rec`.
PostOutcome Forward(DCReqRec& rec, const runtime::ResolvedPath& download, std::int32_t ch, std::int32_t n,
                    std::string& why_OUT) {
  LmState& s = LM_State();
  FitResult(rec);
  std::vector<std::pair<std::int32_t, std::string>> posts;
  posts.reserve(s.component_posts.size() + 1);
  for (std::string& text : s.component_posts) posts.emplace_back(ch, std::move(text));
  s.component_posts.clear();
  posts.emplace_back(ch, DC_RecToText(rec));
  const bool fit = std::all_of(posts.begin(), posts.end(), [](const auto& p) { return Q_EntryFits(p.second); });
  std::size_t posted = 0;
  // The results queue and the input queue normally share the param folder:
  // one hold of its lock then covers the append, the release or the erase of
  // the entry and its counter, in place of one hold for each. Queues moved
  // to other folders keep a hold each, so no second folder's lock is ever
  // taken inside this one.
  std::optional<platform::ProfileLock> hold;
  const LclState& l = LCL_State();
  if (runtime::TextEquals(FN_Dir(l.LoclInQ), FN_Dir(l.LoclResultQ))) hold.emplace(l.LoclInQ);
  if (fit && !s.post_failed) {
    IgnoreErrors([&] { posted = Q_AppendMany(LCL_State().LoclResultQ, posts, kQSideFileSize).size(); });
  }
  if (posted != posts.size()) {
    Q_ReleaseTaken(LM_Reader(), ch, n);
    if (!fit) {
      why_OUT = "a record is too long for one queue entry";
      return PostOutcome::kRefused;
    }
    const int err = platform::ProfileLastWriteError();
    if (s.post_failed || LM_IsNoRoom(err)) return PostOutcome::kNoRoom;
    why_OUT = err != 0 ? std::string(std::strerror(err)) : "the queue file did not take it";
    return PostOutcome::kRefused;
  }
  DC_FinishResult(LCL_State().LoclInQ, LM_Reader(), ch, n, kQSideFileSize);
  hold.reset();
  LM_SettleKept();
  LM_DropDownload(rec, download);
  return PostOutcome::kPosted;
}

// The step could not write what it depends on: the older cache file goes
// back, the entry is given back, and the spell is logged once.
void PutBack(std::int32_t ch, std::int32_t n, const std::string& what) {
  LM_RestoreKept();
  Q_ReleaseTaken(LM_Reader(), ch, n);
  g_no_room.Failed(what);
}

// The results queue refused the result for a reason other than want of
// room: the older cache file goes back and the entry is taken again, up to
// kLmPostTries times; then the entry is finished as failed, with the reason,
// in a bare record of the request as it came; one that cannot be posted
// either is dropped (logged). `download` is the download the step accepted
// for the request.
void Refused(const runtime::ResolvedPath& download, std::int32_t ch, std::int32_t n, const std::string& why) {
  LM_RestoreKept();
  LmState::Refusals& refused = LM_State().refused;
  if (refused.ch != ch || refused.n != n) refused = {ch, n, 0};
  const DCReqRec& taken = LM_State().current;
  const std::string url = taken.URL.substr(0, kDCResultCutField);
  if (++refused.tries < kLmPostTries) {
    Log(kErrResultNotPosted, "LM_WorkStep",
        "The result of " + url + " could not be posted (" + why + "); try " + std::to_string(refused.tries) +
            " of " + std::to_string(kLmPostTries));
    return;
  }
  DCReqRec bare;
  bare.ReqId = taken.ReqId;
  bare.URL = taken.URL;
  bare.FirstURL = taken.FirstURL;
  bare.OutFile = taken.OutFile;
  bare.ClientID = taken.ClientID;
  bare.Opts = taken.Opts;
  bare.HttpStatus = taken.HttpStatus;
  bare.LastEvent = kDCEventFailed;
  bare.ErrCode = kLmErrFile;
  bare.State.FollowUp = kDCFollowFinished;
  bare.State.ExtraInfo = std::to_string(kLmInfoInternal) + "," +
                         runtime::Replace("The result could not be posted: " + why + ".", ",", ".");
  std::string cuts;
  const std::string text = DC_FitRecord(bare, cuts);
  bool posted = false;
  IgnoreErrors([&] { posted = Q_AppendMany(LCL_State().LoclResultQ, {{ch, text}}, kQSideFileSize).size() == 1; });
  if (!posted && LM_IsNoRoom(platform::ProfileLastWriteError())) {
    PutBack(ch, n, "The result of " + url + " could not be posted to " + LCL_State().LoclResultQ);
    return;
  }
  Log(kErrResultNotPosted, "LM_WorkStep",
      "The result of " + url + " could not be posted (" + why + ") after " + std::to_string(kLmPostTries) +
          " tries: " + (posted ? "finished as failed" : "dropped, as its failure could not be posted either"));
  DC_FinishResult(LCL_State().LoclInQ, LM_Reader(), ch, n, kQSideFileSize);
  LM_DropDownload(bare, download);
  refused = {};
}

// What a step does with the outcome of posting its result.
void AfterPost(PostOutcome outcome, std::int32_t ch, std::int32_t n, const DCReqRec& rec,
               const runtime::ResolvedPath& download, const std::string& why) {
  switch (outcome) {
    case PostOutcome::kPosted:
      g_no_room.Worked();
      if (LmState::Refusals& refused = LM_State().refused; refused.ch == ch && refused.n == n) refused = {};
      break;
    case PostOutcome::kNoRoom:
      PutBack(ch, n, "The result of " + rec.URL.substr(0, kDCResultCutField) + " could not be posted to " +
                         LCL_State().LoclResultQ);
      break;
    case PostOutcome::kRefused: Refused(download, ch, n, why); break;
  }
}

}  // namespace

QueueReader& LM_Reader() {
  static QueueReader reader;
  return reader;
}

std::string LM_StartupFailureText() {
  const std::string product(kProduct);
  return "Background-localise process for " + product + " failed." + "\r" +
         "It will be restarted automatically." + "\r\r" +
         "If this problem occurs repeatedly after restarting Windows, please reinstall " + product;
}

bool LM_WorkStep() {
  // 1. A step already running (a message pumped inside it) is left alone.
  if (g_busy) return true;
  // 2. The next entry of any client.
  g_busy = true;
  LmState& s = LM_State();
  bool fresh = false, taken = false;
  DCReqRec rec;
  std::int32_t ch = 0, n = 0;
  const bool got = DC_TakeResult(LCL_State().LoclInQ, LM_Reader(), fresh, taken, rec, "", kQSideFileSize,
                                 ch, n);
  if (!got) {
    g_busy = false;
    return taken;
  }
  // 3. Finished, forwarded, and only then erased from the input queue.
  s.current = rec;
  s.channel = ch;
  s.post_failed = false;
  s.component_posts.clear();
  struct CollectPosts {
    LmState& s;
    explicit CollectPosts(LmState& state) : s(state) { s.collect_posts = true; }
    ~CollectPosts() {
      s.collect_posts = false;
      s.component_posts.clear();
    }
  } collect{s};
  LM_SettleKept();  // nothing kept from an earlier step
  std::int32_t page = -1;
  runtime::ResolvedPath download;
  ErrCaught caught;
  PostOutcome outcome = PostOutcome::kRefused;
  std::string why;
  const bool ok = ERR_RunStep(
      [&] {
        download = LM_HandleResult(page, rec);
        LM_TakeExtraInfo(page, rec);
        outcome = Forward(rec, download, ch, n, why);
      },
      caught);
  if (ok) {
    AfterPost(outcome, ch, n, rec, download, why);
  } else if (caught.number == runtime::kErrDiskFull) {
    // No room for the cache file or its localised copy: tried again later.
    PutBack(ch, n, caught.text + " (" + rec.URL.substr(0, kDCResultCutField) + ")");
  } else {
    // The failed entry still reaches Velto, marked failed.
    Log(caught.number, "LM_WorkStep", caught.text + " (" + rec.URL.substr(0, kDCResultCutField) + ")");
    bool forwarded = false;
    const bool recovered = IgnoreErrors([&] {
      if (page >= 0) {
        LM_AddExtraInfo(page, kLmInfoInternal,
                        "Error " + std::to_string(caught.number) + " during background-localise for file.");
        LM_TakeExtraInfo(page, rec);
      }
      rec.State.FollowUp |= kDCFollowFinished;
      if (rec.LastEvent != kDCEventFailed || rec.ErrCode == -1) {
        rec.LastEvent = kDCEventFailed;
        rec.ErrCode = kLmErrFile;
      }
      if (ch > 0) {
        outcome = Forward(rec, download, ch, n, why);
        forwarded = true;
      }
    });
    if (!recovered) Log(caught.number, "Localise item error handler problem", "");
    if (forwarded) AfterPost(outcome, ch, n, rec, download, why);
  }
  g_busy = false;
  return true;
}

MainLoclFrm::MainLoclFrm() : Form("MainLoclFrm") {
  DoAcTimers()(0).SetEnabled(false);
  DoAcTimers()(0).SetInterval(kLoclDefaultTickMs);
  DoAcTimers()(0).TimerEvent = [this](std::int16_t index) { fDoActmr_Timer(index); };
}

void MainLoclFrm::Form_Load() {
  // 1. Errors are logged, never shown.
  ERR_State().Err_ResumeNext = true;
  ERR_State().Err_Silent = true;
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  // 5. Taking the caption is the single-instance test, and it comes first:
  // of two localisers started together exactly one gets it, and the other
  // ends without touching any queue.
  // A caption that cannot be taken although no other copy shows it means
  // the run folder is unusable: one line, exit 1.
  if (!platform::ClaimUniqueCaption(hWnd(), kLocaliserCaption)) {
    if (platform::FindWindow("", kLocaliserCaption) != 0) platform::EndProgram(0);
    runtime::DEV_Log(runtime::DevLevel::kError, PI_RunFolderProblem());
    platform::EndProgram(1);
  }
  // Without its data folder the localiser can do nothing: one line, exit 1.
  if (const std::string problem = PAFN_DataDirProblem(); !problem.empty()) {
    runtime::DEV_Log(runtime::DevLevel::kError, problem);
    platform::EndProgram(1);
  }
  ErrCaught caught;
  if (!ERR_RunStep([&] { Startup(); }, caught)) {
    Log(caught.number, "Main", caught.text);
    std::string text = LM_StartupFailureText();
    for (char& c : text) {
      if (c == '\r') c = '\n';
    }
    runtime::DEV_Log(runtime::DevLevel::kError, text);
    platform::EndProgram(1);
  }
}

void MainLoclFrm::Startup() {
  // 2. Text constants, data folder, main settings, request queue, error log.
  TXT_InitConsts();
  PAFN_LoadDataDir();
  INI_SetMainIniPath();
  const std::string param = PAFN_DataPath("", "param", kTrue);
  DC_InitReqQueue(param);
  ERR_LoadLogPath(DC_State().req_queue);
  SetCaption(kLocaliserCaption);
  Q_State().own_letter = std::string(kQLetterLocaliser);
  Q_State().main_window = weak_from_this();
  LM_InstallHooks();
  // 6. The engine's HTML length limit.
  LCL_LoadMaxLenHTML();
  // 7. The queues and the pages folder.
  LCL_LoclResultQPath();
  LCL_LoclInQPath();
  LCL_DatedReqPath(true);
  // 8. The input queue's reader.
  Q_PurgeSideFiles(LCL_State().LoclInQ, kQSideFileSize);
  Q_LoadReader(LM_Reader(), LCL_State().LoclInQ);
  // 9. The timers.
  dDfltInterval = kLoclDefaultTickMs;
  DoAcTimers()(0).SetEnabled(true);
  pInitContiAcs();
}

void MainLoclFrm::pInitContiAcs() {
  DOAC_InitContiAc(*this, kLoclAcWork, conti_, PAFN_State().gPAFN_MainIni, "LoclInterval");
  dDoAcTmr_MaxInxFixed_ = dDoAcTmr_MaxInx_;
}

void MainLoclFrm::fDoActmr_Timer(std::int16_t index) {
  ErrCaught caught;
  const bool ok = ERR_RunStep(
      [&] {
        DoAcTimers()(index).SetInterval(dDfltInterval);
        if (!DoAcTimers()(index).Tag().empty()) {
          std::int32_t code = 0;
          DOAC_OnTimer(*this, index, code);
        }
      },
      caught);
  if (!ok) Log(caught.number, "fDoActmr_Timer", caught.text);
}

void MainLoclFrm::pGetDoAcParms(std::int32_t& Ac_IN) {
  if (Ac_IN != kLoclAcWork) runtime::Raise(kLoclErrBadCode);
  DoAcParms& p = DOAC_State().parms;
  p = DoAcParms{};
  DOAC_ContiDue(conti_, p);
}

void MainLoclFrm::pDoAcFromTmr(std::int32_t& Ac_IN, std::string& /*Parm_IN*/) {
  if (Ac_IN != kLoclAcWork) return;
  std::int32_t used = 0;
  DOAC_Queue(*this, std::to_string(kLoclAcWork), DOAC_Flags(true, false, true), used, -1);
  LM_WorkStep();
}

void MainLoclFrm::Form_Unload(std::int16_t& /*cancel*/) {
  IgnoreErrors([&] { DoAcTimers()(0).SetEnabled(false); });
  IgnoreErrors([] { runtime::CloseAll(); });
  platform::EndProgram(0);
}

}  // namespace velto
