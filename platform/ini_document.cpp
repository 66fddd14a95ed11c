#include "platform/ini_document.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ini_text.h"

namespace velto::platform {

std::size_t IniDocument::FoldHash::operator()(std::string_view s) const { return FoldedNameHash()(s); }

bool IniDocument::FoldEqual::operator()(std::string_view a, std::string_view b) const {
  return FoldEquals(a, b);
}

namespace {

// A line classified, its name and value pointing into the line even when
// empty, so that a line moved with its text moves them by the same distance.
LineInfo Named(std::string_view content) {
  LineInfo info = ClassifyLine(content);
  if (info.name.data() == nullptr) info.name = content.substr(0, 0);
  if (info.value.data() == nullptr) info.value = content.substr(0, 0);
  return info;
}

// The 32-bit hash of a key name, ignoring case.
std::uint32_t KeyHash(std::string_view name) {
  const std::uint64_t h = FoldedNameHash()(name);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Lines up to this size keep the places of their name and value.
constexpr std::size_t kMaxPlace = 0xFFFFFFFFu;

}  // namespace

void IniDocument::Classify(Line& line, std::string_view content) {
  const LineInfo info = Named(content);
  line.kind = info.kind;
  if (content.size() > kMaxPlace) return;  // found again when asked
  line.name_at = static_cast<std::uint32_t>(info.name.data() - content.data());
  line.name_size = static_cast<std::uint32_t>(info.name.size());
  line.value_at = static_cast<std::uint32_t>(info.value.data() - content.data());
  line.value_size = static_cast<std::uint32_t>(info.value.size());
}

std::string_view IniDocument::NameOf(const Line& line) const {
  if (line.size > kMaxPlace) return Named(text_.substr(line.begin, line.size)).name;
  return text_.substr(line.begin + line.name_at, line.name_size);
}

std::string_view IniDocument::ValueOf(const Line& line) const {
  if (line.size > kMaxPlace) return Named(text_.substr(line.begin, line.size)).value;
  return text_.substr(line.begin + line.value_at, line.value_size);
}

void IniDocument::LineList::MoveOut(std::size_t more) {
  auto fresh = std::make_shared<Store>();
  fresh->lines.reserve(std::max(size_ + more, 2 * size_));
  fresh->lines.assign(data_, data_ + size_);
  store_ = std::move(fresh);
  shared_ = false;
  data_ = store_->lines.data();
}

void IniDocument::LineList::reserve(std::size_t n) {
  // Shared storage is never moved here; an append that finds no room
  // moves the lines out.
  if (shared_ || n <= size_) return;
  if (!store_) store_ = std::make_shared<Store>();
  store_->lines.reserve(n);
  data_ = store_->lines.data();
}

void IniDocument::LineList::push_back(const Line& line) { append(&line, &line + 1); }

void IniDocument::LineList::append(const Line* from, const Line* to) {
  const auto n = static_cast<std::size_t>(to - from);
  if (n == 0) return;
  if (shared_) {
    {
      // Within the room left, after the last lines: no line another
      // document sees moves or changes.
      std::lock_guard<std::mutex> g(store_->mutex);
      if (store_->lines.size() == size_ && store_->lines.capacity() >= size_ + n) {
        store_->lines.insert(store_->lines.end(), from, to);
        size_ += n;
        return;
      }
    }
    // No room, or another document added its own lines here first.
    MoveOut(n);
  } else if (!store_) {
    store_ = std::make_shared<Store>();
  } else if (store_->lines.capacity() < size_ + n) {
    // Our own storage, which no other document sees yet: it may move.
    store_->lines.reserve(std::max(size_ + n, 2 * size_));
  }
  store_->lines.insert(store_->lines.end(), from, to);
  data_ = store_->lines.data();
  size_ += n;
}

void IniDocument::LineList::ShareFrom(const LineList& base) {
  store_ = base.store_;
  shared_ = store_ != nullptr;
  data_ = base.data_;
  size_ = base.size_;
}

std::uint64_t IniDocument::NewSerial() {
  static std::atomic<std::uint64_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed) + 1;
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
    Classify(line, doc.text_.substr(line.begin, line.size));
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
    if (base.lines_[changed].kind == IniLineKind::kHeader || line.kind == IniLineKind::kHeader) {
      doc->IndexSections();
    } else {
      const LineRun run{changed, changed + 1, changed, changed + 1};
      doc->TakeSections(base, {&run, 1});
    }
    return doc;
  }
  // 3. Bytes changed over several lines without any line end moving, gone
  // or added (key lines turned into comments of their length, as a reader
  // of a queue's side file erases what it took): every line keeps its place
  // and size, and only the lines the change spans are read again.
  bool ends_kept = gone.size() == added.size();
  for (std::size_t i = 0; ends_kept && i < gone.size(); ++i) {
    const bool old_break = gone[i] == '\r' || gone[i] == '\n';
    const bool new_break = added[i] == '\r' || added[i] == '\n';
    ends_kept = !(old_break || new_break) || gone[i] == added[i];
  }
  if (ends_kept) {
    std::shared_ptr<IniDocument> doc = make();
    doc->crlf_ = base.crlf_;
    doc->TakeLines(base);
    const std::size_t span_end = same_front + gone.size();
    for (std::size_t i = changed; i < doc->lines_.size() && (i == changed || doc->lines_[i].begin < span_end); ++i)
      read_again(*doc, i);
    doc->IndexSections();
    return doc;
  }
  // 4. Any other change, widened to whole lines of both texts: from the
  // start of the line holding its first byte to the first line start of
  // both texts at or after its end. Only the lines in between are read.
  const std::size_t old_end = same_front + gone.size();
  const std::size_t now_end = same_front + added.size();
  const std::size_t begin = at.begin;
  std::size_t end = old_end;
  const bool old_at_start = old_end == begin || old[old_end - 1] == '\n';
  const bool now_at_start = now_end == begin || now[now_end - 1] == '\n';
  if (!old_at_start || !now_at_start) {
    // A line start after the change's end lies in the common end, where
    // both texts hold the same bytes.
    const std::size_t nl = old.find('\n', old_end);
    end = nl == std::string_view::npos ? old.size() : nl + 1;
  }
  // A change of the whole text leaves nothing to take over.
  if (begin == 0 && end == old.size()) return nullptr;
  const std::size_t size = end - begin + added.size() - gone.size();
  return LinesReplaced(base, make(), {LineSplice{begin, end, size}});
}

