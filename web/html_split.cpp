#include "web/html_split.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "runtime/vb_error.h"
#include "web/html_entities.h"

namespace velto {

namespace {

// Byte classes the scanner stops at; each state looks for a subset.
enum : std::uint8_t {
  kClsLt = 1,
  kClsGt = 2,
  kClsDq = 4,
  kClsSq = 8,
  kClsLink = 16,  // first letter of "http:" or "www."
  kClsAt = 32,
  kClsPct = 64,
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> t{};
  t['<'] = kClsLt;
  t['>'] = kClsGt;
  t['"'] = kClsDq;
  t['\''] = kClsSq;
  t['h'] = t['H'] = t['w'] = t['W'] = kClsLink;
  t['@'] = kClsAt;
  t['%'] = kClsPct;
  return t;
}
constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

// The one byte of a class mask that stands for a single byte; 0 for any
// other mask.
constexpr char SingleByteOf(std::uint8_t mask) {
  switch (mask) {
    case kClsLt:
      return '<';
    case kClsGt:
      return '>';
    case kClsDq:
      return '"';
    case kClsSq:
      return '\'';
    case kClsPct:
      return '%';
    default:
      return 0;
  }
}

constexpr std::string_view kHttp = "http:";
constexpr std::string_view kWww = "www.";

enum class Kind {
  kNone,     // nothing found before the stop position
  kLt,       // "<" outside a block
  kGt,       // ">" ending a tag
  kCloser,   // the closer of a SCRIPT, STYLE or server block
  kComment,  // a ">" inside a comment (ends it only after "--")
  kHttp,
  kWww,
  kAt,
  kEnd,  // the end of the final chunk
};

struct Match {
  Kind kind = Kind::kNone;
  std::size_t pos = 0;  // where it starts, or where the scan stopped
  std::size_t len = 0;
};

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool StartsIgnoringCase(std::string_view text, std::size_t at, std::string_view what) {
  if (text.size() - at < what.size()) return false;
  for (std::size_t k = 0; k < what.size(); ++k) {
    if (UpperAscii(text[at + k]) != UpperAscii(what[k])) return false;
  }
  return true;
}

bool ContainsIgnoringCase(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return true;
  if (hay.size() < needle.size()) return false;
  const char first = UpperAscii(needle[0]);
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    if (UpperAscii(hay[i]) == first && StartsIgnoringCase(hay, i, needle)) return true;
  }
  return false;
}

std::string_view RTrimBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The name of a tag from its first piece: up to the first blank, CR or LF,
// ASCII letters upper-cased.
std::string NameOf(std::string_view piece) {
  std::size_t end = 0;
  while (end < piece.size() && piece[end] != ' ' && piece[end] != '\r' && piece[end] != '\n') ++end;
  std::string name(piece.substr(0, end));
  for (char& c : name) c = UpperAscii(c);
  return name;
}

// One call's working set: the caller's records and the failure count.
class Splitter {
 public:
  Splitter(const HtmlSplitOpts& opts, HtmlSplitFlags& flags, HtmlStreams& streams,
           HtmlTokState& state, const HtmlDelimTable& delims, std::vector<std::int32_t>& marks,
           VbArray<std::string>& texts, VbArray<std::string>& tag_names,
           VbArray<std::string>& tag_texts, HtmlElementSink* sink = nullptr)
      : o_(opts), f_(flags), s_(streams), st_(state), delims_(delims), marks_(marks),
        texts_(texts), names_(tag_names), tag_texts_(tag_texts), sink_(sink) {}

  void Tokenise(std::string_view chunk);
  std::int32_t errors() const { return errors_; }
  std::int32_t last_error() const { return last_error_; }

