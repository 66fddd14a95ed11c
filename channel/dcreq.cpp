#include "channel/dcreq.h"

#include <cmath>
#include <limits>
#include <vector>

#include "common/text/chunk.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/module_state.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

// The fields of one record's text form, from 1; missing fields read "".
class Fields {
 public:
  explicit Fields(std::string_view text) {
    if (!text.empty()) CHUNK_Split(text, chunks_, 1);
  }
  std::string Text(std::int32_t i) const {
    if (!chunks_.IsDimensioned() || i < chunks_.LBound() || i > chunks_.UBound()) return {};
    return chunks_(i);
  }
  double Num(std::int32_t i) const { return TXT_Val(Text(i)); }
  std::int32_t Long(std::int32_t i) const {
    double v = runtime::RoundHalfEven(Num(i));
    if (!(v >= std::numeric_limits<std::int32_t>::min())) return 0;
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
  }
  bool Flag(std::int32_t i) const { return IsTrueTxt(Text(i)) != kFalse; }
  VbBool VbFlag(std::int32_t i) const { return ToVbBool(Flag(i)); }
  Byte ByteAt(std::int32_t i) const {
    std::int32_t v = Long(i);
    return static_cast<Byte>(v < 0 ? 0 : v > 255 ? 255 : v);
  }

 private:
  VbArray<std::string> chunks_;
};

class Writer {
 public:
  explicit Writer(std::int32_t n) : chunks_(1, n) {}
  void Set(std::int32_t i, std::string v) { chunks_(i) = std::move(v); }
  void Set(std::int32_t i, bool b) { chunks_(i) = b ? "True" : "False"; }
  void SetNum(std::int32_t i, double v) { chunks_(i) = DC_NumText(v); }
  void SetLong(std::int32_t i, std::int32_t v) { chunks_(i) = std::to_string(v); }
  std::string Join() const { return CHUNK_Join(chunks_, 1); }

 private:
  VbArray<std::string> chunks_;
};

std::string BarsToCommas(std::string_view list) { return TXT_Replace(list, "|", ",", kTrue); }
std::string CommasToBars(std::string_view list) { return TXT_Replace(list, ",", "|", kTrue); }

}  // namespace

std::string DC_NumText(double value) {
  if (!std::isfinite(value)) return "0";
  return runtime::CStr(value);
}

std::string DC_ReqOptsToText(const DCReqOpts& o) {
  Writer w(kDCReqOptsFields);
  w.Set(1, o.CacheFolder);
  w.Set(2, BarsToCommas(o.KindList));
  w.Set(3, o.FetchImages != kFalse);
  w.Set(4, o.FetchScripts != kFalse);
  w.Set(5, o.FetchOther != kFalse);
  w.Set(6, o.EM != kFalse);
  w.Set(7, o.EP != kFalse);
  w.Set(8, o.EN != kFalse);
  w.Set(9, o.EFK != kFalse);
  w.SetNum(10, o.ReqTime);
  w.Set(11, o.ContainerPage);
  return w.Join();
}

DCReqOpts DC_TextToReqOpts(std::string_view text) {
  Fields f(text);
  DCReqOpts o;
  o.CacheFolder = f.Text(1);
  o.KindList = CommasToBars(f.Text(2));
  o.FetchImages = f.VbFlag(3);
  o.FetchScripts = f.VbFlag(4);
  o.FetchOther = f.VbFlag(5);
  o.EM = f.VbFlag(6);
  o.EP = f.VbFlag(7);
  o.EN = f.VbFlag(8);
  o.EFK = f.VbFlag(9);
  o.ReqTime = f.Num(10);
  o.ContainerPage = f.Text(11);
  return o;
}

std::string DC_ReqStateToText(const DCReqState& s) {
  Writer w(kDCReqStateFields);
  w.SetLong(1, s.FollowUp);
  w.SetLong(2, (s.ReRequested ? 1 : 0) | (s.PartialUsed ? 4 : 0) | (s.Wrapped ? 8 : 0));
  w.Set(3, s.NewImagePath);
  w.Set(4, s.Summary);
  w.Set(5, BarsToCommas(s.CompKind));
  w.SetNum(6, s.ReqTime);
  w.Set(7, s.ParentKey);
  w.Set(8, s.Missing);
  w.Set(9, s.ExtraInfo);
  return w.Join();
}

DCReqState DC_TextToReqState(std::string_view text) {
  Fields f(text);
  DCReqState s;
  s.FollowUp = f.ByteAt(1);
  const Byte flags = f.ByteAt(2);
  s.ReRequested = (flags & 1) != 0;
  s.PartialUsed = (flags & 4) != 0;
  s.Wrapped = (flags & 8) != 0;
  s.NewImagePath = f.Text(3);
  s.Summary = f.Text(4);
  s.CompKind = CommasToBars(f.Text(5));
  s.ReqTime = f.Num(6);
  s.ParentKey = f.Text(7);
  s.Missing = f.Text(8);
  s.ExtraInfo = f.Text(9);
  return s;
}

std::string DC_RecToText(const DCReqRec& r) {
  return DC_RecToText(r, DC_ReqOptsToText(r.Opts), DC_ReqStateToText(r.State));
}

