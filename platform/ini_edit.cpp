#include "platform/ini_edit.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ini_text.h"
#include "runtime/text.h"

namespace velto::platform {
namespace {

std::string ToCrLfText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  ForEachLine(text, [&](std::string_view content, std::size_t, std::size_t) {
    out.append(content);
    out.append("\r\n");
    return true;
  });
  return out;
}

IniEdit EditCrLfText(std::string_view text, std::string_view section, ProfileText key, ProfileText value,
                     std::string& new_text) {
  const std::string_view sec = TrimBlanks(section);
  const std::optional<std::string_view> k = key ? std::optional(TrimBlanks(*key)) : std::nullopt;
  const bool set = key && value;

  // Find the first section of that name, where it ends, where a new key
  // would go (after its last non-blank line) and the first matching key.
  constexpr std::size_t npos = std::string_view::npos;
  bool in_target = false;
  std::size_t header_begin = npos, section_end = npos, insert_at = npos;
  std::size_t key_begin = npos, key_end = npos;
  std::string_view key_name;
  ForEachLine(text, [&](std::string_view content, std::size_t begin, std::size_t next) {
    LineInfo info = ClassifyLine(content);
    if (info.kind == IniLineKind::kHeader) {
      if (in_target) {
        section_end = begin;
        return false;
      }
      if (FoldEquals(info.name, sec)) {
        in_target = true;
        header_begin = begin;
        insert_at = next;
      }
      return true;
    }
    if (!in_target) return true;
    if (info.kind != IniLineKind::kBlank) insert_at = next;
    if (info.kind == IniLineKind::kKey && k && FoldEquals(info.name, *k)) {
      key_begin = begin;
      key_end = next;
      key_name = info.name;
      return false;
    }
    return true;
  });
  if (header_begin != npos && section_end == npos) section_end = text.size();

  auto splice = [&](std::size_t from, std::size_t to, std::string_view insert) {
    new_text.clear();
    new_text.reserve(text.size() - (to - from) + insert.size());
    new_text.append(text.substr(0, from));
    new_text.append(insert);
    new_text.append(text.substr(to));
    return IniEdit::kChanged;
  };

  if (!key) {
    if (header_begin == npos) return IniEdit::kUnchanged;
    return splice(header_begin, section_end, {});
  }
  if (!set) {
    if (key_begin == npos) return IniEdit::kUnchanged;
    return splice(key_begin, key_end, {});
  }
  const std::string entry = EntryLine(key_begin != npos ? key_name : *k, *value);  // an existing key keeps its spelling
  if (key_begin != npos) {
    if (text.substr(key_begin, key_end - key_begin) == entry) return IniEdit::kUnchanged;
    return splice(key_begin, key_end, entry);
  }
  if (header_begin != npos) return splice(insert_at, insert_at, entry);
  std::string added = "[";
  added.append(sec);
  added.append("]\r\n");
  added.append(entry);
  return splice(text.size(), text.size(), added);
}

std::string FoldedName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(runtime::LowerChar(static_cast<unsigned char>(c)));
  return out;
}

// A CR LF text under a batch of changes: its lines held per section with
// each section's keys indexed, so that one change costs about its own line
// rather than the whole text. Every change has exactly the effect
// EditCrLfText would have on the text as the changes before left it.
class BatchText {
 public:
  explicit BatchText(std::string_view crlf_text) {
    ForEachLine(crlf_text, [&](std::string_view content, std::size_t begin, std::size_t next) {
      const std::string line(crlf_text.substr(begin, next - begin));
      const LineInfo info = ClassifyLine(content);
      if (info.kind == IniLineKind::kHeader) {
        if (!sects_.empty()) SettleTail(*sects_.back());
        AddSection(info.name, line);
      } else if (sects_.empty()) {
        prelude_.append(line);
      } else {
        Sect& s = *sects_.back();
        if (info.kind == IniLineKind::kKey) s.keys[FoldedName(info.name)].push_back(s.body.size());
        s.body.push_back(line);
      }
      return true;
    });
    if (!sects_.empty()) SettleTail(*sects_.back());
  }

