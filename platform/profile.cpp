#include "platform/profile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/fs.h"
#include "platform/profile_watch.h"
#include "runtime/change_notices.h"
#include "runtime/folder_scope.h"
#include "runtime/test_faults.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::platform {
namespace {

// The system error of this thread's last failed write (0: none, or a
// refusal that no system call made), kept right after the failing call.
thread_local int g_last_write_error = 0;

// Records `err` as the reason of the failing write; always false, so a
// failure path can return through it.
bool KeepWriteError(int err) {
  g_last_write_error = err;
  return false;
}

bool TestDiskFull() { return runtime::TestWriteFault() != 0; }

// ---------------------------------------------------------------------------
// Text helpers

// What a profile line loses around section names, keys and values: wider than
// the space and tab of runtime::IsSpaceOrTab (a stray CR, VT or FF goes too).
bool IsProfileBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimBlanks(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && IsProfileBlank(s[b])) ++b;
  while (e > b && IsProfileBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string_view LeftTrimBlanks(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && IsProfileBlank(s[b])) ++b;
  return s.substr(b);
}

// A read value: trimmed, then one pair of surrounding double quotes removed.
std::string_view ReadValue(std::string_view raw) {
  std::string_view v = TrimBlanks(raw);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// runtime::LowerChar of every byte, looked up in place of a call per
// character (names are compared and hashed on every lookup).
std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = runtime::LowerChar(static_cast<unsigned char>(c));
  return t;
}
const std::array<unsigned char, 256> kFold = MakeFoldTable();

unsigned char Folded(char c) { return kFold[static_cast<unsigned char>(c)]; }

bool FoldEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

// The first and last byte at which two texts of one size differ; false when
// they are the same.
bool ChangedSpan(std::string_view a, std::string_view b, std::size_t& first_OUT, std::size_t& last_OUT) {
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  if (i == a.size()) return false;
  std::size_t j = a.size() - 1;
  while (j > i && a[j] == b[j]) --j;
  first_OUT = i;
  last_OUT = j;
  return true;
}

// What `now` changes of `old_text`: after their longest common start and,
// within the rest, their longest common end, `gone` gives way to `added`.
struct MiddleChange {
  std::size_t first = 0;  // where `gone` and `added` begin
  std::string_view gone, added;
};
MiddleChange ChangeBetween(std::string_view old_text, std::string_view now) {
  MiddleChange c;
  const std::size_t shorter = std::min(old_text.size(), now.size());
  while (c.first < shorter && old_text[c.first] == now[c.first]) ++c.first;
  std::size_t same_back = 0;
  while (same_back < shorter - c.first &&
         old_text[old_text.size() - 1 - same_back] == now[now.size() - 1 - same_back])
    ++same_back;
  c.gone = old_text.substr(c.first, old_text.size() - same_back - c.first);
  c.added = now.substr(c.first, now.size() - same_back - c.first);
  return c;
}

constexpr std::size_t kPageBytes = 4096;

// Where a longer text differs from a shorter one only inside one line, no
// line end gone, added or moved but that line's own (a value grown in place:
// a counter going from 99 to 100), and from there to its end lies within one
// page: the first byte that differs; false otherwise. The bytes before that
// page are compared whole, so a long text costs one compare.
bool GrownWithinLastPage(std::string_view old_text, std::string_view now, std::size_t& first_OUT) {
  if (now.size() <= old_text.size()) return false;
  const std::size_t page = (now.size() - 1) / kPageBytes * kPageBytes;
  if (page > old_text.size() || old_text.substr(0, page) != now.substr(0, page)) return false;
  const MiddleChange c = ChangeBetween(old_text.substr(page), now.substr(page));
  if (HasLineBreak(c.gone) || HasLineBreak(c.added)) return false;
  first_OUT = page + c.first;
  return true;
}

// One line (without its line end), classified. The reader and the writer
// both go through here, so they never disagree about what a line is.
struct LineInfo {
  IniLineKind kind = IniLineKind::kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key lines: the value as a read gives it
};

LineInfo ClassifyLine(std::string_view line) {
  LineInfo info;
  std::string_view t = LeftTrimBlanks(line);
  if (t.empty()) {
    info.kind = IniLineKind::kBlank;
  } else if (t.front() == '[') {
    // The name runs from the first "[" to the last "]" (or the line end).
    info.kind = IniLineKind::kHeader;
    std::string_view rest = t.substr(1);
    std::size_t close = rest.rfind(']');
    info.name = TrimBlanks(close == std::string_view::npos ? rest : rest.substr(0, close));
  } else if (t.front() == ';') {
    info.kind = IniLineKind::kComment;
  } else if (std::size_t eq = t.find('='); eq != std::string_view::npos) {
    info.kind = IniLineKind::kKey;
    info.name = TrimBlanks(t.substr(0, eq));
    info.value = ReadValue(t.substr(eq + 1));
  }
  return info;
}

// Lines end at LF; a CR right before it belongs to the line end. Calls
// f(content, offset of the line, offset after its line end) for each line.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::size_t content_end = nl == std::string_view::npos ? text.size() : nl;
    std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    if (nl != std::string_view::npos && content_end > pos && text[content_end - 1] == '\r') --content_end;
    if (!f(text.substr(pos, content_end - pos), pos, next)) return;
    pos = next;
  }
}

// True when every line already ends in CR LF, the last one included, so an
// edit can splice the text without rewriting its other lines.
bool IsCrLfText(std::string_view text) {
  if (text.empty()) return true;
  if (text.back() != '\n') return false;
  for (std::size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
    if (nl == 0 || text[nl - 1] != '\r') return false;
  }
  return true;
}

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

