/*
 * Turns page values into grab records and back, and decides which commands are accepted. Building
 * cuts and percent-encodes the values, then joins them with "::"; parsing strips the head, the
 * save-as word and the kind mark in that order, then splits and decodes four fields. Both
 * directions share one escape test, so a separator inside a value never stands raw. Acceptance
 * tries the empty command, the listed codes, then a full parse.
 */
#include "channel/ctx_record.h"

#include <algorithm>

#include "common/text/url.h"

namespace velto {

namespace {

constexpr std::string_view kGrabHead = "Grab|";
constexpr std::string_view kImageMark = "::GrabIMG|";
constexpr std::string_view kSaveAs = "SvAs";
constexpr std::string_view kSep = "::";

// Used by encoder and decoder alike: without ":" here, a value could carry a raw "::" and shift
// the fields after it.
bool NeedsEscape(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || c == '%' || c == '|' || c == ':' || c == '"' || c == '\'' || c == '\\';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string CTX_EncodeField(std::string_view value) {
  return URL_PercentEncode(value, NeedsEscape);
}

// On false, value_OUT keeps what was decoded so far. "%7C" gives 7 * 16 + 12 = 124, which is "|".
bool CTX_DecodeField(std::string_view encoded, std::string& value_OUT) {
  value_OUT.clear();
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '%') {
      // Both digits must be present: in "a%4", i is 1 and 1 + 2 reaches the size 3.
      if (i + 2 >= encoded.size()) return false;
      const int hi = HexValue(encoded[i + 1]), lo = HexValue(encoded[i + 2]);
      if (hi < 0 || lo < 0) return false;
      value_OUT += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (NeedsEscape(static_cast<unsigned char>(c))) {
      // Only the encoder writes these fields: a raw separator is a forgery.
      return false;
    } else {
      value_OUT += c;
    }
    // Tested after each byte, so decoding an overlong field stops at byte 4097.
    if (value_OUT.size() > kCtxFieldMax) return false;
  }
  return true;
}

std::string CTX_BuildRecord(const CtxGrabRecord& r) {
  // Cutting before encoding never splits a %XX and keeps the value within the decoder's limit,
  // which counts decoded bytes.
  auto field = [](const std::string& v) { return CTX_EncodeField(std::string_view(v).substr(0, kCtxFieldMax)); };
  std::string out(kGrabHead);
  if (r.save_as) out += kSaveAs;
  out += r.image ? kImageMark : std::string_view("|");
  out += field(r.target);
  out += kSep;
  out += field(r.page_url);
  out += kSep;
  out += r.image ? std::string() : field(r.link_text);
  out += kSep;
  out += field(r.title);
  return out;
}

// A false return can leave r partly filled, so its fields count only after true.
bool CTX_ParseRecord(std::string_view command, CtxGrabRecord& r, std::string& reason_OUT) {
  r = CtxGrabRecord();
  if (command.substr(0, kGrabHead.size()) != kGrabHead) {
    reason_OUT = "not a grab record";
    return false;
  }
  std::string_view rest = command.substr(kGrabHead.size());
  if (rest.substr(0, kSaveAs.size()) == kSaveAs) {
    r.save_as = true;
    rest.remove_prefix(kSaveAs.size());
  }
  if (rest.substr(0, kImageMark.size()) == kImageMark) {
    r.image = true;
    rest.remove_prefix(kImageMark.size());
  } else if (!rest.empty() && rest[0] == '|') {
    rest.remove_prefix(1);
  } else {
    reason_OUT = "unknown record kind";
    return false;
  }
  // Exactly four encoded fields; an encoded field holds no ":" at all.
  std::string* fields[4] = {&r.target, &r.page_url, &r.link_text, &r.title};
  for (int i = 0; i < 4; ++i) {
    // The last field takes all that remains; a further "::" in it fails decoding as a raw ":".
    const std::size_t end = i < 3 ? rest.find(kSep) : rest.size();
    if (end == std::string_view::npos) {
      reason_OUT = "record has fewer than four fields";
      return false;
    }
    if (!CTX_DecodeField(rest.substr(0, end), *fields[i])) {
      reason_OUT = "record field " + std::to_string(i + 1) + " is malformed or too long";
      return false;
    }
    // For the last field, end + 2 lies past the end, and remove_prefix beyond the size is
    // undefined.
    rest.remove_prefix(std::min(rest.size(), end + kSep.size()));
  }
  if (r.image && !r.link_text.empty()) {
    reason_OUT = "image record with a link text";
    return false;
  }
  if (r.target.empty()) {
    reason_OUT = "record without an address";
    return false;
  }
  return true;
}

const std::vector<std::string_view>& CTX_ListedCodes() {
  // The toolbar's sending items, its other-browser question (EOXXT) and the
  // context menu's page entries (EK, EG, EZ).
  static const std::vector<std::string_view> codes = {
      "-GrabSel", "-GrabAll", "-GrabImgs", "EZ",    "EOXX7",  "-GrabList", "EK",  "EG",  "EIP",
      "EIG",      "EIA",      "EIJ",       "EIB",   "EIS",    "-ShwNxt",   "-SwtchColr", "EIL", "BY",
      "-S",       "-U",       "-L",        "-FFGr", "-FFPu",  "-FFAm",     "EOXXT",
  };
  return codes;
}

// Codes must match whole and in case; reason_OUT is written only on refusal.
bool CTX_IsAcceptedCommand(std::string_view command, std::string& reason_OUT) {
  if (command.empty()) return true;  // start Velto
  const auto& codes = CTX_ListedCodes();
  if (std::find(codes.begin(), codes.end(), command) != codes.end()) return true;
  if (command.substr(0, kGrabHead.size()) == kGrabHead) {
    CtxGrabRecord record;
    return CTX_ParseRecord(command, record, reason_OUT);
  }
  reason_OUT = "not a command of the toolbar or the context menu";
  return false;
}

}  // namespace velto
