#include "common/text/chunk.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/core/host_hooks.h"
#include "common/core/llist.h"
#include "common/text/txt.h"
#include "platform/forms/form.h"
#include "platform/forms/object.h"
#include "runtime/convert.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

using runtime::CompareMode;
using runtime::Contains;
using runtime::InStr;
using runtime::IsBlank;
using runtime::Raise;
using runtime::vbBinaryCompare;
using runtime::vbTextCompare;

constexpr std::string_view kBar = "|";
constexpr std::size_t kTokenLen = 2;
constexpr std::size_t kBrTrailerLen = 6;  // open, open, T1, T2

// Every occurrence of `from` replaced by `to`, exact, left to right.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::size_t hit = s.find(from);
  if (hit == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (hit != std::string_view::npos) {
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
    hit = s.find(from, pos);
  }
  out.append(s.substr(pos));
  return out;
}

// Two replacements in one left-to-right pass, so that the text written for
// one can never be mistaken for the other.
std::string ReplaceBoth(std::string_view s, std::string_view from1, std::string_view to1,
                        std::string_view from2, std::string_view to2) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (!from1.empty() && s.compare(i, from1.size(), from1) == 0) {
      out.append(to1);
      i += from1.size();
    } else if (!from2.empty() && s.compare(i, from2.size(), from2) == 0) {
      out.append(to2);
      i += from2.size();
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

// The escape trailer as a view: the token and the body, or nothing.
bool EscTrailer(std::string_view text, std::string_view mark, std::string_view& token,
                std::string_view& body) {
  if (text.size() < mark.size() + kTokenLen) return false;
  std::size_t mark_pos = text.size() - kTokenLen - mark.size();
  if (text.compare(mark_pos, mark.size(), mark) != 0) return false;
  token = text.substr(text.size() - kTokenLen);
  body = text.substr(0, mark_pos);
  return true;
}

bool BrTrailer(std::string_view text, char open, std::string_view& t1, std::string_view& t2,
               std::string_view& body) {
  if (text.size() <= kBrTrailerLen) return false;
  std::size_t at = text.size() - kBrTrailerLen;
  if (text[at] != open || text[at + 1] != open) return false;
  t1 = text.substr(at + 2, kTokenLen);
  t2 = text.substr(at + 4, kTokenLen);
  body = text.substr(0, at);
  return true;
}

// A text that the reader would take as carrying an escape trailer. A writer
// whose unescaped text ends like that must escape it, or the reader would eat
// the last characters as a token.
bool LooksEscaped(std::string_view text, std::string_view mark) {
  std::string_view token, body;
  return EscTrailer(text, mark, token, body);
}

// Plain splitting: calls emit(raw chunk) for each chunk; emit returns false
// to stop. Raw chunks still hold the token.
template <class Emit>
void ScanPlain(std::string_view text, std::string_view sep, std::int32_t limit, Emit&& emit) {
  if (sep.empty()) Raise(kErrChunkEmptySeparator, "Chunk separator is empty");
  std::size_t pos = 0;
  std::int32_t stored = 0;
  // The usual one-character separator is looked for as a character, which
  // finds the same places without comparing a needle at every hit.
  const bool one_char = sep.size() == 1;
  for (;;) {
    std::size_t hit = one_char ? text.find(sep[0], pos) : text.find(sep, pos);
    if (hit == std::string_view::npos) {
      emit(text.substr(pos));
      return;
    }
    if (!emit(text.substr(pos, hit - pos))) return;
    if (limit > 0 && ++stored >= limit) return;
    pos = hit + sep.size();
  }
}

std::size_t SkipSpaces(std::string_view s, std::size_t p) {
  while (p < s.size() && s[p] == ' ') ++p;
  return p;
}

// Bracket splitting; emit(raw chunk) as above.
template <class Emit>
void ScanBrackets(char open, char close, std::string_view text, std::string_view sep,
                  std::int32_t limit, Emit&& emit) {
  if (sep.empty()) Raise(kErrChunkEmptySeparator, "Chunk separator is empty");
  std::size_t pos = 0;
  std::int32_t stored = 0;
  auto store = [&](std::string_view chunk) {
    if (!emit(chunk)) return false;
    ++stored;
    return !(limit > 0 && stored >= limit);
  };
  for (;;) {
    std::size_t p = SkipSpaces(text, pos);
    if (p < text.size() && text[p] == open) {
      std::size_t close_pos = text.find(close, p + 1);
      if (close_pos == std::string_view::npos) close_pos = text.size();
      if (!store(text.substr(p + 1, close_pos - p - 1))) return;
      if (close_pos >= text.size()) return;
      std::size_t q = SkipSpaces(text, close_pos + 1);
      if (q >= text.size()) return;                     // only spaces remain
      if (text.compare(q, sep.size(), sep) != 0) return;  // the rest is ignored
      pos = q + sep.size();
    } else {
      std::size_t hit = text.find(sep, pos);
      if (hit == std::string_view::npos) {
        store(text.substr(pos));
        return;
      }
      if (!store(text.substr(pos, hit - pos))) return;
      pos = hit + sep.size();
    }
    if (pos >= text.size()) {  // a separator ends the text: one more empty chunk
      store({});
      return;
    }
  }
}

std::string UnescapePlain(std::string_view raw, std::string_view token, std::string_view sep) {
  if (token.empty()) return std::string(raw);
  return ReplaceAll(raw, token, sep);
}

std::string UnescapeBrackets(std::string_view raw, std::string_view t1, std::string_view t2,
                             char open, char close) {
  if (t1.empty()) return std::string(raw);
  return ReplaceAll(ReplaceAll(raw, t1, std::string_view(&open, 1)), t2,
                    std::string_view(&close, 1));
}

// The one splitting engine behind CHUNK_SplitX and the get operations: finds
// the trailer of the mode, then hands every raw chunk to `sink`, which
// returns false to stop and un-escapes only the chunks it keeps.
class ChunkReader {
 public:
  ChunkReader(std::string_view text, std::string_view sep, std::string_view exclude,
              std::string_view esc_mark)
      : sep_(sep.empty() ? kBar : sep), bracket_(CHUNK_IsBracketMode(exclude)) {
    if (!bracket_) {
      if (!EscTrailer(text, esc_mark, t1_, body_)) body_ = text;
    } else {
      br_ = CHUNK_BracketPair(exclude);
      if (!BrTrailer(text, br_.open, t1_, t2_, body_)) body_ = text;
    }
  }

  template <class Sink>
  void Scan(std::int32_t limit, Sink&& sink) const {
    if (!bracket_) {
      ScanPlain(body_, sep_, limit, sink);
    } else {
      ScanBrackets(br_.open, br_.close, body_, sep_, limit, sink);
    }
  }

  std::string Unescape(std::string_view raw) const {
    return bracket_ ? UnescapeBrackets(raw, t1_, t2_, br_.open, br_.close) : UnescapePlain(raw, t1_, sep_);
  }

 private:
  std::string_view sep_;
  bool bracket_;
  ChunkExclSpec br_;
  std::string_view t1_, t2_;  // plain mode: t1_ is the token
  std::string_view body_;
};

template <class Sink>
void ForEachChunk(std::string_view text, std::string_view sep, std::string_view exclude,
                  std::string_view esc_mark, std::int32_t limit, Sink&& sink) {
  ChunkReader reader(text, sep, exclude, esc_mark);
  reader.Scan(limit, [&](std::string_view raw) { return sink(reader.Unescape(raw)); });
}

void StoreChunks(VbArray<std::string>& chunks, std::int32_t lbound, std::vector<std::string>&& items) {
  if (items.empty()) items.emplace_back();
  chunks.Assign(lbound, std::move(items));
}

}  // namespace