// A key line as every edit writes it: the name, "=", the value, CR LF.
std::string EntryLine(std::string_view name, std::string_view value) {
  std::string entry;
  entry.reserve(name.size() + value.size() + 3);
  entry.append(name);
  entry.push_back('=');
  entry.append(value);
  entry.append("\r\n");
  return entry;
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

// Refuses what would not read back as written: a line break would cut the
// line and make up other lines, keys or sections; so would a key that holds
// "=" or reads as a header or a comment.
bool RefusedEntry(std::string_view section, ProfileText key, ProfileText value) {
  if (!key || !value) return false;
  std::string_view k = TrimBlanks(*key);
  if (HasLineBreak(section) || HasLineBreak(*key) || HasLineBreak(*value)) return true;
  if (k.find('=') != std::string_view::npos) return true;
  return !k.empty() && (k.front() == '[' || k.front() == ';');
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

// Names compared and hashed ignoring case, looked up without a copy.
struct FoldedNameHash {
  std::size_t operator()(std::string_view s) const {
    std::size_t h = 1469598103934665603ull;
    for (char c : s) {
      h ^= Folded(c);
      h *= 1099511628211ull;
    }
    return h;
  }
};
struct FoldedNameEqual {
  bool operator()(std::string_view a, std::string_view b) const { return FoldEquals(a, b); }
};
template <class V>
using FoldedNameMap = std::unordered_map<std::string_view, V, FoldedNameHash, FoldedNameEqual>;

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

// ---------------------------------------------------------------------------
// IniDocument

std::size_t IniDocument::FoldHash::operator()(std::string_view s) const { return FoldedNameHash()(s); }

bool IniDocument::FoldEqual::operator()(std::string_view a, std::string_view b) const {
  return FoldEquals(a, b);
}

std::shared_ptr<const IniDocument> IniDocument::Parse(std::string text) {
  std::shared_ptr<IniDocument> doc(new IniDocument(std::move(text)));
  doc->Index();
  return doc;
}

IniDocument::IniDocument(std::string text) : store_(std::make_shared<Store>()) {
  store_->bytes = std::move(text);
  text_ = store_->bytes;
}

std::shared_ptr<const IniDocument> IniDocument::Edited(const IniDocument& base, std::string_view text) {
  return EditedFrom(base, text, nullptr);
}

std::shared_ptr<const IniDocument> IniDocument::Edited(const IniDocument& base, std::string&& text) {
  return EditedFrom(base, text, &text);
}

std::shared_ptr<const IniDocument> IniDocument::EditedFrom(const IniDocument& base, std::string_view text,
                                                           std::string* take) {
  const std::string_view old = base.text_;
  const std::string_view now = text;
  // The new document's text: the caller's string itself when it gives it
  // up, else a copy. `now` is not looked at after this.
  auto make = [&] { return std::shared_ptr<IniDocument>(new IniDocument(take ? std::move(*take) : std::string(now))); };
  // 1. Whole lines added at the end: only they are read.
  if (now.size() > old.size() && (old.empty() || old.back() == '\n') && now.substr(0, old.size()) == old) {
    std::shared_ptr<IniDocument> doc = make();
    doc->ReadAddedLines(base);
    return doc;
  }
  // 2. A change within one line that keeps every line end (a counter's
  // digits, one value): that line alone is read again, the lines after it
  // move by the change of size.
  const MiddleChange change = ChangeBetween(old, now);
  const std::size_t same_front = change.first;
  const std::string_view gone = change.gone, added = change.added;
  if (base.lines_.empty()) return nullptr;
  // The last line starting at or before the change holds its first byte.
  auto it = std::upper_bound(base.lines_.begin(), base.lines_.end(), same_front,
                             [](std::size_t a, const Line& l) { return a < l.begin; });
  const auto changed = static_cast<std::size_t>(it - base.lines_.begin()) - 1;
  auto read_again = [](IniDocument& doc, std::size_t i) {
    Line& line = doc.lines_[i];
    const LineInfo info = ClassifyLine(doc.text_.substr(line.begin, line.size));
    line.kind = info.kind;
    line.name = info.name;
    line.value = info.value;
  };
  const Line& at = base.lines_[changed];
  if (!HasLineBreak(gone) && !HasLineBreak(added) && same_front + gone.size() <= at.begin + at.size) {
    std::shared_ptr<IniDocument> doc = make();
    const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(added.size()) - static_cast<std::ptrdiff_t>(gone.size());
    doc->crlf_ = base.crlf_;
    doc->TakeLines(base, changed, delta);
    Line& line = doc->lines_[changed];
    line.size = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line.size) + delta);
    read_again(*doc, changed);
    doc->IndexSections();
    return doc;
  }
  // 3. Bytes changed over several lines without any line end moving, gone
  // or added (key lines turned into comments of their length, as a reader
  // of a queue's side file erases what it took): every line keeps its place
  // and size, and only the lines the change spans are read again.
  if (gone.size() == added.size()) {
    for (std::size_t i = 0; i < gone.size(); ++i) {
      const bool old_break = gone[i] == '\r' || gone[i] == '\n';
      const bool new_break = added[i] == '\r' || added[i] == '\n';
      if ((old_break || new_break) && gone[i] != added[i]) return nullptr;
    }
    std::shared_ptr<IniDocument> doc = make();
    doc->crlf_ = base.crlf_;
    doc->TakeLines(base);
    const std::size_t span_end = same_front + gone.size();
    for (std::size_t i = changed; i < doc->lines_.size() && (i == changed || doc->lines_[i].begin < span_end); ++i)
      read_again(*doc, i);
    doc->IndexSections();
    return doc;
  }
  return nullptr;
}

std::shared_ptr<const IniDocument> IniDocument::WithLinesAppended(const IniDocument& base, std::string_view lines) {
  std::shared_ptr<IniDocument> doc(new IniDocument());
  const std::size_t size = base.text_.size() + lines.size();
  // 1. `base` made last from its storage, and room there: the lines go in
  // after its text, where no document looks yet.
  {
    std::lock_guard<std::mutex> g(base.store_->mutex);
    std::string& bytes = base.store_->bytes;
    if (bytes.data() == base.text_.data() && bytes.size() == base.text_.size() && bytes.capacity() >= size) {
      bytes.append(lines);
      doc->store_ = base.store_;
      doc->text_ = std::string_view(bytes.data(), size);
    }
  }
  // 2. Otherwise new storage, twice the text's size.
  if (!doc->store_) {
    doc->store_ = std::make_shared<Store>();
    std::string& bytes = doc->store_->bytes;
    bytes.reserve(2 * size);
    bytes.append(base.text_);
    bytes.append(lines);
    doc->text_ = bytes;
  }
  doc->ReadAddedLines(base, doc->store_ == base.store_);
  return doc;
}

void IniDocument::ReadAddedLines(const IniDocument& base, bool same_store) {
  const std::size_t from = base.text_.size();
  crlf_ = base.crlf_ && IsCrLfText(text_.substr(from));
  if (same_store) {
    lines_.reserve(base.lines_.size() + 8);
    lines_ = base.lines_;
  } else {
    TakeLines(base);
  }
  ReadLines(from);
  // Names of sections point into the text: `base`'s index serves only
  // where its text is this one's.
  IndexSections(same_store ? &base : nullptr);
}

void IniDocument::TakeLines(const IniDocument& base, std::size_t changed, std::ptrdiff_t delta) {
  const char* const from = base.text_.data();
  const char* const to = text_.data();
  lines_.reserve(base.lines_.size() + 8);
  for (std::size_t i = 0; i < base.lines_.size(); ++i) {
    const std::ptrdiff_t shift = i > changed && changed != kNoLine ? delta : 0;
    auto moved = [&](std::string_view v) {
      return v.data() == nullptr ? v : std::string_view(to + (v.data() - from) + shift, v.size());
    };
    Line copy = base.lines_[i];
    copy.begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(copy.begin) + shift);
    copy.name = moved(copy.name);
    copy.value = moved(copy.value);
    lines_.push_back(copy);
  }
}

void IniDocument::Index() {
  crlf_ = IsCrLfText(text_);
  lines_.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
  ReadLines(0);
  IndexSections();
}

void IniDocument::ReadLines(std::size_t from) {
  ForEachLine(text_.substr(from), [&](std::string_view content, std::size_t begin, std::size_t) {
    LineInfo info = ClassifyLine(content);
    Line line;
    line.begin = from + begin;
    line.size = content.size();
    line.kind = info.kind;
    line.name = info.name;
    line.value = info.value;
    lines_.push_back(line);
    return true;
  });
}

void IniDocument::IndexSections(const IniDocument* base) {
  // Sections: only the first of each name can be reached. Any header ends
  // the section before it, a repeated one included.
  Section* current = nullptr;
  std::size_t from = 0;
  if (base) {
    // `base`'s sections as they stand (their keys are indexed anew when
    // asked for), the last one still open when it reached `base`'s end.
    sections_.reserve(base->sections_.size() + 1);
    for (const Section& s : base->sections_) {
      sections_.push_back(Section{});
      sections_.back().header = s.header;
      sections_.back().end = s.end;
    }
    section_index_ = base->section_index_;
    from = base->lines_.size();
    if (!sections_.empty() && sections_.back().end == from) current = &sections_.back();
  }
  for (std::size_t i = from; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind != IniLineKind::kHeader) continue;
    if (current) current->end = i;
    current = nullptr;
    if (section_index_.emplace(line.name, sections_.size()).second) {
      sections_.push_back(Section{});
      current = &sections_.back();
      current->header = i;
    }
  }
  if (current) current->end = lines_.size();
}

