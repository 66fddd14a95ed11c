/*
 * Turns page request and result records into the text a queue entry carries and back, and takes
 * such entries from a result queue. The writers append fields in sequence onto one string while
 * the readers pick them by number, so the write order is the format and both sides have to change
 * together. Queue paths sit in module state and are set by the init functions before anything
 * reads them. A result is first taken, then either finished or forwarded; run-time errors from
 * those queue steps are swallowed, so callers learn the outcome from return values and output
 * arguments.
 */
#include "channel/dcreq.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/text/chunk.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/module_state.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

// The fields of one record's text form, from 1, read in place; missing
// fields read "". Only the fields a reader takes are un-escaped, and only
// those that hold the token are copied to be.
class Fields {
 public:
  explicit Fields(std::string_view text) : count_(CHUNK_SplitRaw(text, raw_, token_)) {}
  // Field i as a view, un-escaped in `scratch` when it has to be.
  std::string_view View(std::int32_t i, std::string& scratch) const {
    if (i < 1 || static_cast<std::size_t>(i) > count_) return {};
    // The view points into the source text or into `scratch`, so both must outlive it, and
    // `scratch` must not be reused while the view is still needed.
    return CHUNK_Unescape(raw_[static_cast<std::size_t>(i - 1)], token_, scratch);
  }
  std::string Text(std::int32_t i) const {
    std::string scratch;
    const std::string_view v = View(i, scratch);
    // When un-escaping filled `scratch`, that string is returned as it is, without a second copy.
    // A missing field has a null data pointer, fails this test and comes out as an empty string
    // below.
    if (v.data() == scratch.data()) return scratch;
    return std::string(v);
  }
  double Num(std::int32_t i) const {
    std::string scratch;
    return TXT_Val(View(i, scratch));
  }
  std::int32_t Long(std::int32_t i) const {
    double v = runtime::RoundHalfEven(Num(i));
    // The negated comparison also catches NaN, which would make the cast below undefined. The two
    // ends differ: -3000000000 reads as 0, while 3000000000 reads as 2147483647.
    if (!(v >= std::numeric_limits<std::int32_t>::min())) return 0;
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
  }
  bool Flag(std::int32_t i) const {
    std::string scratch;
    return IsTrueTxt(View(i, scratch)) != kFalse;
  }
  VbBool VbFlag(std::int32_t i) const { return ToVbBool(Flag(i)); }
  Byte ByteAt(std::int32_t i) const {
    std::int32_t v = Long(i);
    // Clamps instead of wrapping: 300 gives 255 and -5 gives 0, where a bare cast would turn 300
    // into 44.
    return static_cast<Byte>(v < 0 ? 0 : v > 255 ? 255 : v);
  }

 private:
  std::array<std::string_view, kDCReqFields> raw_;
  std::string_view token_;
  // Must stay declared after raw_ and token_: members are initialised in declaration order, and
  // the split that yields this count also fills those two.
  std::size_t count_;
};

// Field writers of a record written in place: each starts its field and
// appends its text straight onto the record.
void PutText(ChunkWriter& w, std::string_view v) { w.Next().append(v); }
void PutFlag(ChunkWriter& w, bool b) { w.Next().append(b ? std::string_view("True") : std::string_view("False")); }
void PutLong(ChunkWriter& w, std::int32_t v) {
  // The longest value, -2147483648, takes 11 characters. to_chars writes no terminating zero, so
  // the append goes by the end pointer.
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  w.Next().append(buf, res.ptr);
}
void AppendNum(std::string& out, double v) {
  // Infinity and NaN have no number text a reader could take back, so they travel as 0.
  if (!std::isfinite(v)) {
    out.push_back('0');
    return;
  }
  runtime::AppendShortestNumberText(out, v, 15);
}
void PutNum(ChunkWriter& w, double v) { AppendNum(w.Next(), v); }
// A "|" list travels with commas in place of its bars.
void PutBarsAsCommas(ChunkWriter& w, std::string_view list) {
  std::string& out = w.Next();
  // The string already holds the earlier fields and their separators, so the replacement starts
  // where this field begins; from the start of the string it would destroy the separators. A list
  // "a|b" travels as "a,b" and CommasToBars restores it, so a list item must not contain a comma
  // itself.
  const std::size_t at = out.size();
  out.append(list);
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), '|', ',');
}

std::string CommasToBars(std::string_view list) { return TXT_Replace(list, ",", "|", kTrue); }

// Room for a record's fixed fields, its separators and a trailer, beside
// the texts it holds.
constexpr std::size_t kRecordSlack = 160;

