#include "channel/queue_repair.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "channel/queue.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "platform/profile.h"
#include "runtime/native_files.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Calls f(line without its line end, whether a line break ended it).
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const bool ended = nl != std::string_view::npos;
    std::size_t end = ended ? nl : text.size();
    if (ended && end > pos && text[end - 1] == '\r') --end;
    f(text.substr(pos, end - pos), ended);
    pos = ended ? nl + 1 : text.size();
  }
}

// A line the queue layer could have written: blank, a header, a comment or a
// key line, with no control characters but tabs.
bool ReadableLine(std::string_view line) {
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 && c != '\t') return false;
  }
  std::size_t b = 0;
  while (b < line.size() && IsBlankChar(line[b])) ++b;
  if (b == line.size()) return true;
  const char first = line[b];
  return first == '[' || first == ';' || line.find('=', b) != std::string_view::npos;
}

// The queue's folder (native), its file name, and the parts side file names
// are made of: "<stem><ch>.<k>.<ext>".
struct QueueNames {
  std::string native;
  std::string folder;
  std::string name;
  std::string stem;
  std::string ext;
};

QueueNames NamesOf(const std::string& queue) {
  QueueNames n;
  n.native = runtime::ToNative(queue);
  const std::size_t slash = n.native.rfind('/');
  n.folder = slash == std::string::npos ? "." : n.native.substr(0, slash);
  n.name = slash == std::string::npos ? n.native : n.native.substr(slash + 1);
  const std::size_t dot = n.name.rfind('.');
  n.stem = dot == std::string::npos ? n.name : n.name.substr(0, dot);
  n.ext = dot == std::string::npos ? std::string() : n.name.substr(dot + 1);
  return n;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Channel -> highest side-file number k found in the folder.
std::map<std::int32_t, std::int32_t> SideFiles(const QueueNames& q, const std::vector<std::string>& entries) {
  std::map<std::int32_t, std::int32_t> highest;
  const std::string tail = "." + q.ext;
  for (const auto& e : entries) {
    if (e.size() <= q.stem.size() + tail.size()) continue;
    if (!runtime::TextEquals(std::string_view(e).substr(0, q.stem.size()), q.stem)) continue;
    if (!runtime::TextEquals(std::string_view(e).substr(e.size() - tail.size()), tail)) continue;
    const std::string_view mid = std::string_view(e).substr(q.stem.size(), e.size() - q.stem.size() - tail.size());
    const std::size_t dot = mid.find('.');
    if (dot == std::string_view::npos || !AllDigits(mid.substr(0, dot)) || !AllDigits(mid.substr(dot + 1))) continue;
    if (dot > 6 || mid.size() - dot - 1 > 8) continue;
    const auto ch = static_cast<std::int32_t>(std::stol(std::string(mid.substr(0, dot))));
    const auto k = static_cast<std::int32_t>(std::stol(std::string(mid.substr(dot + 1))));
    highest[ch] = std::max(highest[ch], k);
  }
  return highest;
}

// The highest entry number of a channel's section in one file (0: none).
std::int32_t HighestKey(const std::string& file, const std::string& section) {
  std::int32_t best = 0;
  for (const auto& key : platform::ProfileKeyNames(section, file)) {
    if (AllDigits(key) && key.size() < 10) best = std::max(best, static_cast<std::int32_t>(std::stol(key)));
  }
  return best;
}

std::string Stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

void LogDamage(const std::string& text) {
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string proc = "Q_CheckQueueFile";
  std::string extra = text;
  ErrorHandler(kErrIniWrite, nullptr, proc, extra);
}

}  // namespace