  IniEdit Apply(std::string_view section, ProfileText key, ProfileText value) {
    const std::string_view sec = TrimBlanks(section);
    Sect* s = FirstLive(sec);
    // 1. No key: the whole first section of that name goes.
    if (!key) {
      if (s == nullptr) return IniEdit::kUnchanged;
      s->gone = true;
      by_name_[FoldedName(sec)].pop_front();
      return IniEdit::kChanged;
    }
    const std::string_view k = TrimBlanks(*key);
    std::size_t at = kNone;
    if (s != nullptr) {
      auto it = s->keys.find(FoldedName(k));
      if (it != s->keys.end() && !it->second.empty()) at = it->second.front();
    }
    // 2. No value: the first key of that name goes; blank lines it leaves at
    //    the section's end count as the section's tail again.
    if (!value) {
      if (at == kNone) return IniEdit::kUnchanged;
      s->body[at].clear();
      auto& places = s->keys[FoldedName(k)];
      places.erase(places.begin());
      SettleTail(*s);
      return IniEdit::kChanged;
    }
    // 3. A value: an existing key keeps its spelling and place, a new key
    //    goes after the section's last non-blank line, a new section at the end.
    if (at != kNone) {
      const LineInfo info = ClassifyLine(std::string_view(s->body[at]).substr(0, s->body[at].size() - 2));
      std::string entry = EntryLine(info.name, *value);
      if (entry == s->body[at]) return IniEdit::kUnchanged;
      s->body[at] = std::move(entry);
      return IniEdit::kChanged;
    }
    if (s == nullptr) s = &AddSection(sec, "[" + std::string(sec) + "]\r\n");
    s->keys[FoldedName(k)].push_back(s->body.size());
    s->body.push_back(EntryLine(k, *value));
    return IniEdit::kChanged;
  }

  std::string Join() const {
    std::string out = prelude_;
    for (const auto& s : sects_) {
      if (s->gone) continue;
      out.append(s->header);
      for (const std::string& line : s->body) out.append(line);
      for (const std::string& line : s->tail) out.append(line);
    }
    return out;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Sect {
    std::string header;
    std::vector<std::string> body;  // up to the last non-blank line; "" is a deleted line
    std::deque<std::string> tail;   // the blank lines after it
    std::unordered_map<std::string, std::vector<std::size_t>> keys;  // folded name -> body places
    bool gone = false;
  };

  static bool IsBlankLine(const std::string& line) {
    return ClassifyLine(std::string_view(line).substr(0, line.size() - 2)).kind == IniLineKind::kBlank;
  }

  // Moves deleted and blank lines off the end of the body.
  static void SettleTail(Sect& s) {
    while (!s.body.empty() && (s.body.back().empty() || IsBlankLine(s.body.back()))) {
      if (!s.body.back().empty()) s.tail.push_front(std::move(s.body.back()));
      s.body.pop_back();
    }
  }

  Sect& AddSection(std::string_view name, std::string header) {
    sects_.push_back(std::make_unique<Sect>());
    sects_.back()->header = std::move(header);
    by_name_[FoldedName(name)].push_back(sects_.back().get());
    return *sects_.back();
  }

  Sect* FirstLive(std::string_view name) {
    auto it = by_name_.find(FoldedName(name));
    return it == by_name_.end() || it->second.empty() ? nullptr : it->second.front();
  }

  std::string prelude_;
  std::vector<std::unique_ptr<Sect>> sects_;
  std::unordered_map<std::string, std::deque<Sect*>> by_name_;  // live sections, first first
};


// A batch that only deletes keys (a queue reader erasing the entries it
// took), made in one pass over a CR LF text: the first k key lines of a name
// in the first section of a name go, where k is how often the batch deletes
// that key there. Deleting lines moves no other key and ends no section, so
// this is what EditCrLfText would make of the text one change after
// another. False, with nothing made, when the batch does anything else.
// With `blank`, the same lines stay where they are, each turned into a
// comment of its own length (";" then blanks, the line end kept), so no
// other byte of the text moves; the text's line ends may then be any.
bool DeleteKeysOnly(std::string_view text, const std::vector<ProfileChange>& changes, std::string& new_text,
                    bool& changed_OUT, bool blank = false) {
  FoldedNameMap<FoldedNameMap<int>> doomed;  // section -> key -> how many go
  for (const ProfileChange& c : changes) {
    if (!c.key || c.value) return false;
    ++doomed[TrimBlanks(c.section)][TrimBlanks(*c.key)];
  }
  changed_OUT = false;
  new_text.clear();
  new_text.reserve(text.size());
  FoldedNameMap<bool> sections_met;
  FoldedNameMap<int>* in = nullptr;  // the keys to delete in the section the pass is in
  std::size_t kept_from = 0;         // start of the text not yet copied
  ForEachLine(text, [&](std::string_view content, std::size_t begin, std::size_t next) {
    const LineInfo info = ClassifyLine(content);
    if (info.kind == IniLineKind::kHeader) {
      // Only the first section of a name is the one a change names.
      const bool first = sections_met.emplace(info.name, true).second;
      auto it = first ? doomed.find(info.name) : doomed.end();
      in = it == doomed.end() ? nullptr : &it->second;
      return true;
    }
    if (in == nullptr || info.kind != IniLineKind::kKey) return true;
    auto key = in->find(info.name);
    if (key == in->end() || key->second == 0) return true;
    --key->second;
    new_text.append(text.substr(kept_from, begin - kept_from));
    kept_from = next;
    if (blank) {
      // A key line is never empty: it holds at least "=".
      new_text.push_back(';');
      new_text.append(content.size() - 1, ' ');
      kept_from = begin + content.size();
    }
    changed_OUT = true;
    return true;
  });
  new_text.append(text.substr(kept_from));
  return true;
}

// Where setting `key` of `section` to `value` puts its line in `doc`'s
// text, and the line: an existing key keeps its spelling and its place, a
// new one goes after its section's last non-blank line. True when the line
// changes the text, false when the key already holds it; std::nullopt when
// the index cannot place it (see IniDocument::PlaceOfKey).
std::optional<bool> PlacedKeyLine(const IniDocument& doc, std::string_view section, std::string_view key,
                                  std::string_view value, std::size_t& begin_OUT, std::size_t& end_OUT,
                                  std::string& line_OUT) {
  IniDocument::KeyPlace place;
  if (!doc.PlaceOfKey(section, key, place)) return std::nullopt;
  line_OUT = EntryLine(place.found ? place.name : TrimBlanks(key), value);
  begin_OUT = place.begin;
  end_OUT = place.end;
  return !place.found || doc.text().substr(place.begin, place.end - place.begin) != line_OUT;
}

}  // namespace

