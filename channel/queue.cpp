#include "channel/queue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>

#include "channel/queue_repair.h"
#include "common/text/chunk.h"
#include "common/ini/ini.h"
#include "common/ini/ini_reader.h"
#include "common/text/txt.h"
#include "platform/forms/form.h"
#include "platform/loop.h"
#include "platform/profile.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/filesys.h"
#include "runtime/module_state.h"
#include "runtime/native_files.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

constexpr std::string_view kMain = "Main";
constexpr std::string_view kMaxNo = "MaxNo";
constexpr std::string_view kNextNoToStart = "NextNoToStart";
constexpr std::string_view kCDSSecs = "CDSSecs";
constexpr std::string_view kMaxFileNoKilled = "Q_MaxFileNoKilled";
std::string Get(std::string_view section, std::string_view key, const std::string& file,
                INI_MissingMode mode) {
  return INI_GetV(std::string(section), std::string(key), file, mode);
}

// `held`: this thread holds the lock of the file's folder (INI_PutHeld).
void Put(std::string_view section, std::string_view key, const std::string& value,
         const std::string& file, bool held = false) {
  if (!held) {
    INI_PutV(std::string(section), std::string(key), IniValue(value), file, 0);
    return;
  }
  std::string target = file;
  std::int16_t mode = 0;
  INI_PutHeld(std::string(section), std::string(key), IniValue(value), target, mode);
}

// The same, true only when the value went into `file` itself: a failed
// write (reported by the INI layer) or one the layer moved into an
// alternative file, where no queue reader looks, counts as not written.
// `held`: this thread holds the lock of the file's folder, and `doc`, when
// given, is the copy of the file read during that hold (INI_PutHeld).
bool PutChecked(std::string_view section, std::string_view key, const std::string& value,
                const std::string& file, bool held = false, const platform::IniDocument* doc = nullptr) {
  INI_State().INI_LastWriteFailed = false;
  std::string target = file;
  std::int16_t mode = 0;
  if (held) {
    INI_PutHeld(std::string(section), std::string(key), IniValue(value), target, mode, doc);
  } else {
    INI_PutV(std::string(section), std::string(key), IniValue(value), target, mode);
  }
  return !INI_State().INI_LastWriteFailed && target == file;
}

std::int32_t ToLong(std::string_view text) { return runtime::ToLong(TXT_Val(text)); }

// A "|" list of numbers, element k = chunk k; element 0 is 0. The empty text
// gives the list holding element 0 only.
std::vector<std::int32_t> NumberList(std::string_view text) {
  std::vector<std::int32_t> out{0};
  if (text.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = text.find('|', start);
    out.push_back(ToLong(text.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    if (bar == std::string_view::npos) return out;
    start = bar + 1;
  }
}

std::string JoinFrom1(const std::vector<std::int32_t>& list) {
  std::string out;
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (i > 1) out += '|';
    out += std::to_string(list[i]);
  }
  return out;
}

std::int32_t At(const std::vector<std::int32_t>& list, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : 0;
}

template <class T>
void Grow(std::vector<T>& list, std::int32_t i) {
  if (list.size() <= static_cast<std::size_t>(i)) list.resize(static_cast<std::size_t>(i) + 1);
}

// Side file number k of channel ch: folder, base name, ch, ".", k, ".", extension.
std::string SideFileByNo(const std::string& queue, std::int32_t ch, std::int32_t k) {
  std::size_t slash = queue.rfind('\\');
  std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = queue.rfind('.');
  std::string base, ext;
  if (dot == std::string::npos || dot < name_at) {
    base = queue;
  } else {
    base = queue.substr(0, dot);
    ext = queue.substr(dot + 1);
  }
  return base + std::to_string(ch) + "." + std::to_string(k) + "." + ext;
}

}  // namespace

bool Q_IsUsableQueuePath(const std::string& path) {
  if (path.size() < 5 || !runtime::TextEquals(std::string_view(path).substr(path.size() - 4), ".ini")) return false;
  std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos || slash + 1 >= path.size()) return false;
  try {
    const std::optional<std::int16_t> attrs = runtime::FindAttr(path.substr(0, slash));
    return attrs && (*attrs & runtime::vbDirectory) != 0;
  } catch (const runtime::VbError&) {
    return false;
  }
}