std::shared_ptr<const IniDocument> IniDocument::Spliced(const IniDocument& base, std::string&& text,
                                                        const std::vector<LineSplice>& splices) {
  return LinesReplaced(base, std::shared_ptr<IniDocument>(new IniDocument(std::move(text))), splices);
}

std::shared_ptr<IniDocument> IniDocument::LinesReplaced(const IniDocument& base, std::shared_ptr<IniDocument> doc,
                                                        const std::vector<LineSplice>& splices) {
  auto line_at = [&](std::size_t offset) {
    return static_cast<std::size_t>(std::lower_bound(base.lines_.begin(), base.lines_.end(), offset,
                                                     [](const Line& l, std::size_t o) { return l.begin < o; }) -
                                    base.lines_.begin());
  };
  // 1. One line that keeps its size and its line end and reads as before
  // but for the bytes of its value (a counter going from 41 to 42): every
  // line of `base` stands as it stood, so its lines are shared.
  if (splices.size() == 1) {
    const LineSplice& sp = splices.front();
    const std::size_t lo = line_at(sp.begin);
    if (sp.size == sp.end - sp.begin && lo < base.lines_.size() && line_at(sp.end) == lo + 1 &&
        base.lines_[lo].begin == sp.begin && SameLineRead(base, *doc, lo, sp.end)) {
      doc->lines_.ShareFrom(base.lines_);
      doc->crlf_ = base.crlf_;
      const LineRun run{lo, lo + 1, lo, lo + 1};
      doc->TakeSections(base, {&run, 1});
      return doc;
    }
  }
  // 2. The lines before, between and after the splices are taken over,
  // moved by the bytes the splices before them added or removed; the
  // lines each splice brings are read.
  doc->lines_.reserve(RoomFor(base.lines_.size() + 8));
  // One run (the common case) needs no list of its own.
  LineRun one_run;
  std::vector<LineRun> run_list;
  if (splices.size() > 1) run_list.reserve(splices.size());
  std::size_t next = 0;
  std::ptrdiff_t shift = 0;
  bool headers = false;
  bool crlf = base.crlf_;
  for (const LineSplice& sp : splices) {
    const std::size_t lo = line_at(sp.begin), hi = line_at(sp.end);
    doc->CopyLines(base, next, lo, shift);
    LineRun run{lo, hi, doc->lines_.size(), 0};
    const std::size_t from = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(sp.begin) + shift);
    doc->ReadLineRange(from, from + sp.size);
    run.to = doc->lines_.size();
    for (std::size_t i = lo; i < hi; ++i) headers = headers || base.lines_[i].kind == IniLineKind::kHeader;
    for (std::size_t i = run.from; i < run.to; ++i) headers = headers || doc->lines_[i].kind == IniLineKind::kHeader;
    crlf = crlf && IsCrLfText(doc->text_.substr(from, sp.size));
    if (splices.size() == 1) {
      one_run = run;
    } else {
      run_list.push_back(run);
    }
    shift += static_cast<std::ptrdiff_t>(sp.size) - static_cast<std::ptrdiff_t>(sp.end - sp.begin);
    next = hi;
  }
  doc->CopyLines(base, next, base.lines_.size(), shift);
  // 3. Line ends: a text that was CR LF throughout stays so when what came
  // in is; any other is looked at whole.
  doc->crlf_ = base.crlf_ ? crlf : IsCrLfText(doc->text_);
  // 4. Sections: taken over when no header came or went.
  if (headers) {
    doc->IndexSections();
  } else if (splices.size() == 1) {
    doc->TakeSections(base, {&one_run, 1});
  } else {
    doc->TakeSections(base, run_list);
  }
  return doc;
}

