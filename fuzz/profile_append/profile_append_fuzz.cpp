// Writes arbitrary bytes as an INI file on disk, then changes it through
// WritePrivateProfileStringA as the queues do (new keys at the end, so that
// most writes take the append path; changes and deletions in between) and
// reads it back through GetPrivateProfileStringA after every write. The file
// on disk must always be exactly the text the edit rules give (an append
// writes the same bytes a rewrite would, also after a last line without a
// line break or one ending in a lone CR), and every entry must read back as
// a parse of that text gives it. The damage check of the queue layer runs on
// every version and must agree with itself after a repair-free write.
//
// Another process may grow the file by plain appends, one piece at a time
// (a last line cut, a CR LF split between two appends), or write bytes over
// the file's own in place (key lines turned into comments of their length,
// or anything else of the same size): every read and the lock-free peek must
// then see what a parse of the changed text gives.
//
// Several changes made as one write (WritePrivateProfileChanges, placed
// through the kept index where the batch allows it) must leave the text the
// batch's edit gives, the same way.
//
// Input: the initial file text, then "\n#OPS\n", then one operation per line:
// "section|key|value" writes, "section|key" deletes the key, "section" the
// section; "*" then such changes separated by "*" makes them as one write; "+bytes" appends the bytes to the file directly, "=offset|bytes"
// writes them over the file's bytes from that offset (taken modulo the size,
// cut at the file's end) ("~" stands for a line feed in both).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "channel/queue_repair.h"
#include "platform/profile.h"
#include "runtime/paths.h"

namespace {

using velto::platform::EditIniText;
using velto::platform::IniDocument;
using velto::platform::IniEdit;
using velto::platform::ProfileText;

void Check(bool ok) {
  if (!ok) std::abort();
}

const std::string& Root() {
  static const std::string root = [] {
    std::string r = std::filesystem::temp_directory_path().string() + "/velto-append-fuzz-" +
                    std::to_string(getpid());
    std::filesystem::create_directories(r + "/drive_c/q");
    velto::runtime::SetPrefix(r);
    return r;
  }();
  return root;
}

std::string ReadAll(const std::string& native) {
  std::ifstream in(native, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (std::size_t pos = 0;;) {
    const std::size_t at = s.find(sep, pos);
    out.push_back(s.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
    if (at == std::string_view::npos) return out;
    pos = at + 1;
  }
}

// Every entry reads back through the plain call as a parse of `expected`
// gives it, and the peek without the lock sees the same entries.
void CheckReads(const std::string& expected, const std::string& file) {
  const auto doc = IniDocument::Parse(expected);
  const auto peek = velto::platform::ProfilePeekDocument(file);
  Check(peek != nullptr);
  for (auto s : doc->SectionNames()) {
    for (auto k : doc->KeyNames(s)) {
      std::string got;
      const std::uint32_t count = velto::platform::GetPrivateProfileStringA(s, k, "", got, 70000, file);
      const auto want = doc->Find(s, k);
      Check(want.has_value());
      Check(got.substr(0, count) == want->substr(0, 69999));
      Check(peek->Find(s, k) == want);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string native = Root() + "/drive_c/q/f.ini";
  const std::string file = "C:\\q\\f.ini";
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t marker = input.find("\n#OPS\n");
  const std::string_view initial = input.substr(0, marker);
  const std::string_view ops = marker == std::string_view::npos ? std::string_view() : input.substr(marker + 6);
  {
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(initial.data(), static_cast<std::streamsize>(initial.size()));
  }
  velto::platform::ProfileClearCache();
  std::string expected = ReadAll(native);
  int n = 0;
  for (std::string_view op : Split(ops, '\n')) {
    if (++n > 64) break;
    if (!op.empty() && op.front() == '+') {
      std::string piece(op.substr(1));
      for (char& c : piece) {
        if (c == '~') c = '\n';
      }
      {
        std::ofstream out(native, std::ios::binary | std::ios::app);
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      }
      expected += piece;
      CheckReads(expected, file);
      continue;
    }
    if (!op.empty() && op.front() == '=' && !expected.empty()) {
      const auto bar = op.find('|');
      if (bar == std::string_view::npos) continue;
      std::size_t at = 0;
      for (char c : op.substr(1, bar - 1)) at = c >= '0' && c <= '9' ? (at * 10 + static_cast<std::size_t>(c - '0')) % 1000000 : at;
      at %= expected.size();
      std::string piece(op.substr(bar + 1, expected.size() - at));
      for (char& c : piece) {
        if (c == '~') c = '\n';
      }
      {
        std::fstream out(native, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(at));
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      }
      expected.replace(at, piece.size(), piece);
      CheckReads(expected, file);
      continue;
    }
    if (!op.empty() && op.front() == '*') {
      std::vector<velto::platform::ProfileChange> changes;
      for (std::string_view change : Split(op.substr(1), '*')) {
        const auto parts = Split(change, '|');
        if (parts[0].empty()) continue;
        changes.push_back({std::string(parts[0]), parts.size() > 1 ? std::optional<std::string>(parts[1]) : std::nullopt,
                           parts.size() > 2 ? std::optional<std::string>(parts[2]) : std::nullopt});
      }
      if (changes.empty()) continue;
      std::string edited;
      const IniEdit r = velto::platform::EditIniTextBatch(expected, changes, edited);
      const std::int32_t ok = velto::platform::WritePrivateProfileChanges(changes, file);
      Check((ok != 0) == (r != IniEdit::kRefused));
      if (r == IniEdit::kChanged) expected = edited;
      Check(ReadAll(native) == expected);
      CheckReads(expected, file);
      continue;
    }
    const auto parts = Split(op, '|');
    const std::string section(parts[0]);
    if (section.empty()) continue;  // the flush request: nothing is edited
    const ProfileText key = parts.size() > 1 ? ProfileText(parts[1]) : std::nullopt;
    const ProfileText value = parts.size() > 2 ? ProfileText(parts[2]) : std::nullopt;
    std::string edited;
    const IniEdit r = EditIniText(expected, section, key, value, edited);
    const std::int32_t ok = velto::platform::WritePrivateProfileStringA(section, key, value, file);
    Check((ok != 0) == (r != IniEdit::kRefused));
    if (r == IniEdit::kChanged) expected = edited;
    Check(ReadAll(native) == expected);
    CheckReads(expected, file);
    // A text the edit rules wrote ends every line with a line break (a write
    // refused or changing nothing leaves a cut line appended before it).
    if (r == IniEdit::kChanged) Check(!velto::Q_FindDamage(expected).cut_end);
  }
  return 0;
}
