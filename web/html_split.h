// The HTML splitter: one left-to-right pass over a page, handed over as text
// chunks, that cuts it into texts and tags and optionally collects text
// streams (tag names, full tags of one name, "http:"/"www." links, "@"
// addresses, comments, scripts, styles).
//
// Contract of the three arrays (String arrays from 0, dimensioned here):
// - texts(1) is the text before the first tag; element k (k >= 2) holds, at
//   the same index, tag k in tag_names(k) / tag_texts(k) and the text that
//   follows it in texts(k). Elements 0 and tag element 1 stay empty.
//   flags.TagCount is the last element in use; elements beyond it are empty.
// - A tag runs from "<" to its ">". A comment ("<!--" to a ">" whose text
//   before it, blanks removed, ends in "--"), a SCRIPT or STYLE element (from
//   its opening tag to "</SCRIPT>" / "</STYLE>", any letter case) and a server
//   block ("<%" to "%>") are one tag each.
// - Names: the text after "<" up to the first blank, CR or LF (a tab does not
//   end it), ASCII letters upper-cased; "!--" for a comment, "!..." for a
//   declaration, "%..." for a server block; a closing tag keeps its "/" ("/A")
//   unless opts.StripSlash applies (it applies only while the tag-name or the
//   tag stream is on).
// - Round trip: joining texts(1), then tag_texts(k) and texts(k) for k = 2 ..
//   TagCount gives back the page byte for byte (UTF-8 and NUL bytes included),
//   as long as the arrays were not cut (flags.TagArrLive and TextArrLive still
//   set). Nothing is upper-cased or re-spelt in the arrays.
// - Inside a tag, a value opened by a double or a single quote directly after
//   an attribute's own "=" (blanks between allowed) ends at its matching
//   quote; a ">" or "<" inside it belongs to the value. A quote inside an
//   unquoted value (href=x?q='), in a name or after an "=" that belongs to
//   an unquoted value opens nothing. Outside quotes, a "<" met inside an open
//   tag ends that tag (without the "<") and starts a new one.
// - A closing script tag with a blank before its ">" does not close the
//   element.
// - Chunks: the arrays do not depend on where the page is cut into chunks; a
//   pattern cut between two chunks is found (the unfinished end of a chunk is
//   carried into the next one, in state.Carry). A page may also come in
//   several calls, the later ones without `start`: TagCount then goes on.
// - When the final chunk ends (the page-end flag set) with text after the
//   last tag, that text is given out and, as the final tag, one more element
//   is added: the tag still open (an unterminated tag, quoted value, comment,
//   SCRIPT/STYLE body or server block, or a trailing "<"), or, when no tag was
//   open, an element with empty tag text that repeats the previous tag's name.
//   A page that ends with the ">" of a tag adds none. Nothing of the page is
//   ever dropped.
// - opts.ArrCap caps the total length put into the three arrays: the piece
//   that crosses it is stored whole, then TagArrLive and TextArrLive are
//   cleared and nothing more is collected (the caller reports a cut page).
//
// Streams: a stream is switched off by setting its full flag before the call
// (HTML_ListStreamsOff switches off the four list streams); each stops
// collecting once longer than opts.StreamCap (the crossing piece stays whole).
// Every piece of every stream but NamesTxt starts with HtmlPieceMark.
//
// Failures: an append that fails for lack of memory is counted, not raised;
// the split goes on, the result is False and streams.ErrTxt says "<count>
// errors when analysing html. Last error: <description>".
//
// Calling pattern: fresh records for each page; the whole page in one call
// with `start` and `page_end` set; then read the arrays from 1 to
// flags.TagCount. HTML_SplitArrays does that for callers that want only the
// arrays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/vbtypes.h"