ChunkExclSpec CHUNK_BracketPair(std::string_view exclude) {
  if (exclude.size() == 2 && exclude[0] != ' ' && exclude[1] != ' ' && exclude[0] != exclude[1]) {
    return {exclude[0], exclude[1]};
  }
  return {};
}

bool CHUNK_TakeEscTrailer(std::string_view text, std::string_view esc_mark, std::string& token_OUT,
                          std::string& body_OUT) {
  std::string_view token, body;
  if (!EscTrailer(text, esc_mark, token, body)) {
    token_OUT.clear();
    body_OUT.assign(text);
    return false;
  }
  token_OUT.assign(token);
  body_OUT.assign(body);
  return true;
}

bool CHUNK_TakeBrTrailer(std::string_view text, char open, std::string& t1_OUT, std::string& t2_OUT,
                         std::string& body_OUT) {
  std::string_view t1, t2, body;
  if (!BrTrailer(text, open, t1, t2, body)) {
    t1_OUT.clear();
    t2_OUT.clear();
    body_OUT.assign(text);
    return false;
  }
  t1_OUT.assign(t1);
  t2_OUT.assign(t2);
  body_OUT.assign(body);
  return true;
}

void CHUNK_SplitPlain(std::string_view text, std::string_view sep, VbArray<std::string>& chunks_OUT,
                      std::int32_t lbound, std::string_view token, std::int32_t limit) {
  std::vector<std::string> items;
  ScanPlain(text, sep, limit, [&](std::string_view raw) {
    items.push_back(UnescapePlain(raw, token, sep));
    return true;
  });
  StoreChunks(chunks_OUT, lbound, std::move(items));
}

void CHUNK_SplitBrackets(char open, char close, std::string_view text, std::string_view sep,
                         VbArray<std::string>& chunks_OUT, std::int32_t lbound, std::string_view t1,
                         std::string_view t2, std::int32_t limit) {
  std::vector<std::string> items;
  ScanBrackets(open, close, text, sep, limit, [&](std::string_view raw) {
    items.push_back(UnescapeBrackets(raw, t1, t2, open, close));
    return true;
  });
  StoreChunks(chunks_OUT, lbound, std::move(items));
}

