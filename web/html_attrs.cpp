#include "web/html_attrs.h"

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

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
  std::string_view view = text;
  const auto rtrim = [](std::string_view& v) {
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  };
  rtrim(view);
  // 2. The final ">".
  if (!view.empty() && view.back() == '>') {
    view.remove_suffix(1);
    rtrim(view);
  }
  // 3. " /" at the end: a self-closing tag.
  if (view.size() >= 2 && view.substr(view.size() - 2) == " /") {
    view.remove_suffix(1);
    self_closing_OUT = true;
  }
  // 4. Skip "<" and the tag name, up to the first blank (one blank stands
  //    after the text, so a tag of a name alone leaves nothing).
  text.resize(view.size());
  text += ' ';
  text.erase(0, text.find(' '));
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  text.erase(0, lead);
  // 5. One part "name=value" at a time, read through a view of the text so
  //    each part costs its own length, not the rest of the tag's.
  std::string_view rest = text;
  while (!rest.empty()) {
    // 5.1 The name part: up to the first "=".
    std::string_view name_view;
    const std::size_t eq = rest.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      name_view = rest;
      rest = {};
    } else {
      name_view = rest.substr(0, eq);
      rest.remove_prefix(eq + 1);
    }
    // 5.2 Names before a blank are attributes without a value.
    std::string name_part = runtime::UpperAscii(runtime::Trim(name_view));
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
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::string value;
    if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
      const char quote = rest[0];
      rest.remove_prefix(1);
      const std::size_t close = rest.find(quote);
      if (close != std::string_view::npos) {
        value.assign(rest.substr(0, close));
        rest.remove_prefix(close + 1);
        if (!strip_quotes) value = std::string(1, quote) + value + std::string(1, quote);
      } else {
        value.assign(rest);
        rest = {};
        if (!strip_quotes) value.insert(value.begin(), quote);
      }
    } else if (!rest.empty()) {
      const std::size_t blank = rest.find(' ');
      value.assign(rest.substr(0, blank));
      rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
    }
    // 5.5 An empty value reads as the marker.
    if (value.empty()) value.assign(empty_marker);
    // 5.6 A new name takes the value; a repeated one adds it to the list.
    if (is_new) {
      if (first_values_OUT) (*first_values_OUT)(index) = value;
      values_INOUT(index) = std::move(value);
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