namespace {

// Calls each(value, begin, end) for every chunk of a taken list written the
// way its writers write it: plain decimal numbers without leading zeros
// ("12|15|13"). False, part way through, at the first chunk written any
// other way: the caller then reads the list by the general number rules
// (NumberList). A reader finishes every entry it took, one at a time, so
// the list is read once per entry and has to be read cheaply.
template <class Each>
bool ForEachPlainNumber(std::string_view list, Each&& each) {
  constexpr std::size_t kMaxDigits = 9;  // within std::int32_t
  if (list.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = list.find('|', start);
    const std::size_t end = bar == std::string_view::npos ? list.size() : bar;
    const std::size_t digits = end - start;
    if (digits == 0 || digits > kMaxDigits || (list[start] == '0' && digits > 1)) return false;
    std::int32_t value = 0;
    for (std::size_t i = start; i < end; ++i) {
      if (list[i] < '0' || list[i] > '9') return false;
      value = value * 10 + (list[i] - '0');
    }
    each(value, start, end);
    if (bar == std::string_view::npos) return true;
    start = bar + 1;
  }
}

// Where chunk n of a counter list stands, and its value, when every chunk
// of the list is a plain decimal number without leading zeros, or empty (a
// channel never appended to: MaxNo "|12"); false when the list is written
// any other way or has fewer chunks. A queue's counters (MaxNo) are such
// lists, read and set on every append: found here, they need neither the
// chunk reader nor a number parse, and an empty chunk counts 0 as it reads.
bool PlainChunkAt(std::string_view list, std::int32_t n, std::int32_t& value_OUT, std::size_t& begin_OUT,
                  std::size_t& end_OUT) {
  constexpr std::size_t kMaxDigits = 9;  // within std::int32_t
  bool found = false;
  std::size_t start = 0;
  for (std::int32_t i = 1;; ++i) {
    const std::size_t bar = list.find('|', start);
    const std::size_t end = bar == std::string_view::npos ? list.size() : bar;
    const std::size_t digits = end - start;
    if (digits > kMaxDigits || (digits > 1 && list[start] == '0')) return false;
    std::int32_t value = 0;
    for (std::size_t k = start; k < end; ++k) {
      if (list[k] < '0' || list[k] > '9') return false;
      value = value * 10 + (list[k] - '0');
    }
    if (i == n) {
      value_OUT = value;
      begin_OUT = start;
      end_OUT = end;
      found = true;
    }
    if (bar == std::string_view::npos) return found;
    start = bar + 1;
  }
}

// Chunk n of a list, as a number (0 when missing).
std::int32_t ChunkNo(std::int32_t n, std::string_view text) {
  std::int32_t value = 0;
  std::size_t begin = 0, end = 0;
  if (PlainChunkAt(text, n, value, begin, end)) return value;
  return ToLong(CHUNK_Get(n, text));
}

// Sets chunk n of a list to the number `value`, as CHUNK_Put does: in a
// counter list (PlainChunkAt) that has the chunk, its digits are replaced
// where they stand (CHUNK_Put would split the list and join it again to the
// same text).
void PutChunkNo(std::int32_t n, std::string& list_INOUT, std::int32_t value) {
  std::int32_t old = 0;
  std::size_t begin = 0, end = 0;
  if (PlainChunkAt(list_INOUT, n, old, begin, end)) {
    list_INOUT.replace(begin, end - begin, std::to_string(value));
  } else {
    CHUNK_Put(n, list_INOUT, std::to_string(value));
  }
}

// The first chunk of a list whose chunks are all plain numbers
// (ForEachPlainNumber), read alone; 0 for an empty list.
std::int32_t FirstOfPlain(std::string_view list) {
  std::int32_t value = 0;
  for (std::size_t i = 0; i < list.size() && list[i] != '|'; ++i) value = value * 10 + (list[i] - '0');
  return value;
}

// The smallest entry left in a taken list, zeros ignored; 0 when none.
std::int32_t SmallestTaken(std::string_view list) {
  std::int32_t best = 0;
  auto keep_smallest = [&best](std::int32_t v, std::size_t = 0, std::size_t = 0) {
    if (v != 0 && (best == 0 || v < best)) best = v;
  };
  if (ForEachPlainNumber(list, keep_smallest)) return best;
  best = 0;
  for (std::int32_t v : NumberList(list)) keep_smallest(v);
  return best;
}

std::int32_t RestartPoint(const QueueReader& reader, std::int32_t ch) {
  const std::string_view list =
      static_cast<std::size_t>(ch) < reader.Taken.size() ? std::string_view(reader.Taken[ch]) : std::string_view();
  std::int32_t c = SmallestTaken(list);
  return c != 0 ? c : At(reader.NextToRead, ch);
}

void WriteNextNos(const QueueReader& reader, const std::string& queue) {
  // A write would end a cut last line and hide the damage: looked at first.
  Q_CheckQueueFile(queue, kQSideFileSize);
  Put(kMain, kNextNoToStart, JoinFrom1(reader.NextNoToStart), queue);
}

// After a quit request for this program: erases it and every further quit
// request for this program waiting in the queue.
void EraseQuitRequests(const std::string& queue, const std::string& first_text, std::int32_t first_ch,
                       std::int32_t first_n, const std::string& first_section,
                       std::vector<std::int32_t>& next_to_read, std::int32_t d, const QueueReadOptions& options) {
  const std::string& own = Q_State().own_letter;
  QueueEntry cur;
  cur.text = first_text;
  cur.ch = first_ch;
  cur.n = first_n;
  cur.section = first_section;
  QueueReadOptions plain = options;
  plain.handle_ctl = false;
  for (bool first = true;; first = false) {
    const std::string kind = CHUNK_Get(kQCtlKind, cur.text);
    const bool control = first || (cur.ch == 1 && (kind == kQPing || kind == kQReply));
    if (control && IsTrueTxt(CHUNK_Get(kQCtlExit, cur.text)) && CHUNK_Get(kQCtlTarget, cur.text) == own) {
      INI_EraseEntry(cur.section, std::to_string(cur.n), Q_SideFileName(cur.n, cur.ch, queue, d));
    }
    cur = Q_ReadNext(queue, next_to_read, d, plain);
    if (!cur.found) break;
  }
}

// Raises MaxNo of channel ch to at least n.
void RaiseMaxNo(const std::string& queue, std::int32_t ch, std::int32_t n) {
  platform::ProfileLock lock(queue);
  std::string maxno = Get(kMain, kMaxNo, queue, INI_MissingMode::kEmpty);
  if (ChunkNo(ch, maxno) >= n) return;
  PutChunkNo(ch, maxno, n);
  Put(kMain, kMaxNo, maxno, queue);
}

}  // namespace

QueueState& Q_State() { return runtime::ModuleState<QueueState>(); }

void Q_EnsurePrivateFile(const std::string& path) {
  std::string native;
  try {
    native = runtime::ToNative(path);
  } catch (const runtime::VbError&) {
    return;  // the write that follows reports the path
  }
  // Made by other means than the profile calls, the file is announced, so
  // readers of this process (whether the queue is there at all) look again.
  runtime::MakePrivateFile(native);
}

namespace {

// Channel ch's section in the queue file as read. The bookkeeping of [Main]
// is written plain, never split or moved to an alternative file (PutChecked
// counts such a write as failed), so it is read straight from the copy, as
// Q_HasUnread reads MaxNo and a repair reads both.
std::string ChanSectionIn(const platform::IniDocument& doc, std::int32_t ch) {
  return std::to_string(ch) + std::string(doc.Find(kMain, kCDSSecs).value_or(""));
}

}  // namespace