void CHUNK_SplitX(std::string_view text, std::string_view sep, std::string_view exclude,
                  VbArray<std::string>& chunks_OUT, std::int32_t lbound, std::string_view esc_mark,
                  std::int32_t limit) {
  if (text.empty()) {
    chunks_OUT.Assign(0, std::vector<std::string>(1));
    return;
  }
  std::vector<std::string> items;
  ForEachChunk(text, sep, exclude, esc_mark, limit, [&](std::string&& chunk) {
    items.push_back(std::move(chunk));
    return true;
  });
  StoreChunks(chunks_OUT, lbound, std::move(items));
}

namespace {

// The joined text of chunks in plain mode: every chunk as it is, unless one
// holds the separator or the joined text merely ends like an escape trailer
// (it would lose its last characters on reading): then every separator
// inside a chunk becomes a token the text does not hold, named after the
// escape mark. `bytes`: room for the chunks, their separators and a spare
// pair, so the text is made in one piece.
template <class Chunks>
std::string JoinPlain(const Chunks& written, std::size_t bytes, std::string_view sep, std::string_view esc_mark) {
  std::string plain;
  plain.reserve(bytes);
  bool escape = false;
  bool first = true;
  for (std::string_view c : written) {
    if (!first) plain.append(sep);
    first = false;
    escape = escape || (!sep.empty() && c.find(sep) != std::string_view::npos);
    plain.append(c);
  }
  if (!sep.empty() && !escape) escape = LooksEscaped(plain, esc_mark);
  if (!escape) return plain;
  // Escaped: each separator inside a chunk becomes the token, written
  // straight into the text, which grows past `bytes` only when a token is
  // longer than the separator it stands for.
  const std::string token = TXT_UnusedToken(plain, 2, static_cast<unsigned char>(sep[0]), 0);
  std::string out;
  out.reserve(bytes + esc_mark.size() + token.size());
  first = true;
  for (std::string_view c : written) {
    if (!first) out.append(sep);
    first = false;
    for (std::size_t at = 0;;) {
      const std::size_t hit = c.find(sep, at);
      if (hit == std::string_view::npos) {
        out.append(c.substr(at));
        break;
      }
      out.append(c.substr(at, hit - at));
      out.append(token);
      at = hit + sep.size();
    }
  }
  out.append(esc_mark);
  out.append(token);
  return out;
}

}  // namespace

std::string CHUNK_JoinX(const VbArray<std::string>& chunks, std::string_view sep,
                        std::string_view exclude, std::int32_t first, bool skip_blank,
                        std::string_view esc_mark, std::int32_t last) {
  if (first < chunks.LBound()) Raise(runtime::kErrSubscript);
  std::int32_t upper = chunks.UBound();
  if (last >= 0) upper = std::min(last, upper);

  // Every chunk from first to upper, as they stand in the array, unless
  // blank chunks are skipped.
  std::span<const std::string> range;
  if (upper >= first) {
    range = std::span<const std::string>(chunks.Items()).subspan(static_cast<std::size_t>(first - chunks.LBound()),
                                                                  static_cast<std::size_t>(upper - first) + 1);
  }
  std::size_t bytes = 0;
  if (!skip_blank && !CHUNK_IsBracketMode(exclude)) {
    for (const std::string& c : range) bytes += c.size() + sep.size() + 2;
    return JoinPlain(range, bytes, sep, esc_mark);
  }
  std::vector<std::string_view> written;
  written.reserve(range.size());
  for (const std::string& c : range) {
    if (skip_blank && IsBlank(c)) continue;
    written.push_back(c);
    bytes += c.size() + sep.size() + 2;
  }
  if (!CHUNK_IsBracketMode(exclude)) return JoinPlain(written, bytes, sep, esc_mark);

  // The joined text is made in one piece: room for every chunk, its
  // separator and a bracket pair (an escaped text grows past it once).
  auto join = [&](auto&& piece) {
    std::string out;
    out.reserve(bytes);
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (i > 0) out.append(sep);
      piece(out, written[i]);
    }
    return out;
  };

  ChunkExclSpec br = CHUNK_BracketPair(exclude);
  bool escape = false;
  for (std::string_view c : written) {
    escape = escape || c.find(br.open) != std::string_view::npos ||
             c.find(br.close) != std::string_view::npos;
  }
  std::string plain = join([&](std::string& out, std::string_view c) {
    out.push_back(br.open);
    out.append(c);
    out.push_back(br.close);
  });
  if (!escape) return plain;
  const std::int32_t code_open = static_cast<unsigned char>(br.open);
  const std::int32_t code_close = static_cast<unsigned char>(br.close);
  std::string t1 = TXT_UnusedToken(plain, 2, code_open, code_close);
  std::string t2 = TXT_UnusedToken(t1 + plain, 2, code_open, code_close);
  const std::string_view open(&br.open, 1), close(&br.close, 1);
  std::string out = join([&](std::string& o, std::string_view c) {
    o.push_back(br.open);
    o.append(ReplaceAll(ReplaceAll(c, open, t1), close, t2));
    o.push_back(br.close);
  });
  out.push_back(br.open);
  out.push_back(br.open);
  out.append(t1);
  out.append(t2);
  return out;
}

