// Commands that reach Velto from the browser's toolbar and context menu
// ("/FromIEContext/<command>"): which commands are accepted, and the grab
// records of the context menu's image and link entries.
//
// Records:
//   image: "Grab|" save-as "::GrabIMG|" src "::" page URL "::" "" "::" title
//   link:  "Grab|" save-as "|" href "::" page URL "::" link text "::" title
// The save-as field is "" or "SvAs". Every other field comes from the page and
// is percent-encoded ("%", "|", ":", control characters, blanks, quotes and
// bytes from 0x7F up become %XX), so a "|" or "::" inside a title, a link text
// or an IPv6 address can never shift the fields; each field is limited in
// length before encoding and checked again when decoded.
//
// Accepted commands are exactly those the toolbar's menus and the context
// menu send: the listed menu codes, the empty command (start Velto) and
// well-formed grab records. Anything else is refused: any local program can
// start Velto with this switch, so it must not reach hidden, disabled or
// forced menu actions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// The longest page value a record field carries (bytes, before encoding).
inline constexpr std::size_t kCtxFieldMax = 4096;

std::string CTX_EncodeField(std::string_view value);
// False for a malformed escape or a value that is too long decoded.
bool CTX_DecodeField(std::string_view encoded, std::string& value_OUT);

struct CtxGrabRecord {
  bool image = false;       // the image form ("::GrabIMG|")
  bool save_as = false;     // "SvAs"
  std::string target;       // the image's src or the link's href
  std::string page_url;
  std::string link_text;    // always empty for an image
  std::string title;
};

// Builds a record; values longer than kCtxFieldMax are cut there.
std::string CTX_BuildRecord(const CtxGrabRecord& record);
// Reads a record back; false with a reason when it is not one.
bool CTX_ParseRecord(std::string_view command, CtxGrabRecord& record_OUT, std::string& reason_OUT);

// The menu codes the toolbar and the context menu send.
const std::vector<std::string_view>& CTX_ListedCodes();
// True for a listed code, the empty command and a well-formed grab record;
// else false with the reason.
bool CTX_IsAcceptedCommand(std::string_view command, std::string& reason_OUT);

}  // namespace velto
