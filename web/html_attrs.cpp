#include "web/html_attrs.h"

#include <new>
#include <stdexcept>

#include "common/text/chunk.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

void SizeTo(L_ListS& list, std::int32_t upper) {
  if (!list.HasStorage()) {
    list.ReDim(0, upper);
  } else if (list.Ubound() < upper) {
    list.ReDimPreserve(upper);
  }
}

// Adds a name (each once, exact); the index used. Lack of memory raises
// `err_no`.
std::int32_t AddName(L_ListS& names, const std::string& name, std::int32_t err_no) {
  try {
    return L_PutS(names, -1, name, kUqExact);
  } catch (const std::bad_alloc&) {
    runtime::Raise(err_no);
  } catch (const std::length_error&) {
    runtime::Raise(err_no);
  }
}

}  // namespace

void HTML_SplitTagAttrs(std::string_view tag, L_ListS& names_INOUT, L_ListS& values_INOUT,
                        std::string_view sep, std::string_view empty_marker, bool strip_quotes,
                        bool& self_closing_OUT, L_ListS* first_values_OUT) {
  L_EnsureDimS(names_INOUT);
  L_EnsureDimS(values_INOUT);
  if (first_values_OUT) L_EnsureDimS(*first_values_OUT);
  // 1. Line breaks and tabs read as blanks; trailing blanks go.
  self_closing_OUT = false;
  std::string text(tag);
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  text = runtime::RTrim(text);
  // 2. The final ">".
  if (!text.empty() && text.back() == '>') {
    text.pop_back();
    text = runtime::RTrim(text);
  }
  // 3. " /" at the end: a self-closing tag.
  if (text.size() >= 2 && text.substr(text.size() - 2) == " /") {
    text.pop_back();
    self_closing_OUT = true;
  }
  // 4. Skip "<" and the tag name.
  text += ' ';
  text.erase(0, text.find(' '));
  text = runtime::LTrim(text);
  // 5. One part "name=value" at a time.
  std::string rest = std::move(text);
  while (!rest.empty()) {
    // 5.1 The name part: up to the first "=".
    std::string name_part;
    const std::size_t eq = rest.find('=');
    if (eq == std::string::npos || eq == 0) {
      name_part = std::move(rest);
      rest.clear();
    } else {
      name_part = rest.substr(0, eq);
      rest.erase(0, eq + 1);
    }
    // 5.2 Names before a blank are attributes without a value.
    name_part = runtime::Trim(name_part);
    name_part = runtime::UpperAscii(name_part);
    for (std::size_t blank; (blank = name_part.find(' ')) != std::string::npos;) {
      AddName(names_INOUT, name_part.substr(0, blank), kErrAttrNameAtBlank);
      name_part.erase(0, blank + 1);
      name_part = runtime::LTrim(name_part);
      SizeTo(values_INOUT, names_INOUT.Ubound());
      if (first_values_OUT) SizeTo(*first_values_OUT, names_INOUT.Ubound());
    }
    const std::int32_t before_ub = names_INOUT.Ubound();
    const std::int32_t index = AddName(names_INOUT, name_part, kErrAttrLastName);
    const bool is_new = names_INOUT.Ubound() > before_ub;
    // 5.3 Values parallel to the names.
    SizeTo(values_INOUT, names_INOUT.Ubound());
    if (first_values_OUT) SizeTo(*first_values_OUT, names_INOUT.Ubound());
    // 5.4 The value: quoted, or up to the next blank.
    rest = runtime::LTrim(rest);
    std::string value;
    if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
      const char quote = rest[0];
      rest.erase(0, 1);
      const std::size_t close = rest.find(quote);
      if (close != std::string::npos) {
        value = rest.substr(0, close);
        rest.erase(0, close + 1);
        if (!strip_quotes) value = std::string(1, quote) + value + std::string(1, quote);
      } else {
        value = std::move(rest);
        rest.clear();
        if (!strip_quotes) value.insert(value.begin(), quote);
      }
    } else if (!rest.empty()) {
      const std::size_t blank = rest.find(' ');
      value = rest.substr(0, blank);
      rest.erase(0, blank == std::string::npos ? rest.size() : blank + 1);
    }
    // 5.5 An empty value reads as the marker.
    if (value.empty()) value.assign(empty_marker);
    // 5.6 A new name takes the value; a repeated one adds it to the list.
    if (is_new) {
      values_INOUT(index) = value;
      if (first_values_OUT) (*first_values_OUT)(index) = value;
    } else {
      VbBool added = kFalse;
      values_INOUT(index) = CHUNK_AddItem(values_INOUT(index), value, sep, CHUNK_NoExclude,
                                          kUqIgnoreCase, kFalse, kFalse, added);
    }
  }
}

std::string HTML_TagAttrValue(std::string_view tag, std::string_view name) {
  L_ListS names, values, firsts;
  bool self_closing = false;
  HTML_SplitTagAttrs(tag, names, values, kAttrSep, kAttrEmpty, true, self_closing, &firsts);
  for (std::int32_t i = 0; i <= names.Ubound(); ++i) {
    if (names(i) == name) return L_GetS(firsts, i, "");
  }
  return {};
}

void HTML_StripQuotes(std::string& text_INOUT) {
  if (text_INOUT.empty() || (text_INOUT[0] != '"' && text_INOUT[0] != '\'')) return;
  text_INOUT.erase(0, 1);
  text_INOUT = runtime::RTrim(text_INOUT);
  if (!text_INOUT.empty() && (text_INOUT.back() == '"' || text_INOUT.back() == '\'')) {
    text_INOUT.pop_back();
  }
}

}  // namespace velto
