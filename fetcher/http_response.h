// Reading an HTTP/1.1 response as it arrives from the socket: the header up
// to its empty line, the status line and the four header fields the fetcher
// uses, and the body (plain, bounded by Content-Length, or chunked). Every
// reader here is a resumable state machine over bytes, so a response may be
// split at any byte between reads and decodes to the same result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto {

// A header that has not ended after this many bytes fails the fetch.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// A chunk-size line (digits, blanks and extensions) longer than this is
// malformed.
inline constexpr std::size_t kMaxChunkLineBytes = 4096;

// Collects the response header across reads. The header ends at the first
// CR LF CR LF or LF LF, whichever comes first.
class HeaderReader {
 public:
  enum class State { kPending, kDone, kTooLarge };

  void Reset();
  // Takes bytes of the response; returns how many of them belong to the
  // header (separator included). Once the state is kDone the remaining bytes
  // of `data` are the first body bytes. Nothing is taken in other states.
  std::size_t Feed(std::string_view data);

  State state() const { return state_; }
  // The header text so far; once done, without the separator.
  const std::string& text() const { return text_; }

 private:
  State state_ = State::kPending;
  std::string text_;
};

// How the fetcher treats a response by its status.
enum class StatusKind {
  kSuccess,      // 1xx, 2xx, and 404 (the server's page becomes the body);
                 // the client skips interim 1xx responses other than 101
  kRedirect,     // 3xx
  kAuthNeeded,   // 401
  kForbidden,    // 403
  kInvalid,      // any other status
  kUnreadable,   // no code between two blanks on the status line
};

// What the fetcher takes from a complete header.
struct ResponseHead {
  std::int32_t status = 0;           // 999 when the status line is unreadable
  StatusKind kind = StatusKind::kUnreadable;
  std::int64_t content_length = -1;  // -1 when absent
  // Present but no usable length: no digits after the blanks (a sign,
  // letters, nothing) or beyond 64 bits.
  bool bad_content_length = false;
  // Content-Length given more than once (in several fields or as a list in
  // one) with values that differ: the body's end cannot be known, so the
  // response is refused (RFC 9110 section 8.6, RFC 9112 section 6.3).
  bool conflicting_content_length = false;
  std::string location;              // trimmed, case kept
  std::string content_type;          // trimmed, lower case, parameters kept
  bool transfer_encoding_seen = false;
  bool chunked = false;              // Transfer-Encoding is exactly "chunked"
};

inline constexpr std::int32_t kStatusUnreadable = 999;
inline constexpr std::int32_t kStatusRedirectWithoutLocation = 998;

// Parses the header text (status line and fields, without the empty line).
ResponseHead ParseResponseHead(std::string_view header);

// True when a response with this head has no body at all, so the fetch is
// complete as soon as the header has arrived.
bool HasEmptyBody(const ResponseHead& head);

// Reads the numeric value at the start of a text the way the fetcher reads
// header numbers: blanks skipped, an optional sign, decimal digits and an
// optional fraction, rounded half to even; stops at the first character that
// cannot belong to the number; 0 when there is none. Returns false when the
// value does not fit in 64 bits.
bool ReadDecimal(std::string_view text, std::int64_t& value_OUT);

// Why a chunked body was refused as malformed.
enum class ChunkError : std::uint8_t {
  kNone,
  kLineTooLong,     // a size line (with the blank lines before it) beyond kMaxChunkLineBytes
  kSizeNotHex,      // the size line does not start with a hexadecimal digit
  kSizeTooLarge,    // the size does not fit a 64-bit count
  kJunkAfterSize,   // a byte other than a blank, ";" or the line end after the size
  kBareCR,          // a CR in a size or blank line not followed by LF
  kDataNotEnded,    // the chunk data is not followed by a line end
  kDataBareCR,      // the CR after the chunk data is not followed by LF
};
// A short English text for the error log ("chunk size not hexadecimal").
std::string_view ChunkErrorText(ChunkError error);

// Decodes a response body, plain or chunked, piece by piece. Decoded bytes
// are appended to the caller's buffer; the decoder itself keeps only a few
// counters and never holds body bytes.
//
// Chunked bodies are read strictly: each chunk is a hexadecimal size line
// (blanks around the digits and a ";" extension allowed), the data, and a
// line end; a size of 0 ends the body and trailers are ignored. Empty or
// blank lines in front of a size line are skipped; they count towards that
// size line's length limit, so an endless run of them is refused too. Line
// ends are CR LF or a lone LF.
class BodyDecoder {
 public:
  enum class Status { kMore, kComplete, kMalformed };

  // Starts a body. `content_length` below 0 means unknown (plain bodies then
  // end only when the connection closes).
  void Reset(bool chunked, std::int64_t content_length);
  // Decodes `in`, appending the body bytes to `out`. Bytes after the end of
  // the body (beyond Content-Length, after the last chunk) are dropped.
  Status Feed(std::string_view in, std::string& out);

  Status status() const { return status_; }
  bool chunked() const { return chunked_; }
  // True once the last chunk (a size of 0) has been read.
  bool last_chunk_seen() const { return chunked_ && status_ == Status::kComplete; }
  std::int64_t decoded() const { return decoded_; }
  // Once the status is kMalformed: what was wrong.
  ChunkError error() const { return error_; }

 private:
  enum class ChunkState {
    kSizeLead,    // blanks before the hex digits, or a blank line
    kBlankLF,     // CR seen on a line that was blank so far, LF expected
    kSizeDigits,  // hex digits of the size
    kSizeTail,    // blanks after the digits, before ";" or the line end
    kExtension,   // ";" and anything after it up to the line end
    kSizeLF,      // CR seen, LF expected
    kData,        // chunk data
    kDataCR,      // CR LF (or LF) after the data
    kDataLF,      // CR seen after the data, LF expected
  };

  Status FeedPlain(std::string_view in, std::string& out);
  Status FeedChunked(std::string_view in, std::string& out);
  Status EndSizeLine();
  Status Malformed(ChunkError error);

  bool chunked_ = false;
  std::int64_t content_length_ = -1;
  std::int64_t decoded_ = 0;
  Status status_ = Status::kMore;
  ChunkState state_ = ChunkState::kSizeLead;
  std::uint64_t size_ = 0;
  std::uint64_t left_ = 0;
  std::size_t line_bytes_ = 0;
  ChunkError error_ = ChunkError::kNone;
};

}  // namespace velto
