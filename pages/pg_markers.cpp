#include "pages/pg_markers.h"

#include "channel/lcl_block.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_rewrite.h"
#include "common/files/fo.h"
#include "runtime/text.h"

namespace velto {

namespace {

constexpr std::string_view kComment = "!--";

// The page split as the rewriter splits it; false when the split does not
// give back the page exactly (the page is then left alone).
bool Split(const std::string& text, LclHtmlLists& lists_OUT) {
  if (!LCL_SplitPage(text, lists_OUT)) return false;
  std::size_t size = lists_OUT.Text(0).size() + lists_OUT.Rest.size();
  for (std::int32_t i = 1; i <= lists_OUT.Count(); ++i) {
    size += lists_OUT.TagText(i).size() + lists_OUT.Text(i).size();
  }
  return size == text.size();
}

bool IsComment(const LclHtmlLists& L, std::int32_t i) {
  return L.TagName(i) == kComment;
}

// A hidden element of the group opens here: "<!-- O" and the element's "<".
bool OpensHidden(std::string_view tag, const std::string& hidden_open) {
  return tag.size() > hidden_open.size() && tag.starts_with(hidden_open) && tag[hidden_open.size()] == '<';
}

class Switcher {
 public:
  Switcher(const LclHtmlLists& lists, const LclMarkerGroup& g)
      : L_(lists), n_(lists.Count()), shown_open_(LCL_ShownMarker(g.Open)),
        shown_close_(LCL_ShownMarker(g.Close)), hidden_open_(LCL_HiddenMarker(g.Open)),
        hidden_close_(std::string(g.Close) + " -->"), reopen_(LCL_HiddenMarker(g.Reopen)),
        // When the reopen word is not the open word, every adjacent reopened
        // comment belongs to the element; otherwise the element ends at the
        // first close (the next element may open right after it).
        greedy_(g.Reopen != g.Open) {}

  int Run(std::string& out_OUT, bool show) {
    out_OUT = L_.Text(0);
    for (std::int32_t i = 1; i <= n_;) {
      const std::int32_t next = show ? Show(i, out_OUT) : Hide(i, out_OUT);
      if (next > 0) {
        ++count_;
        i = next;
        continue;
      }
      out_OUT.append(Tag(i)).append(Text(i));
      ++i;
    }
    out_OUT += L_.Rest;
    return count_;
  }

 private:
  std::string_view Tag(std::int32_t i) const { return L_.TagText(i); }
  std::string_view Text(std::int32_t i) const { return L_.Text(i); }

  // "<!-- O -->" X "<!-- E -->" becomes "<!-- O" X' "E -->"; the index after
  // the close marker, or 0 when tag i does not start such an element.
  std::int32_t Hide(std::int32_t i, std::string& out) const {
    if (!IsComment(L_, i) || Tag(i) != shown_open_) return 0;
    // Only an element that starts right after the marker: the form Show
    // recognises.
    if (!Text(i).empty() || i >= n_ || (IsComment(L_, i + 1) && Tag(i + 1) == shown_close_)) return 0;
    std::string body;
    for (std::int32_t j = i + 1; j <= n_; ++j) {
      if (IsComment(L_, j) && Tag(j) == shown_close_) {
        out += hidden_open_ + LCL_Reopen(body, reopen_) + hidden_close_;
        // A comment opening with the reopen word right after the element
        // would read as part of it: a line break (as the writer puts after
        // every element) keeps them apart.
        if (greedy_ && Text(j).empty() && j < n_ && IsComment(L_, j + 1) && Tag(j + 1).starts_with(reopen_)) {
          out += "\r\n";
        }
        out += Text(j);
        return j + 1;
      }
      // A second open marker before the close: not an element Velto wrote.
      if (IsComment(L_, j) && Tag(j) == shown_open_) return 0;
      body.append(Tag(j)).append(Text(j));
    }
    return 0;
  }