// --- Get and put -----------------------------------------------------------

std::string CHUNK_GetX(std::int32_t n, std::string_view text, std::string_view sep,
                       std::string_view exclude) {
  if (n < 1 || text.empty()) return {};
  // Plain mode with a one-character separator (nearly every call): the
  // chunk is found by stepping from separator to separator, as the scan
  // below finds it, without a call per chunk before it.
  if (sep.size() == 1 && !CHUNK_IsBracketMode(exclude)) {
    std::string_view token, body;
    if (!EscTrailer(text, CHUNK_EscMark, token, body)) body = text;
    std::size_t pos = 0;
    for (std::int32_t i = 1; i < n; ++i) {
      const std::size_t hit = body.find(sep[0], pos);
      if (hit == std::string_view::npos) return {};
      pos = hit + 1;
    }
    const std::size_t end = body.find(sep[0], pos);
    return UnescapePlain(body.substr(pos, end == std::string_view::npos ? body.size() - pos : end - pos), token,
                         sep);
  }
  ChunkReader reader(text, sep, exclude, CHUNK_EscMark);
  std::string found;
  std::int32_t index = 0;
  reader.Scan(n, [&](std::string_view raw) {
    if (++index < n) return true;
    found = reader.Unescape(raw);
    return false;
  });
  return found;
}

std::string CHUNK_Get(std::int32_t n, std::string_view text) {
  return CHUNK_GetX(n, text, kBar, CHUNK_NoExclude);
}

std::string CHUNK_GetBr(std::int32_t n, std::string_view text) {
  return CHUNK_GetX(n, text, kBar, "{}");
}

VbBool CHUNK_GetB(std::int32_t n, std::string_view text) { return IsTrueTxt(CHUNK_Get(n, text)); }

double CHUNK_GetN(std::int32_t n, std::string_view text) { return TXT_Val(CHUNK_Get(n, text)); }

double CHUNK_GetBrN(std::int32_t n, std::string_view text) { return TXT_Val(CHUNK_GetBr(n, text)); }

std::int32_t CHUNK_NumBefore(std::int32_t n, std::string_view text, std::string_view sep,
                             VbBool case_flag) {
  return runtime::CLng(TXT_Val(TXT_BeforeFirst(CHUNK_Get(n, text), sep, case_flag)));
}

std::int32_t CHUNK_NumAfterLast(std::int32_t n, std::string_view text, std::string_view sep,
                                VbBool case_flag) {
  return runtime::CLng(TXT_Val(TXT_AfterLast(CHUNK_Get(n, text), sep, case_flag)));
}

void CHUNK_PutX(std::int32_t n, std::string& text_INOUT, std::string_view sep,
                std::string_view exclude, std::string_view value) {
  if (n < 1) return;
  VbArray<std::string> chunks;
  CHUNK_SplitX(text_INOUT, sep, exclude, chunks, 0);
  if (chunks.UBound() < n - 1) chunks.ReDimPreserve(n - 1);
  chunks(n - 1) = std::string(value);
  text_INOUT = CHUNK_JoinX(chunks, sep, exclude, 0, false, CHUNK_EscMark);
}

void CHUNK_Put(std::int32_t n, std::string& text_INOUT, std::string_view value) {
  CHUNK_PutX(n, text_INOUT, kBar, CHUNK_NoExclude, value);
}

std::string CHUNK_GetFrmTag(std::int32_t n, const platform::Form& frm) { return CHUNK_Get(n, frm.Tag()); }

std::string CHUNK_GetObjTag(std::int32_t n, const platform::Object& obj) {
  return CHUNK_Get(n, obj.GetProperty("Tag").ToText());
}

double CHUNK_GetObjTagN(std::int32_t n, const platform::Object& obj) {
  return TXT_Val(CHUNK_GetObjTag(n, obj));
}

void CHUNK_PutObjTag(std::int32_t n, platform::Object& obj, std::string_view value) {
  std::string tag = obj.GetProperty("Tag").ToText();
  CHUNK_Put(n, tag, value);
  obj.SetProperty("Tag", runtime::Variant(tag));
}

// --- Typed splits and joins -----------------------------------------------------

void CHUNK_Split(std::string_view text, VbArray<std::string>& chunks_OUT, std::int32_t lbound,
                 std::string_view esc_mark) {
  CHUNK_SplitX(text, kBar, CHUNK_NoExclude, chunks_OUT, lbound, esc_mark);
}

std::vector<std::string> CHUNK_NonEmpty(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  VbArray<std::string> chunks;
  CHUNK_Split(text, chunks, 1);
  for (const std::string& chunk : chunks.Items()) {
    if (!chunk.empty()) out.push_back(chunk);
  }
  return out;
}