std::string QueueDamage::Describe() const {
  std::string out;
  auto add = [&](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
  if (bad_lines) add(std::to_string(bad_lines) + " unreadable line" + (bad_lines == 1 ? "" : "s"));
  if (long_lines) add(std::to_string(long_lines) + " line" + (long_lines == 1 ? "" : "s") + " too long");
  if (cut_end) add("the last line cut short");
  return out;
}

QueueDamage Q_FindDamage(std::string_view text) {
  QueueDamage d;
  ForEachLine(text, [&](std::string_view line, bool ended) {
    if (!ended) d.cut_end = true;
    if (line.size() > kQLongestLine) {
      ++d.long_lines;
    } else if (!ReadableLine(line)) {
      ++d.bad_lines;
    }
  });
  return d;
}

std::string Q_RepairQueueFile(const std::string& queue, std::int32_t d) {
  platform::ProfileLock lock(queue);
  QueueNames q;
  try {
    q = NamesOf(queue);
  } catch (const runtime::VbError&) {
    return {};
  }
  // 1. The file as it stands, and whether it is damaged at all.
  std::string text;
  if (!runtime::ReadWholeNative(q.native, text)) return {};
  if (!Q_FindDamage(text).damaged()) return {};

  // 2. The readable lines, each ended again.
  std::string kept;
  ForEachLine(text, [&](std::string_view line, bool ended) {
    if (!ended || line.size() > kQLongestLine || !ReadableLine(line)) return;
    kept.append(line);
    kept.append("\r\n");
  });

  // 3. MaxNo of each channel: never below what its side files hold.
  const std::vector<std::string> entries = runtime::FolderEntryNames(q.folder);
  {
    auto doc = platform::IniDocument::Parse(kept);
    std::string maxno(doc->Find("Main", "MaxNo").value_or(""));
    bool raised = false;
    if (d > 0) {
      for (const auto& [ch, k] : SideFiles(q, entries)) {
        if (ch < 1 || ch > 999) continue;
        std::string cds(doc->Find("Main", "CDSSecs").value_or(""));
        const std::string section = std::to_string(ch) + cds;
        const std::string side = Q_SideFileName(k * d, ch, queue, d);
        // A side file exists only once an entry of its range was appended.
        const std::int32_t high = std::max(HighestKey(side, section), k * d);
        if (high > std::atoi(CHUNK_Get(ch, maxno).c_str())) {
          CHUNK_Put(ch, maxno, std::to_string(high));
          raised = true;
        }
      }
    }
    if (raised) {
      std::string edited;
      if (platform::EditIniText(kept, "Main", std::string_view("MaxNo"), std::string_view(maxno), edited) ==
          platform::IniEdit::kChanged) {
        kept = std::move(edited);
      }
    }
  }

  // 4. The damaged file set aside under a dated name, the oldest beyond the
  // kept number removed; then the readable lines under the queue's name.
  std::string aside = q.folder + "/" + q.name + ".damaged-" + Stamp();
  for (int i = 1; runtime::EntryThere(aside) && i < 100; ++i) {
    aside = q.folder + "/" + q.name + ".damaged-" + Stamp() + "-" + std::to_string(i);
  }
  platform::ProfileForget(queue);
  if (!runtime::RenameNative(q.native, aside)) return {};
  std::vector<std::string> asides;
  for (const auto& e : runtime::FolderEntryNames(q.folder)) {
    if (e.size() > q.name.size() + 9 && e.compare(0, q.name.size() + 9, q.name + ".damaged-") == 0) asides.push_back(e);
  }
  std::sort(asides.begin(), asides.end());
  for (std::size_t i = 0; i + kQKeptDamagedFiles < asides.size(); ++i) {
    runtime::RemoveNative(q.folder + "/" + asides[i]);
  }
  // The readable lines reach the queue's name whole, owner-only.
  runtime::ReplacePrivateFile(q.native, kept);
  platform::ProfileForget(queue);
  return runtime::ToWindows(aside);
}

bool Q_CheckQueueFile(const std::string& queue, std::int32_t d) {
  return Q_CheckQueueFile(queue, d, platform::ProfileDocument(queue));
}

bool Q_CheckQueueFile(const std::string& queue, std::int32_t d,
                      const std::shared_ptr<const platform::IniDocument>& doc) {
  // The last version of each queue file found sound: its parsed copy is the
  // cache's, so an unchanged file is not looked at again.
  // A file's place in the map is found once per check: places stay where
  // they are (none is ever erased), and a copy is the one found sound when
  // it has the same owner (no copy is made to compare).
  static std::mutex mu;
  static std::unordered_map<std::string, std::weak_ptr<const platform::IniDocument>> sound;
  std::weak_ptr<const platform::IniDocument>* last_sound = nullptr;
  {
    std::lock_guard<std::mutex> g(mu);
    last_sound = &sound[queue];
    if (!last_sound->owner_before(doc) && !doc.owner_before(*last_sound)) return false;
  }
  const QueueDamage damage = Q_FindDamage(doc->text());
  if (!damage.damaged()) {
    std::lock_guard<std::mutex> g(mu);
    *last_sound = doc;
    return false;
  }
  const std::string aside = Q_RepairQueueFile(queue, d);
  if (aside.empty()) return false;  // repaired meanwhile by another process
  LogDamage("Damaged queue file " + queue + " (" + damage.Describe() + ") repaired; the damaged file was kept as " +
            aside);
  return true;
}

}  // namespace velto
