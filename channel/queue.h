// Queue files: INI files used as numbered message queues between Velto, the
// page fetcher and the localiser.
//
// Layout of a queue file: [Main] MaxNo is a "|" list, chunk ch the highest
// entry number appended on channel ch; [Main] NextNoToStart is the reader's
// restart position per channel. Entry n of channel ch is key n of section ch
// (followed by [Main] CDSSecs when set). With a side-file size d > 0 the entry
// lives in a side file next to the queue ("DC_get2locl1.2.ini" holds entries
// 200..299 of channel 1 of DC_get2locl.ini); the bookkeeping stays in the
// queue file.
//
// Several processes rewrite the same files. Every single profile call is
// atomic; an append (the entry, any further keys, then MaxNo) additionally
// holds the folder's profile lock for the whole operation, so MaxNo never
// goes back, no number is used twice, and a reader that sees a number in
// MaxNo always finds its entry. A missing entry is therefore a real hole.
//
// Control entries on channel 1 (pings "**2" and replies "**1") are nine
// fields: kind, target letter, origin letter, reply side-file size, reply
// queue, exit flag, ping id, forward side-file size, forward queue.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velto {

namespace platform {
class Form;
}

inline constexpr std::string_view kQPing = "**2";
inline constexpr std::string_view kQReply = "**1";
inline constexpr std::int32_t kQSideFileSize = 100;
// Missing entries one read steps over before it returns (with the hole flag
// set), so a damaged MaxNo far beyond the entries never freezes the reader;
// the next read carries on where this one stopped.
inline constexpr std::int32_t kQMaxHolesPerRead = 1000;
// Program letters.
inline constexpr std::string_view kQLetterVelto = "B";
inline constexpr std::string_view kQLetterLocaliser = "L";
inline constexpr std::string_view kQLetterFetcher = "W";
// Fields of a control entry (chunks of its "|" text).
inline constexpr std::int32_t kQCtlKind = 1;             // kQPing or kQReply
inline constexpr std::int32_t kQCtlTarget = 2;           // letter of the program pinged
inline constexpr std::int32_t kQCtlOrigin = 3;           // letter of the program that pings
inline constexpr std::int32_t kQCtlReplySideSize = 4;    // side-file size of the reply queue
inline constexpr std::int32_t kQCtlReplyQueue = 5;       // where the reply goes
inline constexpr std::int32_t kQCtlExit = 6;             // "True": the target is asked to quit
inline constexpr std::int32_t kQCtlPingId = 7;           // origin letter and clock of the ping
inline constexpr std::int32_t kQCtlForwardSideSize = 8;  // side-file size of the forward queue
inline constexpr std::int32_t kQCtlForwardQueue = 9;     // where a ping for another program goes
// Keys of the long parts of a request (followed by the entry number).
inline constexpr std::string_view kQLongPart1Key = "49552110";
inline constexpr std::string_view kQLongPart2Key = "76136444";

// A program's reading position in one queue file. Index = channel (element 0
// unused by channels).
struct QueueReader {
  std::vector<std::string> Taken;           // "|" list of entries taken, not finished
  std::vector<std::int32_t> NextNoToStart;  // as last written to the file
  std::vector<std::int32_t> NextToRead;     // next entry this reader reads
};

struct QueueState {
  // The program's own letter.
  std::string own_letter = std::string(kQLetterVelto);
  // Ping keys of the replies received for this program.
  std::vector<std::string> replies;
  // The main window that Q_ExitOnRequest unloads (none: end at once).
  std::weak_ptr<platform::Form> main_window;
  // The highest number this program appended, by queue file and channel: a
  // queue file repaired from nothing readable has lost MaxNo, and numbering
  // again from 1 would put new entries behind the reader's position.
  std::unordered_map<std::string, std::map<std::int32_t, std::int32_t>> last_appended;
  void reset() { *this = QueueState(); }
};
QueueState& Q_State();