 private:
  std::uint8_t Mask() const;
  Match FindNext(std::string_view data, std::size_t i, bool final_chunk);
  bool QuoteOpensValue(std::string_view data, std::size_t q);
  void QuoteClosesValue(std::size_t q);
  void OnMatch(std::string_view data, const Match& m);
  void CloseBlock();
  void GiveOutTag();
  void Capture(std::string_view piece, std::string_view pattern, Kind kind);
  void StartOccurrence(std::string_view piece, Kind kind);
  void SafeAppend(std::string_view piece, std::string& target);
  void CappedAppend(std::string_view piece, std::string& stream, VbBool& full);
  void AddUnique(std::string& stream, std::string_view item, std::string_view sep, VbBool& full);
  void ArrAppend(std::string_view piece, VbArray<std::string>& arr, std::int32_t index);
  // The open tag: a copy in st_.TagText, or, in a receiver's scan, a span
  // of the page.
  std::size_t TagLen() const { return held_ ? tag_len_ : st_.TagText.size(); }
  std::string_view TagView() const {
    return held_ ? data_.substr(tag_start_, tag_len_) : std::string_view(st_.TagText);
  }
  void TagAppend(std::string_view piece);
  void TagStart(std::size_t lt_pos);
  void TagClear();
  void TextAppend(std::string_view piece);
  void CountArr(std::size_t length);
  void EnsureUbound(VbArray<std::string>& arr, std::int32_t index);

  const HtmlSplitOpts& o_;
  HtmlSplitFlags& f_;
  HtmlStreams& s_;
  HtmlTokState& st_;
  const HtmlDelimTable& delims_;
  std::vector<std::int32_t>& marks_;
  VbArray<std::string>& texts_;
  VbArray<std::string>& names_;
  VbArray<std::string>& tag_texts_;
  HtmlElementSink* sink_;  // takes the elements in place of the arrays
  // A receiver's scan has the whole page as its one chunk: the open tag is
  // the span [tag_start_, tag_start_ + tag_len_) of it, never copied.
  bool held_ = sink_ != nullptr;
  std::string_view data_;  // the data being scanned
  std::size_t tag_start_ = 0;
  std::size_t tag_len_ = 0;

