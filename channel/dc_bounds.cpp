#include "channel/dc_bounds.h"

#include <algorithm>
#include <iterator>

#include "common/ini/ini.h"

namespace velto {

std::size_t DC_StoredSize(const std::string& text) { return INI_EscapeValue(text).size(); }

void DC_CutField(std::string& field, std::size_t keep, std::string_view what, std::vector<std::string>& cuts) {
  if (field.size() <= keep) return;
  const std::size_t had = field.size();
  if (keep > 0 && field[keep - 1] == '\r' && field[keep] == '\n') --keep;
  field.resize(keep);
  cuts.push_back(std::string(what) + " " + std::to_string(keep) + " of " + std::to_string(had) + " characters kept");
}

void DC_CutHead(std::string& head, std::size_t keep, std::vector<std::string>& cuts) {
  if (head.size() <= keep) return;
  const std::size_t line_end = keep == 0 ? std::string::npos : head.rfind('\n', keep - 1);
  if (line_end != std::string::npos && line_end + 1 > keep / 2) {
    const std::size_t had = head.size();
    std::size_t at = line_end;
    if (at > 0 && head[at - 1] == '\r') --at;
    head.resize(at);
    cuts.push_back("reply header " + std::to_string(at) + " of " + std::to_string(had) + " characters kept");
    return;
  }
  DC_CutField(head, keep, "reply header", cuts);
}

std::string DC_CutsText(const std::vector<std::string>& cuts) {
  std::string text;
  for (const auto& c : cuts) text += (text.empty() ? "" : "; ") + c;
  return text;
}

std::string DC_FailAndCutLongest(DCReqRec& rec, std::span<DCCutField> fields, std::vector<std::string>& cuts,
                                 const std::function<std::string()>& text_now) {
  rec.LastEvent = kDCEventFailed;
  rec.ErrCode = kDCFailTooLong;
  cuts.push_back("failed with code " + std::to_string(kDCFailTooLong) + " as its texts are too long");
  std::stable_sort(fields.begin(), fields.end(),
                   [](const DCCutField& x, const DCCutField& y) { return x.text->size() > y.text->size(); });
  std::string text;
  for (const DCCutField& f : fields) {
    DC_CutField(*f.text, kDCResultCutField, f.what, cuts);
    text = text_now();
    if (DC_StoredSize(text) <= kDCResultMaxStored) break;
  }
  return text;
}

namespace {

// A follow-up list cut to `keep` characters after its last whole item: `end`
// is the text that closes an item and `gap` what stands between two items.
// Without a whole item within `keep`, a list whose items must stay whole
// (one naming a component by a cut address would name another) goes
// altogether; any other is cut as plain text.
void CutList(std::string& list, std::size_t keep, std::string_view end, std::string_view gap, bool whole_items,
             std::string_view what, std::vector<std::string>& cuts) {
  if (list.size() <= keep) return;
  const std::string boundary = std::string(end) + std::string(gap);
  std::size_t at = keep >= boundary.size() ? list.rfind(boundary, keep - end.size()) : std::string::npos;
  if (at == std::string::npos && !whole_items) {
    DC_CutField(list, keep, what, cuts);
    return;
  }
  const std::size_t had = list.size();
  list.resize(at == std::string::npos ? 0 : at + end.size());
  cuts.push_back(std::string(what) + " " + std::to_string(list.size()) + " of " + std::to_string(had) +
                 " characters kept");
}

}  // namespace

std::string DC_FitRecord(DCReqRec& rec, std::string& cuts_OUT) {
  std::vector<std::string> cuts;
  cuts_OUT.clear();
  // A record that fits stays as it is (a reply header the fetcher cut keeps
  // the note that says so).
  std::string text = DC_RecToText(rec);
  if (DC_StoredSize(text) <= kDCResultMaxStored) return text;
  // 1. The reply's own texts.
  DC_CutHead(rec.ReplyHeader, kDCResultMaxHead, cuts);
  DC_CutField(rec.Location, kDCMaxUrlChars, "Location", cuts);
  DC_CutField(rec.ContentType, kDCResultCutField, "content type", cuts);
  text = DC_RecToText(rec);
  // 2. The follow-up texts, the longest first.
  if (DC_StoredSize(text) > kDCResultMaxStored) {
    struct List {
      std::string* text;
      std::string_view end, gap;
      bool whole_items;
      std::string_view what;
    } lists[] = {{&rec.State.Missing, "}", "|{", true, "missing-component list"},
                 {&rec.State.ExtraInfo, "", ",,", false, "extra information"},
                 {&rec.State.Summary, "", "|", false, "analysis summary"},
                 {&rec.State.NewImagePath, "", "", false, "new image path"}};
    std::stable_sort(std::begin(lists), std::end(lists),
                     [](const List& x, const List& y) { return x.text->size() > y.text->size(); });
    for (const List& l : lists) {
      if (l.gap.empty()) {
        DC_CutField(*l.text, kDCResultCutField, l.what, cuts);
      } else {
        CutList(*l.text, kDCResultCutField, l.end, l.gap, l.whole_items, l.what, cuts);
      }
      text = DC_RecToText(rec);
      if (DC_StoredSize(text) <= kDCResultMaxStored) break;
    }
  }
  // 3. The request's own texts: it cannot be answered whole.
  if (DC_StoredSize(text) > kDCResultMaxStored) {
    DCCutField fields[] = {{&rec.URL, "URL"},
                           {&rec.FirstURL, "first URL"},
                           {&rec.OutFile, "output file"},
                           {&rec.Location, "Location"},
                           {&rec.ReplyHeader, "reply header"},
                           {&rec.Opts.KindList, "kind list"},
                           {&rec.Opts.CacheFolder, "cache folder"},
                           {&rec.Opts.ContainerPage, "container page"},
                           {&rec.State.CompKind, "component kind"},
                           {&rec.State.ParentKey, "parent page key"},
                           {&rec.ClientID, "client id"}};
    text = DC_FailAndCutLongest(rec, fields, cuts, [&] { return DC_RecToText(rec); });
  }
  cuts_OUT = DC_CutsText(cuts);
  return text;
}

}  // namespace velto