namespace {

template <class T, class Convert>
void SplitTyped(std::string_view text, VbArray<T>& values_OUT, std::int32_t lbound, Convert&& conv) {
  VbArray<std::string> chunks;
  CHUNK_Split(text, chunks, lbound);
  std::vector<T> values;
  values.reserve(chunks.Items().size());
  for (const std::string& c : chunks.Items()) values.push_back(conv(c));
  values_OUT.Assign(chunks.LBound(), std::move(values));
}

// Values above the Long range are capped; below it error 6 is raised.
std::int32_t ChunkToLong(std::string_view chunk) { return runtime::ToLong(TXT_Val(chunk), true); }

template <class T>
std::string JoinNumbers(const VbArray<T>& values, std::int32_t first) {
  if (first < values.LBound()) Raise(runtime::kErrSubscript);
  std::string out;
  for (std::int32_t i = first; i <= values.UBound(); ++i) {
    if (i > first) out.push_back('|');
    out.append(std::to_string(values(i)));
  }
  return out;
}

}  // namespace

void CHUNK_SplitI(std::string_view text, VbArray<std::int16_t>& values_OUT, std::int32_t lbound) {
  SplitTyped(text, values_OUT, lbound, [](const std::string& c) { return runtime::CInt(TXT_Val(c)); });
}

void CHUNK_SplitL(std::string_view text, VbArray<std::int32_t>& values_OUT, std::int32_t lbound,
                  bool fast) {
  if (!fast || text.empty()) {
    SplitTyped(text, values_OUT, lbound, ChunkToLong);
    return;
  }
  std::vector<std::int32_t> values;
  ScanPlain(text, kBar, 0, [&](std::string_view raw) {
    values.push_back(ChunkToLong(raw));
    return true;
  });
  values_OUT.Assign(lbound, std::move(values));
}

void CHUNK_SplitSng(std::string_view text, VbArray<float>& values_OUT, std::int32_t lbound) {
  SplitTyped(text, values_OUT, lbound, [](const std::string& c) { return runtime::CSng(TXT_Val(c)); });
}

void CHUNK_SplitV(std::string_view text, VbArray<runtime::Variant>& values_OUT, std::int32_t lbound) {
  SplitTyped(text, values_OUT, lbound, [](const std::string& c) {
    // Decimal numbers only: the hexadecimal and octal forms stay text.
    if (c.find('&') == std::string::npos && runtime::IsNumeric(c)) return runtime::Variant(runtime::CDbl(c));
    return runtime::Variant(c);
  });
}

void CHUNK_MinMaxI(std::string_view text, std::int16_t& min_OUT, std::int16_t& max_OUT) {
  VbArray<std::int16_t> values;
  CHUNK_SplitI(text, values, 1);
  // Both start from the first element, so a list of negative numbers reports
  // its true largest value and 32767 its true smallest; the empty list is one
  // element 0.
  const std::vector<std::int16_t>& v = values.Items();
  min_OUT = *std::min_element(v.begin(), v.end());
  max_OUT = *std::max_element(v.begin(), v.end());
}

std::string CHUNK_Join(const VbArray<std::string>& chunks, std::int32_t first,
                       std::string_view esc_mark) {
  return CHUNK_JoinX(chunks, kBar, CHUNK_NoExclude, first, false, esc_mark);
}

std::string CHUNK_JoinParts(std::initializer_list<std::string_view> parts, std::string_view esc_mark) {
  std::size_t bytes = 0;
  for (std::string_view c : parts) bytes += c.size() + kBar.size() + 2;
  std::string out;
  out.reserve(bytes + esc_mark.size());
  ChunkWriter writer(out, esc_mark);
  for (std::string_view c : parts) writer.Next().append(c);
  writer.Finish();
  return out;
}

void ChunkWriter::NoteFurtherSeparator(std::size_t at) { more_seps_.push_back(at); }

namespace {

// Bars in a text, counted in blocks short enough for a byte counter, so the
// compiler counts a whole vector of bytes per step.
std::size_t CountBars(std::string_view s) {
  constexpr std::size_t kBlock = 255;
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t stop = std::min(s.size(), i + kBlock);
    unsigned char block = 0;
    for (; i < stop; ++i) block = static_cast<unsigned char>(block + (s[i] == '|' ? 1 : 0));
    n += block;
  }
  return n;
}

}  // namespace

void ChunkWriter::Finish() {
  // 1. Escape or not, decided on the plain record as the array joiner does:
  // a bar that is no separator lies inside a chunk.
  const std::size_t end = out_.size();
  const std::string_view plain = std::string_view(out_).substr(start_);
  const std::size_t separators = chunks_ > 0 ? chunks_ - 1 : 0;
  std::size_t inner = CountBars(plain) - separators;
  if (inner == 0 && !LooksEscaped(plain, esc_mark_)) return;

  // 2. The token, chosen from the plain record, and the trailer at the new
  // end: the record grows by the trailer and by what each token adds to the
  // bar it stands for.
  const std::string token = TXT_UnusedToken(plain, 2, '|', 0);
  const std::size_t grow = inner * (token.size() - 1);
  out_.resize(end + grow + esc_mark_.size() + token.size());
  char* const p = out_.data();
  esc_mark_.copy(p + end + grow, esc_mark_.size());
  token.copy(p + end + grow + esc_mark_.size(), token.size());

  // 3. From the end back to the first inner bar, byte by byte (the stretches
  // between bars are short): each separator stays a bar and each other bar
  // becomes the token; before the first inner bar nothing moves.
  std::size_t src = end, dst = end + grow;
  std::size_t seps_left = separators;
  while (inner > 0) {
    const char c = p[--src];
    if (c != '|') {
      p[--dst] = c;
    } else if (seps_left > 0 && SeparatorAt(seps_left - 1) == src - start_) {
      --seps_left;
      p[--dst] = '|';
    } else {
      for (std::size_t k = token.size(); k-- > 0;) p[--dst] = token[k];
      --inner;
    }
  }
}