  std::size_t piece_start_ = 0;
  std::size_t chunk_begin_ = 0;  // where this call's chunk starts in the scanned data
  std::string_view prev_tail_;   // end of the previous chunk
  std::int32_t errors_ = 0;
  std::int32_t last_error_ = 0;
};

std::uint8_t Splitter::Mask() const {
  std::uint8_t extra = 0;
  if (!f_.LinksFull && !st_.LinksDropped) extra |= kClsLink;
  if (!f_.MailsFull && !st_.MailDropped) extra |= kClsAt;
  switch (st_.Block) {
    case HtmlBlock::kComment:
      return kClsGt | extra;
    case HtmlBlock::kScript:
    case HtmlBlock::kStyle:
      return kClsLt | extra;
    case HtmlBlock::kServer:
      return kClsPct | extra;
    case HtmlBlock::kNone:
      break;
  }
  if (st_.Outside) return kClsLt | extra;
  if (st_.Quote == '"') return kClsDq | extra;
  if (st_.Quote == '\'') return kClsSq | extra;
  return kClsLt | kClsGt | kClsDq | kClsSq | extra;
}

// Where the open tag's attributes stand, walked byte by byte up to each
// quote the scan meets (each byte of a tag at most once).
enum AttrState : std::uint8_t {
  kAttrTagName,      // the tag's name
  kAttrBeforeName,   // between attributes
  kAttrName,         // an attribute's name
  kAttrAfterName,    // blanks after a name: an "=" may still follow
  kAttrBeforeValue,  // after the attribute's own "=": a quote opens its value
  kAttrUnquoted,     // an unquoted value, up to the next blank
  kAttrQuoted,       // a quoted value
};

constexpr bool IsTagBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

constexpr AttrState AttrStepOf(AttrState st, char c) {
  const bool blank = IsTagBlank(c);
  switch (st) {
    case kAttrTagName:
      return (blank || c == '/') ? kAttrBeforeName : kAttrTagName;
    case kAttrBeforeName:
      return (blank || c == '/') ? kAttrBeforeName : kAttrName;
    case kAttrName:
      if (blank) return kAttrAfterName;
      if (c == '/') return kAttrBeforeName;
      return c == '=' ? kAttrBeforeValue : kAttrName;
    case kAttrAfterName:
      if (blank) return kAttrAfterName;
      if (c == '/') return kAttrBeforeName;
      return c == '=' ? kAttrBeforeValue : kAttrName;
    case kAttrBeforeValue:
      return blank ? kAttrBeforeValue : kAttrUnquoted;
    case kAttrUnquoted:
      return blank ? kAttrBeforeName : kAttrUnquoted;
    case kAttrQuoted:
      return kAttrQuoted;
  }
  return st;
}

// The steps above as a table, one row per state, so that walking a tag
// costs a load per byte rather than a branch per rule.
constexpr std::size_t kAttrStates = kAttrQuoted + 1;
using AttrTable = std::array<std::array<std::uint8_t, 256>, kAttrStates>;
constexpr AttrTable MakeAttrTable() {
  AttrTable t{};
  for (std::size_t s = 0; s < kAttrStates; ++s) {
    for (std::size_t c = 0; c < 256; ++c) {
      t[s][c] = AttrStepOf(static_cast<AttrState>(s), static_cast<char>(c));
    }
  }
  return t;
}
constexpr AttrTable kAttrNext = MakeAttrTable();

// The state after the bytes of `bytes`, from `st`.
AttrState AttrWalk(AttrState st, std::string_view bytes) {
  std::uint8_t s = st;
  for (const char c : bytes) s = kAttrNext[s][static_cast<std::uint8_t>(c)];
  return static_cast<AttrState>(s);
}

// Brings the attribute state up to the quote at q; true when that quote
// opens a value (it follows the attribute's own "="). The tag so far is
// the open tag followed by data[piece_start_, q).
bool Splitter::QuoteOpensValue(std::string_view data, std::size_t q) {
  auto st = static_cast<AttrState>(st_.AttrState);
  const std::size_t held = TagLen();
  const std::size_t upto = held + (q - piece_start_);
  const std::size_t done = st_.AttrDone;
  if (done < held) st = AttrWalk(st, TagView().substr(done));
  const std::size_t from = std::max(done, held) - held;
  const std::size_t len = q - piece_start_;
  if (from < len) st = AttrWalk(st, data.substr(piece_start_ + from, len - from));
  st_.AttrDone = upto;
  if (st != kAttrBeforeValue) {
    st_.AttrState = st;
    return false;
  }
  st_.AttrState = kAttrQuoted;
  st_.AttrDone = upto + 1;
  return true;
}

// The quote at q ends the open value; the next attribute may follow.
void Splitter::QuoteClosesValue(std::size_t q) {
  st_.AttrState = kAttrBeforeName;
  st_.AttrDone = TagLen() + (q - piece_start_) + 1;
}

// The next match from position i; Kind::kNone with pos = where scanning must
// resume when the data ran out (a pattern may be cut at the chunk's end).
Match Splitter::FindNext(std::string_view data, std::size_t i, bool final_chunk) {
  const std::size_t n = data.size();
  // The first bytes after "<" tell a comment from any other tag.
  if (st_.AfterLT && !st_.KindKnown) {
    if (n - i < 3 && !final_chunk) return {Kind::kNone, i, 0};
    st_.KindKnown = true;
    if (n - i >= 3 && data[i] == '!' && data[i + 1] == '-' && data[i + 2] == '-') st_.Block = HtmlBlock::kComment;
  }
  std::uint8_t mask = Mask();
  while (true) {
    // Plain text, block bodies and quoted values look for one byte only.
    if (const char only = SingleByteOf(mask); only != 0) {
      const void* hit = std::memchr(data.data() + i, only, n - i);
      i = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data.data()) : n;
    } else {
      while (i < n && !(kClasses[static_cast<std::uint8_t>(data[i])] & mask)) ++i;
    }
    if (i >= n) return {Kind::kNone, n, 0};
    const std::uint8_t cls = kClasses[static_cast<std::uint8_t>(data[i])] & mask;
    const char c = data[i];
    if (cls & kClsLink) {
      const bool h = (c == 'h' || c == 'H');
      const std::string_view pat = h ? kHttp : kWww;
      if (n - i < pat.size()) {
        // A cut pattern waits for the next chunk.
        if (!final_chunk && StartsIgnoringCase(data.substr(0, n), i, pat.substr(0, n - i))) {
          return {Kind::kNone, i, 0};
        }
      } else if (StartsIgnoringCase(data, i, pat)) {
        return {h ? Kind::kHttp : Kind::kWww, i, pat.size()};
      }
      ++i;
      continue;
    }
    if (cls & kClsAt) return {Kind::kAt, i, 1};
    switch (st_.Block) {
      case HtmlBlock::kComment:
        return {Kind::kComment, i, 1};
      case HtmlBlock::kScript:
      case HtmlBlock::kStyle: {
        const std::string_view closer = st_.Closer;
        if (n - i < closer.size()) {
          if (!final_chunk && StartsIgnoringCase(data, i, closer.substr(0, n - i))) {
            return {Kind::kNone, i, 0};
          }
        } else if (StartsIgnoringCase(data, i, closer)) {
          return {Kind::kCloser, i, closer.size()};
        }
        ++i;
        continue;
      }
      case HtmlBlock::kServer:
        if (i + 1 == n && !final_chunk) return {Kind::kNone, i, 0};
        if (i + 1 < n && data[i + 1] == '>') return {Kind::kCloser, i, 2};
        ++i;
        continue;
      case HtmlBlock::kNone:
        break;
    }
    if (c == '<') return {Kind::kLt, i, 1};
    if (c == '>') return {Kind::kGt, i, 1};
    // A quote: opens a value after an attribute's "=", or ends the open one.
    if (st_.Quote == 0) {
      if (QuoteOpensValue(data, i)) st_.Quote = c;
    } else {
      st_.Quote = 0;
      QuoteClosesValue(i);
    }
    mask = Mask();
    ++i;
  }
}

