/*
 * Checks how an HTTP response is taken apart: splitting lines, finding the end of the header,
 * reading the status line and fields, and decoding plain or chunked bodies. HeaderReader and
 * BodyDecoder take bytes as they arrive, so the helpers FeedHeader and Decode cut an input into
 * pieces of a chosen size and pass them on in order. FeedHeader stops once the header is done,
 * Decode at the first status other than kMore. Where a test runs several piece sizes, the result
 * must be the same for each. Every run builds its own reader or decoder, so no state passes
 * between cases.
 */
#include "fetcher/http_response.h"

#include <gtest/gtest.h>

#include <string>

#include "fetcher/w_inetgetsub.h"

namespace velto {
namespace {

// A CR ends a line only together with the LF after it, so "a\rb\r\n" is the single line "a\rb".
// Text without a line end is taken whole and leaves nothing behind.
TEST(TakeLine, SplitsAtFirstCrLfOrLoneLf) {
  struct Case {
    std::string in, line, rest;
  } cases[] = {
      {"a\r\nb", "a", "b"},
      {"a\nb\r\n", "a", "b\r\n"},
      {"a\rb\r\n", "a\rb", ""},
      {"no break", "no break", ""},
      {"\r\n", "", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    // WIG_TakeLine shortens its argument in place, so the rest can be compared only after this
    // call.
    EXPECT_EQ(WIG_TakeLine(text), c.line) << c.in;
    EXPECT_EQ(text, c.rest) << c.in;
  }
}

// Feeds `data` to a header reader in pieces of `step` bytes; returns the body
// bytes that followed the header.
std::string FeedHeader(HeaderReader& reader, const std::string& data, std::size_t step) {
  // The step must be above zero, or the loop would never move on. The last piece may be shorter,
  // as substr stops at the end of the data.
  for (std::size_t at = 0; at < data.size(); at += step) {
    const std::string piece = data.substr(at, step);
    const std::size_t used = reader.Feed(piece);
    // The count from Feed covers the header bytes of this piece including the separator. The body
    // is therefore the tail of this piece plus the data that was never fed.
    if (reader.state() == HeaderReader::State::kDone) return piece.substr(used) + data.substr(at + piece.size());
  }
  return {};
}

TEST(HeaderReader, EndsAtSameByteWhateverTheSplit) {
  const std::string response =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\nhello";
  // The steps put a cut at every place inside the separator. The header with its CR LF CR LF takes
  // 63 of the 68 bytes: step 62 leaves the last LF to open the second piece, of which one byte is
  // used, and step 63 ends a piece exactly where the body begins.
  for (std::size_t step = 1; step <= response.size(); ++step) {
    HeaderReader reader;
    const std::string body = FeedHeader(reader, response, step);
    ASSERT_EQ(reader.state(), HeaderReader::State::kDone) << step;
    EXPECT_EQ(reader.text(), "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5") << step;
    EXPECT_EQ(body, "hello") << step;
  }
}

// In the last case the LF LF is found inside CR LF LF, so the CR before it stays in the header
// text.
TEST(HeaderReader, FirstSeparatorOfEitherKindEndsTheHeader) {
  struct Case {
    std::string in, header, body;
  } cases[] = {
      {"HTTP/1.0 200 OK\nA: b\n\nbody", "HTTP/1.0 200 OK\nA: b", "body"},
      // An LF LF in front of a later CR LF CR LF ends the header there.
      {"HTTP/1.0 200 OK\nA: b\n\nx\r\n\r\ny", "HTTP/1.0 200 OK\nA: b", "x\r\n\r\ny"},
      {"HTTP/1.0 200 OK\r\n\r\nx\n\ny", "HTTP/1.0 200 OK", "x\n\ny"},
      {"HTTP/1.0 200 OK\r\n\nbody", "HTTP/1.0 200 OK\r", "body"},
  };
  for (const Case& c : cases) {
    HeaderReader reader;
    // Feeding the input in one piece shows the reader both separators at once, so it must pick the
    // earlier one and not the kind it looks for first.
    const std::string body = FeedHeader(reader, c.in, c.in.size());
    EXPECT_EQ(reader.text(), c.header);
    EXPECT_EQ(body, c.body);
  }
}

TEST(HeaderReader, OversizedHeaderIsRefused) {
  HeaderReader reader;
  // Each filler line is 1012 bytes, so 70 of them come to 70840. No empty line is ever sent, which
  // leaves the size limit as the only way out of kPending.
  const std::string line = "X-Filler: " + std::string(1000, 'x') + "\r\n";
  reader.Feed("HTTP/1.1 200 OK\r\n");
  for (int i = 0; i < 70 && reader.state() == HeaderReader::State::kPending; ++i) reader.Feed(line);
  EXPECT_EQ(reader.state(), HeaderReader::State::kTooLarge);
  // The kept text may pass the limit by at most four bytes, the length of a CR LF CR LF.
  EXPECT_LE(reader.text().size(), kMaxHeaderBytes + 4);
}

// The kind tells how the reply is handled, not whether it is a 2xx: 404 counts as kSuccess. The
// code must have a blank after it, so "HTTP/1.1 200" is unreadable while "HTTP/1.1 200 " gives
// 200. A second blank before the code makes it unreadable too. Letters give status 0 and kInvalid,
// but a number too large to hold is unreadable.
TEST(ResponseHead, StatusLines) {
  struct Case {
    const char* line;
    std::int32_t status;
    StatusKind kind;
  } cases[] = {
      {"HTTP/1.1 200 OK", 200, StatusKind::kSuccess},
      {"HTTP/1.1 404 Not Found", 404, StatusKind::kSuccess},
      {"HTTP/1.1 301 Moved", 301, StatusKind::kRedirect},
      {"HTTP/1.1 302 Found", 302, StatusKind::kRedirect},
      {"HTTP/1.1 401 Unauthorized", 401, StatusKind::kAuthNeeded},
      {"HTTP/1.1 403 Forbidden", 403, StatusKind::kForbidden},
      {"HTTP/1.1 500 Internal Server Error", 500, StatusKind::kInvalid},
      {"HTTP/1.1 200", kStatusUnreadable, StatusKind::kUnreadable},
      {"HTTP/1.1 200 ", 200, StatusKind::kSuccess},
      {"HTTP/1.1  200 OK", kStatusUnreadable, StatusKind::kUnreadable},
      {"garbage", kStatusUnreadable, StatusKind::kUnreadable},
      {"HTTP/1.1 abc OK", 0, StatusKind::kInvalid},
      {"HTTP/1.1 99999999999999999999 OK", kStatusUnreadable, StatusKind::kUnreadable},
  };
  for (const Case& c : cases) {
    const ResponseHead head = ParseResponseHead(c.line);
    EXPECT_EQ(head.status, c.status) << c.line;
    EXPECT_EQ(head.kind, c.kind) << c.line;
  }
}

TEST(ResponseHead, FieldsByExactLowerCaseName) {
  const ResponseHead head = ParseResponseHead(
      "HTTP/1.1 302 Found\r\n"
      "LOCATION:  http://Example.com/New  \r\n"
      "Content-Type: Text/HTML; Charset=UTF-8\r\n"
      "Content-Length: 12\r\n"
      "Content-Length : 99\r\n"  // a blank before ":" is another name
      "no colon here\r\n"
      "Transfer-Encoding: gzip, chunked");
  // Blanks around a value are dropped. The location keeps its case, since paths can depend on it,
  // while the content type is lowered for comparing.
  EXPECT_EQ(head.location, "http://Example.com/New");
  EXPECT_EQ(head.content_type, "text/html; charset=utf-8");
  EXPECT_EQ(head.content_length, 12);
  EXPECT_TRUE(head.transfer_encoding_seen);
  // Only a value that is "chunked" as a whole, in any case, sets the flag. In "gzip, chunked" the
  // field is noted as seen but the body is not marked as chunked.
  EXPECT_FALSE(head.chunked);
  EXPECT_TRUE(ParseResponseHead("HTTP/1.1 200 OK\nTransfer-Encoding:  Chunked ").chunked);
}

// The number at the start of the value counts and text after it is ignored. Fractions round half
// to even: 2.5 gives 2 and 3.5 gives 4. A length of -1 means none is known, and any sign makes the
// value bad, even in "-0".
TEST(ResponseHead, ContentLengthValues) {
  struct Case {
    const char* value;
    std::int64_t length;
    bool bad;
  } cases[] = {
      {" 20", 20, false},   {"20abc", 20, false}, {"2.5", 2, false},
      {"3.5", 4, false},    {"5000000000", 5000000000, false},
      // No usable length: beyond 64 bits, signed, not a number, empty.
      {"99999999999999999999", -1, true}, {"-6", -1, true}, {" -0", -1, true},
      {"+6", -1, true},     {"abc", -1, true},   {"", -1, true}, {" \t", -1, true},
  };
  for (const Case& c : cases) {
    const ResponseHead head = ParseResponseHead(std::string("HTTP/1.1 200 OK\r\nContent-Length:") + c.value);
    EXPECT_EQ(head.content_length, c.length) << c.value;
    EXPECT_EQ(head.bad_content_length, c.bad) << c.value;
  }
}

// Content-Length given more than once: the same length repeated (in several
// fields or as a list) is that length; differing lengths leave the body's end
// unknown.
TEST(ResponseHead, RepeatedContentLength) {
  // Empty list items are skipped, so "6,,6," is 6, but "," holds no item at all and is bad. Once
  // two lengths differ the conflict stays, even if a later field repeats the first one.
  struct Case {
    const char* fields;
    std::int64_t length;
    bool conflicting;
    bool bad;
  } cases[] = {
      {"Content-Length: 6\r\nContent-Length: 6", 6, false, false},
      {"Content-Length: 6, 6", 6, false, false},
      {"Content-Length: 6,,6,", 6, false, false},
      {"Content-Length: 3\r\nContent-Length: 6", -1, true, false},
      {"Content-Length: 6\r\ncontent-length: 3\r\nContent-Length: 6", -1, true, false},
      {"Content-Length: 6, 3", -1, true, false},
      {"Content-Length: 6\r\nContent-Length: x", -1, false, true},
      {"Content-Length: ,", -1, false, true},
  };
  for (const Case& c : cases) {
    const ResponseHead head = ParseResponseHead(std::string("HTTP/1.1 200 OK\r\n") + c.fields);
    EXPECT_EQ(head.content_length, c.length) << c.fields;
    EXPECT_EQ(head.conflicting_content_length, c.conflicting) << c.fields;
    EXPECT_EQ(head.bad_content_length, c.bad) << c.fields;
  }
}

// A 204 has no body whatever its fields say. A 200 without a length may still send one, and
// chunked coding overrides a Content-Length of 0.
TEST(ResponseHead, EmptyBodies) {
  EXPECT_TRUE(HasEmptyBody(ParseResponseHead("HTTP/1.1 200 OK\r\nContent-Length: 0")));
  EXPECT_TRUE(HasEmptyBody(ParseResponseHead("HTTP/1.1 204 No Content")));
  EXPECT_FALSE(HasEmptyBody(ParseResponseHead("HTTP/1.1 200 OK")));
  EXPECT_FALSE(HasEmptyBody(
      ParseResponseHead("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nTransfer-Encoding: chunked")));
}

struct Decoded {
  std::string out;
  BodyDecoder::Status status;
};

Decoded Decode(bool chunked, std::int64_t length, const std::string& in, std::size_t step) {
  BodyDecoder decoder;
  decoder.Reset(chunked, length);
  // The status is read before any feeding because a plain body of length 0 is complete right after
  // Reset.
  Decoded d{{}, decoder.status()};
  // Bytes behind the end are not fed in later pieces. With length 5 and step 3, "hel" and "lo "
  // complete the body and "wor" is never passed on.
  for (std::size_t at = 0; at < in.size() && d.status == BodyDecoder::Status::kMore; at += step) {
    d.status = decoder.Feed(std::string_view(in).substr(at, step), d.out);
  }
  return d;
}

TEST(BodyDecoder, PlainBodies) {
  EXPECT_EQ(Decode(false, 5, "hello world", 3).out, "hello");
  EXPECT_EQ(Decode(false, 5, "hello world", 3).status, BodyDecoder::Status::kComplete);
  EXPECT_EQ(Decode(false, 20, "short", 2).status, BodyDecoder::Status::kMore);
  // With length -1 the decoder cannot know the end, so only the output is checked here.
  EXPECT_EQ(Decode(false, -1, "all of it", 4).out, "all of it");
  EXPECT_EQ(Decode(false, 0, "", 1).status, BodyDecoder::Status::kComplete);
}

TEST(BodyDecoder, ChunkedSameResultWhateverTheSplit) {
  const std::string body =
      "1a;name=value\r\nabcdefghijklmnopqrstuvwxyz\r\n"
      "3 \r\n123\r\n"
      "0\r\nTrailer: x\r\n\r\n";
  // Size 1a is 26 letters and 3 adds the digits. The body is complete at the zero size line, so
  // the trailer adds nothing to the output.
  for (std::size_t step = 1; step <= body.size(); ++step) {
    const Decoded d = Decode(true, -1, body, step);
    EXPECT_EQ(d.out, "abcdefghijklmnopqrstuvwxyz123") << step;
    EXPECT_EQ(d.status, BodyDecoder::Status::kComplete) << step;
  }
}

TEST(BodyDecoder, ChunkedEndsAndErrors) {
  using S = BodyDecoder::Status;
  using E = ChunkError;
  // Blank lines and the size line after them share one limit: kMaxChunkLineBytes - 3 line ends
  // plus "1\r\n" just fit, two more do not. Data decoded before an error stays in the output, and
  // a body cut short remains at kMore without an error.
  struct Case {
    const char* name;
    std::string in;
    std::string out;
    S status;
    E error;
  } cases[] = {
      {"zero with more digits ends", "2\r\nab\r\n000\r\n", "ab", S::kComplete, E::kNone},
      {"zero with extension ends", "0;x=1\r\n", "", S::kComplete, E::kNone},
      {"zero with blanks ends", " 0 \r\n", "", S::kComplete, E::kNone},
      {"LF-only lines", "2\nab\n0\n", "ab", S::kComplete, E::kNone},
      {"upper-case hex", "A\r\n0123456789\r\n0\r\n", "0123456789", S::kComplete, E::kNone},
      {"cut mid-chunk", "5\r\nab", "ab", S::kMore, E::kNone},
      {"cut before last chunk", "2\r\nab\r\n", "ab", S::kMore, E::kNone},
      // Empty and blank lines before a size line are skipped.
      {"empty line between chunks", "3\r\nabc\r\n\r\n2\r\nde\r\n0\r\n\r\n", "abcde", S::kComplete, E::kNone},
      {"leading CR LF", "\r\n2\r\nab\r\n0\r\n", "ab", S::kComplete, E::kNone},
      {"line of blanks", "2\r\nab\r\n \t \r\n\n1\r\nc\r\n0\r\n", "abc", S::kComplete, E::kNone},
      {"blank lines up to the limit", std::string(kMaxChunkLineBytes - 3, '\n') + "1\r\nx\r\n0\r\n", "x",
       S::kComplete, E::kNone},
      // Every other strictness stays.
      {"endless blank lines", std::string(kMaxChunkLineBytes + 1, '\n'), "", S::kMalformed, E::kLineTooLong},
      {"blank lines and a size line over the limit", std::string(kMaxChunkLineBytes - 1, '\n') + "1\r\nx", "",
       S::kMalformed, E::kLineTooLong},
      {"size line without end", "1" + std::string(kMaxChunkLineBytes, ' '), "", S::kMalformed, E::kLineTooLong},
      {"CR alone on a blank line", "2\r\nab\r\n\rx", "ab", S::kMalformed, E::kBareCR},
      {"CR alone after the size", "2\rab", "", S::kMalformed, E::kBareCR},
      {"not hex", "zz\r\nab\r\n", "", S::kMalformed, E::kSizeNotHex},
      {"junk after the size", "2 x\r\nab\r\n", "", S::kMalformed, E::kJunkAfterSize},
      {"data longer than size", "2\r\nabc\r\n0\r\n", "ab", S::kMalformed, E::kDataNotEnded},
      {"CR alone after the data", "2\r\nab\rx", "ab", S::kMalformed, E::kDataBareCR},
      {"overflowing size", "FFFFFFFFFFFFFFF4\r\nab", "", S::kMalformed, E::kSizeTooLarge},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {c.in.size(), std::size_t{1}}) {
      const Decoded d = Decode(true, -1, c.in, step);
      EXPECT_EQ(d.out, c.out) << c.name << " step " << step;
      EXPECT_EQ(d.status, c.status) << c.name << " step " << step;
    }
    // Decode does not hand back the error, so a further decoder takes the whole input in one call
    // to show it.
    BodyDecoder decoder;
    decoder.Reset(true, -1);
    std::string out;
    decoder.Feed(c.in, out);
    EXPECT_EQ(decoder.error(), c.error) << c.name << ": " << ChunkErrorText(decoder.error());
  }
}

// 7FFFFFFFFFFFFFFF is the largest signed 64-bit value. The chunk is accepted and stays open after
// its first three bytes.
TEST(BodyDecoder, LargestCountThatFitsIsAccepted) {
  const Decoded d = Decode(true, -1, "7FFFFFFFFFFFFFFF\r\nabc", 100);
  EXPECT_EQ(d.status, BodyDecoder::Status::kMore);
  EXPECT_EQ(d.out, "abc");
}

}  // namespace
}  // namespace velto