std::string DC_RecToText(const DCReqRec& r, std::string_view opts_text, std::string_view state_text) {
  const auto flag = [](bool b) { return std::string_view(b ? "True" : "False"); };
  // The fields joined as one array of them would be, without the array.
  return CHUNK_JoinParts({std::to_string(r.ReqId), flag(r.Busy), DC_NumText(r.StartTime), DC_NumText(r.Unused4),
                          DC_NumText(r.SentTime), DC_NumText(r.LastRecdTime), DC_NumText(r.BytesRecd),
                          std::to_string(r.LastEvent), std::to_string(r.ErrCode), r.Location,
                          std::to_string(r.HttpStatus), r.ContentType, r.ReplyHeader, r.OutFile, r.URL, r.ClientID,
                          flag(r.Refresh), flag(r.LongParts), flag(r.LongTimeOut), opts_text, state_text,
                          r.FirstURL});
}

namespace {

// Fields 1 to 22 but the nested options and state (20 and 21).
DCReqRec FlatFieldsToRec(const Fields& f) {
  DCReqRec r;
  r.ReqId = f.Long(1);
  r.Busy = f.Flag(2);
  r.StartTime = f.Num(3);
  r.Unused4 = f.Num(4);
  r.SentTime = f.Num(5);
  r.LastRecdTime = f.Num(6);
  r.BytesRecd = f.Num(7);
  r.LastEvent = f.Long(8);
  r.ErrCode = f.Long(9);
  r.Location = f.Text(10);
  r.HttpStatus = f.Long(11);
  r.ContentType = f.Text(12);
  r.ReplyHeader = f.Text(13);
  r.OutFile = f.Text(14);
  r.URL = f.Text(15);
  r.ClientID = f.Text(16);
  r.Refresh = f.Flag(17);
  r.LongParts = f.Flag(18);
  r.LongTimeOut = f.Flag(19);
  r.FirstURL = f.Text(22);
  return r;
}

}  // namespace

DCReqRec DC_TextToRec(std::string_view text) {
  const Fields f(text);
  DCReqRec r = FlatFieldsToRec(f);
  r.Opts = DC_TextToReqOpts(f.Text(20));
  r.State = DC_TextToReqState(f.Text(21));
  return r;
}

DCReqRec DC_TextToRec(std::string_view text, std::string& opts_text_OUT, std::string& state_text_OUT) {
  const Fields f(text);
  opts_text_OUT = f.Text(20);
  state_text_OUT = f.Text(21);
  return FlatFieldsToRec(f);
}

std::string DC_OrigURL(const DCReqRec& rec) { return rec.FirstURL.empty() ? rec.URL : rec.FirstURL; }

DCState& DC_State() { return runtime::ModuleState<DCState>(); }

void DC_InitReqQueue(const std::string& param_folder) {
  std::string path = param_folder + "DC_ReqURL.ini";
  INI_ApplyAltFiles(path, param_folder);
  DC_State().req_queue = path;
}

void DC_InitRsltQueue(const std::string& param_folder) {
  std::string path = param_folder + "DC_RsltGetURL.ini";
  INI_ApplyAltFiles(path, param_folder);
  DC_State().rslt_queue = path;
}

const std::string& DC_ReqQueuePath() { return DC_State().req_queue; }

namespace {
// Runs one step with run-time errors ignored.
template <class F>
void Quietly(F&& step) {
  try {
    step();
  } catch (const runtime::VbError&) {
  }
}
}  // namespace

bool DC_TakeResult(const std::string& queue, QueueReader& reader, bool& fresh_INOUT, bool& taken_OUT,
                   DCReqRec& rec_OUT, const std::string& client_id, std::int32_t d, std::int32_t& ch_OUT,
                   std::int32_t& n_OUT) {
  taken_OUT = false;
  bool read = false, hole = false, mine = false;
  std::string text;
  Quietly([&] {
    QueueEntry e = Q_ReadNext(queue, reader.NextToRead, d);
    read = e.found;
    hole = e.hole;
    ch_OUT = e.ch;
    n_OUT = e.n;
    text = std::move(e.text);
  });
  if (read) {
    Quietly([&] { rec_OUT = DC_TextToRec(text); });
    Quietly([&] {
      const double age = static_cast<double>(runtime::Timer()) - rec_OUT.LastRecdTime;
      if (age > 0 && age < kDCFreshSecs) fresh_INOUT = true;
    });
    mine = client_id.empty() || client_id == rec_OUT.ClientID;
    Quietly([&] { Q_MarkTaken(reader, ch_OUT, n_OUT); });
    taken_OUT = true;
    if (!mine) DC_FinishResult(queue, reader, ch_OUT, n_OUT, d);
  }
  if (hole) Quietly([&] { Q_SaveNextNos(reader, queue); });
  return mine;
}

void DC_FinishResult(const std::string& queue, QueueReader& reader, std::int32_t ch, std::int32_t n,
                     std::int32_t d) {
  Quietly([&] { Q_EraseEntry(queue, n, ch, d); });
  Quietly([&] { Q_PutNextNo(reader, ch, n, queue); });
}

bool DC_ForwardResult(const std::string& queue, QueueReader& reader, std::int32_t ch, std::int32_t n,
                      const std::string& out_queue, std::int32_t out_ch, const std::string& text,
                      std::int32_t d) {
  // 1. The result first (an error raised on the way counts as not posted).
  std::int32_t posted = 0;
  Quietly([&] { posted = Q_Append(out_queue, text, out_ch, d); });
  if (posted == 0) {
    // 2. Not posted: the entry goes back, to be taken again.
    Q_ReleaseTaken(reader, ch, n);
    return false;
  }
  // 3. Posted: only now is the entry finished.
  DC_FinishResult(queue, reader, ch, n, d);
  return true;
}

}  // namespace velto