void Splitter::Tokenise(std::string_view chunk) {
  const bool final_chunk = f_.LastIsFinal != kFalse;
  std::string_view data = chunk;
  std::size_t i = 0;
  const bool carried = !st_.Carry.empty();
  if (carried) {
    st_.Carry.append(chunk);
    data = st_.Carry;
    i = st_.CarryScanned;
  }
  chunk_begin_ = data.size() - chunk.size();
  data_ = data;
  piece_start_ = 0;
  while (true) {
    Match m = FindNext(data, i, final_chunk);
    if (m.kind == Kind::kNone) {
      i = m.pos;
      if (!final_chunk) break;
      // The end of the page: give out what is left and what is still open.
      if (piece_start_ < data.size()) {
        OnMatch(data, Match{Kind::kEnd, data.size(), 0});
      } else if (TagLen() != 0) {
        // A "<" at the very end names nothing.
        if (st_.AfterLT) st_.TagName.clear();
        st_.AfterLT = false;
        if (st_.Block != HtmlBlock::kNone) CloseBlock();
        st_.Outside = true;
        GiveOutTag();
      }
      piece_start_ = i = data.size();
      break;
    }
    OnMatch(data, m);
    piece_start_ = i = m.pos + m.len;
    // A receiver's scan has no streams: once the cap stops the elements,
    // nothing is left to collect and no later call follows.
    if (sink_ != nullptr && !f_.TagArrLive && !f_.TextArrLive) return;
  }
  // Keep the unfinished end for the next chunk.
  const std::size_t scanned = i - piece_start_;
  const std::string_view tail = chunk.size() >= static_cast<std::size_t>(kHtmlMailLead)
                                    ? chunk.substr(chunk.size() - kHtmlMailLead)
                                    : chunk;
  std::string prev(tail);
  if (carried) {
    st_.Carry.erase(0, piece_start_);
  } else {
    st_.Carry.assign(data.substr(piece_start_));
  }
  st_.CarryScanned = scanned;
  if (final_chunk) {
    st_.Carry.clear();
    st_.CarryScanned = 0;
  }
  st_.PrevChunk = std::move(prev);
}