bool IniDocument::SameLineRead(const IniDocument& base, const IniDocument& doc, std::size_t i, std::size_t end) {
  const Line& was = base.lines_[i];
  if (was.size > kMaxPlace || end > doc.text_.size()) return false;
  // The same line end at the same place, and no line break inside.
  const std::string_view content = doc.text_.substr(was.begin, was.size);
  for (const char c : content) {
    if (c == '\r' || c == '\n') return false;
  }
  if (doc.text_.substr(was.begin + was.size, end - was.begin - was.size) !=
      base.text_.substr(was.begin + was.size, end - was.begin - was.size))
    return false;
  Line now = was;
  Classify(now, content);
  return now.kind == was.kind && now.name_at == was.name_at && now.name_size == was.name_size &&
         now.value_at == was.value_at && now.value_size == was.value_size &&
         content.substr(now.name_at, now.name_size) == base.text_.substr(was.begin + was.name_at, was.name_size);
}

void IniDocument::CopyLines(const IniDocument& base, std::size_t from, std::size_t to, std::ptrdiff_t shift) {
  // A line's name and value are places within it, so they move with it.
  const std::size_t at = lines_.size();
  lines_.append(base.lines_.begin() + from, base.lines_.begin() + to);
  for (std::size_t i = at; i < lines_.size(); ++i) {
    Line& line = lines_[i];
    line.begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line.begin) + shift);
  }
}

void IniDocument::ReadLineRange(std::size_t from, std::size_t to) {
  ForEachLine(text_.substr(from, to - from), [&](std::string_view content, std::size_t begin, std::size_t) {
    Line line;
    line.begin = from + begin;
    line.size = content.size();
    Classify(line, content);
    lines_.push_back(line);
    return true;
  });
}

