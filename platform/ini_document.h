// The document model of an INI text: its lines read once, its sections and
// keys indexed, for the lookups every read makes.
//
// File layout: "[section]" header lines, "key=value" lines, anything else kept
// as it stands. Names compare ignoring case (ASCII and the 1252 letters); the
// first section of a name and the first key of a name inside it win, for reads
// and writes alike. Key names are trimmed; values are trimmed and lose one pair
// of surrounding double quotes when read. A section name is everything between
// the first "[" and the last "]" of its line, trimmed. Lines end in CR LF when
// written; CR LF and LF are both read. Bytes are kept as they are (1252 text;
// character 160 is not a blank). (The line grammar itself: platform/ini_text.h.)
//
// A document never changes once made, so one may be shared between threads
// and kept by the INI file cache (platform/profile_cache.h). A change of the
// text makes a new document, which takes over the lines of the old one the
// change did not touch (Edited, WithLinesAppended): a queue file that grows
// by a line at a time is not read whole at every change. The key index of a
// section is shared along such a chain of documents while the changes leave
// its keys where they were (values changed, keys added after the section's
// last key), so a file that gains a key at every write is not indexed anew
// at every write either.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velto::platform {

// What a line of an INI file is, by its first non-blank character.
enum class IniLineKind : std::uint8_t { kOther, kBlank, kComment, kHeader, kKey };

// One INI text, parsed. Lookups follow the rules at the top of this file.
// Built only through Parse and kept behind a shared pointer, because its
// indexes point into its own text.
class IniDocument {
 public:
  static std::shared_ptr<const IniDocument> Parse(std::string text);
  // The document of `text`, a change of `base`'s text, with the result
  // Parse(text) would give, made by taking over `base`'s lines and reading
  // only those the change touched: when the change only added whole lines
  // at the end (`base`'s text being empty or ending in a line break), only
  // changed bytes within one line, keeping every line end (a counter's
  // digits, one value), changed bytes over several lines, keeping the
  // size and every line end in place (keys turned into comments of their
  // length), or, for any other change, the lines from the one holding its
  // first byte to the one holding its last (a key added inside a section
  // that is not the last). Null when that is the whole text (parse it
  // whole).
  static std::shared_ptr<const IniDocument> Edited(const IniDocument& base, std::string_view text);
  // The same, taking `text` itself as the document's text when it gives
  // one (`text` is then left empty); unchanged when it gives none.
  static std::shared_ptr<const IniDocument> Edited(const IniDocument& base, std::string&& text);
  // The document of `base`'s text followed by the whole lines `lines`,
  // `base`'s text being empty or ending in a line break. The new text is
  // kept in `base`'s storage when `base` is the last document made from it
  // and the storage has room (a document's text never moves or changes);
  // otherwise in new storage with room to grow as much again, so that a
  // file written by adding lines copies its text a few times in all, not
  // at every write. Its lines are kept the same way (LineList), and the key
  // indexes of its sections are taken over and learn the keys added.
  static std::shared_ptr<const IniDocument> WithLinesAppended(const IniDocument& base, std::string_view lines);
  // Whole lines of `base` replaced: `base`'s bytes from `begin` to `end`
  // (both line starts, or `end` its text's end) give way to `size` bytes.
  struct LineSplice {
    std::size_t begin = 0, end = 0, size = 0;
  };
  // The document of `text`, which is `base`'s text with `splices` made (in
  // order of `begin`, none overlapping another), with the result
  // Parse(text) would give: only the lines the splices add are read. Takes
  // `text` over. (An edit that knows where it changed the text, where
  // Edited has to find it.)
  static std::shared_ptr<const IniDocument> Spliced(const IniDocument& base, std::string&& text,
                                                    const std::vector<LineSplice>& splices);

  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  std::string_view text() const { return text_; }
  // Every line ends in CR LF, the last one included (or the text is empty).
  bool crlf() const { return crlf_; }

  // Where setting `key` of `section` changes the text, as EditIniText would
  // change it: the first key line of that name with its line end (`found`,
  // `name` its spelling there), or the empty range after the section's last
  // non-blank line where a new key line goes. False when the section is
  // missing or the text is not CR LF throughout (place it by a pass then).
  struct KeyPlace {
    std::size_t begin = 0, end = 0;
    bool found = false;
    std::string_view name;
  };
  bool PlaceOfKey(std::string_view section, std::string_view key, KeyPlace& out_OUT) const;