void Splitter::OnMatch(std::string_view data, const Match& m) {
  const std::string_view piece = data.substr(piece_start_, m.pos - piece_start_);
  const std::string_view pattern = data.substr(m.pos, m.len);
  bool lt_hit = m.kind == Kind::kLt;
  bool gt_hit = m.kind == Kind::kGt || m.kind == Kind::kEnd;
  bool block_ends = m.kind == Kind::kCloser;

  // 8. The first piece after "<" names the tag and may open a block.
  if (st_.AfterLT) {
    st_.AfterLT = false;
    if (st_.Block == HtmlBlock::kComment) {
      st_.TagName = "!--";
      st_.Closer = ">";
      const bool at_gt = m.kind == Kind::kComment || m.kind == Kind::kEnd;
      if (at_gt && EndsWith(RTrimBlanks(piece), "--")) block_ends = true;
      lt_hit = gt_hit = false;
    } else {
      std::string name = NameOf(piece);
      // Compared as views, which compare the lengths first.
      const std::string_view name_view = name;
      if (name_view == "SCRIPT" || name_view == "STYLE") {
        st_.Block = name_view == "SCRIPT" ? HtmlBlock::kScript : HtmlBlock::kStyle;
        st_.Closer = "</" + name + ">";
        lt_hit = gt_hit = false;
      } else if (!name.empty() && name[0] == '%') {
        if (gt_hit && EndsWith(RTrimBlanks(piece), "%")) {
          std::string whole = std::string(HtmlPieceMark) + "<";
          whole.append(piece).append(pattern);
          CappedAppend(whole, s_.ScriptsTxt, f_.CodeFull);
        } else {
          st_.Block = HtmlBlock::kServer;
          st_.Closer = "%>";
          lt_hit = gt_hit = false;
        }
      }
      if (!(f_.NamesFull && f_.TagsFull)) {
        bool closing = false;
        if (!name.empty() && name[0] == '/' && o_.StripSlash) {
          closing = true;
          name.erase(0, 1);
        }
        if (!name.empty() && name[0] == '!') {
          std::string decl = std::string(HtmlPieceMark) + "<";
          decl.append(piece).append(pattern);
          CappedAppend(decl, s_.CommentsTxt, f_.CodeFull);
        } else {
          AddUnique(s_.NamesTxt, name, o_.Sep, f_.NamesFull);
        }
        if (!closing && name == o_.CollectTag && !f_.TagsFull) st_.CollectThis = true;
      }
      st_.TagName = std::move(name);
    }
  }
  // A ">" inside a comment ends it only after "--".
  if (m.kind == Kind::kComment && !block_ends && EndsWith(RTrimBlanks(piece), "--")) {
    block_ends = true;
  }
  // The end of the page closes any block still open.
  if (m.kind == Kind::kEnd && st_.Block != HtmlBlock::kNone) block_ends = true;

  // 10. The piece goes to the texts, or to the open tag (a "<" that ends a
  // tag belongs to the next one).
  if (st_.Outside) {
    if (f_.TextArrLive && !piece.empty()) TextAppend(piece);
  } else {
    TagAppend(piece);
    if (!lt_hit) TagAppend(pattern);
  }

  // 11. An open link or e-mail capture takes this piece.
  if (st_.CaptureLeft != 0) Capture(piece, pattern, m.kind);

  // 12. A block that ends goes to its stream and ends like a tag.
  if (block_ends) {
    CloseBlock();
    gt_hit = true;
    lt_hit = false;
  }

  // 13. By the kind of match.
  if (m.kind == Kind::kEnd) {
    lt_hit = false;
    gt_hit = true;
  }
  if (lt_hit) {
    if (TagLen() != 0) GiveOutTag();
    TagStart(m.pos);
    st_.Outside = false;
    st_.AfterLT = true;
    st_.KindKnown = false;
    st_.Quote = 0;
    st_.AttrState = kAttrTagName;
    st_.AttrDone = 1;
  } else if (gt_hit) {
    st_.Outside = true;
    st_.Quote = 0;
    GiveOutTag();
  } else {
    if (st_.Outside && f_.TextArrLive && !pattern.empty()) TextAppend(pattern);
    if (m.kind == Kind::kHttp || m.kind == Kind::kWww || m.kind == Kind::kAt) {
      StartOccurrence(piece, m.kind);
    }
  }
}

void Splitter::CloseBlock() {
  std::string* stream = nullptr;
  switch (st_.Block) {
    case HtmlBlock::kComment:
      stream = &s_.CommentsTxt;
      break;
    case HtmlBlock::kScript:
    case HtmlBlock::kServer:
      stream = &s_.ScriptsTxt;
      break;
    case HtmlBlock::kStyle:
      stream = &s_.StylesTxt;
      break;
    case HtmlBlock::kNone:
      break;
  }
  // The block's copy is made only for a stream that still collects.
  if (stream != nullptr && !f_.CodeFull) {
    std::string whole(HtmlPieceMark);
    whole += TagView();
    CappedAppend(whole, *stream, f_.CodeFull);
  }
  st_.Block = HtmlBlock::kNone;
  st_.Closer.clear();
}