std::string Q_ChanSection(const std::string& queue, std::int32_t ch) {
  return ChanSectionIn(*platform::ProfileDocument(queue), ch);
}

std::string Q_SideFileName(std::int32_t n, std::int32_t ch, const std::string& queue, std::int32_t d) {
  if (d <= 0) return queue;
  return SideFileByNo(queue, ch, n / d);
}

namespace {

// The number the next append of channel `ch` follows: MaxNo, but never below
// the last number this program appended, so that a queue file repaired after
// losing MaxNo does not hand out that program's numbers again (an entry
// numbered behind the reader would never be read). In a sound file MaxNo
// never goes back, so this changes nothing there.
std::int32_t LastUsedNo(const std::string& queue, std::int32_t ch, const std::string& maxno) {
  std::int32_t n = ChunkNo(ch, maxno);
  const auto& last = Q_State().last_appended;
  if (const auto q = last.find(queue); q != last.end()) {
    if (const auto c = q->second.find(ch); c != q->second.end() && c->second > n) n = c->second;
  }
  return n;
}

void NoteAppended(const std::string& queue, std::int32_t ch, std::int32_t n) {
  std::int32_t& last = Q_State().last_appended[queue][ch];
  if (n > last) last = n;
}

}  // namespace

namespace {

// Q_NextNo, also giving the copy of the queue file it read.
std::int32_t NextNoIn(const std::string& queue, std::int32_t ch, std::string& maxno_OUT, std::string& section_OUT,
                      std::shared_ptr<const platform::IniDocument>& doc_OUT) {
  // An appender never numbers from a damaged MaxNo. The counter and the
  // channel's section come from the copy just checked (see ChanSectionIn).
  doc_OUT = platform::ProfileDocument(queue);
  if (Q_CheckQueueFile(queue, kQSideFileSize, doc_OUT)) doc_OUT = platform::ProfileDocument(queue);
  maxno_OUT = std::string(doc_OUT->Find(kMain, kMaxNo).value_or(""));
  section_OUT = ChanSectionIn(*doc_OUT, ch);
  return LastUsedNo(queue, ch, maxno_OUT) + 1;
}

// Q_PutMaxNo; `held` and `doc` as for PutChecked.
bool PutMaxNo(const std::string& queue, std::int32_t n, std::int32_t ch, std::string& maxno_INOUT, bool held,
              const platform::IniDocument* doc) {
  PutChunkNo(ch, maxno_INOUT, n);
  if (!PutChecked(kMain, kMaxNo, maxno_INOUT, queue, held, doc)) return false;
  NoteAppended(queue, ch, n);
  return true;
}

}  // namespace

std::int32_t Q_NextNo(const std::string& queue, std::int32_t ch, std::string& maxno_OUT,
                      std::string& section_OUT) {
  std::shared_ptr<const platform::IniDocument> doc;
  return NextNoIn(queue, ch, maxno_OUT, section_OUT, doc);
}

bool Q_PutMaxNo(const std::string& queue, std::int32_t n, std::int32_t ch, std::string& maxno_INOUT) {
  return PutMaxNo(queue, n, ch, maxno_INOUT, false, nullptr);
}

namespace {

// The file that holds entry n of channel ch (Q_SideFileName), its name kept
// from the thread's last call: appends one at a time fill one side file a
// hundred times over, so its name is made once per side file.
const std::string& EntryFileOf(const std::string& queue, std::int32_t n, std::int32_t ch, std::int32_t d) {
  struct Last {
    std::string queue;
    std::int32_t ch = 0, d = 0, no = -1;
    std::string file;
  };
  thread_local Last last;
  const std::int32_t no = d > 0 ? n / d : 0;
  if (last.no != no || last.ch != ch || last.d != d || last.queue != queue) {
    last.file = Q_SideFileName(n, ch, queue, d);
    last.queue = queue;
    last.ch = ch;
    last.d = d;
    last.no = no;
  }
  return last.file;
}

}  // namespace

std::int32_t Q_Append(const std::string& queue, const std::string& text, std::int32_t ch,
                      std::int32_t d) {
  // One lock over read, entry and MaxNo: no other writer can slip between.
  platform::ProfileLock lock(queue);
  std::string maxno, section;
  std::shared_ptr<const platform::IniDocument> doc;
  const std::int32_t n = NextNoIn(queue, ch, maxno, section, doc);
  // Copied: the kept name is the thread's, and the writes below may append
  // to another queue on the way (the INI layer's hooks).
  const std::string file = EntryFileOf(queue, n, ch, d);
  // A file whose copy, read during this hold, holds text is there; only
  // one read as empty may be missing, and is made owner-only when it is.
  const bool held = lock.held();
  if (!held || doc->text().empty()) {
    if (!platform::ProfileSeenInHold(queue)) Q_EnsurePrivateFile(queue);
  }
  // The side file is read now, as the write looks at it anyway (whether
  // the entry had parts before): that read, not a try at making the file,
  // tells that it is there.
  std::shared_ptr<const platform::IniDocument> file_doc = doc;
  if (file != queue) {
    file_doc = platform::ProfileDocument(file);
    if ((!held || file_doc->text().empty()) && !platform::ProfileSeenInHold(file)) Q_EnsurePrivateFile(file);
  }
  // 1. The entry, then MaxNo; either failing leaves the number unused (an
  // entry written without its MaxNo is seen by no reader, and the next
  // append writes over it). Both go the held way (INI_PutHeld), with the
  // copies just read: the entry's file, and the queue file, which is still
  // the file for MaxNo when the entry went into a side file.
  if (!PutChecked(section, std::to_string(n), text, file, held, held ? file_doc.get() : nullptr)) return 0;
  if (!PutMaxNo(queue, n, ch, maxno, held, held && file != queue ? doc.get() : nullptr)) return 0;
  return n;
}

