/*
 * Turns the raw bytes of an HTTP response into header text, a parsed head and decoded body bytes.
 * A caller feeds reads to HeaderReader until its state is kDone, passes the text to
 * ParseResponseHead, and gives the bytes left over from that last read to BodyDecoder, which was
 * reset with the head's chunked flag and length. HeaderReader and BodyDecoder keep their position
 * in members, so each needs a Reset before the next response. The number readers share one
 * ceiling, the largest signed 64-bit value.
 */
#include "fetcher/http_response.h"

#include <algorithm>
#include <limits>

#include "fetcher/w_inetgetsub.h"
#include "runtime/text.h"

namespace velto {

namespace {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();



}  // namespace

// ---------------------------------------------------------------- header

void HeaderReader::Reset() {
  // Needed before another response: Feed takes nothing once the state has left kPending.
  state_ = State::kPending;
  text_.clear();
}

// Appends first, then searches, so a separator split across reads is found in text_. With "A\r\n"
// held and "\r\nxy" arriving, the match is at index 4, text_ is cut to "A" and the result is 4 + 1
// - 3 = 2, which leaves "xy" as body.
std::size_t HeaderReader::Feed(std::string_view data) {
  if (state_ != State::kPending) return 0;
  const std::size_t before = text_.size();
  // Never hold more than the cap plus the longest separator.
  const std::size_t room = kMaxHeaderBytes + 4 - before;
  // While pending, text_ is at most kMaxHeaderBytes long, so room cannot wrap below zero. The 4
  // extra bytes let a header of exactly the cap still show its whole CR LF CR LF.
  text_.append(data.substr(0, std::min(room, data.size())));
  // Only a LF can complete a separator; resume the search where the previous
  // read stopped (three bytes back, so a separator split across reads is
  // still seen).
  const std::size_t from = before >= 3 ? before - 3 : 0;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < text_.size(); ++i) {
    if (text_[i] != '\n') continue;
    std::size_t start = std::string::npos;
    if (text_[i - 1] == '\n') {
      start = i - 1;
    } else if (i >= 3 && text_[i - 1] == '\r' && text_[i - 2] == '\n' && text_[i - 3] == '\r') {
      start = i - 3;
    }
    if (start == std::string::npos) continue;
    // A separator that starts beyond the cap does not count; text_ is then longer than the cap, so
    // the check after the loop sets kTooLarge.
    if (start > kMaxHeaderBytes) break;
    text_.resize(start);
    state_ = State::kDone;
    return i + 1 - before;
  }
  // If the append was cut short, text_ is 4 bytes over the cap and ends here as kTooLarge. A
  // reader that is still pending has therefore stored all of `data`.
  if (text_.size() > kMaxHeaderBytes) state_ = State::kTooLarge;
  return data.size();
}

// ---------------------------------------------------------------- head