void WriteOpts(std::string& out, const DCReqOpts& o) {
  ChunkWriter w(out);
  // This order is the field numbering DC_TextToReqOpts reads by, and it differs from the member
  // order of the struct: EM, EP and EN are fields 6, 7 and 8.
  PutText(w, o.CacheFolder);
  PutBarsAsCommas(w, o.KindList);
  PutFlag(w, o.FetchImages != kFalse);
  PutFlag(w, o.FetchScripts != kFalse);
  PutFlag(w, o.FetchOther != kFalse);
  PutFlag(w, o.EM != kFalse);
  PutFlag(w, o.EP != kFalse);
  PutFlag(w, o.EN != kFalse);
  PutFlag(w, o.EFK != kFalse);
  PutNum(w, o.ReqTime);
  PutText(w, o.ContainerPage);
  w.Finish();
}

void WriteState(std::string& out, const DCReqState& s) {
  ChunkWriter w(out);
  PutLong(w, s.FollowUp);
  // Three flags share one number. ReRequested and Wrapped together give 1 + 8 = 9, from which
  // DC_TextToReqState gets both back and finds bit 4 clear. The value 2 is neither written nor
  // read.
  PutLong(w, (s.ReRequested ? 1 : 0) | (s.PartialUsed ? 4 : 0) | (s.Wrapped ? 8 : 0));
  PutText(w, s.NewImagePath);
  PutText(w, s.Summary);
  PutBarsAsCommas(w, s.CompKind);
  PutNum(w, s.ReqTime);
  PutText(w, s.ParentKey);
  PutText(w, s.Missing);
  PutText(w, s.ExtraInfo);
  w.Finish();
}

// These sums only size the reservation. Escaping can lengthen a text beyond them, and the string
// then grows by itself.
std::size_t OptsBytes(const DCReqOpts& o) { return o.CacheFolder.size() + o.KindList.size() + o.ContainerPage.size(); }
std::size_t StateBytes(const DCReqState& s) {
  return s.NewImagePath.size() + s.Summary.size() + s.CompKind.size() + s.ParentKey.size() + s.Missing.size() +
         s.ExtraInfo.size();
}
std::size_t FlatBytes(const DCReqRec& r) {
  return r.Location.size() + r.ContentType.size() + r.ReplyHeader.size() + r.OutFile.size() + r.URL.size() +
         r.ClientID.size() + r.FirstURL.size();
}

// Fields 1 to 19, before the nested options and state.
void WriteHead(ChunkWriter& w, const DCReqRec& r) {
  PutLong(w, r.ReqId);
  PutFlag(w, r.Busy);
  PutNum(w, r.StartTime);
  // Written to hold position 4; leaving it out would shift each later field by one for the reader.
  PutNum(w, r.Unused4);
  PutNum(w, r.SentTime);
  PutNum(w, r.LastRecdTime);
  PutNum(w, r.BytesRecd);
  PutLong(w, r.LastEvent);
  PutLong(w, r.ErrCode);
  PutText(w, r.Location);
  PutLong(w, r.HttpStatus);
  PutText(w, r.ContentType);
  PutText(w, r.ReplyHeader);
  PutText(w, r.OutFile);
  PutText(w, r.URL);
  PutText(w, r.ClientID);
  PutFlag(w, r.Refresh);
  PutFlag(w, r.LongParts);
  PutFlag(w, r.LongTimeOut);
}

}  // namespace

std::string DC_NumText(double value) {
  std::string out;
  AppendNum(out, value);
  return out;
}

std::string DC_ReqOptsToText(const DCReqOpts& o) {
  std::string out;
  out.reserve(OptsBytes(o) + kRecordSlack);
  WriteOpts(out, o);
  return out;
}

DCReqOpts DC_TextToReqOpts(std::string_view text) {
  Fields f(text);
  DCReqOpts o;
  o.CacheFolder = f.Text(1);
  // Undoes the comma form before the list is stored, so in memory it is bar-separated again.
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
  std::string out;
  out.reserve(StateBytes(s) + kRecordSlack);
  WriteState(out, s);
  return out;
}

DCReqState DC_TextToReqState(std::string_view text) {
  Fields f(text);
  DCReqState s;
  s.FollowUp = f.ByteAt(1);
  // The number goes through the clamp of ByteAt first, so a negative value reads as no flags set.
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
  // 1. One string for the whole record, the nested options and state
  // written inside their fields; each nested record escapes itself and the
  // outer one escapes their bars once more, in place.
  std::string out;
  // Nested texts count double to leave room for their second escaping, and the slack counts three
  // times because three records are written: the outer one, the options and the state.
  out.reserve(FlatBytes(r) + 2 * (OptsBytes(r.Opts) + StateBytes(r.State)) + 3 * kRecordSlack);
  ChunkWriter w(out);
  WriteHead(w, r);
  // WriteOpts runs a writer of its own on the same string and finishes it before returning. That
  // has to happen before the outer writer opens field 21.
  WriteOpts(w.Next(), r.Opts);
  WriteState(w.Next(), r.State);
  PutText(w, r.FirstURL);
  w.Finish();
  return out;
}

