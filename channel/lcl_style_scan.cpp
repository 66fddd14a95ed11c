/*
 * Lists the addresses in style text for LCL_RewriteStyleURLs, which walks the three parallel lists
 * from index 1. LCL_ScanStyleURLs runs LCL_ImportToURL first, so one search for "url(" finds
 * quoted imports as well as properties, and then searches a copy without comments. The caller's
 * text keeps its comments and changes only where an import was rewritten.
 */
#include "channel/lcl_style.h"

#include <unordered_map>

#include "runtime/text.h"

namespace velto {

namespace {

constexpr std::string_view kUrlOpen = "url(";
constexpr std::string_view kImport = "@import";

bool IsQuote(char c) { return c == '"' || c == '\''; }

std::string WithoutComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find("/*", pos);
    if (open == std::string::npos) {
      out.append(text, pos, std::string::npos);
      break;
    }
    out.append(text, pos, open - pos);
    const std::size_t close = text.find("*/", open + 2);
    if (close == std::string::npos) break;
    pos = close + 2;
  }
  return out;
}

// Narrows the head to the last declaration and cuts it at the colon: "a{color:red;background: #fff
// " gives "background". An import has no colon, so it is recognised before any cutting.
std::string PropertyOf(const std::string& head) {
  std::string h = runtime::Trim(runtime::LowerAscii(head));
  if (h.ends_with(kImport)) return std::string(kImport);
  auto after_last = [&h](char c) {
    const std::size_t at = h.rfind(c);
    if (at != std::string::npos) h.erase(0, at + 1);
  };
  after_last(';');
  after_last('{');
  after_last('\r');
  const std::size_t colon = h.find(':');
  if (colon != std::string::npos) h.erase(colon);
  std::string out;
  for (char c : h) {
    if (c != '\r' && c != '\n' && c != '\t') out += c;
  }
  return runtime::LCase(runtime::Trim(out));
}

}  // namespace

void LCL_ImportToURL(std::string& text_INOUT) {
  // Statements end at ";"; a last part without ";" is not looked at.
  std::vector<std::string> statements;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t semi = text_INOUT.find(';', pos);
    if (semi == std::string::npos) break;
    statements.push_back(text_INOUT.substr(pos, semi - pos));
    pos = semi + 1;
  }
  for (const std::string& st : statements) {
    const std::string lower = runtime::LowerAscii(st);
    // A statement may carry whole rules in front of it, as only ";" splits the text; the last
    // "@import" is the one nearest that end.
    const std::size_t at = lower.rfind(kImport);
    if (at == std::string::npos) continue;
    // 1, 2. A quoted address after "@import"; one already in "url(" stays.
    const std::size_t after = at + kImport.size();
    const std::string rest = runtime::TabsToBlanksTrimmed(std::string_view(st).substr(after));
    if (runtime::LowerAscii(rest).starts_with(kUrlOpen) || rest.empty() || !IsQuote(rest[0])) continue;
    // 3. "url(" before the opening quote, ")" after its match.
    const std::size_t q = st.find(rest[0], after);
    std::size_t close = st.find(rest[0], q + 1);
    close = close == std::string::npos ? st.size() : close + 1;
    // "@import 'x.css' print" has q = 8 and close = 15, giving "@import url('x.css') print".
    // Without a matching quote, ")" goes to the end of the statement.
    const std::string changed =
        st.substr(0, q) + std::string(kUrlOpen) + st.substr(q, close - q) + ")" + st.substr(close);
    text_INOUT = runtime::Replace(text_INOUT, st, changed);
  }
}

void LCL_ScanStyleURLs(std::string& text_INOUT, std::vector<std::string>& addresses_OUT,
                       std::vector<std::string>& references_OUT,
                       std::vector<std::string>& properties_OUT) {
  addresses_OUT.assign(1, std::string());
  references_OUT.assign(1, std::string());
  properties_OUT.assign(1, std::string());
  // 1, 2. Imports become "url(" references; comments are not searched.
  LCL_ImportToURL(text_INOUT);
  const std::string copy = WithoutComments(text_INOUT);
  // Offsets found here index into copy, so both strings must stay equally long.
  const std::string lower = runtime::LowerAscii(copy);
  std::unordered_map<std::string, std::size_t> seen;
  // 3. Cut at each "url(": the head is the text since the previous cut.
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = lower.find(kUrlOpen, from);
    if (at == std::string::npos) break;
    const std::string head = copy.substr(from, at - from);
    const std::size_t inner = at + kUrlOpen.size();
    const std::size_t close = copy.find(')', inner);
    const std::string raw = copy.substr(inner, close == std::string::npos ? std::string::npos : close - inner);
    // Set before the duplicate test so that a skipped reference still advances the loop. The next
    // head then starts with this inner text, as in "x.gif);cursor:", which PropertyOf cuts at ";".
    from = inner;
    // 4. Each reference is listed once.
    const std::string ref = std::string(kUrlOpen) + raw + ")";
    // The raw text is the key: url(a.gif) and url("a.gif") are two entries with one address, while
    // a repeat keeps the first property.
    if (!seen.try_emplace(ref, references_OUT.size()).second) continue;
    references_OUT.push_back(ref);
    // 5. The address, without blanks and quotes around it.
    std::string address = runtime::TabsToBlanksTrimmed(raw);
    if (!address.empty() && IsQuote(address[0])) {
      address = address.size() >= 2 ? address.substr(1, address.size() - 2) : std::string();
    }
    addresses_OUT.push_back(address);
    // 6. The property the reference belongs to.
    properties_OUT.push_back(PropertyOf(head));
  }
}

}  // namespace velto