  // The reverse: the hidden element, through its reopened comments, back to
  // "<!-- O -->" X "<!-- E -->".
  std::int32_t Show(std::int32_t i, std::string& out) const {
    if (!IsComment(L_, i) || !OpensHidden(Tag(i), hidden_open_)) return 0;
    std::string all(Tag(i));
    std::int32_t j = i;
    // The element ends at the last close of its chain (the first when the
    // reopen word is the open word).
    std::int32_t end = all.ends_with(hidden_close_) ? i : 0;
    std::size_t end_size = all.size();
    while ((greedy_ || end == 0) && j < n_ && Text(j).empty() && IsComment(L_, j + 1) &&
           Tag(j + 1).starts_with(reopen_)) {
      all += Tag(++j);
      if (all.ends_with(hidden_close_)) {
        end = j;
        end_size = all.size();
      }
    }
    if (end == 0 || end_size < hidden_open_.size() + hidden_close_.size()) return 0;
    all.resize(end_size);
    j = end;
    const std::string body =
        all.substr(hidden_open_.size(), all.size() - hidden_open_.size() - hidden_close_.size());
    out += shown_open_ + LCL_Unreopen(body, reopen_) + shown_close_;
    out += Text(j);
    return j + 1;
  }

  const LclHtmlLists& L_;
  const std::int32_t n_;
  const std::string shown_open_, shown_close_, hidden_open_, hidden_close_, reopen_;
  const bool greedy_;
  int count_ = 0;
};

}  // namespace

int PG_SwitchMarkers(std::string& text_INOUT, const LclMarkerGroup& group, bool show) {
  LclHtmlLists lists;
  if (!Split(text_INOUT, lists)) return 0;
  std::string out;
  const int count = Switcher(lists, group).Run(out, show);
  if (count > 0) text_INOUT = std::move(out);
  return count;
}

int PG_SetBlockValue(std::string& text_INOUT, const std::string& key, const std::string& value) {
  int changed = 0;
  const std::string v = LCL_BlockValue(value);
  const LclBlockLines block = LCL_FindInfoBlock(text_INOUT);
  // Last line first, so that the offsets of the earlier lines still hold.
  for (auto it = block.Lines.rbegin(); it != block.Lines.rend(); ++it) {
    const auto [first, second] = *it;
    const std::string_view line(text_INOUT.data() + first, second - first);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || !runtime::TextEquals(line.substr(0, eq), key) || line.substr(eq + 1) == v) {
      continue;
    }
    text_INOUT.replace(first + eq + 1, second - first - eq - 1, v);
    ++changed;
  }
  return changed;
}

int PG_SetScriptGuard(std::string& text_INOUT, bool on) {
  const std::size_t at = LCL_FindInfoBlock(text_INOUT).After;
  if (at == std::string::npos) return 0;
  const std::string line = std::string(kLclNoScriptsMeta) + "\r\n";
  const bool there = text_INOUT.compare(at, line.size(), line) == 0;
  if (on == there) return 0;
  if (on) {
    text_INOUT.insert(at, line);
  } else {
    text_INOUT.erase(at, line.size());
  }
  return 1;
}

bool PG_ApplyShowEdits(std::string& text_INOUT, const PgShowEdits& edits) {
  int changed = 0;
  for (const auto& s : edits.Switches) {
    changed += PG_SwitchMarkers(text_INOUT, s.Group, s.Show);
    // Scripts turned off are also forbidden by the guard after the block.
    if (s.Group.Open == kLclScriptMarkers.Open) changed += PG_SetScriptGuard(text_INOUT, !s.Show);
  }
  for (const auto& [key, value] : edits.BlockValues) changed += PG_SetBlockValue(text_INOUT, key, value);
  return changed > 0;
}

bool PG_ApplyShowEditsToFile(const std::string& path, const PgShowEdits& edits, std::string& reason_OUT) {
  reason_OUT.clear();
  if (edits.empty()) return true;
  std::string text;
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t to_read = 0;
  std::string details = "-1";
  FO_State().FO_MissingMode = "C";
  const bool read = FO_ReadText(path, 1, 0, kFalse, text, cut, to_read, reason_OUT, past_end, details) != kFalse;
  FO_State().FO_MissingMode = "E";
  if (!read) {
    // An empty file holds nothing to switch.
    if (past_end) {
      reason_OUT.clear();
      return true;
    }
    return false;
  }
  if (!PG_ApplyShowEdits(text, edits)) return true;
  return FO_WriteString(path, text, reason_OUT, "D") != kFalse;
}

}  // namespace velto