// Appends `text` as the next entry of channel `ch`; returns its number, or 0
// when the entry or MaxNo could not be written (a full disk): the entry then
// counts as not appended, and the caller keeps what it meant to post.
std::int32_t Q_Append(const std::string& queue, const std::string& text, std::int32_t ch,
                      std::int32_t d);
// MaxNo(ch) + 1; also gives the MaxNo text and the channel's section.
std::int32_t Q_NextNo(const std::string& queue, std::int32_t ch, std::string& maxno_OUT,
                      std::string& section_OUT);
// Sets chunk ch of the MaxNo text to n and writes [Main] MaxNo; false when
// the write failed (n then counts as not appended).
bool Q_PutMaxNo(const std::string& queue, std::int32_t n, std::int32_t ch, std::string& maxno_INOUT);
std::string Q_ChanSection(const std::string& queue, std::int32_t ch);
// Path of the file that holds entry n of channel ch (the queue itself for d <= 0).
std::string Q_SideFileName(std::int32_t n, std::int32_t ch, const std::string& queue, std::int32_t d);
// Erases entry n (and any long parts stored with it); true when the write failed.
// In a side file the entry's lines are turned into comments of their length
// in place (platform::ProfileBlankKeys), as readers of the file see no
// difference and the side file is deleted whole later; once MaxNo has passed
// a side file's last number and it holds no entry any more, its section goes.
bool Q_EraseEntry(const std::string& queue, std::int32_t n, std::int32_t ch, std::int32_t d);
// True when `text` fits one key of a queue file (the INI layer would store a
// longer one in parts, which no reader's erase takes away whole).
bool Q_EntryFits(const std::string& text);
// Appends the entries (channel, text) in order under one lock, MaxNo written
// once after them all; returns their numbers. An entry that does not fit one
// key (Q_EntryFits) ends the batch before anything of it is written, and so
// does a write that fails (a full disk): the entries before it count when MaxNo could be
// written for them, and only those numbers are returned (none when MaxNo
// could not be written), so the caller keeps the rest and tries again.
std::vector<std::int32_t> Q_AppendMany(const std::string& queue,
                                       const std::vector<std::pair<std::int32_t, std::string>>& entries,
                                       std::int32_t d);
// The same for `count` entries made one at a time, in order, by `entry`
// (its index from 0 gives the entry's channel and text) only when the append
// reaches it, so that a large batch never holds all its texts at once.
using QEntrySource = std::function<std::pair<std::int32_t, std::string>(std::size_t)>;
std::vector<std::int32_t> Q_AppendMany(const std::string& queue, std::size_t count, const QEntrySource& entry,
                                       std::int32_t d);
// Erases entries `numbers` of channel ch, with their long parts, under one
// lock and with one write per file (in place in side files, as above); true
// when a write failed.
bool Q_EraseEntries(const std::string& queue, std::int32_t ch, const std::vector<std::int32_t>& numbers,
                    std::int32_t d);
// What Q_ReadNext found.
struct QueueEntry {
  bool found = false;  // an ordinary entry was read
  std::string text;
  std::int32_t ch = 0;   // its channel (without an entry: the last channel looked at)
  std::string section;   // the channel's section
  std::int32_t n = 0;    // its number (without an entry: the last number looked at)
  bool hole = false;     // a missing entry was stepped over on the way
};
struct QueueReadOptions {
  std::string chan_filter;    // "|" list of channel numbers; empty: every channel
  bool handle_ctl = true;     // deal with control entries of channel 1 on the way
  std::string default_reply;  // where control entries for other programs go
  std::int32_t default_d = kQSideFileSize;
};
// Reads the next ordinary entry over the channels, from `next_to_read`
// (advanced past every entry looked at). The whole scan holds the queue's
// lock, except while a control entry is answered.
QueueEntry Q_ReadNext(const std::string& queue, std::vector<std::int32_t>& next_to_read, std::int32_t d,
                      const QueueReadOptions& options = {});
