#include "channel/lcl_markers.h"

#include <algorithm>

namespace velto {

namespace {

// The next comment end ("-->" or "--!>") at or after `pos`: its position and
// length; npos when there is none.
std::size_t NextCommentEnd(std::string_view text, std::size_t pos, std::size_t& len_OUT) {
  const std::size_t a = text.find("-->", pos);
  const std::size_t b = text.find("--!>", pos);
  const std::size_t at = std::min(a, b);
  len_OUT = at == a ? 3 : 4;
  return at;
}

}  // namespace

std::string LCL_ShownMarker(std::string_view name) { return "<!-- " + std::string(name) + " -->"; }

std::string LCL_HiddenMarker(std::string_view name) { return "<!-- " + std::string(name); }

std::string LCL_Reopen(std::string_view body, std::string_view reopen) {
  if (reopen.empty()) return std::string(body);
  std::string out;
  out.reserve(body.size() + 32);
  std::size_t pos = 0;
  for (;;) {
    std::size_t len = 0;
    const std::size_t at = NextCommentEnd(body, pos, len);
    if (at == std::string_view::npos) break;
    out.append(body, pos, at + len - pos);
    out += reopen;
    pos = at + len;
  }
  out.append(body, pos, std::string_view::npos);
  return out;
}

std::string LCL_Unreopen(std::string_view body, std::string_view reopen) {
  if (reopen.empty()) return std::string(body);
  std::string out;
  out.reserve(body.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t len = 0;
    const std::size_t at = NextCommentEnd(body, pos, len);
    if (at == std::string_view::npos) break;
    out.append(body, pos, at + len - pos);
    pos = at + len;
    if (body.substr(pos, reopen.size()) == reopen) pos += reopen.size();
  }
  out.append(body, pos, std::string_view::npos);
  return out;
}

}  // namespace velto
