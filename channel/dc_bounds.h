// Bounds of a record posted as one queue entry, shared by every program that
// posts results: the page fetcher (its fetch results) and the localiser (its
// finished results and component records).
//
// A record is one queue entry, and the INI layer keeps a value in one key
// only up to kIniSplitAbove (63,998) characters as stored (escaped: a CR LF
// pair becomes a 7-character token); the queue refuses an entry that would
// need more (Q_EntryFits). A record is therefore made to fit well below that
// limit where it is built, so that one record never holds up every record
// behind it. The fetcher leaves room for what the localiser adds.
//
// Cutting goes from what matters least to what names the request:
//   1. the reply's own texts: the reply header to kDCResultMaxHead (at a line
//      end), Location to kDCMaxUrlChars, the content type to kDCResultCutField;
//   2. (DC_FitRecord only) the follow-up texts the localiser made: the
//      missing-component list, the extra information, the analysis summary
//      and the new image path, the longest first, to kDCResultCutField, at an
//      item boundary where there is one;
//   3. when the record still does not fit, the request itself cannot be
//      answered whole: it fails with kDCFailTooLong, and its longest texts
//      are cut to kDCResultCutField until it fits.
// Every cut is said ("URL 1024 of 1048576 characters kept") so that the
// record can carry and the log can record why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "channel/dcreq.h"

namespace velto {

// The most a posted record takes as stored.
inline constexpr std::size_t kDCResultMaxStored = 48 * 1024;
// The reply header a record carries: its first 16 KiB.
inline constexpr std::size_t kDCResultMaxHead = 16 * 1024;
// The longest address the fetcher fetches or follows (the request line
// length that RFC 9112 section 3 asks every party to support). A request
// with a longer one fails with code 4 unfetched, a longer redirect target
// fails its request with code 4, and a longer Location is cut in a record.
inline constexpr std::size_t kDCMaxUrlChars = 8000;
// A text field of a record that still does not fit is cut to this length.
inline constexpr std::size_t kDCResultCutField = 1024;
// Failure code of a record whose request fields cannot fit (4, "Invalid
// Link. Address is invalid").
inline constexpr std::int32_t kDCFailTooLong = 4;
// Logged when a record was cut to fit, and when one could not be posted.
inline constexpr std::int32_t kErrResultCut = 8302;
inline constexpr std::int32_t kErrResultNotPosted = 8303;

// Characters the text takes as stored in a queue entry.
std::size_t DC_StoredSize(const std::string& text);
// Cuts `field` to `keep` characters, never between a CR and its LF, and says
// so in `cuts`; nothing when it is short enough.
void DC_CutField(std::string& field, std::size_t keep, std::string_view what, std::vector<std::string>& cuts);
// A reply header, cut at its last line end within `keep` when there is one
// in its second half, so the lines that stay are whole.
void DC_CutHead(std::string& head, std::size_t keep, std::vector<std::string>& cuts);
// The cuts as one text ("a; b"), empty when nothing was cut.
std::string DC_CutsText(const std::vector<std::string>& cuts);

// A text of a record that step 3 may cut, and the words that name it.
struct DCCutField {
  std::string* text;
  std::string_view what;
};
// Step 3: the record fails with kDCFailTooLong, and its longest fields are
// cut to kDCResultCutField, one by one, until `text_now` (the record's text
// form as it stands) fits. Returns the last text form.
std::string DC_FailAndCutLongest(DCReqRec& rec, std::span<DCCutField> fields, std::vector<std::string>& cuts,
                                 const std::function<std::string()>& text_now);

// Makes a record fit one queue entry (kDCResultMaxStored as stored) by the
// three steps above (a record that fits is left as it is); cuts_OUT says every cut (empty when nothing was cut).
// Returns the record's text form.
std::string DC_FitRecord(DCReqRec& rec, std::string& cuts_OUT);

}  // namespace velto
