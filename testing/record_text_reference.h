// The request record's text made and read the slow, obvious way, kept as the
// measure the record codec (channel/dcreq.h) is held to by its tests and its
// fuzz target: every field made as a text of its own and put in an array,
// each nested record joined by the array joiner first and the whole record
// joined by it after, numbers written by the reference of
// testing/number_text_reference.h, and a text
// read by splitting it whole into an array of fields. Whatever record the
// codec writes must be byte for byte this text, and whatever text it reads
// must give this record.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "channel/dcreq.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "runtime/convert.h"
#include "testing/number_text_reference.h"

namespace velto::reference {

// A number's text: CStr's shortest text with 15 significant digits, "0"
// for what is not finite.
inline std::string NumText(double value) {
  return std::isfinite(value) ? NumberText(value, 15) : std::string("0");
}

// A record's fields put one by one into an array, joined at the end.
class ArrayRecord {
 public:
  explicit ArrayRecord(std::int32_t n) : chunks_(1, n) {}
  void Set(std::int32_t i, std::string v) { chunks_(i) = std::move(v); }
  void Flag(std::int32_t i, bool b) { chunks_(i) = b ? "True" : "False"; }
  void Num(std::int32_t i, double v) { chunks_(i) = NumText(v); }
  void Long(std::int32_t i, std::int32_t v) { chunks_(i) = std::to_string(v); }
  std::string Join() const { return CHUNK_Join(chunks_, 1); }

 private:
  VbArray<std::string> chunks_;
};

inline std::string BarsToCommas(std::string_view list) { return TXT_Replace(list, "|", ",", kTrue); }
inline std::string CommasToBars(std::string_view list) { return TXT_Replace(list, ",", "|", kTrue); }

inline std::string OptsToText(const DCReqOpts& o) {
  ArrayRecord w(kDCReqOptsFields);
  w.Set(1, o.CacheFolder);
  w.Set(2, BarsToCommas(o.KindList));
  w.Flag(3, o.FetchImages != kFalse);
  w.Flag(4, o.FetchScripts != kFalse);
  w.Flag(5, o.FetchOther != kFalse);
  w.Flag(6, o.EM != kFalse);
  w.Flag(7, o.EP != kFalse);
  w.Flag(8, o.EN != kFalse);
  w.Flag(9, o.EFK != kFalse);
  w.Num(10, o.ReqTime);
  w.Set(11, o.ContainerPage);
  return w.Join();
}

inline std::string StateToText(const DCReqState& s) {
  ArrayRecord w(kDCReqStateFields);
  w.Long(1, s.FollowUp);
  w.Long(2, (s.ReRequested ? 1 : 0) | (s.PartialUsed ? 4 : 0) | (s.Wrapped ? 8 : 0));
  w.Set(3, s.NewImagePath);
  w.Set(4, s.Summary);
  w.Set(5, BarsToCommas(s.CompKind));
  w.Num(6, s.ReqTime);
  w.Set(7, s.ParentKey);
  w.Set(8, s.Missing);
  w.Set(9, s.ExtraInfo);
  return w.Join();
}

inline std::string RecToText(const DCReqRec& r, const std::string& opts_text, const std::string& state_text) {
  ArrayRecord w(kDCReqFields);
  w.Long(1, r.ReqId);
  w.Flag(2, r.Busy);
  w.Num(3, r.StartTime);
  w.Num(4, r.Unused4);
  w.Num(5, r.SentTime);
  w.Num(6, r.LastRecdTime);
  w.Num(7, r.BytesRecd);
  w.Long(8, r.LastEvent);
  w.Long(9, r.ErrCode);
  w.Set(10, r.Location);
  w.Long(11, r.HttpStatus);
  w.Set(12, r.ContentType);
  w.Set(13, r.ReplyHeader);
  w.Set(14, r.OutFile);
  w.Set(15, r.URL);
  w.Set(16, r.ClientID);
  w.Flag(17, r.Refresh);
  w.Flag(18, r.LongParts);
  w.Flag(19, r.LongTimeOut);
  w.Set(20, opts_text);
  w.Set(21, state_text);
  w.Set(22, r.FirstURL);
  return w.Join();
}

inline std::string RecToText(const DCReqRec& r) { return RecToText(r, OptsToText(r.Opts), StateToText(r.State)); }

// A text split whole into its fields, from 1; missing fields read "".
class ArrayFields {
 public:
  explicit ArrayFields(std::string_view text) {
    if (!text.empty()) CHUNK_Split(text, chunks_, 1);
  }
  std::string Text(std::int32_t i) const {
    if (!chunks_.IsDimensioned() || i < chunks_.LBound() || i > chunks_.UBound()) return {};
    return chunks_(i);
  }
  double Num(std::int32_t i) const { return TXT_Val(Text(i)); }
  std::int32_t Long(std::int32_t i) const {
    const double v = runtime::RoundHalfEven(Num(i));
    if (!(v >= std::numeric_limits<std::int32_t>::min())) return 0;
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
  }
  bool Flag(std::int32_t i) const { return IsTrueTxt(Text(i)) != kFalse; }
  VbBool VbFlag(std::int32_t i) const { return ToVbBool(Flag(i)); }
  Byte ByteAt(std::int32_t i) const {
    const std::int32_t v = Long(i);
    return static_cast<Byte>(v < 0 ? 0 : v > 255 ? 255 : v);
  }

 private:
  VbArray<std::string> chunks_;
};

inline DCReqOpts TextToOpts(std::string_view text) {
  const ArrayFields f(text);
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

inline DCReqState TextToState(std::string_view text) {
  const ArrayFields f(text);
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

inline DCReqRec TextToRec(std::string_view text) {
  const ArrayFields f(text);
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
  r.Opts = TextToOpts(f.Text(20));
  r.State = TextToState(f.Text(21));
  r.FirstURL = f.Text(22);
  return r;
}

// The nested texts of fields 20 and 21, un-escaped, as the reader that
// carries them unread hands them back.
inline std::string NestedText(std::string_view text, std::int32_t i) { return ArrayFields(text).Text(i); }

}  // namespace velto::reference
