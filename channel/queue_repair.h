// Damaged queue files: found, logged and repaired, so that fetching goes on.
//
// A queue file is written only through the profile calls, so every line of
// it is a section header, a key line, a comment or blank, every line ends in
// a line break, and no line is longer than one entry can be. A file with any
// other line (garbage bytes, a line cut short by a crash or a truncation, an
// endless line) is damaged: a reader that trusted it would lose MaxNo and stop
// reading, or take a cut entry for a whole one.
//
// A repair runs under the queue's profile lock. The damaged file is set aside
// under a dated name next to it ("DC_ReqURL.ini.damaged-20261214-113000"; the
// newest kQKeptDamagedFiles are kept), its readable lines are written back
// under the queue's own name (owner-only), and MaxNo of every channel is
// raised to the highest entry number its side files hold, so that no number
// is used twice and MaxNo never goes back. Entries already read keep their
// place: the reader's NextNoToStart is among the readable lines, or is written
// again by the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <memory>
#include <string_view>

namespace velto {

namespace platform {
class IniDocument;
}

// Set-aside copies kept per queue file.
inline constexpr int kQKeptDamagedFiles = 3;
// The longest line a queue file holds: an entry longer than one INI read is
// split over several keys, so anything longer is damage.
inline constexpr std::size_t kQLongestLine = 70000;

struct QueueDamage {
  std::size_t bad_lines = 0;     // neither header, key, comment nor blank
  std::size_t long_lines = 0;    // longer than kQLongestLine
  bool cut_end = false;          // the last line has no line break
  bool damaged() const { return bad_lines > 0 || long_lines > 0 || cut_end; }
  // "3 unreadable lines, the last line cut short" and the like.
  std::string Describe() const;
};

// What is wrong with a queue file's text.
QueueDamage Q_FindDamage(std::string_view text);

// Looks at the queue file (once per version of it: one stat while it is
// unchanged) and repairs it when it is damaged, logging what was found and
// where the damaged file went. True when it repaired.
bool Q_CheckQueueFile(const std::string& queue, std::int32_t d);
// The same on the file's parsed copy the caller already holds.
bool Q_CheckQueueFile(const std::string& queue, std::int32_t d,
                      const std::shared_ptr<const platform::IniDocument>& doc);

// Repairs the queue file when it is damaged (see above); returns the Windows
// path the damaged file was set aside under, "" when it was sound.
std::string Q_RepairQueueFile(const std::string& queue, std::int32_t d);

}  // namespace velto