void Splitter::GiveOutTag() {
  if (st_.CollectThis) {
    AddUnique(s_.TagsTxt, TagView(), HtmlPieceMark, f_.TagsFull);
    st_.CollectThis = false;
  }
  if (f_.TagArrLive && sink_ != nullptr) {
    // The tag's text and name count against the cap as in the arrays.
    ++f_.TagCount;
    sink_->Tag(st_.TagName, TagLen());
    CountArr(TagLen());
    CountArr(st_.TagName.size());
  } else if (f_.TagArrLive) {
    ++f_.TagCount;
    EnsureUbound(texts_, f_.TagCount);
    ArrAppend(st_.TagText, tag_texts_, f_.TagCount);
    ArrAppend(st_.TagName, names_, f_.TagCount);
  }
  TagClear();
}

void Splitter::TagAppend(std::string_view piece) {
  // The pieces of a tag follow each other in the page: a span only grows.
  if (held_) {
    tag_len_ += piece.size();
  } else {
    SafeAppend(piece, st_.TagText);
  }
}

void Splitter::TagStart(std::size_t lt_pos) {
  if (held_) {
    tag_start_ = lt_pos;
    tag_len_ = 1;
  } else {
    st_.TagText.assign(1, '<');
  }
}

void Splitter::TagClear() {
  tag_len_ = 0;
  st_.TagText.clear();
}

// Link and e-mail capture: the text after an occurrence, up to the first
// delimiter of its row, at most kHtmlCaptureLength characters.
void Splitter::Capture(std::string_view piece, std::string_view pattern, Kind kind) {
  std::string candidate(piece);
  candidate.append(pattern);
  std::string taken;
  const auto left = static_cast<std::size_t>(st_.CaptureLeft);
  if (candidate.size() < left) {
    taken = std::move(candidate);
    st_.CaptureLeft = kind == Kind::kWww ? st_.CaptureLeft - static_cast<std::int32_t>(piece.size()) : 0;
  } else {
    taken = candidate.substr(0, left);
    st_.CaptureLeft = 0;
  }
  bool any_open = false;
  for (std::size_t row = 1; row < marks_.size() && row <= 2; ++row) {
    if (marks_[row] == 0) continue;
    std::string cut = taken;
    if (row < delims_.size() && !delims_[row].empty()) {
      const auto& cols = delims_[row];
      const long count = std::strtol(cols[0].c_str(), nullptr, 10);
      for (long col = 1; col <= count && static_cast<std::size_t>(col) < cols.size(); ++col) {
        cut = HTML_TextBefore(cut, cols[static_cast<std::size_t>(col)]);
      }
    }
    SafeAppend(cut, row == 1 ? s_.MailsTxt : s_.LinksTxt);
    if (cut.size() < taken.size()) {
      marks_[row] = 0;
    } else {
      any_open = true;
    }
  }
  if (!any_open) st_.CaptureLeft = 0;
}

void Splitter::StartOccurrence(std::string_view piece, Kind kind) {
  if (kind == Kind::kAt) {
    if (marks_.size() < 2) return;
    std::string before;
    if (piece.size() >= static_cast<std::size_t>(kHtmlMailLead)) {
      before.assign(piece.substr(piece.size() - kHtmlMailLead));
    } else {
      if (piece_start_ == chunk_begin_ && !st_.PrevChunk.empty()) {
        const std::size_t want = kHtmlMailLead - piece.size();
        const std::string_view prev = st_.PrevChunk;
        before.assign(prev.substr(prev.size() > want ? prev.size() - want : 0));
      }
      before.append(piece);
    }
    st_.CaptureLeft = kHtmlCaptureLength;
    if (marks_[1] != 0) return;
    marks_[1] = 1;
    std::string head(HtmlPieceMark);
    head.append(before).append("@");
    CappedAppend(head, s_.MailsTxt, f_.MailsFull);
    if (f_.MailsFull) st_.MailDropped = true;
    return;
  }
  if (marks_.size() < 3) return;
  st_.CaptureLeft = kHtmlCaptureLength;
  if (marks_[2] != 0) return;
  marks_[2] = 2;
  std::string head(HtmlPieceMark);
  head.append(kind == Kind::kHttp ? kHttp : kWww);
  CappedAppend(head, s_.LinksTxt, f_.LinksFull);
  if (f_.LinksFull) st_.LinksDropped = true;
}