void IniDocument::IndexKeys() const {
  if (keys_ready_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> g(keys_mutex_);
  if (keys_ready_.load(std::memory_order_relaxed)) return;
  for (const Section& s : sections_) {
    for (std::size_t i = s.header + 1; i < s.end; ++i) {
      if (lines_[i].kind == IniLineKind::kKey) s.key_index.emplace(lines_[i].name, i);
    }
  }
  keys_ready_.store(true, std::memory_order_release);
}

std::size_t IniDocument::FindKey(const Section& s, std::string_view name) const {
  if (!keys_ready_.load(std::memory_order_acquire) && lookups_.fetch_add(1, std::memory_order_relaxed) == 0) {
    for (std::size_t i = s.header + 1; i < s.end; ++i) {
      if (lines_[i].kind == IniLineKind::kKey && FoldEquals(lines_[i].name, name)) return i;
    }
    return std::string_view::npos;
  }
  IndexKeys();
  auto it = s.key_index.find(name);
  return it == s.key_index.end() ? std::string_view::npos : it->second;
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
  auto it = section_index_.find(TrimBlanks(name));
  return it == section_index_.end() ? nullptr : &sections_[it->second];
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniDocument::NewKeyGoesAtEnd(std::string_view section, std::string_view key) const {
  if (!crlf_ || lines_.empty() || lines_.back().kind == IniLineKind::kBlank) return false;
  const Section* s = FindSection(section);
  if (!s || s->end != lines_.size()) return false;
  // A plain scan: the key index is built for repeated lookups, and a
  // document written to is mostly replaced by the next write.
  const std::string_view k = TrimBlanks(key);
  for (std::size_t i = s->header + 1; i < s->end; ++i) {
    if (lines_[i].kind == IniLineKind::kKey && FoldEquals(lines_[i].name, k)) return false;
  }
  return true;
}

std::optional<std::string_view> IniDocument::Find(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return std::nullopt;
  std::size_t line = FindKey(*s, TrimBlanks(key));
  if (line == std::string_view::npos) return std::nullopt;
  return lines_[line].value;
}

std::vector<std::string_view> IniDocument::SectionNames() const {
  std::vector<std::string_view> names;
  names.reserve(sections_.size());
  // An empty name would read as the end of a NUL-separated list.
  for (const Section& s : sections_) {
    if (!lines_[s.header].name.empty()) names.push_back(lines_[s.header].name);
  }
  return names;
}

std::size_t IniDocument::KeyLineCount(std::string_view section) const {
  const Section* s = FindSection(section);
  if (!s) return 0;
  std::size_t count = 0;
  for (std::size_t i = s->header + 1; i < s->end; ++i) count += lines_[i].kind == IniLineKind::kKey ? 1 : 0;
  return count;
}

std::vector<std::string_view> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string_view> names;
  const Section* s = FindSection(section);
  if (!s) return names;
  IndexKeys();
  for (std::size_t i = s->header + 1; i < s->end; ++i) {
    const Line& line = lines_[i];
    // Each name once, where it first appears; an empty one would end the list.
    if (line.kind == IniLineKind::kKey && !line.name.empty() && s->key_index.at(line.name) == i)
      names.push_back(line.name);
  }
  return names;
}

// ---------------------------------------------------------------------------
// Folder locks

namespace {

std::atomic<std::uint64_t> g_next_epoch{1};

}  // namespace

// The lock of one folder as this process holds it: the flock on the folder
// itself, taken when the first holder arrives and dropped when the last
// leaves. `epoch` changes every time the lock is taken anew, so a cached file
// seen during one hold is known to be unchanged for the rest of that hold.
// The folder's descriptor stays open between holds while the change watch
// can tell that the path still names the folder it was opened on (`stamp`,
// WatchFolderStamp): the next hold then locks it without opening it again.
struct FolderLock {
  std::recursive_mutex mutex;
  int fd = -1;
  int depth = 0;
  bool exclusive = false;
  std::uint64_t epoch = 0;
  // The watch's count of the folder read before `fd` was opened (0: the
  // descriptor is not kept), and the fork generation that opened it.
  std::uint64_t stamp = 0;
  std::uint64_t generation = 0;
};

namespace {

std::mutex g_registry_mutex;
std::unordered_map<std::string, std::unique_ptr<FolderLock>>& Registry() {
  static std::unordered_map<std::string, std::unique_ptr<FolderLock>> registry;
  return registry;
}

bool FlockRetry(int fd, int op) {
  while (flock(fd, op) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// The folders whose lock this thread holds now, with the epoch of each hold.
struct HeldFolder {
  const std::string* folder;
  const FolderLock* lock;
};
thread_local std::vector<HeldFolder> t_held;

// Folder descriptors kept open between holds, at most this many: the least
// recently used one is closed to make room.
constexpr std::size_t kMaxKeptFolders = 16;
// The folders whose descriptor is kept, least recently used first; guarded
// by g_registry_mutex (taken after a folder's own mutex, never before one
// but with try_lock).
std::vector<FolderLock*>& KeptFolders() {
  static std::vector<FolderLock*> kept;
  return kept;
}

// Closes the folder's descriptor (unlocked by the caller, or inherited from
// the parent of a fork: closing the child's copy leaves the parent's lock
// alone) and keeps it no longer. Called with the folder's mutex held.
void DropKept(FolderLock* f) {
  if (f->fd >= 0) close(f->fd);
  f->fd = -1;
  if (f->stamp == 0) return;
  f->stamp = 0;
  std::lock_guard<std::mutex> g(g_registry_mutex);
  std::erase(KeptFolders(), f);
}

// Locks the folder through the descriptor kept from an earlier hold, when
// the path still names the folder it was opened on; false (nothing kept or
// locked any more) otherwise. The look at the change watch this needs is the
// one the hold makes anyway: it counts as the hold's first look.
bool LockKept(FolderLock* f, const std::string& folder, int op) {
  if (f->fd < 0) return false;
  if (f->generation != runtime::ForkGeneration()) {
    DropKept(f);  // the parent's descriptor
    return false;
  }
  if (!FlockRetry(f->fd, op)) {
    DropKept(f);
    return false;
  }
  f->epoch = g_next_epoch++;
  if (WatchFolderUnchanged(folder, f->stamp, f->epoch)) return true;
  // The path names another folder now (removed and made again, renamed
  // over, mounted over), or the watch cannot tell: the old one is let go.
  FlockRetry(f->fd, LOCK_UN);
  DropKept(f);
  return false;
}

// Opens and locks the folder; the watch's count is read before the open,
// so the descriptor may be kept when the hold ends.
bool LockFresh(FolderLock* f, const std::string& folder, int op) {
  const std::uint64_t stamp = WatchFolderStamp(folder);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || !FlockRetry(fd, op)) {
    if (fd >= 0) close(fd);
    return false;
  }
  f->fd = fd;
  f->stamp = stamp;
  f->generation = runtime::ForkGeneration();
  f->epoch = g_next_epoch++;
  return true;
}

// After a hold of `f` ended keeping its descriptor: it becomes the most
// recently used, and when more than kMaxKeptFolders are kept, the least
// recently used other one is closed (one whose lock is held or being taken
// is passed over). Called with the folder's mutex held.
void NoteKept(FolderLock* f) {
  FolderLock* dropped = nullptr;
  {
    std::lock_guard<std::mutex> g(g_registry_mutex);
    std::vector<FolderLock*>& kept = KeptFolders();
    if (!kept.empty() && kept.back() == f) return;
    std::erase(kept, f);
    kept.push_back(f);
    if (kept.size() <= kMaxKeptFolders) return;
    for (auto it = kept.begin(); it + 1 != kept.end(); ++it) {
      FolderLock* other = *it;
      if (!other->mutex.try_lock()) continue;
      if (other->depth == 0) {
        kept.erase(it);
        dropped = other;
        break;
      }
      other->mutex.unlock();
    }
  }
  if (!dropped) return;
  // Out of the list already: closed without the registry's lock.
  if (dropped->fd >= 0) close(dropped->fd);
  dropped->fd = -1;
  dropped->stamp = 0;
  dropped->mutex.unlock();
}

FolderLock* AcquireFolder(const std::string& folder, bool exclusive) {
  FolderLock* f;
  const std::string* name = nullptr;
  {
    std::lock_guard<std::mutex> g(g_registry_mutex);
    auto it = Registry().try_emplace(folder).first;
    if (!it->second) it->second = std::make_unique<FolderLock>();
    f = it->second.get();
    name = &it->first;
  }
  f->mutex.lock();
  if (f->depth == 0) {
    const int op = exclusive ? LOCK_EX : LOCK_SH;
    if (!LockKept(f, folder, op) && !LockFresh(f, folder, op)) {
      f->mutex.unlock();
      return nullptr;
    }
    f->exclusive = exclusive;
  } else if (exclusive && !f->exclusive) {
    // Not reached by this file's own calls (a read never writes), but a
    // shared hold turned exclusive lets others in between: a new epoch.
    if (!FlockRetry(f->fd, LOCK_EX)) {
      f->mutex.unlock();
      return nullptr;
    }
    f->exclusive = true;
    f->epoch = g_next_epoch++;
  }
  if (++f->depth == 1) t_held.push_back(HeldFolder{name, f});
  return f;
}

void ReleaseFolder(FolderLock* f) {
  if (--f->depth == 0) {
    for (const HeldFolder& h : t_held) {
      if (h.lock == f) WatchHoldEnds(*h.folder);
    }
    std::erase_if(t_held, [f](const HeldFolder& h) { return h.lock == f; });
    FlockRetry(f->fd, LOCK_UN);
    f->exclusive = false;
    // Kept for the next hold when the watch counts the folder's path (the
    // next hold checks the count before it trusts the descriptor).
    if (f->stamp == 0) {
      DropKept(f);
    } else {
      NoteKept(f);
    }
  }
  f->mutex.unlock();
}

class FolderHold {
 public:
  FolderHold(const std::string& folder, bool exclusive) : f_(AcquireFolder(folder, exclusive)) {}
  ~FolderHold() {
    if (f_) ReleaseFolder(f_);
  }
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;
  FolderLock* get() const { return f_; }

 private:
  FolderLock* f_;
};

// ---------------------------------------------------------------------------
// Paths

// fs::SpeltNative, remembered per thread for the last few absolute
// spellings ("X:\..."), whose mapping depends on nothing but the prefix: a
// queue's append maps its queue file and side file several times over.
std::string SpeltNativeKept(std::string_view windows_path) {
  const bool absolute = windows_path.size() >= 3 && windows_path[1] == ':' &&
                        (windows_path[2] == '\\' || windows_path[2] == '/');
  if (!absolute) return fs::SpeltNative(windows_path);
  struct Kept {
    std::string windows, prefix, spelt;
    std::uint64_t last_use = 0;
  };
  constexpr std::size_t kKept = 4;
  thread_local std::array<Kept, kKept> kept;
  thread_local std::uint64_t uses = 0;
  Kept* oldest = &kept[0];
  for (Kept& k : kept) {
    if (k.last_use != 0 && k.windows == windows_path && runtime::PrefixIs(k.prefix)) {
      k.last_use = ++uses;
      return k.spelt;
    }
    if (k.last_use < oldest->last_use) oldest = &k;
  }
  std::string spelt = fs::SpeltNative(windows_path);  // raises before anything is kept
  oldest->windows.assign(windows_path);
  oldest->prefix = runtime::Prefix();
  oldest->spelt = spelt;
  oldest->last_use = ++uses;
  return spelt;
}

std::optional<std::string> NativePath(std::string_view windows_path) {
  if (windows_path.empty()) return std::nullopt;
  try {
    // A bare file name means a file of the Windows folder, as it does for
    // the Windows calls.
    std::string native = windows_path.find_first_of("\\/:") == std::string_view::npos
                             ? fs::ToNative("C:\\Windows\\" + std::string(windows_path))
                             : fs::ToNative(windows_path);
    if (native.empty() || native.back() == '/') return std::nullopt;  // a folder, not a file
    return native;
  } catch (const runtime::VbError&) {
    return std::nullopt;  // unmapped drive or no drive: the call fails like a bad path
  }
}

std::string FolderOf(const std::string& native) {
  std::size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return native.substr(0, slash);
}

// ---------------------------------------------------------------------------
// Cache of parsed files

// A cached file is trusted without reading it only when its status is the
// same and the file was last changed well before it was read (settle_ns of
// the switches): time stamps move in coarse ticks, so a write within the same
// tick as the cached one could leave size, inode and times unchanged.
// Files kept parsed at once (queue side files come and go).
constexpr std::size_t kCacheMaxFiles = 64;

struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  s.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return s;
}

std::int64_t RealNowNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct CacheEntry {
  FileStamp stamp;
  // The parsed file, or only its text (after our own write, or when only a
  // write needed it): parsed when a read first needs it.
  std::shared_ptr<const IniDocument> doc;
  std::shared_ptr<const std::string> text;
  std::int64_t verified_ns = 0;
  std::uint64_t epoch = 0;
  std::uint64_t last_use = 0;
  mode_t mode = 0;
};

std::mutex g_cache_mutex;
std::unordered_map<std::string, CacheEntry>& Cache() {
  static std::unordered_map<std::string, CacheEntry> cache;
  return cache;
}
std::uint64_t g_use_counter = 0;
std::atomic<std::uint64_t> g_parse_count{0};

const std::shared_ptr<const IniDocument>& EmptyDocument() {
  static const std::shared_ptr<const IniDocument> empty = IniDocument::Parse(std::string());
  return empty;
}

std::shared_ptr<const IniDocument> ParseCounted(std::string text) {
  ++g_parse_count;
  return IniDocument::Parse(std::move(text));
}

void StoreLocked(const std::string& native, CacheEntry entry) {
  auto& cache = Cache();
  entry.last_use = ++g_use_counter;
  cache.insert_or_assign(native, std::move(entry));
  if (cache.size() > kCacheMaxFiles) {
    auto oldest = cache.begin();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->second.last_use < oldest->second.last_use) oldest = it;
    }
    cache.erase(oldest);
  }
}