namespace {

// The deletions that erase entry n of a channel (its escaped section): the
// entry and its long parts (user name and password of a request), which
// never outlive it.
void AddEntryErasures(const std::string& esc_section, std::int32_t n, std::vector<platform::ProfileChange>& out) {
  const std::string key = std::to_string(n);
  out.push_back({esc_section, INI_EscapeKey(key), std::nullopt});
  for (std::string_view part : {kQLongPart1Key, kQLongPart2Key}) {
    out.push_back({esc_section, std::string(part) + key, std::nullopt});
  }
}

// The lines of a side file that `erasures` name, turned into comments in
// place (platform::ProfileBlankKeys): a side file is deleted whole once its
// entries were all read, so nothing is rewritten for an entry. False when
// that could not be done (a write failed, or the file holds none of them):
// the caller then erases the usual way.
bool BlankInSideFile(const std::string& file, const std::vector<platform::ProfileChange>& erasures) {
  bool found = false;
  return platform::ProfileBlankKeys(erasures, file, found) != 0 && found;
}

// True when the side file that holds number `n` can get no more entries:
// `max_no` (the channel's MaxNo) has passed its last number.
bool SideFileFull(std::int32_t max_no, std::int32_t n, std::int32_t d) { return max_no >= (n / d + 1) * d - 1; }

// The channel's MaxNo as the queue file holds it.
std::int32_t ChannelMaxNo(const std::string& queue, std::int32_t ch) {
  return ChunkNo(ch, Get(kMain, kMaxNo, queue, INI_MissingMode::kEmpty));
}

// True when the section of a side file holds no key line but one of those
// `erasures` name, each name once (none: no key at all). A name met twice
// is not: its later line is read once the first is erased.
bool HoldsOnlyErased(const std::string& file, const std::string& esc_section,
                     const std::vector<platform::ProfileChange>& erasures) {
  const auto doc = platform::ProfileDocument(file);
  const std::vector<std::string_view> keys = doc->KeyNames(esc_section);
  if (keys.size() > erasures.size() || doc->KeyLineCount(esc_section) != keys.size()) return false;
  // 1. Mostly the keys stand in the order of their erasures (a side file
  // holds its entries as they were appended, and a take erases them in that
  // order): one walk along both finds each, with no set of the names made.
  std::size_t at = 0;
  const bool in_order = std::all_of(keys.begin(), keys.end(), [&](std::string_view k) {
    while (at < erasures.size() && !(erasures[at].key && *erasures[at].key == k)) ++at;
    return at++ < erasures.size();
  });
  if (in_order) return true;
  // 2. Any other order: looked up by name.
  std::unordered_set<std::string_view> erased;
  for (const platform::ProfileChange& c : erasures) {
    if (c.key) erased.insert(*c.key);
  }
  return std::all_of(keys.begin(), keys.end(), [&](std::string_view k) { return erased.contains(k); });
}

// A full side file whose section holds no entry any more loses it, comments
// and all, in one rewrite per side file: it then takes no more room than
// erasing its entries one by one left it.
void DropEmptiedSection(const std::string& file, const std::string& esc_section) {
  if (HoldsOnlyErased(file, esc_section, {}))
    platform::WritePrivateProfileStringA(esc_section, std::nullopt, std::nullopt, file);
}

}  // namespace

bool Q_EraseEntry(const std::string& queue, std::int32_t n, std::int32_t ch, std::int32_t d) {
  platform::ProfileLock lock(queue);
  const std::string file = Q_SideFileName(n, ch, queue, d);
  const std::string section = Q_ChanSection(queue, ch);
  if (file != queue) {
    const std::string esc_section = INI_EscapeSection(section);
    std::vector<platform::ProfileChange> erasures;
    AddEntryErasures(esc_section, n, erasures);
    if (BlankInSideFile(file, erasures)) {
      if (SideFileFull(ChannelMaxNo(queue, ch), n, d)) DropEmptiedSection(file, esc_section);
      return false;
    }
  }
  const std::string key = std::to_string(n);
  const bool failed = INI_EraseEntry(section, key, file);
  // Long parts (user name and password of a request) never outlive their entry.
  for (std::string_view part : {kQLongPart1Key, kQLongPart2Key}) {
    const std::string part_key = std::string(part) + key;
    if (platform::ProfileGet(section, part_key, file)) INI_EraseEntry(section, part_key, file);
  }
  return failed;
}

namespace {

// The longest text the INI layer's value escaping puts in place of a
// character (or of a CR LF pair, or the two characters of its marker), or
// adds after a trailing blank.
std::size_t LongestEscapeToken() {
  std::string marker, chr160, eq, open, close, crlf, quote, less_two;
  INI_EscapeTokens(marker, chr160, eq, open, close, crlf, quote, less_two);
  return std::max({chr160.size(), eq.size(), open.size(), close.size(), crlf.size(), quote.size(), less_two.size()});
}

}  // namespace

bool Q_EntryFits(const std::string& text) {
  // Escaped, a text grows to at most a token per character and one more: a
  // text short enough for that to fit (every request a batch writes) needs
  // no escaping to tell.
  static const std::size_t longest = LongestEscapeToken();
  if ((text.size() + 1) * longest <= static_cast<std::size_t>(kIniSplitAbove)) return true;
  return INI_EscapeValue(text).size() <= static_cast<std::size_t>(kIniSplitAbove);
}

std::vector<std::int32_t> Q_AppendMany(const std::string& queue,
                                       const std::vector<std::pair<std::int32_t, std::string>>& entries,
                                       std::int32_t d) {
  return Q_AppendMany(queue, entries.size(), [&entries](std::size_t i) { return entries[i]; }, d);
}

