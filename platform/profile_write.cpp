// The writer of the profile calls: every write of an INI file, made under
// the folder's exclusive lock by the cheapest of the ways that no reader can
// see half done (platform/profile_file_write.h), and the cache and the change
// watch told what the file now holds.
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ini_text.h"
#include "platform/profile.h"
#include "platform/profile_cache.h"
#include "platform/profile_file_write.h"
#include "platform/profile_lock.h"
#include "platform/profile_path.h"
#include "platform/profile_watch.h"
#include "runtime/test_faults.h"
#include "runtime/text.h"

namespace velto::platform {
namespace {

bool TestDiskFull() { return runtime::TestWriteFault() != 0; }

// The first and last byte at which two texts of one size differ; false when
// they are the same.
bool ChangedSpan(std::string_view a, std::string_view b, std::size_t& first_OUT, std::size_t& last_OUT) {
  const std::size_t first = CommonStart(a, b);
  if (first == a.size()) return false;
  first_OUT = first;
  last_OUT = a.size() - 1 - CommonEnd(a, b, a.size() - first);
  return true;
}

// The same for texts of one size, where `splices` (when given) say which
// whole lines of `a` changed: one line that kept its size is all that is
// compared, as every other byte stands where it stood.
bool ChangedSpanOf(std::string_view a, std::string_view b, const std::vector<IniDocument::LineSplice>* splices,
                   std::size_t& first_OUT, std::size_t& last_OUT) {
  if (splices && splices->size() == 1) {
    const IniDocument::LineSplice& s = splices->front();
    if (s.end - s.begin == s.size) {
      if (!ChangedSpan(a.substr(s.begin, s.size), b.substr(s.begin, s.size), first_OUT, last_OUT)) return false;
      first_OUT += s.begin;
      last_OUT += s.begin;
      return true;
    }
  }
  return ChangedSpan(a, b, first_OUT, last_OUT);
}

constexpr std::size_t kPageBytes = 4096;

// Writes one file changed by `edit` (from the current text to the new one)
// under the folder's lock: appended when the change only adds lines at the
// end, written in place when it keeps or grows the file's size, replaced
// whole otherwise. Nonzero on success. `blanking`: the edit
// only turns key lines into comments of their length (BlankIniKeysText).
// edit(text, doc, out, lines_added) gives the new text in `out`, or, when
// it sets `lines_added` (only with `doc`, the text's parsed form), just the
// whole lines that follow the text. An edit made from `doc` may also say
// in `splices` which whole lines of it changed, so that the copy kept reads
// only those.
template <typename Edit>
std::int32_t WriteEdited(std::string_view lpFileName, Edit&& edit, bool blanking = false,
                         const std::vector<IniDocument::LineSplice>* splices = nullptr) {
  ProfileTestSwitches& sw = ProfileTesting();
  ClearWriteError();
  if (sw.fail_next_write) {
    sw.fail_next_write = false;
    return KeepWriteError(ENOSPC);
  }
  if (TestDiskFull()) return KeepWriteError(ENOSPC);
  // The change watch knows the file's path, and after the lock is taken
  // whether the copy it keeps is still the file.
  // Kept per thread, so that the native path it gives is not copied anew
  // at every write; it lets go of the copies it holds when the write ends.
  thread_local WatchedCopy watched;
  struct LetGo {
    WatchedCopy& copy;
    ~LetGo() {
      copy.doc.reset();
      copy.text.reset();
    }
  } let_go{watched};
  bool use_watched = !sw.bypass_cache && WatchLookup(lpFileName, watched);
  // The native path is the watch's copy of it when the watch knows the
  // file: no other copy is made.
  std::optional<std::string> looked_up;
  if (!use_watched && !(looked_up = NativePathFast(lpFileName))) return 0;
  const std::string* native = use_watched ? &watched.native : &*looked_up;
  if (!sw.unwritable_name.empty() &&
      runtime::TextEquals(std::string_view(*native).substr(native->rfind('/') + 1), sw.unwritable_name))
    return KeepWriteError(EACCES);
  const std::string_view folder = FolderViewOf(*native);
  // The hold of the folder's exclusive lock this thread is in already, if
  // any (a queue's append holds it over its entry and counter): the look at
  // the copy above was made inside it, and nobody else writes until it ends.
  const std::uint64_t held_before = ThreadHoldEpoch(folder);
  FolderHold hold(folder, true);
  if (!hold.get()) return KeepWriteError(ENOENT);  // missing folder: no file can be made there

  // A lock taken just now (or a shared hold turned exclusive, which lets
  // others in between and so takes a new epoch): the copy is looked at again.
  const bool same_hold = held_before != 0 && held_before == hold.get()->epoch;
  if (!same_hold) use_watched = use_watched && WatchLookupNative(*native, watched);
  LoadedFile cur;
  if (use_watched) {
    cur.doc = watched.doc;
    cur.owned = watched.text;
    cur.text = watched.doc ? std::string_view(watched.doc->text()) : std::string_view(*watched.text);
    cur.exists = watched.exists;
    cur.readable = true;
    cur.size = static_cast<off_t>(cur.text.size());
    cur.mode = watched.mode;
  } else {
    cur = LoadFile(*native, hold.get(), false);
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
  // An edit that says which lines it changed tells without a compare of
  // the texts whether it only added lines at the end.
  const bool kept_whole =
      lines_added || (splices && !splices->empty() ? splices->front().begin == cur.text.size()
                                                   : std::string_view(text).substr(0, cur.text.size()) == cur.text);
  const bool appended = appendable && new_size > cur.text.size() && kept_whole;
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
                        ChangedSpanOf(cur.text, text, splices, first, last) &&
                        (blanking || first / kPageBytes == last / kPageBytes);
  // Any other change that leaves the file as long or longer (a key added
  // inside a section that is not the last, a value grown) is written from
  // its first changed byte to the file's new end in one write, over the
  // file itself, when all of that lies within one page: no reader sees part
  // of it, as every read of the file takes the folder's shared lock, which
  // this write excludes; a write cut short (a full disk) is taken back; and
  // a process killed inside a write of one page leaves the old bytes or the
  // new ones, where the kernel may stop a longer write between pages. This
  // costs no new file and no rename. A longer span replaces the file whole.
  // An edit that says which lines it changed gives the first changed byte
  // without a compare of the texts.
  bool grown = !appended && !in_place && text_is_file && text.size() >= cur.text.size() && !text.empty();
  if (grown) {
    first = splices && !splices->empty() ? splices->front().begin : CommonStart(cur.text, text);
    grown = first / kPageBytes == (text.size() - 1) / kPageBytes;
  }
  if (in_place) {
    if (!OverwriteInPlace(*native, std::string_view(text).substr(first, last - first + 1), static_cast<off_t>(first)))
      return 0;
  } else if (grown) {
    if (!OverwriteInPlace(*native, std::string_view(text).substr(first), static_cast<off_t>(first),
                          cur.text.substr(first))) {
      // The file may hold part of the write: no copy of it is trusted.
      WatchForget(*native);
      ForgetCached(*native);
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
  if (cur.doc && cur.doc->text().size() == cur.text.size() && !sw.bypass_cache && mode_known) {
    if (lines_added) {
      written_doc = IniDocument::WithLinesAppended(*cur.doc, text);
    } else if (splices && !splices->empty() && cur_doc) {
      written_doc = IniDocument::Spliced(*cur.doc, std::move(*edited), *splices);
    } else {
      written_doc = IniDocument::Edited(*cur.doc, std::move(*edited));
    }
  }
  if (!written_doc && lines_added) edited->insert(0, cur.text);
  std::shared_ptr<const std::string> written = written_doc ? nullptr : std::move(edited);
  // The change watch keeps what we wrote for as long as nobody changes the
  // file after us (the lock is still ours, so no other writer is in).
  if (sw.bypass_cache || !mode_known) {
    WatchForget(*native);
  } else {
    WatchOwnWrite(*native, written, written_doc, mode);
  }
  if (sw.bypass_cache || !held_on || !mode_known) {
    ForgetCached(*native);
  } else {
    KeepWrittenCopy(*native, written_size, std::move(written_doc), std::move(written), hold.get()->epoch, mode);
  }
  return 1;
}

}  // namespace

std::int32_t WritePrivateProfileStringA(ProfileText lpAppName, ProfileText lpKeyName, ProfileText lpString,
                                        std::string_view lpFileName) {
  // A request to write out the cached copy: nothing is ever held back.
  if (!lpKeyName && !lpString && (!lpAppName || lpAppName->empty())) return 1;
  if (!lpAppName) return 0;
  std::vector<IniDocument::LineSplice> splices;
  return WriteEdited(
      lpFileName,
      [&](std::string_view cur, const IniDocument* doc, std::string& out, bool& lines_added_OUT) {
        splices.clear();
        if (doc && lpKeyName && lpString) {
          // A value set is placed through the parsed text's index, with one
          // lookup of the key: a new key at the end of the last section (a
          // queue's next entry) is its line alone, as EditIniText would add
          // it to the text; any other (a counter such as MaxNo) changes its
          // one line, and the write learns which line without a compare of
          // the texts.
          IniDocument::LineSplice splice;
          if (const std::optional<IniEdit> r =
                  EditIniDocumentKey(*doc, *lpAppName, *lpKeyName, *lpString, out, splice, lines_added_OUT)) {
            if (*r == IniEdit::kChanged && !lines_added_OUT) splices.push_back(splice);
            return *r;
          }
        }
        return EditIniText(cur, *lpAppName, lpKeyName, lpString, out);
      },
      false, &splices);
}

std::int32_t WritePrivateProfileChanges(const std::vector<ProfileChange>& changes, std::string_view lpFileName) {
  if (changes.empty()) return 1;
  // Sets of keys are placed through the parsed text's index when the
  // text's parsed form is at hand; the lines they change are kept for the
  // copy of the file kept afterwards.
  std::vector<IniDocument::LineSplice> splices;
  return WriteEdited(
      lpFileName,
      [&](std::string_view cur, const IniDocument* doc, std::string& out, bool& lines_added_OUT) {
        splices.clear();
        if (doc) {
          // New keys at the end of the last section (a record that grows by
          // an entry per page) are their lines alone, made without a copy
          // of the text.
          if (NewKeyLinesAtEnd(*doc, changes, out)) {
            lines_added_OUT = true;
            return IniEdit::kChanged;
          }
          if (const std::optional<IniEdit> r = EditIniDocumentBatch(*doc, changes, out, splices)) return *r;
        }
        return EditIniTextBatch(cur, changes, out);
      },
      false, &splices);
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

std::int32_t WriteProfileStringA(ProfileText lpAppName, ProfileText lpKeyName, ProfileText lpString) {
  return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, kWinIniPath);
}

}  // namespace velto::platform