std::size_t CHUNK_SplitRaw(std::string_view text, std::span<std::string_view> chunks_OUT,
                           std::string_view& token_OUT) {
  token_OUT = {};
  if (text.empty() || chunks_OUT.empty()) return 0;
  std::string_view body;
  if (!EscTrailer(text, CHUNK_EscMark, token_OUT, body)) body = text;
  std::size_t n = 0;
  ScanPlain(body, kBar, 0, [&](std::string_view raw) {
    chunks_OUT[n++] = raw;
    return n < chunks_OUT.size();
  });
  return n;
}

std::string_view CHUNK_Unescape(std::string_view raw, std::string_view token, std::string& scratch) {
  if (token.empty() || raw.find(token) == std::string_view::npos) return raw;
  scratch = ReplaceAll(raw, token, kBar);
  return scratch;
}

std::string CHUNK_JoinI(const VbArray<std::int16_t>& values, std::int32_t first) {
  return JoinNumbers(values, first);
}

std::string CHUNK_JoinL(const VbArray<std::int32_t>& values, std::int32_t first) {
  return JoinNumbers(values, first);
}

std::string CHUNK_Join14(const Join14Request& req) {
  std::string out = req.first;
  out.push_back('|');
  out.append(req.second);
  const std::size_t n = std::min(req.further.size(), kJoin14Further);
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& a = req.further[k];
    if (a == kBar) continue;
    out.push_back('|');
    out.append(a);
  }
  return out;
}

// --- Searching and counting --------------------------------------------------------

std::int32_t CHUNK_FindX(std::string_view text, std::string_view item, std::string_view sep,
                         std::string_view exclude, VbBool case_flag) {
  if (text.empty()) return -1;
  std::int32_t index = 0, found = -1;
  const std::string wanted = case_flag ? std::string(item) : runtime::LCase(item);
  ForEachChunk(text, sep, exclude, CHUNK_EscMark, 0, [&](std::string&& chunk) {
    ++index;
    if ((case_flag ? chunk : runtime::LCase(chunk)) == wanted) {
      found = index;
      return false;
    }
    return true;
  });
  return found;
}

std::int32_t CHUNK_Find(std::string_view text, std::string_view item, VbBool case_flag) {
  return CHUNK_FindX(text, item, kBar, CHUNK_NoExclude, case_flag);
}

VbBool CHUNK_InList(std::string_view item, std::string_view list, std::string_view sep,
                    std::string_view exclude, VbBool case_flag) {
  std::string padded;
  padded.append(sep).append(list).append(sep);
  std::string wanted(sep);
  if (CHUNK_IsBracketMode(exclude)) {
    wanted.append(runtime::Left(exclude, 1)).append(item).append(runtime::Right(exclude, 1));
  } else {
    wanted.append(item);
  }
  wanted.append(sep);
  return ToVbBool(InStr(padded, wanted, TXT_CmpMode(case_flag)) > 0);
}

std::int32_t CHUNK_Count(std::string_view text) {
  if (text.empty()) return 0;
  std::string_view token, body;
  if (EscTrailer(text, CHUNK_EscMark, token, body)) {
    // The trailer's own bars are no separators: count the chunks of the body.
    return static_cast<std::int32_t>(std::count(body.begin(), body.end(), '|')) + 1;
  }
  return static_cast<std::int32_t>(std::count(text.begin(), text.end(), '|')) + 1;
}

std::string CHUNK_Rejoin(std::string_view text, std::string_view sep, std::string_view exclude,
                         std::int32_t max_len, std::string_view joiner, std::string_view suffix) {
  VbArray<std::string> chunks;
  CHUNK_SplitX(text, sep, exclude, chunks, 0);
  std::string out = chunks(0);
  for (std::int32_t i = 1; i <= chunks.UBound(); ++i) {
    out.append(joiner).append(chunks(i));
    if (max_len > 0 && static_cast<std::int64_t>(out.size()) > max_len) {
      out.resize(static_cast<std::size_t>(max_len));
      out.append(suffix);
      break;
    }
  }
  return out;
}

// --- Item lists ------------------------------------------------------------------