  // The value as a read gives it (trimmed, one pair of quotes removed), or
  // std::nullopt when the section or the key is missing.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
  // Find of two keys of one section, the section looked up once (a read
  // that asks for an entry and for the count of its parts).
  std::pair<std::optional<std::string_view>, std::optional<std::string_view>> FindTwo(std::string_view section,
                                                                                      std::string_view first,
                                                                                      std::string_view second) const;
  bool HasSection(std::string_view section) const;
  // True when a new key `key` of `section` goes at the very end of the text:
  // every line of the text ends in CR LF, the section is the text's last one
  // and ends in a line that is not blank, and it has no such key yet. An
  // edit that sets the key then only adds its line (EditIniText gives that).
  bool NewKeyGoesAtEnd(std::string_view section, std::string_view key) const;
  // Names in file order, each once (the first spelling met).
  std::vector<std::string_view> SectionNames() const;
  std::vector<std::string_view> KeyNames(std::string_view section) const;
  // The key lines of the section, a name met twice counted twice.
  std::size_t KeyLineCount(std::string_view section) const;

 private:
  // A line of the text. Its name (section or key name, trimmed) and its
  // value (key lines: the value as a read gives it) are kept as places
  // within the line, empty ones at its start, so that a line moved with its
  // text keeps them as they are. A line too long for 32-bit places (4 GiB)
  // has its name and value found again from its text when asked.
  struct Line {
    std::size_t begin = 0;  // offset of the line in text_
    std::size_t size = 0;   // without its line end
    std::uint32_t name_at = 0, name_size = 0, value_at = 0, value_size = 0;
    IniLineKind kind = IniLineKind::kOther;
  };
  // The lines of a document. A document made by adding lines at the end of
  // another (WithLinesAppended) shares the other's storage of lines and
  // adds its own after them, as it does with the text: the storage only
  // ever grows at its end, under its mutex, and never moves while shared
  // (a storage without room is copied into a new one with room to grow as
  // much again), so every document holding it keeps seeing its own lines
  // as the first ones, and a file written by adding lines copies its lines
  // a few times in all, not at every write. Only a document being made
  // changes its lines.
  class LineList {
   public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Line* begin() const { return data_; }
    const Line* end() const { return data_ + size_; }
    const Line& operator[](std::size_t i) const { return data_[i]; }
    // Only for lines this document added or copied (never shared ones).
    Line& operator[](std::size_t i) { return data_[i]; }
    const Line& back() const { return data_[size_ - 1]; }
    void reserve(std::size_t n);
    void push_back(const Line& line);
    void append(const Line* from, const Line* to);
    // Takes over `base`'s lines, sharing its storage: lines added after
    // them go into that storage when no other document added any there.
    void ShareFrom(const LineList& base);