std::vector<std::int32_t> Q_AppendMany(const std::string& queue, std::size_t count, const QEntrySource& entry,
                                       std::int32_t d) {
  std::vector<std::int32_t> numbers;
  if (count == 0) return numbers;
  // One lock over read, entries and MaxNo, as for a single append; the files
  // read once stay trusted for the whole hold, and each entry is one append.
  platform::ProfileLock lock(queue);
  // An appender never numbers from a damaged MaxNo.
  Q_CheckQueueFile(queue, d);
  std::string maxno = Get(kMain, kMaxNo, queue, INI_MissingMode::kEmpty);
  if (!platform::ProfileSeenInHold(queue)) Q_EnsurePrivateFile(queue);
  // 1. Numbered in order; the entries that share a file (a side file holds
  // a hundred numbers of a channel) are written to it as one append. Each
  // entry is made only when its file's turn comes, so a batch of tens of
  // thousands never has all its texts at once.
  // An entry too long for one key is never written: its parts would stay
  // behind as a half entry. The batch ends before it.
  std::size_t at = 0;
  std::optional<std::pair<std::int32_t, std::string>> next;  // entry `at`, once made
  auto made = [&]() -> std::pair<std::int32_t, std::string>& {
    if (!next) next = entry(at);
    return *next;
  };
  std::vector<std::int32_t> channels;  // of the entries counted, in order
  std::vector<IniEntry> run;
  std::vector<std::pair<std::int32_t, std::int32_t>> run_numbers;  // (channel, number)
  // The channel sections' names (the channel and [Main] CDSSecs), which no
  // entry written under this lock changes.
  const std::string secs(platform::ProfileDocument(queue)->Find(kMain, kCDSSecs).value_or(""));
  bool fits = true;
  while (at < count && fits) {
    if (!Q_EntryFits(made().second)) break;
    run.clear();
    run_numbers.clear();
    std::string maxno_after = maxno;
    const std::int32_t run_ch = made().first;
    const std::int32_t first_n = LastUsedNo(queue, run_ch, maxno_after) + 1;
    const std::string file = Q_SideFileName(first_n, run_ch, queue, d);
    // An entry shares the run's file when it is the queue itself, or the
    // side file of the same channel and hundred.
    auto same_file = [&](std::int32_t ch, std::int32_t n) {
      return d <= 0 || (ch == run_ch && n / d == first_n / d);
    };
    // An entry of the channel the one before it had takes the next number
    // (nothing else numbers on that channel meanwhile); the run's copy of
    // MaxNo learns a channel's last number only when the run turns to
    // another channel, which then numbers from it.
    std::int32_t last_ch = 0, last_n = 0;
    for (; at < count; ++at) {
      auto& [ch, text] = made();
      if (!Q_EntryFits(text)) {
        fits = false;
        break;
      }
      if (last_ch != 0 && ch != last_ch) PutChunkNo(last_ch, maxno_after, last_n);
      const std::int32_t n = ch == last_ch ? last_n + 1 : LastUsedNo(queue, ch, maxno_after) + 1;
      if (!same_file(ch, n)) break;
      run.push_back({std::to_string(ch) + secs, std::to_string(n), IniValue(std::move(text))});
      run_numbers.emplace_back(ch, n);
      last_ch = ch;
      last_n = n;
      next.reset();
    }
    if (file != queue && !platform::ProfileExistsInHold(file)) Q_EnsurePrivateFile(file);
    INI_State().INI_LastWriteFailed = false;
    std::int16_t mode = 0;
    INI_PutEntries(file, run, mode);
    // 2. Only the entries found in their file count, up to the first one
    // missing (an entry moved into an alternative file would be found by no
    // queue reader): the batch ends there, and the numbers not counted are
    // used again by the next append, as nobody has seen them. The file is
    // looked at once for the run: under the lock only this append changes
    // it. MaxNo takes each channel's last number counted.
    const auto written = platform::ProfileDocument(file);
    const std::size_t counted_before = numbers.size();
    std::string esc_section;
    const std::string* esc_section_of = nullptr;  // the run's section esc_section escapes
    bool whole = true;
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (esc_section_of == nullptr || *esc_section_of != run[i].section) {
        esc_section = INI_EscapeSection(run[i].section);
        esc_section_of = &run[i].section;
      }
      if (!written->Find(esc_section, INI_EscapeKey(run[i].key))) {
        whole = false;
        break;
      }
      numbers.push_back(run_numbers[i].second);
      channels.push_back(run_numbers[i].first);
    }
    for (std::size_t i = counted_before; i < numbers.size(); ++i) {
      if (i + 1 == numbers.size() || channels[i + 1] != channels[i]) PutChunkNo(channels[i], maxno, numbers[i]);
    }
    if (!whole) break;
  }
  if (numbers.empty()) return numbers;
  INI_State().INI_LastWriteFailed = false;
  Put(kMain, kMaxNo, maxno, queue, lock.held());
  // Without MaxNo no reader looks at them: not appended.
  if (INI_State().INI_LastWriteFailed) numbers.clear();
  // Numbers rise along a channel's entries: the last of each stretch of one
  // channel is the one to note.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i + 1 == numbers.size() || channels[i + 1] != channels[i]) NoteAppended(queue, channels[i], numbers[i]);
  }
  return numbers;
}