void Splitter::SafeAppend(std::string_view piece, std::string& target) {
  try {
    if (HtmlSplitTesting().fail_appends > 0) {
      --HtmlSplitTesting().fail_appends;
      throw std::bad_alloc();
    }
    target.append(piece);
  } catch (const std::length_error&) {
    ++errors_;
    last_error_ = runtime::kErrOutOfStringSpace;
  } catch (const std::bad_alloc&) {
    ++errors_;
    last_error_ = runtime::kErrOutOfMemory;
  }
}

void Splitter::CappedAppend(std::string_view piece, std::string& stream, VbBool& full) {
  if (full) return;
  SafeAppend(piece, stream);
  if (stream.size() > static_cast<std::size_t>(std::max<std::int32_t>(o_.StreamCap, 0))) full = kTrue;
}

void Splitter::AddUnique(std::string& stream, std::string_view item, std::string_view sep,
                         VbBool& full) {
  if (sep.empty() || full) return;
  std::string it(item);
  if (it.find(sep) != std::string::npos) {
    const std::string esc = HTML_EscNonPrintable(sep, false);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = it.find(sep, from)) != std::string::npos; from = at + sep.size()) {
      out.append(it, from, at - from);
      if (esc != sep) out += esc;
    }
    out.append(it, from, std::string::npos);
    it = std::move(out);
  }
  std::string needle(sep);
  needle.append(it).append(sep);
  // The stream starts with a separator, so the stream and one separator after
  // it hold every "sep item sep" there is.
  std::string hay(sep);
  hay.append(stream).append(sep);
  if (ContainsIgnoringCase(hay, needle)) return;
  std::string piece(sep);
  piece.append(it);
  CappedAppend(piece, stream, full);
}

void Splitter::EnsureUbound(VbArray<std::string>& arr, std::int32_t index) {
  if (!arr.IsDimensioned()) arr.ReDim(0, std::max(index, 1));
  const std::int32_t ub = arr.UBound();
  if (index > ub) arr.ReDimPreserve(std::max(index, ub * 2));
}

void Splitter::ArrAppend(std::string_view piece, VbArray<std::string>& arr, std::int32_t index) {
  EnsureUbound(arr, index);
  SafeAppend(piece, arr(index));
  CountArr(piece.size());
}

void Splitter::TextAppend(std::string_view piece) {
  if (sink_ == nullptr) {
    ArrAppend(piece, texts_, f_.TagCount);
    return;
  }
  sink_->Text(piece.size());
  CountArr(piece.size());
}

// The piece that crosses the cap is kept whole; after it nothing more is.
void Splitter::CountArr(std::size_t length) {
  st_.ArrTotal += static_cast<std::int64_t>(length);
  if (st_.ArrTotal > o_.ArrCap) {
    f_.TagArrLive = kFalse;
    f_.TextArrLive = kFalse;
  }
}

// The storage the tag arrays will reach for the page in `chunks`: every tag
// starts at a "<", and the bounds double from their first upper bound. At
// most one element per kBytesPerReservedTag bytes of page is set aside
// ahead, so a page full of "<" inside one script never reserves much more
// than its own size.
constexpr std::size_t kBytesPerReservedTag = 8;

std::size_t ArrRoomFor(const VbArray<std::string>& chunks, std::int16_t n) {
  std::size_t opens = 0, bytes = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::string& chunk = chunks(i);
    bytes += chunk.size();
    for (const char* p = chunk.data(), *end = p + chunk.size();
         (p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)))) != nullptr; ++p) {
      ++opens;
    }
  }
  const std::size_t tags = std::min(opens + 2, bytes / kBytesPerReservedTag + 2);
  std::size_t ub = kHtmlArrFirstUbound;
  while (ub < tags) ub *= 2;
  return ub + 1;
}

}  // namespace

HtmlSplitTestSwitches& HtmlSplitTesting() {
  static HtmlSplitTestSwitches switches;
  return switches;
}

void HTML_ListStreamsOff(HtmlSplitFlags& flags) {
  flags.NamesFull = kTrue;
  flags.TagsFull = kTrue;
  flags.LinksFull = kTrue;
  flags.MailsFull = kTrue;
}