namespace {

constexpr std::string_view kMsgBadUqOpt = "Internal parameter err Chunks/0088";
constexpr std::string_view kMsgNotUnique = "Item already exists. List can contain unique items only.";

void MsgOK(std::string_view msg) { MB_Msg(std::string(msg), "0", "", ""); }

// A token of two equal characters, kept from lists written before tokens
// avoided them, is ambiguous next to that character in an item ("d!|e" with
// "!!" would read back as "d|!e"): such an item needs a new token.
bool AmbiguousToken(std::string_view token, std::string_view item) {
  return token.size() == 2 && token[0] == token[1] && item.find(token[0]) != std::string_view::npos;
}

std::string AddPlain(std::string_view list, std::string_view item, std::string_view sep,
                     std::optional<CompareMode> test, VbBool msg_flag, VbBool first_flag,
                     VbBool& added_OUT, std::string_view esc_mark) {
  std::string_view old_token, body;
  const bool had_trailer = EscTrailer(list, esc_mark, old_token, body);
  if (!had_trailer) body = list;

  if (test) {
    std::string padded = std::string(sep) + std::string(body) + std::string(sep);
    std::string cmp_item = had_trailer ? ReplaceAll(item, sep, old_token) : std::string(item);
    if (InStr(padded, std::string(sep) + cmp_item + std::string(sep), *test) > 0) {
      if (msg_flag) MsgOK(kMsgNotUnique);
      added_OUT = kFalse;
      return std::string(list);
    }
  }

  std::string_view joiner = body.empty() ? std::string_view{} : sep;
  auto assemble = [&](std::string_view b, std::string_view it) {
    std::string out;
    if (first_flag) {
      out.append(it).append(joiner).append(b);
    } else {
      out.append(b).append(joiner).append(it);
    }
    return out;
  };

  bool trailer = had_trailer;
  bool new_token = had_trailer ? Contains(item, old_token) || AmbiguousToken(old_token, item)
                               : Contains(item, sep);
  trailer = trailer || new_token;
  if (!trailer) {
    std::string out = assemble(body, item);
    // Unescaped, the new list must not end like a trailer (see CHUNK_JoinX).
    if (sep.empty() || !LooksEscaped(out, esc_mark)) return out;
    trailer = new_token = true;
  }

  std::string token(old_token);
  std::string new_body(body);
  if (new_token) {
    token = TXT_UnusedToken(std::string(body) + std::string(item), 2,
                            sep.empty() ? 0 : static_cast<unsigned char>(sep[0]), 0);
    if (had_trailer) new_body = ReplaceAll(body, old_token, token);
  }
  std::string out = assemble(new_body, ReplaceAll(item, sep, token));
  out.append(esc_mark).append(token);
  return out;
}

std::string AddBracketed(std::string_view list, std::string_view item, std::string_view sep,
                         ChunkExclSpec br, std::optional<CompareMode> test, VbBool msg_flag,
                         VbBool first_flag, VbBool& added_OUT) {
  const std::string_view open(&br.open, 1), close(&br.close, 1);
  std::string_view old_t1, old_t2, body;
  const bool had_trailer = BrTrailer(list, br.open, old_t1, old_t2, body);
  if (!had_trailer) body = list;

  if (test) {
    std::string padded = std::string(sep) + std::string(body) + std::string(sep);
    std::string cmp_item = had_trailer ? ReplaceBoth(item, open, old_t1, close, old_t2) : std::string(item);
    std::string s(sep);
    if (InStr(padded, s + std::string(open) + cmp_item + std::string(close) + s, *test) > 0 ||
        InStr(padded, s + cmp_item + s, *test) > 0) {
      if (msg_flag) MsgOK(kMsgNotUnique);
      added_OUT = kFalse;
      return std::string(list);
    }
  }

  const bool new_tokens = had_trailer ? (Contains(item, old_t1) || Contains(item, old_t2) ||
                                         AmbiguousToken(old_t1, item) || AmbiguousToken(old_t2, item))
                                      : (Contains(item, open) || Contains(item, close));
  const bool trailer = had_trailer || new_tokens;
  std::string t1(old_t1), t2(old_t2);
  std::string new_body(body);
  if (new_tokens) {
    const std::int32_t code_open = static_cast<unsigned char>(br.open);
    const std::int32_t code_close = static_cast<unsigned char>(br.close);
    std::string body_item = std::string(body) + std::string(item);
    t1 = TXT_UnusedToken(body_item, 2, code_open, code_close);
    t2 = TXT_UnusedToken(t1 + body_item, 2, code_open, code_close);
    if (had_trailer) new_body = ReplaceBoth(body, old_t1, t1, old_t2, t2);
  }
  std::string wrapped(open);
  wrapped.append(trailer ? ReplaceBoth(item, open, t1, close, t2) : std::string(item));
  wrapped.append(close);

  std::string_view joiner = new_body.empty() ? std::string_view{} : sep;
  std::string out;
  if (first_flag) {
    out.append(wrapped).append(joiner).append(new_body);
  } else {
    out.append(new_body).append(joiner).append(wrapped);
  }
  if (trailer) out.append(open).append(open).append(t1).append(t2);
  return out;
}

}  // namespace