bool Q_EraseEntries(const std::string& queue, std::int32_t ch, const std::vector<std::int32_t>& numbers,
                    std::int32_t d) {
  if (numbers.empty()) return false;
  platform::ProfileLock lock(queue);
  Q_CheckQueueFile(queue, d);
  const std::string section = INI_EscapeSection(Q_ChanSection(queue, ch));
  // Entries grouped by the file that holds them, in the order met.
  // A file is told by its number (Q_SideFileName), its name made once.
  struct FileErasures {
    std::string file;
    std::int32_t no = 0;
    std::int32_t n = 0;  // one of its numbers
    std::vector<platform::ProfileChange> changes;
  };
  std::vector<FileErasures> files;
  for (std::int32_t n : numbers) {
    const std::int32_t no = d > 0 ? n / d : 0;
    auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.no == no; });
    if (it == files.end()) {
      it = files.insert(files.end(), {Q_SideFileName(n, ch, queue, d), no, n, {}});
      it->changes.reserve(numbers.size() * 3);
    }
    AddEntryErasures(section, n, it->changes);
  }
  bool failed = false;
  const std::int32_t max_no = ChannelMaxNo(queue, ch);
  for (const FileErasures& f : files) {
    if (f.file != queue) {
      // A full side file that loses every entry it holds loses its section
      // at once: the comments that erasing them would leave go with it in
      // the same rewrite.
      const bool full = SideFileFull(max_no, f.n, d);
      if (full && HoldsOnlyErased(f.file, section, f.changes) &&
          platform::WritePrivateProfileStringA(section, std::nullopt, std::nullopt, f.file) != 0)
        continue;
      if (BlankInSideFile(f.file, f.changes)) {
        if (full) DropEmptiedSection(f.file, section);
        continue;
      }
    }
    if (platform::WritePrivateProfileChanges(f.changes, f.file) == 0) failed = true;
  }
  return failed;
}

bool Q_HandleCtlMsg(std::string& text_INOUT, std::int32_t ch, const std::string& default_reply,
                    std::int32_t default_d, bool& exit_OUT, bool& erase_OUT) {
  if (ch != 1) return false;
  const std::string kind = CHUNK_Get(kQCtlKind, text_INOUT);
  const std::string& own = Q_State().own_letter;
  if (kind == kQPing) {
    if (CHUNK_Get(kQCtlTarget, text_INOUT) == own) {
      CHUNK_Put(kQCtlKind, text_INOUT, kQReply);
      const std::string reply = CHUNK_Get(kQCtlReplyQueue, text_INOUT);
      // A ping is erased only once its reply was written (not on a full disk).
      if (Q_IsUsableQueuePath(reply) && Q_Append(reply, text_INOUT, 1, ChunkNo(kQCtlReplySideSize, text_INOUT)) != 0) {
        erase_OUT = true;
      }
      if (IsTrueTxt(CHUNK_Get(kQCtlExit, text_INOUT))) exit_OUT = true;
      return true;
    }
    const std::string forward = CHUNK_Get(kQCtlForwardQueue, text_INOUT);
    if (Q_IsUsableQueuePath(forward)) {
      erase_OUT = Q_Append(forward, text_INOUT, 1, ChunkNo(kQCtlForwardSideSize, text_INOUT)) != 0;
    } else if (Q_IsUsableQueuePath(default_reply)) {
      erase_OUT = Q_Append(default_reply, text_INOUT, 1, default_d) != 0;
    }
    return true;
  }
  if (kind == kQReply) {
    if (CHUNK_Get(kQCtlOrigin, text_INOUT) == own) {
      std::size_t bar = text_INOUT.find('|');
      Q_State().replies.push_back(bar == std::string::npos ? std::string() : text_INOUT.substr(bar + 1));
    } else if (Q_IsUsableQueuePath(default_reply)) {
      Q_Append(default_reply, text_INOUT, 1, default_d);
    }
    return true;
  }
  return false;
}

void Q_ExitOnRequest() {
  auto window = Q_State().main_window.lock();
  if (window && window->IsLoaded()) {
    window->Unload();
    return;
  }
  platform::EndProgram(0);
}

bool Q_HasUnread(const std::string& queue, const std::vector<std::int32_t>& next_to_read,
                 const std::string& chan_filter, std::int32_t d, std::vector<std::int32_t>* max_no_OUT) {
  // One read of the queue file, without its lock: appenders are never kept
  // waiting by a look that finds nothing new (MaxNo is written after the
  // entries, so a number seen here has its entry; a look made just before an
  // append misses it only until the next look). A damaged file is repaired
  // on the way, under the lock.
  auto doc = platform::ProfilePeekDocument(queue);
  if (Q_CheckQueueFile(queue, d, doc)) doc = platform::ProfileDocument(queue);
  const std::vector<std::int32_t> max_no = NumberList(doc->Find(kMain, kMaxNo).value_or(""));
  // A MaxNo below what this reader has read went back (a damaged queue file
  // lost it): it is raised again, so that new entries get numbers the reader
  // has not passed yet.
  for (std::int32_t ch = 1; ch < static_cast<std::int32_t>(next_to_read.size()); ++ch) {
    if (At(max_no, ch) < next_to_read[ch] - 1) RaiseMaxNo(queue, ch, next_to_read[ch] - 1);
  }
  if (max_no_OUT) *max_no_OUT = max_no;
  for (std::int32_t ch = 1; ch < static_cast<std::int32_t>(max_no.size()); ++ch) {
    if (!chan_filter.empty() && CHUNK_Find(chan_filter, std::to_string(ch), kTrue) < 1) continue;
    if (max_no[ch] >= std::max(At(next_to_read, ch), 1)) return true;
  }
  return false;
}

namespace {

// A control entry: channel 1, a ping or a reply.
bool IsCtlEntry(std::string_view text, std::int32_t ch) {
  if (ch != 1) return false;
  const std::string kind = CHUNK_Get(kQCtlKind, text);
  return kind == kQPing || kind == kQReply;
}

}  // namespace