std::string DC_RecToText(const DCReqRec& r, std::string_view opts_text, std::string_view state_text) {
  std::string out;
  out.reserve(FlatBytes(r) + 2 * (opts_text.size() + state_text.size()) + kRecordSlack);
  ChunkWriter w(out);
  WriteHead(w, r);
  // Both texts come in as complete records of their own, not yet escaped for this level; the outer
  // writer does that here, as for other text fields.
  PutText(w, opts_text);
  PutText(w, state_text);
  PutText(w, r.FirstURL);
  w.Finish();
  return out;
}

namespace {

// Fields 1 to 22 but the nested options and state (20 and 21).
DCReqRec FlatFieldsToRec(const Fields& f) {
  DCReqRec r;
  // The numbers mirror the order in WriteHead. A field inserted on one side only would make the
  // later ones read their neighbour's value.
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
  std::string scratch;
  // One `scratch` serves both nested records: the options own copies of their strings by the time
  // the next line overwrites it.
  r.Opts = DC_TextToReqOpts(f.View(20, scratch));
  r.State = DC_TextToReqState(f.View(21, scratch));
  return r;
}

DCReqRec DC_TextToRec(std::string_view text, std::string& opts_text_OUT, std::string& state_text_OUT) {
  const Fields f(text);
  // `text` must not view either output string, because the fields still point into it when
  // FlatFieldsToRec reads them after these assignments.
  opts_text_OUT = f.Text(20);
  state_text_OUT = f.Text(21);
  return FlatFieldsToRec(f);
}

std::string DC_OrigURL(const DCReqRec& rec) { return rec.FirstURL.empty() ? rec.URL : rec.FirstURL; }

DCState& DC_State() { return runtime::ModuleState<DCState>(); }

void DC_InitReqQueue(const std::string& param_folder) {
  std::string path = param_folder + "DC_ReqURL.ini";
  INI_ApplyAltFiles(path, param_folder);
  // Stored after the redirection has had its chance to change the path. Until this runs, the
  // request queue path is empty unless something else set it.
  DC_State().req_queue = path;
}

void DC_InitRsltQueue(const std::string& param_folder) {
  std::string path = param_folder + "DC_RsltGetURL.ini";
  INI_ApplyAltFiles(path, param_folder);
  DC_State().rslt_queue = path;
}

// Returns a reference into the module state, so a later DC_InitReqQueue changes what a holder of
// it sees.
const std::string& DC_ReqQueuePath() { return DC_State().req_queue; }

namespace {
// Runs one step with run-time errors ignored.
template <class F>
void Quietly(F&& step) {
  // What the step did before raising stays done. Exceptions other than VbError still pass through
  // to the caller.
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
  // These defaults stand if the read raises: nothing counts as found, and the function returns
  // false with taken_OUT false.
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
      // A result that arrived 60 seconds ago is fresh, one of 90 seconds is not, and a stamp ahead
      // of the clock gives a negative age and does not count. The flag is set but never cleared
      // here, so it can accumulate over several takes.
      if (age > 0 && age < kDCFreshSecs) fresh_INOUT = true;
    });
    mine = client_id.empty() || client_id == rec_OUT.ClientID;
    Quietly([&] { Q_MarkTaken(reader, ch_OUT, n_OUT); });
    // Set for another client's entry too. False returned with taken_OUT true therefore means an
    // entry was used up and more may follow, while both false means none was taken.
    taken_OUT = true;
    if (!mine) DC_FinishResult(queue, reader, ch_OUT, n_OUT, d);
  }
  // Independent of whether an entry was found, so a hole met by a read that found nothing still
  // gets the reader's numbers saved.
  if (hole) Quietly([&] { Q_SaveNextNos(reader, queue); });
  return mine;
}

void DC_FinishResult(const std::string& queue, QueueReader& reader, std::int32_t ch, std::int32_t n,
                     std::int32_t d) {
  // Two separate guards: if the erase raises, the entry's number is still put as finished.
  Quietly([&] { Q_EraseEntry(queue, n, ch, d); });
  Quietly([&] { Q_PutNextNo(reader, ch, n, queue); });
}

bool DC_ForwardResult(const std::string& queue, QueueReader& reader, std::int32_t ch, std::int32_t n,
                      const std::string& out_queue, std::int32_t out_ch, const std::string& text,
                      std::int32_t d) {
  // 1. The result first (an error raised on the way counts as not posted).
  std::int32_t posted = 0;
  // Appending before finishing means that a stop between the two leaves the source entry in place.
  // The result may then be posted twice, but it is not lost.
  Quietly([&] { posted = Q_Append(out_queue, text, out_ch, d); });
  if (posted == 0) {
    // 2. Not posted: the entry goes back, to be taken again.
    Q_ReleaseTaken(reader, ch, n);
    return false;
  }
  // 3. Posted: only now is the entry finished.
  DC_FinishResult(queue, reader, ch, n, d);
  // True means the result was posted; an error raised while finishing the source entry is
  // swallowed and does not change this.
  return true;
}

}  // namespace velto
