// Parses arbitrary bytes as an INI file, reads its names and values, then
// writes a new key, changes it, deletes it and deletes a section, parsing each
// result again: nothing may crash, what was written must read back by the
// read rules, and entries the edit did not aim at must keep their values.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"
#include "runtime/text.h"

using velto::platform::EditIniText;
using velto::platform::IniDocument;
using velto::platform::IniEdit;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The value a read gives for a written value: trimmed, one pair of quotes off.
std::string AsRead(std::string_view v) {
  while (!v.empty() && Blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && Blank(v.back())) v.remove_suffix(1);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

using Entries = std::map<std::pair<std::string, std::string>, std::string>;

// Every reachable entry, by lower-cased section and key, with its value.
Entries AllEntries(const IniDocument& doc) {
  Entries out;
  for (auto s : doc.SectionNames()) {
    for (auto k : doc.KeyNames(s)) {
      auto v = doc.Find(s, k);
      Check(v.has_value());
      auto key = std::make_pair(velto::runtime::LCase(s), velto::runtime::LCase(k));
      Check(out.emplace(key, std::string(*v)).second);  // names are listed once
    }
  }
  return out;
}

bool IsCrLf(const std::string& t) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) return false;
  return t.empty() || t.back() == '\n';
}

// Edits `text` and checks the result against the entries before the edit,
// where the entry (section, key) is expected to read `want` afterwards (or to
// be missing when `want` is null). Gives the new text, or "" when unchanged.
std::string EditAndCheck(const std::string& text, const std::string& section, const std::string& key,
                         const std::string* value) {
  auto before = AllEntries(*IniDocument::Parse(text));
  std::string out;
  IniEdit r = EditIniText(text, section, key, value ? std::optional<std::string_view>(*value) : std::nullopt, out);
  Check(r != IniEdit::kRefused);
  if (r == IniEdit::kUnchanged) return text;
  Check(IsCrLf(out));
  auto doc = IniDocument::Parse(out);
  auto got = doc->Find(section, key);
  if (value) Check(got && *got == AsRead(*value));
  else Check(!got);
  auto after = AllEntries(*doc);
  auto target = std::make_pair(velto::runtime::LCase(section), velto::runtime::LCase(key));
  before.erase(target);
  after.erase(target);
  Check(before == after);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto doc = IniDocument::Parse(text);
  AllEntries(*doc);

  // Aim at an existing section when there is one, with a key it lacks.
  auto sections = doc->SectionNames();
  std::string section = sections.empty() ? "S" : std::string(sections[size % sections.size()]);
  if (section.find_first_of("\r\n") != std::string::npos) section = "S";  // could not be written
  std::string key = "fz";
  while (doc->Find(section, key)) key += "z";
  // A value taken from the input, line breaks out (those are refused).
  std::string value = text.substr(size / 2, 40);
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';

  std::string t1 = EditAndCheck(text, section, key, &value);
  const std::string changed = "\"" + value + "\" ";
  std::string t2 = EditAndCheck(t1, section, key, &changed);
  // Writing the same value again changes nothing.
  std::string same;
  Check(EditIniText(t2, section, key, changed, same) == IniEdit::kUnchanged);
  std::string t3 = EditAndCheck(t2, section, key, nullptr);

  // Deleting a whole section leaves every other section as it was.
  std::string t4;
  if (EditIniText(t3, section, std::nullopt, std::nullopt, t4) == IniEdit::kChanged) {
    Check(IsCrLf(t4));
    auto before = AllEntries(*IniDocument::Parse(t3));
    auto after = AllEntries(*IniDocument::Parse(t4));
    const std::string gone = velto::runtime::LCase(section);
    std::erase_if(before, [&](const auto& e) { return e.first.first == gone; });
    std::erase_if(after, [&](const auto& e) { return e.first.first == gone; });
    Check(before == after);
  }

  // Names or values with line breaks are refused and change nothing.
  std::string refused;
  Check(EditIniText(text, section, "k", "a\r\nb", refused) == IniEdit::kRefused);
  return 0;
}