// Reads the whole regular file into `buf` (grown as needed, never shrunk, so
// one buffer serves a thread's every call) and gives the bytes read. A read
// of a regular file returns less than asked only at its end, so a file that
// did not grow beyond the hint is read with one call.
std::optional<std::string_view> ReadWhole(int fd, off_t size_hint, std::string& buf) {
  if (buf.size() < static_cast<std::size_t>(size_hint) + 1) buf.resize(static_cast<std::size_t>(size_hint) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == buf.size()) buf.resize(buf.size() * 2);
    const std::size_t asked = buf.size() - got;
    ssize_t n = read(fd, buf.data() + got, asked);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < asked) break;
  }
  return std::string_view(buf.data(), got);
}

std::string& ThreadReadBuffer() {
  thread_local std::string buf;
  return buf;
}

// A file as one call sees it: parsed (reads) or as text (writes).
struct Loaded {
  std::shared_ptr<const IniDocument> doc;
  std::shared_ptr<const std::string> owned;  // keeps `text` alive when it comes from the cache
  std::string_view text;
  bool exists = false;
  bool readable = false;  // missing counts as readable (and empty)
  off_t size = 0;
  mode_t mode = 0;
};

// The file, from the cache when it can be trusted. Called with the folder's
// lock held (`hold` null when the folder could not be locked). `parse`: the
// caller needs the parsed form; otherwise the text is enough, and a text read
// from disk lives in the thread's read buffer until the next call. `known`:
// the file's status as the caller has just found it (a regular file), so it
// is not asked for again; a file changed since is only read anew.
Loaded Load(const std::string& native, const FolderLock* hold, bool parse, const struct stat* known = nullptr) {
  Loaded result;
  result.doc = EmptyDocument();
  const ProfileTestSwitches& sw = ProfileTesting();
  if (hold && !sw.bypass_cache) {
    // Seen during this very hold: nobody else can have changed it since.
    std::lock_guard<std::mutex> g(g_cache_mutex);
    auto it = Cache().find(native);
    if (it != Cache().end() && it->second.epoch == hold->epoch) {
      CacheEntry& e = it->second;
      if (!e.doc && parse) {
        e.doc = ParseCounted(*e.text);
        e.text.reset();
      }
      e.last_use = ++g_use_counter;
      result.exists = true;
      result.readable = true;
      result.size = e.stamp.size;
      result.mode = e.mode;
      result.doc = e.doc ? e.doc : EmptyDocument();
      result.owned = e.text;
      result.text = e.doc ? std::string_view(e.doc->text()) : std::string_view(*e.text);
      return result;
    }
  }
  struct stat st{};
  const bool found = known ? (st = *known, true) : stat(native.c_str(), &st) == 0;
  if (!found || !S_ISREG(st.st_mode)) {
    std::lock_guard<std::mutex> g(g_cache_mutex);
    Cache().erase(native);
    result.exists = found;  // a folder of that name exists and reads as empty
    result.readable = !found;
    return result;
  }
  result.exists = true;
  result.size = st.st_size;
  result.mode = st.st_mode & 07777;
  const FileStamp stamp = StampOf(st);

  if (!sw.bypass_cache) {
    std::lock_guard<std::mutex> g(g_cache_mutex);
    auto it = Cache().find(native);
    if (it != Cache().end() && it->second.stamp == stamp) {
      CacheEntry& e = it->second;
      const bool same_hold = hold && e.epoch == hold->epoch;
      const bool settled =
          e.verified_ns - stamp.ctime_ns > sw.settle_ns && e.verified_ns - stamp.mtime_ns > sw.settle_ns;
      if (same_hold || settled) {
        if (!e.doc && parse) {
          e.doc = ParseCounted(*e.text);
          e.text.reset();
        }
        e.last_use = ++g_use_counter;
        if (hold) e.epoch = hold->epoch;
        result.readable = true;
        result.doc = e.doc;
        result.owned = e.text;
        result.text = e.doc ? std::string_view(e.doc->text()) : std::string_view(*e.text);
        return result;
      }
    }
  }

  // The status above is the one the text is cached under: a file changed
  // between it and the read shows another status next time and is read
  // again, so the cache never holds text under a status it did not have
  // before that text was read.
  int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return result;  // unreadable: reads as empty
  const std::optional<std::string_view> bytes = ReadWhole(fd, st.st_size, ThreadReadBuffer());
  close(fd);
  if (!bytes) return result;
  result.readable = true;
  result.size = static_cast<off_t>(bytes->size());
  if (!parse) {
    // Only a write needs it: it caches the text it writes, not this one.
    result.text = *bytes;
    return result;
  }
  std::shared_ptr<const IniDocument> same;
  if (!sw.bypass_cache) {
    // A file read again only because it changed recently is mostly still
    // the same text: keep its parsed form then. Changed by another process
    // the way queue files are (lines added at the end, a counter's digits,
    // entries turned into comments in place), only the lines the change
    // touched are read again.
    std::shared_ptr<const IniDocument> before;
    {
      std::lock_guard<std::mutex> g(g_cache_mutex);
      auto it = Cache().find(native);
      if (it != Cache().end()) before = it->second.doc;
    }
    if (before && before->text() == *bytes) {
      same = std::move(before);
    } else if (before) {
      same = IniDocument::Edited(*before, *bytes);
    }
  }
  result.doc = same ? same : ParseCounted(std::string(*bytes));
  result.text = result.doc->text();
  if (!sw.bypass_cache) {
    CacheEntry e;
    e.stamp = StampOf(st);
    e.doc = result.doc;
    e.verified_ns = RealNowNs();
    e.epoch = hold ? hold->epoch : 0;
    e.mode = st.st_mode & 07777;
    std::lock_guard<std::mutex> g(g_cache_mutex);
    StoreLocked(native, std::move(e));
  }
  return result;
}