bool ReadDecimal(std::string_view text, std::int64_t& value_OUT) {
  // Set first, so a caller that gets false finds 0 here.
  value_OUT = 0;
  std::size_t i = 0;
  while (i < text.size() && runtime::IsSpaceOrTab(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t whole = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Tests before multiplying, so whole never passes kMaxCount: 922337203685477580 may take a 7
    // as its next digit but not an 8. The loop still runs over the remaining digits after an
    // overflow.
    if (whole > (static_cast<std::uint64_t>(kMaxCount) - digit) / 10) {
      overflow = true;
    } else {
      whole = whole * 10 + digit;
    }
  }
  if (overflow) return false;
  // The fraction only decides the rounding: half to even.
  if (i < text.size() && text[i] == '.') {
    ++i;
    const std::size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    const std::string_view fraction = text.substr(first, i - first);
    bool round_up = false;
    if (!fraction.empty() && fraction[0] >= '5') {
      // A half is exact when only zeros follow the 5. So "2.5" gives 2, "3.5" gives 4 and "2.51"
      // gives 3.
      const bool exact_half =
          fraction[0] == '5' && fraction.find_first_not_of('0', 1) == std::string_view::npos;
      round_up = !exact_half || (whole % 2 == 1);
    }
    if (round_up) {
      if (whole == static_cast<std::uint64_t>(kMaxCount)) return false;
      ++whole;
    }
  }
  // The sign is applied after rounding, so "-2.5" gives -2. The lowest result is -kMaxCount, which
  // keeps the negation in range.
  value_OUT = negative ? -static_cast<std::int64_t>(whole) : static_cast<std::int64_t>(whole);
  return true;
}

namespace {

// One Content-Length field. Its value may be a list ("6, 6"); every element
// is decimal digits after optional blanks (a sign, letters or no digits at
// all make it unusable, as does a value beyond 64 bits). Elements and
// fields that name different lengths conflict; the same length repeated is
// one length. Once a field was unusable or conflicting the head keeps that.
void ReadContentLength(std::string_view value, ResponseHead& head, bool& seen_INOUT) {
  std::size_t start = 0;
  bool any = false;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    const std::string_view element =
        value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::size_t first = element.find_first_not_of(" \t");
    // Empty elements of a list ("6,,6" or a trailing comma) count for
    // nothing; a field with no element at all is unusable.
    if (first != std::string_view::npos || comma == std::string_view::npos) {
      std::int64_t length = 0;
      if (first == std::string_view::npos) {
        // Reached only at the last element: "6," passes because `any` is already true, while ","
        // or an empty value is marked bad.
        if (!any) head.bad_content_length = true;
      } else if (element[first] < '0' || element[first] > '9' || !ReadDecimal(element, length)) {
        head.bad_content_length = true;
      } else if (seen_INOUT && length != head.content_length) {
        head.conflicting_content_length = true;
      } else {
        head.content_length = length;
        seen_INOUT = true;
      }
      any = any || first != std::string_view::npos;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The flags are never cleared, so this also discards a length stored after a failure: a field
  // "x" followed by a field "6" still ends at -1.
  if (head.bad_content_length || head.conflicting_content_length) head.content_length = -1;
}

}  // namespace

ResponseHead ParseResponseHead(std::string_view header) {
  ResponseHead head;
  bool length_seen = false;
  std::string rest(header);
  const std::string status_line = WIG_TakeLine(rest);
  while (!rest.empty()) {
    const std::string line = WIG_TakeLine(rest);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Names are compared in lower case and exactly: no trimming.
    const std::string name = runtime::LCase(std::string_view(line).substr(0, colon));
    // A view into `line`, valid for this pass of the loop only; whatever the head keeps has to be
    // copied out.
    const std::string_view value = std::string_view(line).substr(colon + 1);
    if (name == "content-length") {
      ReadContentLength(value, head, length_seen);
    } else if (name == "location") {
      head.location = runtime::Trim(value);
    } else if (name == "transfer-encoding") {
      head.transfer_encoding_seen = true;
      // The last such field decides. "gzip, chunked" leaves chunked false, with
      // transfer_encoding_seen telling that the field was there.
      head.chunked = runtime::LCase(runtime::Trim(value)) == "chunked";
    } else if (name == "content-type") {
      head.content_type = runtime::LCase(runtime::Trim(value));
    }
  }

  // The code stands between the first blank and the next one, which must be
  // at least two characters further on (a status line needs its reason text).
  const std::size_t first = status_line.find(' ');
  const std::size_t second = first == std::string::npos ? std::string::npos
                                                        : status_line.find(' ', first + 1);
  // In "HTTP/1.1 200 OK" the blanks are at 8 and 12, so the code is the 3 characters from 9.
  // "HTTP/1.1 200" has no second blank and is unreadable. The fields were parsed earlier, so they
  // stay filled in even then.
  if (second == std::string::npos || second - first < 2) {
    head.status = kStatusUnreadable;
    head.kind = StatusKind::kUnreadable;
    return head;
  }
  std::int64_t code = 0;
  if (!ReadDecimal(std::string_view(status_line).substr(first + 1, second - first - 1), code) ||
      code < std::numeric_limits<std::int32_t>::min() ||
      code > std::numeric_limits<std::int32_t>::max()) {
    head.status = kStatusUnreadable;
    head.kind = StatusKind::kUnreadable;
    return head;
  }
  head.status = static_cast<std::int32_t>(code);
  if (code >= 100 && code <= 299) {
    head.kind = StatusKind::kSuccess;
  } else if (code >= 300 && code <= 399) {
    head.kind = StatusKind::kRedirect;
  } else if (code == 401) {
    head.kind = StatusKind::kAuthNeeded;
  } else if (code == 403) {
    head.kind = StatusKind::kForbidden;
  } else if (code == 404) {
    head.kind = StatusKind::kSuccess;
  } else {
    head.kind = StatusKind::kInvalid;
  }
  return head;
}

bool HasEmptyBody(const ResponseHead& head) {
  // These two statuses never carry a body, whatever the length fields say. Otherwise chunked
  // overrides the length, and -1 (absent, bad or conflicting) does not count as empty.
  if (head.status == 204 || head.status == 304) return true;
  return !head.chunked && head.content_length == 0;
}

// ---------------------------------------------------------------- body

void BodyDecoder::Reset(bool chunked, std::int64_t content_length) {
  chunked_ = chunked;
  content_length_ = content_length;
  decoded_ = 0;
  status_ = Status::kMore;
  state_ = ChunkState::kSizeLead;
  size_ = 0;
  left_ = 0;
  line_bytes_ = 0;
  error_ = ChunkError::kNone;
  // A plain body of length 0 is complete without any Feed call. A chunked one ignores
  // content_length and must still deliver its last chunk.
  if (!chunked_ && content_length_ == 0) status_ = Status::kComplete;
}

BodyDecoder::Status BodyDecoder::Feed(std::string_view in, std::string& out) {
  // kComplete and kMalformed are final until Reset. Bytes decoded before an error stay in `out`.
  if (status_ != Status::kMore) return status_;
  status_ = chunked_ ? FeedChunked(in, out) : FeedPlain(in, out);
  return status_;
}

BodyDecoder::Status BodyDecoder::FeedPlain(std::string_view in, std::string& out) {
  if (content_length_ < 0) {
    out.append(in);
    decoded_ += static_cast<std::int64_t>(in.size());
    return Status::kMore;
  }
  // Positive here, since Feed only gets this far while the body is incomplete. The minimum is
  // taken in 64 bits before narrowing, so a length larger than size_t is not truncated.
  const auto wanted = static_cast<std::uint64_t>(content_length_ - decoded_);
  const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, in.size()));
  out.append(in.substr(0, take));
  decoded_ += static_cast<std::int64_t>(take);
  return decoded_ >= content_length_ ? Status::kComplete : Status::kMore;
}