void IniDocument::TakeSections(const IniDocument& base, std::span<const LineRun> runs) {
  // Where line `i` of `base` (a header, or the end of a section) stands now.
  auto moved = [&](std::size_t i) {
    std::ptrdiff_t d = 0;
    for (const LineRun& r : runs) {
      if (r.hi > i) break;
      d += static_cast<std::ptrdiff_t>(r.to - r.from) - static_cast<std::ptrdiff_t>(r.hi - r.lo);
    }
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + d);
  };
  // A run that keeps every line a key line of the same name, or not a key
  // line, leaves the index as it is (a value changed).
  auto neutral = [&](const LineRun& r) {
    if (r.hi - r.lo != r.to - r.from) return false;
    for (std::size_t k = 0; k < r.hi - r.lo; ++k) {
      const Line& was = base.lines_[r.lo + k];
      const Line& now = lines_[r.from + k];
      if ((was.kind == IniLineKind::kKey) != (now.kind == IniLineKind::kKey)) return false;
      if (was.kind == IniLineKind::kKey && !FoldEquals(base.NameOf(was), NameOf(now))) return false;
    }
    return true;
  };
  sections_.clear();
  sections_.reserve(base.sections_.size());
  section_index_.clear();
  // The headers are `base`'s, so every section is still the first of its
  // name.
  for (const Section& s : base.sections_) {
    Section n;
    n.header = moved(s.header);
    n.end = moved(s.end);
    bool touched = false, only_neutral = true, only_added = true;
    for (const LineRun& r : runs) {
      // A run adding lines right before a header adds them to the section
      // that header ends.
      const bool in = r.lo == r.hi ? s.header < r.lo && r.lo <= s.end : r.lo < s.end && r.hi > s.header;
      if (!in) continue;
      touched = true;
      if (neutral(r)) continue;
      only_neutral = false;
      if (r.lo != r.hi) only_added = false;
      for (std::size_t i = r.lo; only_added && i < s.end; ++i) only_added = base.lines_[i].kind != IniLineKind::kKey;
    }
    if (s.keys) {
      KeyIndex& keys = *s.keys;
      std::lock_guard<std::mutex> g(keys.mutex);
      const bool tip = keys.built && keys.tip == base.serial_;
      if (!touched || only_neutral) {
        n.keys = s.keys;
        if (tip) keys.tip = serial_;
      } else if (only_added && tip) {
        for (const LineRun& r : runs) {
          if (r.lo != r.hi || !(s.header < r.lo && r.lo <= s.end)) continue;
          for (std::size_t i = r.from; i < r.to; ++i) {
            if (lines_[i].kind == IniLineKind::kKey) AddKey(n, keys, i);
          }
        }
        keys.tip = serial_;
        n.keys = s.keys;
      }
    }
    sections_.push_back(std::move(n));
  }
  if (sections_.size() > kScanSections) IndexSectionNames();
  GiveKeyIndexes();
}

void IniDocument::IndexSectionNames() {
  section_index_.clear();
  section_index_.reserve(sections_.size());
  for (std::size_t i = 0; i < sections_.size(); ++i) section_index_.emplace(NameOf(lines_[sections_[i].header]), i);
}

void IniDocument::GiveKeyIndexes() {
  for (Section& s : sections_) {
    if (!s.keys && s.end - s.header > kScanLines + 1) s.keys = std::make_shared<KeyIndex>();
  }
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
  // 2. Otherwise new storage, twice the text's size, so that further lines
  // go in place; lines added to an empty text (a new file written whole in
  // one go, such as a queue's side file with its entries) get just their
  // size, as such a file seldom grows again.
  if (!doc->store_) {
    doc->store_ = std::make_shared<Store>();
    std::string& bytes = doc->store_->bytes;
    bytes.reserve(base.text_.empty() ? size : 2 * size);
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
  // `base`'s lines stand at the same offsets in this text, whether it is
  // kept in `base`'s storage or a copy of it.
  lines_.ShareFrom(base.lines_);
  const std::size_t first_added = base.lines_.size();
  ReadLines(from);
  bool headers = false;
  for (std::size_t i = first_added; i < lines_.size() && !headers; ++i) headers = lines_[i].kind == IniLineKind::kHeader;
  if (!headers) {
    // Keys added to the last section, or to none reachable: the sections
    // are taken over with their key indexes, which learn the added keys, so
    // a file that grows by a key at every write is not indexed anew at
    // every write.
    const LineRun run{first_added, first_added, first_added, lines_.size()};
    TakeSections(base, {&run, 1});
    return;
  }
  // Names of sections point into the text: `base`'s index serves only
  // where its text is this one's.
  IndexSections(same_store ? &base : nullptr);
}

void IniDocument::TakeLines(const IniDocument& base, std::size_t changed, std::ptrdiff_t delta) {
  lines_.reserve(base.lines_.size() + 8);
  for (std::size_t i = 0; i < base.lines_.size(); ++i) {
    const std::ptrdiff_t shift = i > changed && changed != kNoLine ? delta : 0;
    Line copy = base.lines_[i];
    copy.begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(copy.begin) + shift);
    lines_.push_back(copy);
  }
}