// The cached copy of a file that has not changed for a while, found with one
// stat of the path as spelt and no lock: files are only ever replaced whole
// or grown by whole lines, so an unchanged settled status means an unchanged
// file. Null when that cannot be told this cheaply.
// `spelt_OUT` gets the path as spelt when a file stands there (that is then
// the file's native path), and `st_OUT` its status, for the read that follows.
std::shared_ptr<const IniDocument> SettledCopy(std::string_view windows_path, std::string& spelt_OUT,
                                               struct stat& st_OUT) {
  spelt_OUT.clear();
  if (windows_path.find_first_of("\\/:") == std::string_view::npos) return nullptr;
  std::string native;
  try {
    native = SpeltNativeKept(windows_path);
  } catch (const runtime::VbError&) {
    return nullptr;
  }
  struct stat& st = st_OUT;
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  spelt_OUT = native;
  const ProfileTestSwitches& sw = ProfileTesting();
  if (sw.bypass_cache) return nullptr;
  const FileStamp stamp = StampOf(st);
  std::lock_guard<std::mutex> g(g_cache_mutex);
  auto it = Cache().find(native);
  if (it == Cache().end() || !it->second.doc || !(it->second.stamp == stamp)) return nullptr;
  const CacheEntry& e = it->second;
  if (e.verified_ns - stamp.ctime_ns <= sw.settle_ns || e.verified_ns - stamp.mtime_ns <= sw.settle_ns) {
    return nullptr;
  }
  it->second.last_use = ++g_use_counter;
  return e.doc;
}

// The native path of a file this thread has already met during the hold of
// its folder it is in now, found without a system call (the path as spelt
// is the one cached); std::nullopt otherwise.
std::optional<std::string> NativePathInHold(std::string_view windows_path) {
  if (windows_path.find_first_of("\\/:") == std::string_view::npos) return std::nullopt;
  std::string spelt;
  try {
    spelt = SpeltNativeKept(windows_path);
  } catch (const runtime::VbError&) {
    return std::nullopt;
  }
  std::uint64_t epoch = 0;
  {
    std::lock_guard<std::mutex> g(g_registry_mutex);
    auto it = Registry().find(FolderOf(spelt));
    if (it == Registry().end()) return std::nullopt;
    FolderLock* f = it->second.get();
    if (!f->mutex.try_lock()) return std::nullopt;  // another thread holds it
    const bool mine = f->depth > 0;
    epoch = f->epoch;
    f->mutex.unlock();
    if (!mine) return std::nullopt;
  }
  std::lock_guard<std::mutex> g(g_cache_mutex);
  auto it = Cache().find(spelt);
  if (it == Cache().end() || it->second.epoch != epoch) return std::nullopt;
  return spelt;
}

std::optional<std::string> NativePathFast(std::string_view windows_path) {
  if (auto in_hold = NativePathInHold(windows_path)) return in_hold;
  return NativePath(windows_path);
}

std::shared_ptr<const IniDocument> ReadDocument(std::string_view windows_path);
std::shared_ptr<const IniDocument> WatchedDocument(std::string_view windows_path);

// The file read without taking its folder's lock (see ProfilePeekDocument).
std::shared_ptr<const IniDocument> PeekDocument(std::string_view windows_path) {
  if (auto watched = WatchedDocument(windows_path)) return watched;
  if (NativePathInHold(windows_path)) return ReadDocument(windows_path);
  std::string spelt;
  struct stat st{};
  if (auto settled = SettledCopy(windows_path, spelt, st)) return settled;
  if (!spelt.empty()) return Load(spelt, nullptr, true, &st).doc;
  auto native = NativePath(windows_path);
  if (!native) return EmptyDocument();
  return Load(*native, nullptr, true).doc;
}

// A read of the file as it stands, by the status checks above; `trust_OUT`
// is set when the result is the file's whole content (a regular file read,
// or no file at all), `exists_OUT` when a file stands there and `mode_OUT`
// to its access rights.
std::shared_ptr<const IniDocument> ReadByStatus(std::string_view windows_path, bool& trust_OUT, mode_t& mode_OUT,
                                                bool& exists_OUT) {
  trust_OUT = false;
  exists_OUT = false;
  auto native = NativePathInHold(windows_path);
  std::string spelt;
  struct stat st{};
  if (!native) {
    if (auto settled = SettledCopy(windows_path, spelt, st)) {
      trust_OUT = true;
      exists_OUT = true;
      mode_OUT = st.st_mode & 07777;
      return settled;
    }
    native = spelt.empty() ? NativePath(windows_path) : std::optional<std::string>(spelt);
  }
  if (!native) return EmptyDocument();
  // A folder that cannot be locked (or does not exist) is read unlocked:
  // files are only ever replaced whole, so the read still sees one version.
  FolderHold hold(FolderOf(*native), false);
  // The status found above serves the read when nobody could write in
  // between: this thread already held the folder's lock when it was made.
  const bool held_before = hold.get() && hold.get()->depth > 1;
  Loaded loaded = Load(*native, hold.get(), true, !spelt.empty() && held_before ? &st : nullptr);
  trust_OUT = loaded.readable;
  exists_OUT = loaded.exists;
  mode_OUT = loaded.mode;
  return loaded.doc;
}

// The document of a copy the watch gave out, parsed (and the parse kept with
// the watch) when only its text was kept; the copy lets go of both.
std::shared_ptr<const IniDocument> TakeParsed(WatchedCopy& copy) {
  std::shared_ptr<const IniDocument> doc = std::move(copy.doc);
  if (!doc && copy.text) {
    doc = ParseCounted(*copy.text);
    WatchKeepParsed(copy.native, copy.text, doc);
  }
  copy.doc.reset();
  copy.text.reset();
  return doc;
}

// The copy the change watch vouches for, parsed when only its text is kept.
std::shared_ptr<const IniDocument> WatchedDocument(std::string_view windows_path) {
  if (ProfileTesting().bypass_cache) return nullptr;
  // Kept per thread so that the path it names is not copied anew each time.
  thread_local WatchedCopy copy;
  if (!WatchLookup(windows_path, copy)) return nullptr;
  return TakeParsed(copy);
}