namespace velto {

// Starts every stream piece but the tag names: codes 160, 165, 164, 165, 160.
inline constexpr std::string_view HtmlPieceMark = "\xA0\xA5\xA4\xA5\xA0";

// Text put in front of the error count in streams.ErrTxt's sentence.
inline constexpr std::string_view kHtmlErrSentence = " errors when analysing html. Last error: ";

// Characters a link or "@" capture takes after its pattern.
inline constexpr std::int32_t kHtmlCaptureLength = 200;
// Characters of text before an "@" that go to the e-mail stream.
inline constexpr std::int32_t kHtmlMailLead = 30;
// First upper bound of the arrays; they grow by doubling.
inline constexpr std::int32_t kHtmlArrFirstUbound = 100;

struct HtmlSplitOpts {
  std::string Sep;             // in front of each name in NamesTxt ("" adds nothing)
  VbBool StripSlash = kFalse;  // name closing tags without "/"
  std::int32_t StreamCap = 0;  // length limit of each stream
  std::string CollectTag;      // upper-case name whose distinct full tags go to TagsTxt
  VbBool TextArrOn = kFalse;   // collect the texts
  VbBool TagArrOn = kFalse;    // collect the tags
  std::int32_t ArrCap = 0;     // limit of the total length put into the arrays
};

struct HtmlSplitFlags {
  VbBool NamesFull = kFalse;  // tag-name stream off or full
  VbBool TagsFull = kFalse;   // tag stream off or full
  VbBool LinksFull = kFalse;  // link stream off or full
  VbBool MailsFull = kFalse;  // e-mail stream off or full
  VbBool CodeFull = kFalse;   // comment, script and style streams off or full
  VbBool TagArrLive = kFalse;   // tags still collected (from TagArrOn at start)
  VbBool TextArrLive = kFalse;  // texts still collected (from TextArrOn at start)
  std::int32_t TagCount = 0;    // last element in use
  VbBool LastIsFinal = kFalse;  // the chunk being scanned ends the page
};

// Sets NamesFull, TagsFull, LinksFull and MailsFull.
void HTML_ListStreamsOff(HtmlSplitFlags& flags);

struct HtmlStreams {
  std::string NamesTxt;
  std::string TagsTxt;
  std::string LinksTxt;
  std::string MailsTxt;
  std::string CommentsTxt;
  std::string ScriptsTxt;
  std::string StylesTxt;
  std::string ErrTxt;
};

// Row 1: delimiters of the e-mail capture, row 2: of the link capture; column
// 0 of a row holds the number n of delimiters, columns 1..n the delimiters.
// Needed only while the link or e-mail stream is on; a missing row captures
// nothing.
using HtmlDelimTable = std::vector<std::vector<std::string>>;

// What is open in the scan.
enum class HtmlBlock : std::uint8_t { kNone, kComment, kScript, kStyle, kServer };

// The scan state carried from chunk to chunk; a fresh record for each page.
struct HtmlTokState {
  std::string PrevChunk;       // the end of the previous chunk (text before an "@")
  std::string Closer;          // closes the open block ("" when none)
  HtmlBlock Block = HtmlBlock::kNone;
  std::int32_t CaptureLeft = 0;  // characters still to capture
  bool Outside = true;           // outside any tag
  bool AfterLT = false;          // the next piece is the first after a "<"
  bool KindKnown = false;        // the opened tag is known to be a comment or not
  bool CollectThis = false;      // the open tag goes to TagsTxt when it ends
  char Quote = 0;                // the quote of the open attribute value
  std::uint8_t AttrState = 0;    // where the open tag's attributes stand (name, value, ...)
  std::size_t AttrDone = 0;      // bytes of the open tag that AttrState accounts for
  bool LinksDropped = false;     // link patterns no longer searched (stream full)
  bool MailDropped = false;      // "@" no longer searched (stream full)
  std::int64_t ArrTotal = 0;     // length put into the arrays
  std::string TagText;           // the open tag so far
  std::string TagName;           // its name (kept until the next tag names one)
  std::string Carry;             // the unfinished end of the previous chunk
  std::size_t CarryScanned = 0;  // bytes of Carry already examined
};

// Splits chunks 1..n of `chunks`; see the contract above. Returns False when
// an append failed (streams.ErrTxt says why). `marks` is re-dimensioned to the
// rows of `delims`; element r is r while capture row r is open.
bool HTML_SplitStreams(const VbArray<std::string>& chunks, std::int16_t n, bool page_end,
                       const HtmlSplitOpts& opts, HtmlSplitFlags& flags, HtmlStreams& streams,
                       HtmlTokState& state, const HtmlDelimTable& delims,
                       std::vector<std::int32_t>& marks, VbArray<std::string>& texts,
                       VbArray<std::string>& tag_names, VbArray<std::string>& tag_texts,
                       bool start);

// A whole page (chunks 1..n) split into the arrays alone: fresh records,
// every stream off, no capture rows. `opts` says which arrays are collected,
// their cap and StripSlash; flags_OUT gives TagCount and the live flags.
// Returns what HTML_SplitStreams returns.
bool HTML_SplitArrays(const VbArray<std::string>& chunks, std::int16_t n, const HtmlSplitOpts& opts,
                      HtmlSplitFlags& flags_OUT, VbArray<std::string>& texts,
                      VbArray<std::string>& tag_names, VbArray<std::string>& tag_texts);

// Receives the arrays' elements as the scan finishes them, in place of the
// arrays. Joined in order, the pieces are the page itself (the round trip
// above), so a receiver that holds the page needs only their lengths: Text
// adds `length` bytes to the current element's text (element 1 at first),
// Tag starts the next element with its tag's name and length. What reaches
// the receiver, and where the length cap stops it, is exactly what the
// arrays would hold.
class HtmlElementSink {
 public:
  virtual ~HtmlElementSink() = default;
  virtual void Text(std::size_t length) = 0;
  virtual void Tag(std::string_view name, std::size_t length) = 0;
};

// A whole page split into `sink`: fresh records, every stream off, the page
// as one final chunk (no copy of it is made). `opts` says which elements are
// collected, their cap and StripSlash; the scan stops once nothing more can
// be collected. flags_OUT gives TagCount and the live flags. Returns what
// HTML_SplitStreams returns.
bool HTML_SplitInto(std::string_view page, const HtmlSplitOpts& opts, HtmlSplitFlags& flags_OUT,
                    HtmlElementSink& sink);

// Test switch: the next `fail_appends` appends fail as if memory ran out.
struct HtmlSplitTestSwitches {
  std::int32_t fail_appends = 0;
};
HtmlSplitTestSwitches& HtmlSplitTesting();

// The text before the first occurrence of `delim` (exact); all of it when
// `delim` does not occur or is empty.
std::string HTML_TextBefore(std::string_view text, std::string_view delim);

}  // namespace velto