std::vector<QueueEntry> Q_ReadMany(const std::string& queue, std::vector<std::int32_t>& next_to_read,
                                   std::int32_t d, std::size_t max, QueueEntry& end_OUT,
                                   const QueueReadOptions& options) {
  std::vector<QueueEntry> found;
  end_OUT = QueueEntry();
  if (max == 0) return found;
  // A queue file that is not there holds nothing to read: known so without
  // the lock or any other call while its folder is watched (readers look at
  // their queues several times a second, mostly finding none).
  if (runtime::KnownMissing(queue)) return found;
  // 1. One lock over the scan: the queue file and its side files are read
  // once each, and nobody appends in between.
  std::optional<platform::ProfileLock> lock(std::in_place, queue);
  Q_CheckQueueFile(queue, d);
  const std::vector<std::int32_t> max_no = NumberList(Get(kMain, kMaxNo, queue, INI_MissingMode::kEmpty));
  const auto channels = static_cast<std::int32_t>(max_no.size()) - 1;
  if (next_to_read.size() < max_no.size()) next_to_read.resize(max_no.size(), 0);

  // 2. Channel by channel, entry by entry, up to the channel's MaxNo. The
  // entries of one file are read with one look at it: nothing changes it
  // while the lock is held and this scan writes nothing.
  std::int32_t holes = 0;
  std::optional<IniFileReader> entries;
  for (std::int32_t ch = 1; ch <= channels; ++ch) {
    end_OUT.ch = ch;
    if (!options.chan_filter.empty() && CHUNK_Find(options.chan_filter, std::to_string(ch), kTrue) < 1) continue;
    if (max_no[ch] < next_to_read[ch]) continue;
    const std::string section = Q_ChanSection(queue, ch);
    std::string file;  // the file of entries number file_no (Q_SideFileName)
    std::int32_t file_no = -1;
    while (max_no[ch] >= next_to_read[ch]) {
      const std::int32_t n = next_to_read[ch];
      if (const std::int32_t no = d > 0 ? n / d : 0; file.empty() || no != file_no) {
        file = Q_SideFileName(n, ch, queue, d);
        file_no = no;
      }
      end_OUT.section = section;
      end_OUT.n = n;
      if (!entries || entries->file() != file) entries.emplace(file);
      std::string value = entries->GetV(section, std::to_string(n), INI_MissingMode::kMarker);
      next_to_read[ch] = n + 1;
      if (value.rfind(INI_NotFound, 0) == 0) {
        end_OUT.hole = true;  // erased, or never written
        if (++holes >= kQMaxHolesPerRead) return found;
        continue;
      }
      // 3. A control entry is answered without the lock (answers go to
      // other queues, perhaps in other folders); an ordinary entry keeps it.
      if (options.handle_ctl && IsCtlEntry(value, ch)) {
        bool exit_flag = false, erase = false;
        // The answer and the erase write files: they are looked at anew.
        entries.reset();
        lock.reset();
        Q_HandleCtlMsg(value, ch, options.default_reply, options.default_d, exit_flag, erase);
        lock.emplace(queue);
        if (erase) INI_EraseEntry(section, std::to_string(n), file);
        if (exit_flag) {
          lock.reset();
          EraseQuitRequests(queue, value, ch, n, section, next_to_read, d, options);
          Q_ExitOnRequest();
          end_OUT.ch = ch;
          return found;
        }
        continue;
      }
      QueueEntry entry;
      entry.found = true;
      entry.text = std::move(value);
      entry.ch = ch;
      entry.section = section;
      entry.n = n;
      entry.hole = end_OUT.hole;
      found.push_back(std::move(entry));
      if (found.size() >= max) return found;
    }
  }
  return found;
}

QueueEntry Q_ReadNext(const std::string& queue, std::vector<std::int32_t>& next_to_read, std::int32_t d,
                      const QueueReadOptions& options) {
  QueueEntry end;
  std::vector<QueueEntry> found = Q_ReadMany(queue, next_to_read, d, 1, end, options);
  return found.empty() ? end : std::move(found.front());
}

bool Q_SendPing(std::string_view target, std::int32_t d, const std::string& queue,
                std::int32_t reply_d, const std::string& reply_queue, bool exit_flag,
                std::string& key_OUT, std::int32_t fwd_d, const std::string& fwd_queue) {
  const std::string& own = Q_State().own_letter;
  std::string key = std::string(target) + "|" + own + "|" + std::to_string(reply_d) + "|" + reply_queue +
                    "|" + (exit_flag ? "True" : "False") + "|" + own + runtime::CStr(runtime::Timer()) +
                    "|" + std::to_string(fwd_d) + "|" + fwd_queue;
  if (Q_Append(queue, std::string(kQPing) + "|" + key, 1, d) == 0) {
    key_OUT.clear();
    return false;
  }
  key_OUT = std::move(key);
  return true;
}

bool Q_HasReply(const std::string& key) {
  const auto& r = Q_State().replies;
  return std::find(r.begin(), r.end(), key) != r.end();
}

namespace {

// Entry n of channel ch leaves the reader's taken list (its first mention).
void DropTaken(QueueReader& reader, std::int32_t ch, std::int32_t n) {
  Grow(reader.Taken, ch);
  std::string& list = reader.Taken[ch];
  // 1. A plain list loses the chunk and one "|" beside it; every other
  // chunk already reads as it is written.
  constexpr std::size_t kNone = std::string::npos;
  std::size_t begin = kNone, end = kNone;
  const bool plain = ForEachPlainNumber(list, [&](std::int32_t v, std::size_t b, std::size_t e) {
    if (v == n && begin == kNone) {
      begin = b;
      end = e;
    }
  });
  if (plain) {
    if (begin == kNone) return;
    if (end < list.size()) {
      list.erase(begin, end + 1 - begin);
    } else {
      list.erase(begin == 0 ? 0 : begin - 1);
    }
    return;
  }
  // 2. Any other list is read by the general rules and written back plain.
  std::vector<std::int32_t> taken = NumberList(list);
  std::string kept;
  bool removed = false;
  for (std::size_t i = 1; i < taken.size(); ++i) {
    if (!removed && taken[i] == n) {
      removed = true;
      continue;
    }
    if (!kept.empty()) kept += '|';
    kept += std::to_string(taken[i]);
  }
  reader.Taken[ch] = kept;
}

}  // namespace