std::shared_ptr<const IniDocument> SettledDocument(std::string_view file) {
  if (ProfileTesting().bypass_cache) return nullptr;
  thread_local WatchedCopy copy;
  const bool found = WatchLookup(file, copy);
  if (!found || !copy.settled) {
    copy.doc.reset();
    copy.text.reset();
    return nullptr;
  }
  return TakeParsed(copy);
}

std::shared_ptr<const IniDocument> ReadDocument(std::string_view windows_path) {
  if (auto watched = WatchedDocument(windows_path)) return watched;
  // The watches go in place before the file is looked at, so a change made
  // after that look is noticed by the next read.
  std::uint64_t ticket = 0;
  if (!ProfileTesting().bypass_cache) {
    if (auto native = NativePathFast(windows_path)) ticket = WatchBegin(windows_path, *native);
  }
  bool trust = false, exists = false;
  mode_t mode = 0;
  auto doc = ReadByStatus(windows_path, trust, mode, exists);
  if (trust) WatchTrust(ticket, doc, mode, exists);
  return doc;
}

// Descriptors of files this thread writes in place or at their end, kept
// open between writes (a queue's counter and its side file are written on
// every append). One serves only while the change watch says the name still
// stands for the file it was opened on; anything else is opened anew.
class WriteFds {
 public:
  ~WriteFds() {
    for (Slot& s : slots_) ::close(s.fd);
  }
  // An open descriptor of `native` (O_WRONLY, with O_APPEND when `append`),
  // or -1 with errno set.
  int Get(const std::string& native, bool append) {
    const std::uint64_t rebinds = WatchRebindCount(native);
    for (Slot& s : slots_) {
      if (s.append == append && s.native == native && rebinds != 0 && s.rebinds == rebinds) {
        s.last_use = ++uses_;
        return s.fd;
      }
    }
    // A descriptor is opened: each kept one is checked against its own
    // file's count, as the events just taken left it, and one whose name
    // moved is good for nothing any more (nor holds a removed file open).
    for (std::size_t i = slots_.size(); i-- > 0;) {
      const Slot& s = slots_[i];
      const bool same = s.append == append && s.native == native;
      if (same || (s.native != native && WatchRebindCount(s.native, false) != s.rebinds)) Drop(i);
    }
    const int fd = open(native.c_str(), O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0));
    if (fd < 0 || rebinds == 0) return fd;
    if (slots_.size() >= kSlots) {
      std::size_t oldest = 0;
      for (std::size_t i = 1; i < slots_.size(); ++i) {
        if (slots_[i].last_use < slots_[oldest].last_use) oldest = i;
      }
      Drop(oldest);
    }
    slots_.push_back(Slot{native, append, fd, rebinds, ++uses_});
    return fd;
  }
  // Done with `fd` from Get: closed unless it is kept. After a failed write
  // nothing is kept for the file.
  void Put(int fd, const std::string& native, bool ok) {
    bool kept = false;
    for (const Slot& s : slots_) kept = kept || s.fd == fd;
    if (!ok) Forget(native);
    if (!kept) ::close(fd);
  }
  // Closed and forgotten: the file is replaced or its write failed.
  void Forget(const std::string& native) {
    for (std::size_t i = slots_.size(); i-- > 0;) {
      if (slots_[i].native == native) Drop(i);
    }
  }

 private:
  static constexpr std::size_t kSlots = 8;
  struct Slot {
    std::string native;
    bool append = false;
    int fd = -1;
    std::uint64_t rebinds = 0;
    std::uint64_t last_use = 0;
  };
  void Drop(std::size_t i) {
    ::close(slots_[i].fd);
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  std::vector<Slot> slots_;
  std::uint64_t uses_ = 0;
};

WriteFds& ThreadWriteFds() {
  thread_local WriteFds fds;
  return fds;
}

// The file-creation mask, read once from the process's status (asking with
// umask() would change it for a moment under other threads); -1 when it
// cannot be read. The programs of this system never change their mask.
int CreationMask() {
  static const int mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0) return static_cast<int>(std::strtol(line.c_str() + 6, nullptr, 8));
    }
    return -1;
  }();
  return mask;
}

// Writes `text` as the new content of `native`: a temporary file in the same
// folder, then rename, so no reader ever sees part of it.
bool ReplaceFile(const std::string& native, const std::string& text, bool existed, mode_t mode) {
  static std::atomic<std::uint64_t> counter{0};
  ThreadWriteFds().Forget(native);
  const std::string folder = FolderOf(native);
  std::string temp;
  int fd = -1;
  // The temporary file is made with the rights the file has; they need
  // setting again only when the creation mask takes some of them away.
  const mode_t made = existed ? mode : 0666;
  const int mask = CreationMask();
  const bool rights_set = mask >= 0 && (made & static_cast<mode_t>(mask)) == 0 && (made & 07000) == 0;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + (folder == "/" ? "" : "/") + ".velto-ini." + std::to_string(runtime::OwnPid()) + "." +
           std::to_string(counter++) + ".tmp";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, made);
    if (fd < 0 && errno != EEXIST) return KeepWriteError(errno);
  }
  if (fd < 0) return KeepWriteError(EEXIST);
  bool ok = true;
  if (existed && !rights_set) fchmod(fd, mode);  // keep the file's access rights
  std::size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = KeepWriteError(errno);
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (close(fd) != 0 && ok) ok = KeepWriteError(errno);
  if (ok && rename(temp.c_str(), native.c_str()) != 0) ok = KeepWriteError(errno);
  if (!ok) unlink(temp.c_str());
  // The folder changed: a folder scope of this thread looks at it again.
  runtime::FolderScope::LookAgain();
  return ok;
}

