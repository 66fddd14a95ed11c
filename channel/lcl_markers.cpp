#include "channel/lcl_markers.h"

namespace velto {

namespace {

// The next comment end at or after `pos`: its position and length; npos
// when there is none. A browser ends a comment at "-->" or "--!>"; the page
// splitter, as older browsers did, also at "--" followed by blanks and ">"
// ("-- >"). Every one of them counts, so that a hidden element reads as one
// chain of comments to both.
std::size_t NextCommentEnd(std::string_view text, std::size_t pos, std::size_t& len_OUT) {
  for (std::size_t at = text.find("--", pos); at != std::string_view::npos; at = text.find("--", at + 1)) {
    std::size_t q = at + 2;
    if (q + 1 < text.size() && text[q] == '!' && text[q + 1] == '>') {
      len_OUT = 4;
      return at;
    }
    while (q < text.size() && text[q] == ' ') ++q;
    if (q < text.size() && text[q] == '>') {
      len_OUT = q + 1 - at;
      return at;
    }
  }
  return std::string_view::npos;
}

// The body copied with `at_end` called after each comment end copied: it
// may add to the copy, and returns how many characters of the body after the
// end to leave out.
template <typename AtEnd>
std::string EachCommentEnd(std::string_view body, std::size_t room, AtEnd at_end) {
  std::string out;
  out.reserve(body.size() + room);
  std::size_t pos = 0;
  for (;;) {
    std::size_t len = 0;
    const std::size_t at = NextCommentEnd(body, pos, len);
    if (at == std::string_view::npos) break;
    out.append(body, pos, at + len - pos);
    pos = at + len;
    pos += at_end(out, pos);
  }
  out.append(body, pos, std::string_view::npos);
  return out;
}

}  // namespace

std::string LCL_ShownMarker(std::string_view name) { return "<!-- " + std::string(name) + " -->"; }

std::string LCL_HiddenMarker(std::string_view name) { return "<!-- " + std::string(name); }

std::string LCL_Reopen(std::string_view body, std::string_view reopen) {
  if (reopen.empty()) return std::string(body);
  return EachCommentEnd(body, 32, [&](std::string& out, std::size_t) {
    out += reopen;
    return std::size_t{0};
  });
}

std::string LCL_Unreopen(std::string_view body, std::string_view reopen) {
  if (reopen.empty()) return std::string(body);
  return EachCommentEnd(body, 0, [&](std::string&, std::size_t after) {
    return body.substr(after, reopen.size()) == reopen ? reopen.size() : 0;
  });
}

}  // namespace velto