std::string HTML_TextBefore(std::string_view text, std::string_view delim) {
  if (delim.empty()) return std::string(text);
  const std::size_t at = text.find(delim);
  return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

bool HTML_SplitStreams(const VbArray<std::string>& chunks, std::int16_t n, bool page_end,
                       const HtmlSplitOpts& opts, HtmlSplitFlags& flags, HtmlStreams& streams,
                       HtmlTokState& state, const HtmlDelimTable& delims,
                       std::vector<std::int32_t>& marks, VbArray<std::string>& texts,
                       VbArray<std::string>& tag_names, VbArray<std::string>& tag_texts,
                       bool start) {
  // 1. A fresh error count.
  streams.ErrTxt.clear();
  // 2. A new page: fresh arrays and scan state.
  if (start) {
    state = HtmlTokState();
    flags.TagArrLive = opts.TagArrOn ? kTrue : kFalse;
    flags.TextArrLive = opts.TextArrOn ? kTrue : kFalse;
    texts.ReDim(0, opts.TagArrOn ? kHtmlArrFirstUbound : 1);
    if (opts.TagArrOn) {
      tag_names.ReDim(0, kHtmlArrFirstUbound);
      tag_texts.ReDim(0, kHtmlArrFirstUbound);
      // Room for the arrays as the page will grow them, so that growing
      // copies nothing (the bounds still grow the same way).
      const std::size_t room = ArrRoomFor(chunks, n);
      for (VbArray<std::string>* arr : {&texts, &tag_names, &tag_texts}) arr->Items().reserve(room);
    }
    // 3. Element 1 takes the text before the first tag.
    flags.TagCount = 1;
  }
  marks.resize(std::max<std::size_t>(delims.size(), 1), 0);
  Splitter splitter(opts, flags, streams, state, delims, marks, texts, tag_names, tag_texts);
  // 4. Each chunk in turn; the last one ends the page when asked.
  for (std::int32_t i = 1; i <= n; ++i) {
    flags.LastIsFinal = (i == n && page_end) ? kTrue : kFalse;
    splitter.Tokenise(chunks(i));
  }
  // 5. Failed appends make the result False and say why.
  if (splitter.errors() != 0) {
    streams.ErrTxt = std::to_string(splitter.errors()) + std::string(kHtmlErrSentence) +
                     runtime::ErrorDescription(splitter.last_error());
    return false;
  }
  return true;
}

bool HTML_SplitInto(std::string_view page, const HtmlSplitOpts& opts, HtmlSplitFlags& flags_OUT,
                    HtmlElementSink& sink) {
  // 1. Fresh records with every stream off; element 1 takes the text before
  // the first tag.
  flags_OUT = HtmlSplitFlags();
  HTML_ListStreamsOff(flags_OUT);
  flags_OUT.CodeFull = kTrue;
  flags_OUT.TagArrLive = opts.TagArrOn ? kTrue : kFalse;
  flags_OUT.TextArrLive = opts.TextArrOn ? kTrue : kFalse;
  flags_OUT.TagCount = 1;
  HtmlStreams streams;
  HtmlTokState state;
  std::vector<std::int32_t> marks(1, 0);
  const HtmlDelimTable no_delims;
  VbArray<std::string> unused;
  // 2. The page is the one and final chunk.
  Splitter splitter(opts, flags_OUT, streams, state, no_delims, marks, unused, unused, unused, &sink);
  flags_OUT.LastIsFinal = kTrue;
  splitter.Tokenise(page);
  // 3. The result as HTML_SplitStreams gives it (the open tag is a span of
  // the page here, so no append can fail).
  return splitter.errors() == 0;
}

bool HTML_SplitArrays(const VbArray<std::string>& chunks, std::int16_t n, const HtmlSplitOpts& opts,
                      HtmlSplitFlags& flags_OUT, VbArray<std::string>& texts,
                      VbArray<std::string>& tag_names, VbArray<std::string>& tag_texts) {
  flags_OUT = HtmlSplitFlags();
  HTML_ListStreamsOff(flags_OUT);
  flags_OUT.CodeFull = kTrue;
  HtmlStreams streams;
  HtmlTokState state;
  std::vector<std::int32_t> marks;
  return HTML_SplitStreams(chunks, n, true, opts, flags_OUT, streams, state, {}, marks, texts, tag_names,
                           tag_texts, true);
}

}  // namespace velto
