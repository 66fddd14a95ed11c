// Writes an index page from arbitrary link texts, titles, comments, sites,
// names and addresses (fields of the input split at NUL bytes): whatever the
// values hold, the page's markup (every "<", ">", quote and apostrophe, in
// order) is exactly what the same templates give with plain values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pages/lst_colour.h"
#include "pages/lst_index_page.h"

namespace {

using velto::IndexList;
using velto::IndexTemplates;
using velto::ListDispRec;

IndexTemplates Templates() {
  IndexTemplates t;
  t.top = "<html><body>";
  t.sum_header = "<h1 id='setsummary'>##Name##</h1><table>";
  t.sum_line = "<tr class=\"##clr.bg##\"><td class='##clr.bdr##'>##Name##</td><td>##Cnt##</td><td>##SiteLst##</td></tr>";
  t.list_header = "</table><h2><a href=\"##set.href##\">##set.text##</a> <a href=\"##list.href##\">##list.text##</a></h2><ol>";
  t.entry =
      "<li class=\"##clr.bg## ##clr.bdr##\">##Seq##/##Cnt## ##link.prompt## <a href=\"##link.href##\">##link.text##</a> "
      "<a href='##linkonsite.href##'>##linkonsite.text##</a> <a href=\"##comments.hrefedit##\">##comments.text##</a> "
      "<a href=\"##from.href##\">##from.text##</a> <i>##date.text##</i></li>";
  t.list_end = "</ol>";
  t.eof = "</body></html>";
  return t;
}

std::string Markup(const std::string& page) {
  std::string marks;
  for (char c : page) {
    if (c == '<' || c == '>' || c == '"' || c == '\'') marks += c;
  }
  return marks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(data[i]);
    }
  }
  std::size_t next = 0;
  auto take = [&]() -> std::string { return next < fields.size() ? fields[next++] : std::string(); };
  const std::string set_name = take();
  std::vector<IndexList> lists(2), plain(2);
  const std::int16_t colours[] = {velto::kClrGreen, velto::kClrRed};
  for (std::size_t l = 0; l < 2; ++l) {
    lists[l].colour = plain[l].colour = colours[l];
    lists[l].name = take();
    lists[l].site_list = take();
    lists[l].recs.resize(1);
    plain[l].recs.resize(1);
  }
  // The rest: records of seven values each, into the first list.
  while (next < fields.size()) {
    ListDispRec r;
    r.LinkText = take();
    r.URL = take();
    r.Site = take();
    r.Comments = take();
    r.FromTitle = take();
    r.LocalFile = take();
    r.FromFile = take();
    lists[0].recs.push_back(r);
    plain[0].recs.emplace_back();
  }
  const IndexTemplates tpl = Templates();
  const std::string page = velto::LST_IndexPageText(tpl, set_name, lists);
  if (Markup(page) != Markup(velto::LST_IndexPageText(tpl, "", plain))) std::abort();
  return 0;
}