   private:
    struct Store {
      std::mutex mutex;
      std::vector<Line> lines;
    };
    // The lines moved into new storage of this list's own, with room for
    // `more` and to grow as much again.
    void MoveOut(std::size_t more);
    std::shared_ptr<Store> store_;
    bool shared_ = false;  // store_ may be seen by another document
    Line* data_ = nullptr;
    std::size_t size_ = 0;
  };
  std::string_view NameOf(const Line& line) const;
  std::string_view ValueOf(const Line& line) const;
  // Sets `line`'s kind, name and value from `content`, its text.
  static void Classify(Line& line, std::string_view content);
  struct FoldHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const;
  };
  struct FoldEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using NameIndex = std::unordered_map<std::string_view, std::size_t, FoldHash, FoldEqual>;
  // The key index of one section: the case-blind hash of each key name ->
  // place of its first key line, counted from the section's header. It holds
  // no names: an entry is checked against the line it names in the document
  // that asks, so documents made from one another share the index (each
  // text lives in storage of its own). An index is taken over by the
  // document made from the one that last took it over (`tip`), and grows by
  // the keys that document adds; a document earlier in the chain then finds
  // a name its section lacks, or one whose line has moved, and a name may
  // share its hash with another: a name whose hash has entries none of
  // which names it is looked for by a pass over the section. A hash with no
  // entry is a name the section lacks.
  struct KeySlot {
    std::uint32_t hash = 0;
    std::uint32_t place = 0;  // 0: empty
  };
  struct KeyIndex {
    std::mutex mutex;
    bool built = false;
    std::uint64_t tip = 0;  // serial of the document that may add to it
    // Open addressing, linear probing, at most half full.
    std::vector<KeySlot> table;
    std::size_t used = 0;
    // A key too far below its header for a 32-bit place: the section is
    // only ever searched by a pass.
    bool too_long = false;
  };
  // A section of at most this many lines after its header is searched by a
  // pass over them, which costs no more than a lookup in an index would;
  // only longer ones get a key index (most files hold many short sections,
  // whose indexes would outweigh their text several times).
  static constexpr std::size_t kScanLines = 16;
  struct Section {
    std::size_t header = 0;  // line of its header
    std::size_t end = 0;     // line after its last line (the next header or the end)
    // Null for a section of at most kScanLines lines (see GiveKeyIndexes).
    std::shared_ptr<KeyIndex> keys;
  };
  explicit IniDocument(std::string text);
  IniDocument() = default;
  // Edited, with `take` (when given) the string `text` views, taken over.
  static std::shared_ptr<const IniDocument> EditedFrom(const IniDocument& base, std::string_view text,
                                                       std::string* take);
  void Index();
  // Reads the lines of text_ from offset `from` on (a line start) into lines_.
  void ReadLines(std::size_t from);
  // Takes over `base`'s lines: those after line `changed` stand `delta`
  // bytes further on in text_, the others at the same offsets (kNoLine: all).
  static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);
  void TakeLines(const IniDocument& base, std::size_t changed = kNoLine, std::ptrdiff_t delta = 0);
  // text_ being `base`'s text followed by whole lines: takes over `base`'s
  // lines and reads only the added ones. `same_store`: text_ is in `base`'s
  // storage, where `base`'s lines point already.
  void ReadAddedLines(const IniDocument& base, bool same_store = false);
  // Builds sections_ and section_index_ from lines_; with `base` (a
  // document whose text and lines this one continues, in the same storage),
  // takes over its sections and reads only the lines after its own.
  void IndexSections(const IniDocument* base = nullptr);
  // Takes over `base`'s sections, with their key indexes, for a text whose
  // headers are `base`'s and whose other lines changed by `runs` (in order).
  // A section's index is taken over as it is when no run touches the
  // section, and grown by the key lines added when every run in it only
  // adds lines after its last key and this document continues the chain
  // that index follows; otherwise that section is indexed anew when asked.
  struct LineRun {
    std::size_t lo = 0, hi = 0;    // the lines of `base` that went
    std::size_t from = 0, to = 0;  // the lines that came in their place
  };
  void TakeSections(const IniDocument& base, std::span<const LineRun> runs);
  // Gives every section longer than kScanLines that has none an empty key
  // index (built when asked), once the sections are final.
  void GiveKeyIndexes();
  // Fills `doc`, whose text is `base`'s with `splices` made, from `base`'s
  // lines and the lines the splices add.
  static std::shared_ptr<IniDocument> LinesReplaced(const IniDocument& base, std::shared_ptr<IniDocument> doc,
                                                    const std::vector<LineSplice>& splices);
  // True when line `i` of `base`, ending (with its line end) at `end`,
  // reads in `doc`'s text, where it keeps its size, exactly as it reads in
  // `base`'s but for the bytes of its value: the same kind, the same name,
  // the same places of name and value, the same line end.
  static bool SameLineRead(const IniDocument& base, const IniDocument& doc, std::size_t i, std::size_t end);
  // Appends `base`'s lines from `from` to `to`, `shift` bytes further on,
  // pointing into this document's text.
  void CopyLines(const IniDocument& base, std::size_t from, std::size_t to, std::ptrdiff_t shift);
  // Reads the lines of text_ from offset `from` to `to` (line starts).
  void ReadLineRange(std::size_t from, std::size_t to);
  const Section* FindSection(std::string_view name) const;
  // Line of the first key of that name in the section, or npos.
  std::size_t FindKey(const Section& s, std::string_view name) const;
  // Adds key line `line` of `s` to its index unless a key of that name is
  // there already (the first line of a name wins). Called with the index's
  // mutex held, by the document the index follows.
  void AddKey(const Section& s, KeyIndex& keys, std::size_t line) const;
  // Builds the key index of a section (once, safe from several threads).
  void IndexKeys(const Section& s) const;
  // The first key line of that name in the section, by a pass over it.
  std::size_t ScanKey(const Section& s, std::string_view name) const;

  // Storage of a text: its bytes only ever grow at the end (under the
  // mutex), without moving, so every document holding it keeps seeing its
  // own text as the first bytes.
  struct Store {
    std::mutex mutex;
    std::string bytes;
  };
  std::shared_ptr<Store> store_;
  std::string_view text_;  // this document's text: the first bytes of store_
  // Every line of text_ ends in CR LF, the last one included (or the text
  // is empty).
  bool crlf_ = false;
  LineList lines_;
  std::vector<Section> sections_;  // first section of each name only
  // Name -> index in sections_, made only for a text of more than
  // kScanSections sections: fewer are found by a pass over their headers,
  // which costs no more than a lookup, and a document made at every write
  // of a small file (a queue's counter) then builds no table of names.
  NameIndex section_index_;
  static constexpr std::size_t kScanSections = 8;
  // Builds section_index_ from sections_.
  void IndexSectionNames();
  // A file is often read for one key and then dropped (a write, a busy queue
  // file): keys are found by a scan until the second lookup, which indexes
  // the section (unless its index came built with it).
  mutable std::atomic<int> lookups_{0};
  // This document's number, for the key indexes it may take over.
  static std::uint64_t NewSerial();
  std::uint64_t serial_ = NewSerial();
};

}  // namespace velto::platform
