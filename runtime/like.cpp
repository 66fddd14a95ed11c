#include "runtime/like.h"

#include <array>
#include <vector>

#include "runtime/vb_error.h"

namespace velto::runtime {
namespace {

inline constexpr std::int32_t kErrInvalidPattern = 93;

// One compiled pattern element. Every element but kStar matches exactly one
// character; an empty list "[]" matches the empty text and is dropped.
struct Element {
  enum Kind { kChar, kAny, kDigit, kSet, kStar } kind;
  unsigned char ch = 0;
  std::array<bool, 256> set{};  // for kSet, already folded and negated
};

unsigned char Fold(unsigned char c, CompareMode mode) {
  return mode == vbTextCompare ? LowerChar(c) : c;
}

std::vector<Element> Compile(std::string_view pattern, CompareMode mode) {
  std::vector<Element> out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const auto c = static_cast<unsigned char>(pattern[i]);
    if (c == '*') {
      if (out.empty() || out.back().kind != Element::kStar) out.push_back({Element::kStar});
    } else if (c == '?') {
      out.push_back({Element::kAny});
    } else if (c == '#') {
      out.push_back({Element::kDigit});
    } else if (c == '[') {
      const std::size_t close = pattern.find(']', i + 1);
      if (close == std::string_view::npos) Raise(kErrInvalidPattern);
      std::string_view body = pattern.substr(i + 1, close - i - 1);
      i = close;
      if (body.empty()) continue;
      bool negate = false;
      if (body[0] == '!') {
        negate = true;
        body.remove_prefix(1);
      }
      Element e{Element::kSet};
      for (std::size_t k = 0; k < body.size(); ++k) {
        const auto lo = static_cast<unsigned char>(body[k]);
        // A hyphen at either end of the list is a member, not a range.
        if (k + 2 < body.size() && body[k + 1] == '-') {
          const auto hi = static_cast<unsigned char>(body[k + 2]);
          if (hi < lo) Raise(kErrInvalidPattern);
          for (unsigned v = lo; v <= hi; ++v) {
            e.set[Fold(static_cast<unsigned char>(v), mode)] = true;
          }
          k += 2;
        } else {
          e.set[Fold(lo, mode)] = true;
        }
      }
      if (mode == vbTextCompare) {
        // Membership is tested on folded characters only.
        for (unsigned v = 0; v < 256; ++v) {
          const auto f = LowerChar(static_cast<unsigned char>(v));
          if (f != v) e.set[v] = false;
        }
      }
      if (negate) {
        for (bool& b : e.set) b = !b;
      }
      out.push_back(e);
    } else {
      out.push_back({Element::kChar, Fold(c, mode)});
    }
  }
  return out;
}

bool MatchOne(const Element& e, unsigned char c, CompareMode mode) {
  switch (e.kind) {
    case Element::kChar: return Fold(c, mode) == e.ch;
    case Element::kAny: return true;
    case Element::kDigit: return c >= '0' && c <= '9';
    case Element::kSet: return e.set[Fold(c, mode)];
    case Element::kStar: return false;
  }
  return false;
}

}  // namespace

bool Like(std::string_view text, std::string_view pattern, CompareMode mode) {
  const std::vector<Element> elems = Compile(pattern, mode);
  // Every element except a star consumes one character, so the classic
  // single-backtrack-point wildcard match is exact and linear in practice.
  std::size_t t = 0, p = 0;
  std::size_t star_p = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    if (p < elems.size() && elems[p].kind == Element::kStar) {
      star_p = ++p;
      star_t = t;
    } else if (p < elems.size() && MatchOne(elems[p], static_cast<unsigned char>(text[t]), mode)) {
      ++p;
      ++t;
    } else if (star_p != std::string_view::npos) {
      p = star_p;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < elems.size() && elems[p].kind == Element::kStar) ++p;
  return p == elems.size();
}

}  // namespace velto::runtime