std::string CHUNK_AddItem(std::string_view list, std::string_view item, std::string_view sep,
                          std::string_view exclude, std::int16_t uq_opt, VbBool msg_flag,
                          VbBool first_flag, VbBool& added_OUT, std::string_view esc_mark) {
  std::optional<CompareMode> test;
  switch (uq_opt) {
    case kUqNone: break;
    case kUqExact: test = vbBinaryCompare; break;
    case kUqIgnoreCase: test = vbTextCompare; break;
    default: MsgOK(kMsgBadUqOpt); break;
  }
  added_OUT = kTrue;
  if (!CHUNK_IsBracketMode(exclude)) {
    return AddPlain(list, item, sep, test, msg_flag, first_flag, added_OUT, esc_mark);
  }
  return AddBracketed(list, item, sep, CHUNK_BracketPair(exclude), test, msg_flag, first_flag,
                      added_OUT);
}

std::string CHUNK_AddItems(std::string& list_INOUT, std::string_view items, std::string_view sep,
                           std::string_view exclude, std::int16_t uq_opt, VbBool msg_flag,
                           VbBool first_flag, VbBool& any_added_OUT, std::string_view esc_mark) {
  any_added_OUT = kFalse;
  if (items.empty()) return list_INOUT;
  VbArray<std::string> chunks;
  CHUNK_SplitX(items, sep, exclude, chunks, 1, esc_mark);
  const VbBool msg = ToVbBool(msg_flag == kTrue);
  const VbBool first = ToVbBool(first_flag == kTrue);
  for (const std::string& item : chunks.Items()) {
    VbBool added = kFalse;
    list_INOUT = CHUNK_AddItem(list_INOUT, item, sep, exclude, uq_opt, msg, first, added, esc_mark);
    if (added) any_added_OUT = kTrue;
  }
  return list_INOUT;
}

std::string CHUNK_RemoveItem(std::string& list_INOUT, std::string_view item, std::string_view sep,
                             std::string_view exclude, VbBool case_flag, VbBool& found_OUT,
                             std::string& positions_OUT) {
  found_OUT = kFalse;
  positions_OUT.clear();
  VbArray<std::string> chunks;
  CHUNK_SplitX(list_INOUT, sep, exclude, chunks, 1);
  const VbBool exact = ToVbBool(case_flag == kTrue);
  std::vector<std::string> kept;
  for (std::int32_t i = chunks.LBound(); i <= chunks.UBound(); ++i) {
    if (TXT_Eq(chunks(i), item, exact)) {
      if (found_OUT) positions_OUT.push_back('|');
      positions_OUT.append(std::to_string(i));
      found_OUT = kTrue;
    } else {
      kept.push_back(std::move(chunks(i)));
    }
  }
  if (!found_OUT) return list_INOUT;
  if (kept.empty()) {
    list_INOUT.clear();
  } else {
    VbArray<std::string> rest;
    rest.Assign(0, std::move(kept));
    list_INOUT = CHUNK_JoinX(rest, sep, exclude, 0, false, CHUNK_EscMark);
  }
  return list_INOUT;
}

void CHUNK_UpdInList(L_ListS& list, const UpdInListRequest& req, UpdInListResult& result) {
  const std::string current = L_GetS(list, req.index, req.default_text);
  VbBool added = kFalse;
  const std::string updated = CHUNK_AddItem(current, req.item, req.sep, req.exclude, req.uq_opt,
                                            req.msg_flag, req.first_flag, added, req.esc_mark);
  L_PutS(list, req.index, updated, kUqNone, result.index, result.out_of_space, result.appended);
  result.changed = added;
}

void CHUNK_Append(std::string& list_INOUT, std::string_view item) {
  // An item that is a piece of the list itself is copied first: the list
  // may move as it grows.
  const std::less_equal<const char*> at_or_before;
  if (!item.empty() && at_or_before(list_INOUT.data(), item.data()) &&
      at_or_before(item.data(), list_INOUT.data() + list_INOUT.size())) {
    CHUNK_Append(list_INOUT, std::string(item));
    return;
  }
  if (!Contains(item, kBar) && !LooksEscaped(list_INOUT, CHUNK_EscMark)) {
    // The quick form is added in place (a list built item by item is not
    // copied whole at every item); it must not end like a trailer, else it
    // is taken back and the joiner escapes it.
    const std::size_t kept = list_INOUT.size();
    if (kept > 0) list_INOUT.push_back('|');
    list_INOUT.append(item);
    if (!LooksEscaped(list_INOUT, CHUNK_EscMark)) return;
    list_INOUT.resize(kept);
  }
  VbArray<std::string> chunks;
  if (list_INOUT.empty()) {
    chunks.Assign(0, {std::string(item)});
  } else {
    CHUNK_Split(list_INOUT, chunks, 0);
    chunks.Items().emplace_back(item);
  }
  list_INOUT = CHUNK_Join(chunks, 0);
}

// --- Other -----------------------------------------------------------------------------

VbBool IsTrueTxt(std::string_view text) {
  std::string t = runtime::Trim(text);
  return ToVbBool(!(t.empty() || t == "0" || t == "False"));
}

void SepNbspBars(std::string& sep_OUT) { sep_OUT = "\xA0||\xA0"; }

}  // namespace velto