// The same for up to `max` ordinary entries in one scan under one lock (the
// lock is let go only while a control entry is answered). end_OUT tells where
// the scan stopped: the last channel and number looked at, and whether a
// missing entry was stepped over (each entry returned also says whether one
// was stepped over before it).
std::vector<QueueEntry> Q_ReadMany(const std::string& queue, std::vector<std::int32_t>& next_to_read,
                                   std::int32_t d, std::size_t max, QueueEntry& end_OUT,
                                   const QueueReadOptions& options = {});
// True when MaxNo names an entry at or after `next_to_read` on a channel of
// the filter (one read of the queue file without its lock, one stat when it
// is unchanged). A damaged queue file is repaired first
// (channel/queue_repair.h), and a MaxNo found below the entries this reader
// has read (lost with the damage) is raised back to them.
// max_no_OUT, when given, gets the MaxNo list looked at (element k =
// channel k, element 0 unused), so a caller can tell which channels have
// something new without reading the file again.
bool Q_HasUnread(const std::string& queue, const std::vector<std::int32_t>& next_to_read,
                 const std::string& chan_filter = {}, std::int32_t d = kQSideFileSize,
                 std::vector<std::int32_t>* max_no_OUT = nullptr);
bool Q_HandleCtlMsg(std::string& text_INOUT, std::int32_t ch, const std::string& default_reply,
                    std::int32_t default_d, bool& exit_OUT, bool& erase_OUT);
// Unloads the registered main window, or ends the program at once.
void Q_ExitOnRequest();
// Appends a ping on channel 1 of `queue`; key_OUT gets its ping key. False
// when the ping could not be written (a full disk): key_OUT is then empty,
// as no reply can come, and a caller judges no program by its silence.
bool Q_SendPing(std::string_view target, std::int32_t d, const std::string& queue,
                std::int32_t reply_d, const std::string& reply_queue, bool exit_flag,
                std::string& key_OUT, std::int32_t fwd_d = 0, const std::string& fwd_queue = {});
// True once a reply with this ping key has been read.
bool Q_HasReply(const std::string& key);

void Q_LoadReader(QueueReader& reader, const std::string& queue);
// Adds entry n to the channel's taken list (work on it has begun).
void Q_MarkTaken(QueueReader& reader, std::int32_t ch, std::int32_t n);
// Gives a taken entry back unfinished: it leaves the taken list and the
// channel is read from it again, so the entry is taken anew by a later read
// (the write its work depends on failed; it is tried again then).
void Q_ReleaseTaken(QueueReader& reader, std::int32_t ch, std::int32_t n);
// Marks entry n finished; writes NextNoToStart when it changed.
void Q_PutNextNo(QueueReader& reader, std::int32_t ch, std::int32_t n, const std::string& queue);
// Marks entry n finished without writing; true when the channel's restart
// point moved (NextNoToStart is then to be written, as Q_WriteNextNos does).
bool Q_FinishTaken(QueueReader& reader, std::int32_t ch, std::int32_t n);
void Q_WriteNextNos(const QueueReader& reader, const std::string& queue);
void Q_SaveNextNos(QueueReader& reader, const std::string& queue);
void Q_PurgeSideFiles(const std::string& queue, std::int32_t d);
void Q_KillSideFiles(const std::string& queue, std::int32_t ch, std::int32_t first_keep);
double Q_PendingCount(const std::string& queue);

// A path a queue entry may name as a queue to append to: a full path of an
// ".ini" file whose folder exists (a path cut short by a damaged file, such
// as "...\\DC_get2locl.in", is refused).
bool Q_IsUsableQueuePath(const std::string& path);

// Creates the file empty and readable by its owner only when it does not
// exist yet (queue entries may carry credentials); later rewrites keep the
// access rights.
void Q_EnsurePrivateFile(const std::string& path);

}  // namespace velto