IniEdit EditIniText(std::string_view text, std::string_view section, ProfileText key, ProfileText value,
                    std::string& new_text) {
  if (RefusedEntry(section, key, value)) return IniEdit::kRefused;
  if (IsCrLfText(text)) return EditCrLfText(text, section, key, value, new_text);
  // Other line ends: the result is written with CR LF throughout, whatever
  // the edit (but a text that needs no change is left alone).
  const std::string crlf = ToCrLfText(text);
  IniEdit r = EditCrLfText(crlf, section, key, value, new_text);
  return r;
}

IniEdit EditIniTextBatch(std::string_view text, const std::vector<ProfileChange>& changes, std::string& new_text) {
  // 1. Any refused change refuses the batch, before anything is edited.
  for (const auto& c : changes) {
    if (RefusedEntry(c.section, c.key, c.value)) return IniEdit::kRefused;
  }
  const std::string crlf = IsCrLfText(text) ? std::string() : ToCrLfText(text);
  const std::string_view lines = crlf.empty() ? text : std::string_view(crlf);
  // 2. Deletions alone are cut out of the text in one pass.
  bool deleted = false;
  if (DeleteKeysOnly(lines, changes, new_text, deleted)) return deleted ? IniEdit::kChanged : IniEdit::kUnchanged;
  // 3. Any other batch: the changes in order on the text's lines; the text
  //    is joined once.
  BatchText edited(lines);
  bool changed = false;
  for (const auto& c : changes) {
    const ProfileText key = c.key ? ProfileText(*c.key) : std::nullopt;
    const ProfileText value = c.value ? ProfileText(*c.value) : std::nullopt;
    if (edited.Apply(c.section, key, value) == IniEdit::kChanged) changed = true;
  }
  if (!changed) return IniEdit::kUnchanged;
  new_text = edited.Join();
  return IniEdit::kChanged;
}

std::optional<IniEdit> EditIniDocumentBatch(const IniDocument& doc, const std::vector<ProfileChange>& changes,
                                            std::string& new_text,
                                            std::vector<IniDocument::LineSplice>& splices_OUT) {
  splices_OUT.clear();
  // 1. Any refused change refuses the batch, as EditIniTextBatch does.
  for (const auto& c : changes) {
    if (RefusedEntry(c.section, c.key, c.value)) return IniEdit::kRefused;
  }
  // 2. Only sets of distinct keys: each then lands where it would land on
  //    the text as it stands, whatever the others do.
  //    The keys met are kept per section, so a batch of any size is
  //    checked in one pass.
  if (!doc.crlf()) return std::nullopt;
  FoldedNameMap<FoldedNameMap<bool>> met;  // section -> keys set so far
  for (const ProfileChange& c : changes) {
    if (!c.key || !c.value) return std::nullopt;
    if (!met[TrimBlanks(c.section)].emplace(TrimBlanks(*c.key), true).second) return std::nullopt;
  }
  // 3. Each change's line: an existing key keeps its spelling and its
  //    place, a new one goes after its section's last non-blank line.
  struct Piece {
    std::size_t begin = 0, end = 0;
    std::string line;
  };
  std::vector<Piece> pieces;
  pieces.reserve(changes.size());
  const std::string_view text = doc.text();
  for (const ProfileChange& c : changes) {
    Piece p;
    const std::optional<bool> changed = PlacedKeyLine(doc, c.section, *c.key, *c.value, p.begin, p.end, p.line);
    if (!changed) return std::nullopt;
    if (*changed) pieces.push_back(std::move(p));
  }
  if (pieces.empty()) return IniEdit::kUnchanged;
  // 4. The text joined once, the pieces in the order of their places (new
  //    keys of one section in the order of the batch).
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
  std::size_t size = text.size();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && pieces[i - 1].end > pieces[i].begin) return std::nullopt;
    size = size - (pieces[i].end - pieces[i].begin) + pieces[i].line.size();
  }
  new_text.clear();
  new_text.reserve(RoomFor(size));
  std::size_t kept = 0;
  for (const Piece& p : pieces) {
    new_text.append(text.substr(kept, p.begin - kept));
    new_text.append(p.line);
    kept = p.end;
    splices_OUT.push_back(IniDocument::LineSplice{p.begin, p.end, p.line.size()});
  }
  new_text.append(text.substr(kept));
  return IniEdit::kChanged;
}