void IniDocument::Index() {
  crlf_ = IsCrLfText(text_);
  lines_.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
  ReadLines(0);
  IndexSections();
}

void IniDocument::ReadLines(std::size_t from) { ReadLineRange(from, text_.size()); }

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
    if (base->sections_.size() > kScanSections) section_index_ = base->section_index_;
    from = base->lines_.size();
    if (!sections_.empty() && sections_.back().end == from) current = &sections_.back();
  }
  for (std::size_t i = from; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind != IniLineKind::kHeader) continue;
    if (current) current->end = i;
    current = nullptr;
    // A name met before names a section no lookup reaches.
    if (FindSection(NameOf(line)) == nullptr) {
      sections_.push_back(Section{});
      current = &sections_.back();
      current->header = i;
      if (sections_.size() > kScanSections) {
        if (section_index_.empty()) {
          IndexSectionNames();
        } else {
          section_index_.emplace(NameOf(line), sections_.size() - 1);
        }
      }
    }
  }
  if (current) current->end = lines_.size();
  GiveKeyIndexes();
}

void IniDocument::IndexKeys(const Section& s) const {
  KeyIndex& keys = *s.keys;
  std::lock_guard<std::mutex> g(keys.mutex);
  if (keys.built) return;
  for (std::size_t i = s.header + 1; i < s.end; ++i) {
    if (lines_[i].kind == IniLineKind::kKey) AddKey(s, keys, i);
  }
  keys.built = true;
  keys.tip = serial_;
}

void IniDocument::AddKey(const Section& s, KeyIndex& keys, std::size_t line) const {
  if (line - s.header > 0xFFFFFFFFu) {
    keys.too_long = true;
    return;
  }
  const std::string_view name = NameOf(lines_[line]);
  const std::uint32_t hash = KeyHash(name);
  if (2 * (keys.used + 1) > keys.table.size()) {
    std::vector<KeySlot> old = std::move(keys.table);
    keys.table.assign(std::max<std::size_t>(16, 2 * old.size()), KeySlot{});
    const std::size_t mask = keys.table.size() - 1;
    for (const KeySlot& e : old) {
      if (e.place == 0) continue;
      std::size_t i = e.hash & mask;
      while (keys.table[i].place != 0) i = (i + 1) & mask;
      keys.table[i] = e;
    }
  }
  const std::size_t mask = keys.table.size() - 1;
  std::size_t i = hash & mask;
  for (; keys.table[i].place != 0; i = (i + 1) & mask) {
    if (keys.table[i].hash != hash) continue;
    const std::size_t at = s.header + keys.table[i].place;
    if (at < lines_.size() && lines_[at].kind == IniLineKind::kKey && FoldEquals(NameOf(lines_[at]), name)) return;
  }
  keys.table[i] = KeySlot{hash, static_cast<std::uint32_t>(line - s.header)};
  ++keys.used;
}

std::size_t IniDocument::ScanKey(const Section& s, std::string_view name) const {
  for (std::size_t i = s.header + 1; i < s.end; ++i) {
    if (lines_[i].kind == IniLineKind::kKey && FoldEquals(NameOf(lines_[i]), name)) return i;
  }
  return std::string_view::npos;
}