// Runs at the LF of a size line. On kComplete the caller must return at once, or its loop would go
// on to read the trailers as chunks.
BodyDecoder::Status BodyDecoder::EndSizeLine() {
  line_bytes_ = 0;
  if (size_ == 0) return Status::kComplete;  // last chunk; trailers are ignored
  left_ = size_;
  state_ = ChunkState::kData;
  return Status::kMore;
}

BodyDecoder::Status BodyDecoder::Malformed(ChunkError error) {
  error_ = error;
  return Status::kMalformed;
}

// One step per byte, except for chunk data, which is copied in runs. For "4\r\nabcd\r\n0\r\n" the
// digit sets size_ to 4, the LF moves to kData, four bytes are copied, the line end leads back to
// kSizeLead, and the LF after "0" completes the body.
BodyDecoder::Status BodyDecoder::FeedChunked(std::string_view in, std::string& out) {
  std::size_t i = 0;
  while (i < in.size()) {
    if (state_ == ChunkState::kData) {
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left_, in.size() - i));
      out.append(in.substr(i, take));
      decoded_ += static_cast<std::int64_t>(take);
      left_ -= take;
      i += take;
      // The line end after the data may only come with the next read, so waiting for it is a state
      // of its own.
      if (left_ == 0) state_ = ChunkState::kDataCR;
      continue;
    }
    const char c = in[i++];
    // Blank lines are not reset here: they count towards the size line that
    // follows them.
    if (state_ <= ChunkState::kSizeLF && ++line_bytes_ > kMaxChunkLineBytes) {
      // The test above depends on the order of ChunkState: all size-line states must stay in front
      // of kData. The line end counts too, so byte 4097 is the first one refused.
      return Malformed(ChunkError::kLineTooLong);
    }
    switch (state_) {
      case ChunkState::kSizeLead:
        if (runtime::IsSpaceOrTab(c) || c == '\n') break;  // a lone LF ends a blank line
        if (c == '\r') {
          state_ = ChunkState::kBlankLF;
          break;
        }
        if (runtime::HexDigitValue(c) < 0) return Malformed(ChunkError::kSizeNotHex);
        size_ = 0;
        state_ = ChunkState::kSizeDigits;
        // The same byte is also the first digit, so it must go on into the next case.
        [[fallthrough]];
      case ChunkState::kSizeDigits: {
        const int digit = runtime::HexDigitValue(c);
        if (digit >= 0) {
          // Same guard as in ReadDecimal, in base 16: 7fffffffffffffff is the largest size
          // accepted.
          if (size_ > (static_cast<std::uint64_t>(kMaxCount) - static_cast<unsigned>(digit)) / 16) {
            return Malformed(ChunkError::kSizeTooLarge);
          }
          size_ = size_ * 16 + static_cast<unsigned>(digit);
          break;
        }
        state_ = ChunkState::kSizeTail;
        // The byte that ended the digits may itself be ";", CR or LF, so kSizeTail has to handle
        // it now; a break would lose it.
        [[fallthrough]];
      }
      case ChunkState::kSizeTail:
        if (runtime::IsSpaceOrTab(c)) break;
        if (c == ';') {
          state_ = ChunkState::kExtension;
        } else if (c == '\r') {
          state_ = ChunkState::kSizeLF;
        } else if (c == '\n') {
          if (EndSizeLine() == Status::kComplete) return Status::kComplete;
        } else {
          return Malformed(ChunkError::kJunkAfterSize);
        }
        break;
      case ChunkState::kExtension:
        if (c == '\n') {
          if (EndSizeLine() == Status::kComplete) return Status::kComplete;
        } else if (c == '\r') {
          state_ = ChunkState::kSizeLF;
        }
        break;
      case ChunkState::kBlankLF:
        if (c != '\n') return Malformed(ChunkError::kBareCR);
        state_ = ChunkState::kSizeLead;
        break;
      case ChunkState::kSizeLF:
        if (c != '\n') return Malformed(ChunkError::kBareCR);
        if (EndSizeLine() == Status::kComplete) return Status::kComplete;
        break;
      case ChunkState::kDataCR:
        if (c == '\r') {
          state_ = ChunkState::kDataLF;
        } else if (c == '\n') {
          state_ = ChunkState::kSizeLead;
        } else {
          return Malformed(ChunkError::kDataNotEnded);
        }
        break;
      case ChunkState::kDataLF:
        if (c != '\n') return Malformed(ChunkError::kDataBareCR);
        state_ = ChunkState::kSizeLead;
        break;
      // Handled before the switch; listed so that the switch names every state.
      case ChunkState::kData:
        break;
    }
  }
  return Status::kMore;
}

std::string_view ChunkErrorText(ChunkError error) {
  switch (error) {
    case ChunkError::kNone: return "no error";
    case ChunkError::kLineTooLong: return "chunk size line too long";
    case ChunkError::kSizeNotHex: return "chunk size not hexadecimal";
    case ChunkError::kSizeTooLarge: return "chunk size beyond a 64-bit count";
    case ChunkError::kJunkAfterSize: return "unexpected byte after the chunk size";
    case ChunkError::kBareCR: return "CR without LF in a chunk size line";
    case ChunkError::kDataNotEnded: return "chunk data longer than its size";
    case ChunkError::kDataBareCR: return "CR without LF after the chunk data";
  }
  // Reached only for a value outside the enumeration. The returned views refer to string literals,
  // so they stay valid.
  return "unknown";
}

}  // namespace velto