// Adds `tail` (whole lines) at the end of `native`, which is `old_size` bytes
// long, in one write. A write that cannot be made whole is undone, so no
// reader ever finds part of a line.
bool AppendToFile(const std::string& native, std::string_view tail, off_t old_size) {
  WriteFds& fds = ThreadWriteFds();
  const int fd = fds.Get(native, true);
  if (fd < 0) return KeepWriteError(errno);
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < tail.size()) {
    const ssize_t n = write(fd, tail.data() + done, tail.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = KeepWriteError(errno);
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (!ok && done > 0 && ftruncate(fd, old_size) != 0) {
    // The part written stays; it ends without a line break, so the next
    // change rewrites the file whole and reads it as a line of its own.
  }
  fds.Put(fd, native, ok);
  return ok;
}

// Writes `bytes` over the file's bytes from `at` on, in one call. With
// `grown_from` (the file's bytes from `at` on before, when `bytes` reach
// past its end), a write that cannot be made whole is undone: the old bytes
// written back and the old size restored, so no reader finds part of it.
bool OverwriteInPlace(const std::string& native, std::string_view bytes, off_t at,
                      std::optional<std::string_view> grown_from = std::nullopt) {
  WriteFds& fds = ThreadWriteFds();
  const int fd = fds.Get(native, false);
  if (fd < 0) return KeepWriteError(errno);
  ssize_t n;
  do {
    n = pwrite(fd, bytes.data(), bytes.size(), at);
  } while (n < 0 && errno == EINTR);
  const bool ok = n == static_cast<ssize_t>(bytes.size()) || KeepWriteError(n < 0 ? errno : ENOSPC);
  // A part written is taken back. Should that fail too, nothing more is
  // tried: the caller trusts no copy of the file, so the next read takes it
  // as it then stands.
  if (!ok && n > 0 && grown_from) {
    const bool undone =
        pwrite(fd, grown_from->data(), grown_from->size(), at) == static_cast<ssize_t>(grown_from->size()) &&
        ftruncate(fd, at + static_cast<off_t>(grown_from->size())) == 0;
    static_cast<void>(undone);
  }
  fds.Put(fd, native, ok);
  return ok;
}

std::uint32_t CopyText(std::string_view text, std::string& out, std::uint32_t nSize) {
  out.clear();
  if (nSize == 0) return 0;
  std::size_t n = std::min<std::size_t>(text.size(), nSize - 1);
  out.assign(text.substr(0, n));
  out.push_back('\0');
  return static_cast<std::uint32_t>(n);
}

std::uint32_t CopyList(const std::vector<std::string_view>& names, std::string& out, std::uint32_t nSize) {
  out.clear();
  if (nSize == 0) return 0;
  std::string joined;
  for (auto n : names) {
    joined.append(n);
    joined.push_back('\0');
  }
  if (joined.empty()) {
    out.assign(nSize >= 2 ? 2 : 1, '\0');
    return 0;
  }
  if (joined.size() + 1 <= nSize) {
    out = std::move(joined);
    out.push_back('\0');
    return static_cast<std::uint32_t>(out.size() - 1);
  }
  if (nSize < 2) {
    out.assign(nSize, '\0');
    return 0;
  }
  out.assign(joined, 0, nSize - 2);
  out.append(2, '\0');
  return nSize - 2;
}

std::string_view DropTrailingSpaces(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// The calls

std::uint32_t GetPrivateProfileStringA(ProfileText lpAppName, ProfileText lpKeyName, ProfileText lpDefault,
                                       std::string& lpReturnedString, std::uint32_t nSize,
                                       std::string_view lpFileName) {
  auto doc = ReadDocument(lpFileName);
  if (!lpAppName) return CopyList(doc->SectionNames(), lpReturnedString, nSize);
  if (!lpKeyName) return CopyList(doc->KeyNames(*lpAppName), lpReturnedString, nSize);
  if (auto value = doc->Find(*lpAppName, *lpKeyName)) return CopyText(*value, lpReturnedString, nSize);
  return CopyText(DropTrailingSpaces(lpDefault.value_or("")), lpReturnedString, nSize);
}

namespace {

// Writes one file changed by `edit` (from the current text to the new one)
// under the folder's lock: appended when the change only adds lines at the
// end, replaced whole otherwise. Nonzero on success. `blanking`: the edit
// only turns key lines into comments of their length (BlankIniKeysText).
// edit(text, doc, out, lines_added) gives the new text in `out`, or, when
// it sets `lines_added` (only with `doc`, the text's parsed form), just the
// whole lines that follow the text.
template <typename Edit>
std::int32_t WriteEdited(std::string_view lpFileName, Edit&& edit, bool blanking = false) {
  ProfileTestSwitches& sw = ProfileTesting();
  g_last_write_error = 0;
  if (sw.fail_next_write) {
    sw.fail_next_write = false;
    return KeepWriteError(ENOSPC);
  }
  if (TestDiskFull()) return KeepWriteError(ENOSPC);
  // The change watch knows the file's path, and after the lock is taken
  // whether the copy it keeps is still the file.
  WatchedCopy watched;
  bool use_watched = !sw.bypass_cache && WatchLookup(lpFileName, watched);
  auto native = use_watched ? std::optional<std::string>(watched.native) : NativePathFast(lpFileName);
  if (!native) return 0;
  if (!sw.unwritable_name.empty() &&
      runtime::TextEquals(std::string_view(*native).substr(native->rfind('/') + 1), sw.unwritable_name))
    return KeepWriteError(EACCES);
  FolderHold hold(FolderOf(*native), true);
  if (!hold.get()) return KeepWriteError(ENOENT);  // missing folder: no file can be made there

  use_watched = use_watched && WatchLookupNative(*native, watched);
  Loaded cur;
  if (use_watched) {
    cur.doc = watched.doc;
    cur.owned = watched.text;
    cur.text = watched.doc ? std::string_view(watched.doc->text()) : std::string_view(*watched.text);
    cur.exists = watched.exists;
    cur.readable = true;
    cur.size = static_cast<off_t>(cur.text.size());
    cur.mode = watched.mode;
  } else {
    cur = Load(*native, hold.get(), false);
  }
  if (!cur.readable) return 0;  // rewriting a file we cannot read would lose it
  // The new text is built where the cache keeps it afterwards: no copy. The
  // edit gets the parsed form too when it is the current text's.
  auto edited = std::make_shared<std::string>();
  const std::string& text = *edited;
  const IniDocument* cur_doc =
      cur.doc && cur.doc->text().data() == cur.text.data() && cur.doc->text().size() == cur.text.size()
          ? cur.doc.get()
          : nullptr;
  // An edit that only adds whole lines at the end (a new key there) gives
  // just those lines and says so: the texts are then neither copied nor
  // compared, unless the file cannot take them as an append.
  bool lines_added = false;
  IniEdit r = edit(cur.text, cur_doc, *edited, lines_added);
  if (r == IniEdit::kRefused) return 0;
  if (r == IniEdit::kUnchanged) return 1;
  // A change that only adds lines at the end of a file ending in a line
  // break, or to an empty file (a queue's side file made owner-only just
  // before its first entry), is appended; anything else replaces the file.
  // The text edited is the file as it stands on disk (its size agrees).
  const bool text_is_file = cur.exists && static_cast<off_t>(cur.text.size()) == cur.size;
  const bool appendable = text_is_file && (cur.text.empty() || cur.text.ends_with("\r\n"));
  if (lines_added && !appendable) {
    edited->insert(0, cur.text);
    lines_added = false;
  }
  const std::size_t new_size = lines_added ? cur.text.size() + text.size() : text.size();

  if (sw.size_limit >= 0 && static_cast<std::int64_t>(new_size) > sw.size_limit &&
      static_cast<std::int64_t>(new_size) > static_cast<std::int64_t>(cur.size))
    return KeepWriteError(ENOSPC);
  const bool appended = appendable && new_size > cur.text.size() &&
                        (lines_added || std::string_view(text).substr(0, cur.text.size()) == cur.text);
  // The bytes an append writes.
  const std::string_view added =
      !appended ? std::string_view() : lines_added ? std::string_view(text) : std::string_view(text).substr(cur.text.size());
  // A change of a few bytes that keeps the size (a counter such as MaxNo
  // going from 41 to 42) is written over the old bytes in place when they
  // all lie within one page: a single write of at most a page is seen whole
  // by every reader, costs no new file and no rename, and needs no free
  // space. Key lines turned into comments are written in place over any
  // span: the first byte that changes is the ";" of the first such line, and
  // a write cut short (a process killed in it) writes a prefix of its bytes,
  // so every line is then either as it was or a comment, never part of an
  // entry that reads as another one.
  std::size_t first = 0, last = 0;
  const bool in_place = !appended && text_is_file && cur.text.size() == text.size() &&
                        ChangedSpan(cur.text, text, first, last) &&
                        (blanking || first / kPageBytes == last / kPageBytes);
  // A value that grows inside its line (a counter gaining a digit: MaxNo
  // going from 99 to 100) is written from its first changed byte to the
  // file's new end in one write, when all of that lies within one page: seen
  // whole by every reader as above, and without the new file and the rename
  // that a replacement costs (a rename over a file also makes the file
  // system start writing the new one out).
  const bool grown = !appended && !in_place && text_is_file && GrownWithinLastPage(cur.text, text, first);
  if (in_place) {
    if (!OverwriteInPlace(*native, std::string_view(text).substr(first, last - first + 1), static_cast<off_t>(first)))
      return 0;
  } else if (grown) {
    if (!OverwriteInPlace(*native, std::string_view(text).substr(first), static_cast<off_t>(first),
                          cur.text.substr(first))) {
      // The file may hold part of the write: no copy of it is trusted.
      WatchForget(*native);
      std::lock_guard<std::mutex> g(g_cache_mutex);
      Cache().erase(*native);
      return 0;
    }
  } else if (appended ? !AppendToFile(*native, added, cur.size) : !ReplaceFile(*native, text, cur.exists, cur.mode)) {
    return 0;
  }

  // What we wrote can be trusted without reading it again only while this
  // hold lasts (another process may write the moment it ends, within the
  // same time-stamp tick), so it is kept only when a ProfileLock goes on.
  // Its status is not asked for: a copy written within the last tick is
  // never trusted on status alone, so the next hold reads the file anyway;
  // the stamp kept matches no file, only the size and the rights are known.
  struct stat st{};
  const bool held_on = hold.get()->depth > 1;
  const bool mode_known = cur.exists || stat(native->c_str(), &st) == 0;
  const mode_t mode = cur.exists ? cur.mode : st.st_mode & 07777;
  // Lines added to a copy kept parsed, or a counter overwritten in it, are
  // read alone, so the copy kept stays parsed: a queue's files are read
  // again before every append (its counter, a split value's parts in the
  // side file), and would otherwise be parsed whole each time.
  const auto written_size = static_cast<off_t>(new_size);
  std::shared_ptr<const IniDocument> written_doc;
  // The text goes into the document kept (no copy); without one it is kept
  // as text.
  if (cur.doc && cur.doc->text().size() == cur.text.size() && !sw.bypass_cache && mode_known)
    written_doc = lines_added ? IniDocument::WithLinesAppended(*cur.doc, text)
                              : IniDocument::Edited(*cur.doc, std::move(*edited));
  if (!written_doc && lines_added) edited->insert(0, cur.text);
  std::shared_ptr<const std::string> written = written_doc ? nullptr : std::move(edited);
  // The change watch keeps what we wrote for as long as nobody changes the
  // file after us (the lock is still ours, so no other writer is in).
  if (sw.bypass_cache || !mode_known) {
    WatchForget(*native);
  } else {
    WatchOwnWrite(*native, written, written_doc, mode);
  }
  std::lock_guard<std::mutex> g(g_cache_mutex);
  if (sw.bypass_cache || !held_on || !mode_known) {
    Cache().erase(*native);
  } else {
    CacheEntry e;
    e.stamp.size = written_size;
    e.stamp.mtime_ns = -1;
    e.stamp.ctime_ns = -1;
    if (written_doc) {
      e.doc = std::move(written_doc);
    } else {
      e.text = std::move(written);
    }
    e.verified_ns = RealNowNs();
    e.epoch = hold.get()->epoch;
    e.mode = mode;
    StoreLocked(*native, std::move(e));
  }
  return 1;
}

}  // namespace

std::int32_t WritePrivateProfileStringA(ProfileText lpAppName, ProfileText lpKeyName, ProfileText lpString,
                                        std::string_view lpFileName) {
  // A request to write out the cached copy: nothing is ever held back.
  if (!lpKeyName && !lpString && (!lpAppName || lpAppName->empty())) return 1;
  if (!lpAppName) return 0;
  return WriteEdited(lpFileName, [&](std::string_view cur, const IniDocument* doc, std::string& out,
                                     bool& lines_added_OUT) {
    // A new key at the end of the last section (a queue's next entry) is
    // its line alone, as EditIniText would add it to the text, made
    // without a pass over the text's lines.
    if (doc && lpKeyName && lpString && !RefusedEntry(*lpAppName, lpKeyName, lpString) &&
        doc->NewKeyGoesAtEnd(*lpAppName, *lpKeyName)) {
      out = EntryLine(TrimBlanks(*lpKeyName), *lpString);
      lines_added_OUT = true;
      return IniEdit::kChanged;
    }
    return EditIniText(cur, *lpAppName, lpKeyName, lpString, out);
  });
}

std::int32_t WritePrivateProfileChanges(const std::vector<ProfileChange>& changes, std::string_view lpFileName) {
  if (changes.empty()) return 1;
  return WriteEdited(lpFileName, [&](std::string_view cur, const IniDocument*, std::string& out, bool&) {
    return EditIniTextBatch(cur, changes, out);
  });
}

IniEdit BlankIniKeysText(std::string_view text, const std::vector<ProfileChange>& erasures, std::string& new_text) {
  for (const auto& c : erasures) {
    if (!c.key || c.value || RefusedEntry(c.section, c.key, c.value)) return IniEdit::kRefused;
  }
  bool changed = false;
  DeleteKeysOnly(text, erasures, new_text, changed, true);
  return changed ? IniEdit::kChanged : IniEdit::kUnchanged;
}

std::int32_t ProfileBlankKeys(const std::vector<ProfileChange>& erasures, std::string_view file, bool& found_OUT) {
  found_OUT = false;
  if (erasures.empty()) return 1;
  return WriteEdited(
      file,
      [&](std::string_view cur, const IniDocument*, std::string& out, bool&) {
        const IniEdit r = BlankIniKeysText(cur, erasures, out);
        found_OUT = r == IniEdit::kChanged;
        return r;
      },
      true);
}

std::uint32_t GetProfileStringA(ProfileText lpAppName, ProfileText lpKeyName, ProfileText lpDefault,
                                std::string& lpReturnedString, std::uint32_t nSize) {
  return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, kWinIniPath);
}

std::int32_t WriteProfileStringA(ProfileText lpAppName, ProfileText lpKeyName, ProfileText lpString) {
  return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, kWinIniPath);
}