std::size_t IniDocument::FindKey(const Section& s, std::string_view name) const {
  if (!s.keys) return ScanKey(s, name);
  KeyIndex& keys = *s.keys;
  bool built;
  {
    std::lock_guard<std::mutex> g(keys.mutex);
    built = keys.built;
  }
  if (!built) {
    if (lookups_.fetch_add(1, std::memory_order_relaxed) == 0) return ScanKey(s, name);
    IndexKeys(s);
  }
  // The index may come from a document later in its chain, and names may
  // share a hash: an entry holds only when it names this document's own
  // line.
  const std::uint32_t hash = KeyHash(name);
  bool any = false;
  {
    std::lock_guard<std::mutex> g(keys.mutex);
    if (keys.too_long) return ScanKey(s, name);
    if (!keys.table.empty()) {
      const std::size_t mask = keys.table.size() - 1;
      for (std::size_t i = hash & mask; keys.table[i].place != 0; i = (i + 1) & mask) {
        if (keys.table[i].hash != hash) continue;
        any = true;
        const std::size_t line = s.header + keys.table[i].place;
        if (line < s.end && lines_[line].kind == IniLineKind::kKey && FoldEquals(NameOf(lines_[line]), name))
          return line;
      }
    }
  }
  // Every key of the section is in the index: a name with no entry is
  // missing.
  if (!any) return std::string_view::npos;
  return ScanKey(s, name);
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
  const std::string_view wanted = TrimBlanks(name);
  if (sections_.size() <= kScanSections) {
    for (const Section& s : sections_) {
      if (FoldEquals(NameOf(lines_[s.header]), wanted)) return &s;
    }
    return nullptr;
  }
  auto it = section_index_.find(wanted);
  return it == section_index_.end() ? nullptr : &sections_[it->second];
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniDocument::NewKeyGoesAtEnd(std::string_view section, std::string_view key) const {
  if (!crlf_ || lines_.empty() || lines_.back().kind == IniLineKind::kBlank) return false;
  const Section* s = FindSection(section);
  if (!s || s->end != lines_.size()) return false;
  // Through the key index where the section has one: it follows the
  // documents a growing file's appends make, so a section that gains a key
  // at every write is not looked through at every write.
  return FindKey(*s, TrimBlanks(key)) == std::string_view::npos;
}

bool IniDocument::PlaceOfKey(std::string_view section, std::string_view key, KeyPlace& out_OUT) const {
  if (!crlf_) return false;
  const Section* s = FindSection(section);
  if (!s) return false;
  const std::size_t line = FindKey(*s, TrimBlanks(key));
  if (line != std::string_view::npos) {
    out_OUT.begin = lines_[line].begin;
    out_OUT.end = out_OUT.begin + lines_[line].size + 2;
    out_OUT.found = true;
    out_OUT.name = NameOf(lines_[line]);
    return true;
  }
  // A new key goes after the section's last line that is not blank.
  std::size_t last = s->header;
  for (std::size_t i = s->end; i-- > s->header + 1;) {
    if (lines_[i].kind != IniLineKind::kBlank) {
      last = i;
      break;
    }
  }
  out_OUT.begin = out_OUT.end = lines_[last].begin + lines_[last].size + 2;
  out_OUT.found = false;
  out_OUT.name = {};
  return true;
}

std::optional<std::string_view> IniDocument::Find(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return std::nullopt;
  std::size_t line = FindKey(*s, TrimBlanks(key));
  if (line == std::string_view::npos) return std::nullopt;
  return ValueOf(lines_[line]);
}

std::pair<std::optional<std::string_view>, std::optional<std::string_view>> IniDocument::FindTwo(
    std::string_view section, std::string_view first, std::string_view second) const {
  const Section* s = FindSection(section);
  if (!s) return {};
  const auto value = [&](std::string_view key) -> std::optional<std::string_view> {
    const std::size_t line = FindKey(*s, TrimBlanks(key));
    if (line == std::string_view::npos) return std::nullopt;
    return ValueOf(lines_[line]);
  };
  auto found_first = value(first);
  return {found_first, value(second)};
}

std::vector<std::string_view> IniDocument::SectionNames() const {
  std::vector<std::string_view> names;
  names.reserve(sections_.size());
  // An empty name would read as the end of a NUL-separated list.
  for (const Section& s : sections_) {
    if (!NameOf(lines_[s.header]).empty()) names.push_back(NameOf(lines_[s.header]));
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
  NameIndex seen;
  for (std::size_t i = s->header + 1; i < s->end; ++i) {
    const Line& line = lines_[i];
    // Each name once, where it first appears; an empty one would end the list.
    if (line.kind == IniLineKind::kKey && seen.emplace(NameOf(line), i).second && !NameOf(line).empty())
      names.push_back(NameOf(line));
  }
  return names;
}

}  // namespace velto::platform
