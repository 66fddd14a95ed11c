#include "pages/lst_colour.h"

#include <vector>

namespace velto {

namespace {

// The pieces of a "|" list; the empty text gives none.
std::vector<std::string_view> Pieces(std::string_view text) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = text.find('|', start);
    out.push_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

}  // namespace

std::int16_t LST_ChooseColour(bool is_local, bool present, std::string_view comp_text,
                              std::string& item_INOUT) {
  if (present) {
    // 1. Nothing was asked of the page's components: complete.
    if (comp_text.empty()) return kClrGreen;
    // 2. Each entry once among the item's component entries, then the empty
    // closing chunk.
    const std::vector<std::string_view> head = Pieces(item_INOUT);
    std::vector<std::string> have;
    for (std::size_t i = kLstHeadChunks; i < head.size(); ++i) have.emplace_back(head[i]);
    bool pending = false;
    for (std::string_view e : Pieces(comp_text)) {
      if (e.empty()) continue;
      if (e.front() == '-') pending = true;
      bool there = false;
      for (const std::string& h : have) there = there || h == e;
      if (there) continue;
      item_INOUT += '|';
      item_INOUT += e;
      have.emplace_back(e);
    }
    item_INOUT += '|';
    return pending ? kClrAmber : kClrGreen;
  }
  // 3. A local file that is not there cannot be had.
  if (is_local) {
    item_INOUT += '|';
    item_INOUT += kLstLocalMissing;
    return kClrRed;
  }
  // 4. Waiting for the page fetcher.
  return kClrBlue;
}

}  // namespace velto
