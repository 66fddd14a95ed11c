// The text of a set's index page: seven template files joined and filled in
// with the set's lists.
//
// Templates (read whole from the param folder; a missing one is empty text):
// genitop.txt, genilsum-hdr.txt, genilsum.txt, genilhdr.txt, geniline.txt,
// genilend.txt, genieof.txt. The page is genitop, the summary heading, one
// summary line per list, then per list its heading, one entry per page (or
// "No pages in this list.") and its end block, and genieof.
//
// The values come from web pages (link texts, titles, comments, addresses),
// so every text value is HTML-escaped and every href is limited to http,
// https and file addresses (HTML_SafeHref) before it goes in. Placeholders are
// filled in one pass over the template: a value that itself holds "##...##"
// stays as it is, so the page's markup is exactly the templates' markup.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pages/lst_disprecs.h"

namespace velto {

inline constexpr std::string_view kIdxTop = "genitop.txt";
inline constexpr std::string_view kIdxSumHeader = "genilsum-hdr.txt";
inline constexpr std::string_view kIdxSumLine = "genilsum.txt";
inline constexpr std::string_view kIdxListHeader = "genilhdr.txt";
inline constexpr std::string_view kIdxEntry = "geniline.txt";
inline constexpr std::string_view kIdxListEnd = "genilend.txt";
inline constexpr std::string_view kIdxEof = "genieof.txt";
inline constexpr std::string_view kIdxNoPages = "No pages in this list.";
inline constexpr std::string_view kIdxDateFormat = "dd mmmm yyyy HH:NN";

struct IndexTemplates {
  std::string top, sum_header, sum_line, list_header, entry, list_end, eof;
};

// One colour list as the page shows it.
struct IndexList {
  std::int16_t colour = 0;           // kClrBlue ... kClrPurple
  std::string name;                  // the list command's caption, "&" removed
  std::string site_list;             // its distinct sites, comma-joined
  std::vector<ListDispRec> recs;     // its display records, from 1
};

// The seven templates from the param folder.
IndexTemplates LST_ReadIndexTemplates();

// The whole page: `lists` in summary and block order (Green, Purple, Amber,
// Blue, Red), `set_name` the set's display name.
std::string LST_IndexPageText(const IndexTemplates& tpl, const std::string& set_name,
                              const std::vector<IndexList>& lists);

// The template with every placeholder of `values` (name, value) replaced in
// one pass; text between placeholders and the values are never read again.
std::string LST_FillPlaceholders(std::string_view tpl,
                                 const std::vector<std::pair<std::string_view, std::string>>& values);

// "dd mmmm yyyy HH:NN" of the file's last write, "&nbsp;" when it is not found.
std::string LST_IndexFileDate(const std::string& path);

}  // namespace velto