void Q_LoadReader(QueueReader& reader, const std::string& queue) {
  Q_CheckQueueFile(queue, kQSideFileSize);
  reader.NextToRead = NumberList(Get(kMain, kNextNoToStart, queue, INI_MissingMode::kEmpty));
  reader.NextNoToStart = reader.NextToRead;
  reader.Taken.assign(reader.NextToRead.size(), std::string());
}

void Q_ReleaseTaken(QueueReader& reader, std::int32_t ch, std::int32_t n) {
  // 1. Off the taken list, without marking it finished.
  DropTaken(reader, ch, n);
  // 2. The next read of the channel starts at it again. NextNoToStart needs
  // no write: while the entry was taken it could not pass it.
  Grow(reader.NextToRead, ch);
  if (reader.NextToRead[ch] > n) reader.NextToRead[ch] = n;
}

void Q_MarkTaken(QueueReader& reader, std::int32_t ch, std::int32_t n) {
  Grow(reader.Taken, ch);
  CHUNK_Append(reader.Taken[ch], std::to_string(n));
}

namespace {

// What the last look at a taken list found, kept with the list as it was
// left: a reader finishes its entries one at a time, mostly in the order it
// took them, so the list finished from next is mostly this one again.
struct TakenListLook {
  std::string list;
  // Plain chunks (ForEachPlainNumber), none zero, each above the one before:
  // the first chunk is then the smallest entry left, and the first mention
  // of its number.
  bool ascending = false;
};
thread_local TakenListLook t_taken_look;

// Finishes entry n when it is the first chunk of a list known to be plain
// and ascending: the chunk and its "|" go, and the next chunk is the
// smallest left. False, with nothing changed, in any other case.
bool FinishFirstOfAscending(std::string& list, std::int32_t n, std::int32_t& smallest_OUT) {
  TakenListLook& look = t_taken_look;
  if (list.empty()) return false;
  if (list != look.list) {
    bool ascending = true;
    std::int32_t before = 0;
    const bool plain = ForEachPlainNumber(list, [&](std::int32_t v, std::size_t, std::size_t) {
      ascending = ascending && v > before;
      before = v;
    });
    look.ascending = plain && ascending;
    look.list = list;
  }
  if (!look.ascending || FirstOfPlain(list) != n) return false;
  const std::size_t bar = list.find('|');
  list.erase(0, bar == std::string::npos ? list.size() : bar + 1);
  look.list = list;
  smallest_OUT = FirstOfPlain(list);
  return true;
}

}  // namespace

bool Q_FinishTaken(QueueReader& reader, std::int32_t ch, std::int32_t n) {
  // 1. Off the taken list; the restart point, the smallest entry still taken,
  // else the next to read.
  Grow(reader.Taken, ch);
  std::int32_t smallest = 0;
  std::int32_t c = 0;
  if (FinishFirstOfAscending(reader.Taken[ch], n, smallest)) {
    c = smallest != 0 ? smallest : At(reader.NextToRead, ch);
  } else {
    DropTaken(reader, ch, n);
    c = RestartPoint(reader, ch);
  }
  // 2. Written down when it moved.
  if (c == At(reader.NextNoToStart, ch)) return false;
  Grow(reader.NextNoToStart, ch);
  reader.NextNoToStart[ch] = c;
  return true;
}

void Q_WriteNextNos(const QueueReader& reader, const std::string& queue) { WriteNextNos(reader, queue); }

void Q_PutNextNo(QueueReader& reader, std::int32_t ch, std::int32_t n, const std::string& queue) {
  // 3. Written only when the restart point moved.
  if (Q_FinishTaken(reader, ch, n)) WriteNextNos(reader, queue);
}

void Q_SaveNextNos(QueueReader& reader, const std::string& queue) {
  for (std::int32_t ch = 1; ch < static_cast<std::int32_t>(reader.Taken.size()); ++ch) {
    Grow(reader.NextNoToStart, ch);
    reader.NextNoToStart[ch] = RestartPoint(reader, ch);
  }
  WriteNextNos(reader, queue);
}

void Q_KillSideFiles(const std::string& queue, std::int32_t ch, std::int32_t first_keep) {
  const std::string key = std::string(kMaxFileNoKilled) + std::to_string(ch);
  std::int32_t k = ToLong(Get(kMain, key, queue, INI_MissingMode::kEmpty));
  while (k < first_keep) {
    try {
      platform::ProfileForget(SideFileByNo(queue, ch, k));
      runtime::Kill(SideFileByNo(queue, ch, k));
    } catch (const runtime::VbError&) {
      // Already gone: nothing to do.
    }
    ++k;
  }
  Put(kMain, key, std::to_string(k - 1), queue);
}

void Q_PurgeSideFiles(const std::string& queue, std::int32_t d) {
  if (d <= 0) return;
  const std::vector<std::int32_t> next = NumberList(Get(kMain, kNextNoToStart, queue, INI_MissingMode::kEmpty));
  for (std::int32_t ch = 1; ch < static_cast<std::int32_t>(next.size()); ++ch) {
    Q_KillSideFiles(queue, ch, next[ch] / d);
  }
}

double Q_PendingCount(const std::string& queue) {
  const auto max_no = NumberList(Get(kMain, kMaxNo, queue, INI_MissingMode::kEmpty));
  const auto next = NumberList(Get(kMain, kNextNoToStart, queue, INI_MissingMode::kEmpty));
  const auto channels = static_cast<std::int32_t>(std::max(max_no.size(), next.size())) - 1;
  double sum = 0;
  for (std::int32_t ch = 1; ch <= channels; ++ch) sum += At(max_no, ch) - At(next, ch);
  return sum;
}

}  // namespace velto