std::optional<std::string> ProfileGet(std::string_view section, std::string_view key, std::string_view file) {
  auto doc = ReadDocument(file);
  if (auto v = doc->Find(section, key)) return std::string(*v);
  return std::nullopt;
}

std::shared_ptr<const IniDocument> ProfileSettledDocument(std::string_view file) { return SettledDocument(file); }

std::shared_ptr<const IniDocument> ProfileDocument(std::string_view file) { return ReadDocument(file); }

std::shared_ptr<const IniDocument> ProfilePeekDocument(std::string_view file) { return PeekDocument(file); }

std::vector<std::string> ProfileSectionNames(std::string_view file) {
  auto doc = ReadDocument(file);
  auto names = doc->SectionNames();
  return {names.begin(), names.end()};
}

std::vector<std::string> ProfileKeyNames(std::string_view section, std::string_view file) {
  auto doc = ReadDocument(file);
  auto names = doc->KeyNames(section);
  return {names.begin(), names.end()};
}

ProfileReadScope::ProfileReadScope() { WatchReadScopeBegin(); }

ProfileReadScope::~ProfileReadScope() { WatchReadScopeEnd(); }

ProfileReadPause::ProfileReadPause() : depth_(WatchReadScopePause()) {}

ProfileReadPause::~ProfileReadPause() { WatchReadScopeResume(depth_); }

ProfileLock::ProfileLock(std::string_view windows_path) {
  // The folder as spelt is the folder the path names when it opens (no
  // other spelling is looked for then), so the common case costs no lookup.
  if (windows_path.find_first_of("\\/:") != std::string_view::npos) {
    try {
      folder_ = AcquireFolder(FolderOf(SpeltNativeKept(windows_path)), true);
    } catch (const runtime::VbError&) {
      folder_ = nullptr;
    }
    if (folder_) return;
  }
  if (auto native = NativePathFast(windows_path)) folder_ = AcquireFolder(FolderOf(*native), true);
}

ProfileLock::~ProfileLock() {
  if (folder_) ReleaseFolder(folder_);
}

ProfileTestSwitches& ProfileTesting() {
  static ProfileTestSwitches switches;
  return switches;
}

std::uint64_t ProfileParseCount() { return g_parse_count.load(); }

int ProfileLastWriteError() { return g_last_write_error; }

bool ProfileSeenInHold(std::string_view windows_path) {
  return WatchSeenInHold(windows_path) || NativePathInHold(windows_path).has_value();
}

bool ProfileExistsInHold(std::string_view windows_path) {
  if (ProfileSeenInHold(windows_path)) return true;
  if (ProfileTesting().bypass_cache) return false;
  // Kept per thread so that the path it names is not copied anew each time.
  thread_local WatchedCopy copy;
  const bool known = WatchLookup(windows_path, copy) && copy.exists;
  copy.doc.reset();
  copy.text.reset();
  return known && WatchSeenInHold(windows_path);
}

std::uint64_t LatestHoldEpoch() { return g_next_epoch.load() - 1; }

std::uint64_t ThreadHoldEpoch(std::string_view native_folder) {
  for (const HeldFolder& h : t_held) {
    if (*h.folder == native_folder) return h.lock->epoch;
  }
  return 0;
}

void ProfileForget(std::string_view windows_path) {
  // The change announced concerns every watcher (a folder's name index too).
  runtime::NoticeOwnChange();
  auto native = NativePath(windows_path);
  if (!native) return;
  WatchForget(*native);
  std::lock_guard<std::mutex> g(g_cache_mutex);
  Cache().erase(*native);
}

void ProfileClearCache() {
  WatchClear();
  std::lock_guard<std::mutex> g(g_cache_mutex);
  Cache().clear();
}

}  // namespace velto::platform