bool NewKeyLinesAtEnd(const IniDocument& doc, const std::vector<ProfileChange>& changes, std::string& lines_OUT) {
  if (changes.empty()) return false;
  // 1. A section the text lacks altogether, named alike by every change,
  // is added after everything else with its header line first, as
  // EditIniTextBatch adds it: then its keys are new. The text must be CR
  // LF throughout, so it is empty or ends in a whole line and the header
  // starts a line of its own when the lines are appended (a queue's side
  // file gets its first entries so).
  const ProfileChange& first = changes.front();
  const bool new_section = doc.crlf() && !doc.HasSection(first.section);
  // 2. Every change sets a key, no two the same one (a key set twice is one
  // line holding the last value, not two), none is refused, and each key
  // goes at the very end: into the new section, or into the text's last
  // section, which lacks it.
  FoldedNameMap<bool> keys_met;
  keys_met.reserve(changes.size());
  std::size_t size = first.section.size() + 4;
  for (const ProfileChange& c : changes) {
    if (!c.key || !c.value || RefusedEntry(c.section, c.key, c.value)) return false;
    if (new_section ? c.section != first.section : !doc.NewKeyGoesAtEnd(c.section, *c.key)) return false;
    if (!keys_met.emplace(TrimBlanks(*c.key), true).second) return false;
    size += c.key->size() + c.value->size() + 3;
  }
  // 3. The lines, each as EntryLine writes it, made in one text.
  lines_OUT.clear();
  lines_OUT.reserve(size);
  if (new_section) lines_OUT.append("[").append(TrimBlanks(first.section)).append("]\r\n");
  for (const ProfileChange& c : changes) lines_OUT.append(TrimBlanks(*c.key)).append("=").append(*c.value).append("\r\n");
  return true;
}

std::optional<IniEdit> EditIniDocumentKey(const IniDocument& doc, std::string_view section, std::string_view key,
                                          std::string_view value, std::string& new_text,
                                          IniDocument::LineSplice& splice_OUT, bool& lines_added_OUT) {
  lines_added_OUT = false;
  if (RefusedEntry(section, key, value)) return IniEdit::kRefused;
  std::size_t begin = 0, end = 0;
  std::string line;
  const std::optional<bool> changed = PlacedKeyLine(doc, section, key, value, begin, end, line);
  if (!changed) return std::nullopt;
  if (!*changed) return IniEdit::kUnchanged;
  const std::string_view text = doc.text();
  // A new key placed after the text's last line, which is not blank and
  // ends in CR LF: the line alone.
  if (begin == text.size()) {
    new_text = std::move(line);
    lines_added_OUT = true;
    return IniEdit::kChanged;
  }
  new_text.clear();
  new_text.reserve(RoomFor(text.size() - (end - begin) + line.size()));
  new_text.append(text.substr(0, begin));
  new_text.append(line);
  new_text.append(text.substr(end));
  splice_OUT = IniDocument::LineSplice{begin, end, line.size()};
  return IniEdit::kChanged;
}

IniEdit BlankIniKeysText(std::string_view text, const std::vector<ProfileChange>& erasures, std::string& new_text) {
  for (const auto& c : erasures) {
    if (!c.key || c.value || RefusedEntry(c.section, c.key, c.value)) return IniEdit::kRefused;
  }
  bool changed = false;
  DeleteKeysOnly(text, erasures, new_text, changed, true);
  return changed ? IniEdit::kChanged : IniEdit::kUnchanged;
}

}  // namespace velto::platform
