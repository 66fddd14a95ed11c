/*
 * Turns INI settings into a compact rule set and answers from it whether a response body may be
 * downloaded. BuildMediaTypeRules stores only what departs from the default: a major type whose
 * own flag differs from it, or which has a subtype that differs from the type.
 * DCS_MediaTypeAllowed then starts from the default or the type's flag and inverts the flag for a
 * listed exception. The process keeps one rule set, which each load replaces as a whole.
 */
#include "fetcher/media_types.h"

#include <algorithm>

#include "common/ini/ini.h"
#include "runtime/text.h"

namespace velto {

namespace {

// Stored booleans are true unless, trimmed, they are empty, "0" or "False".
bool IsTrueText(std::string_view text) {
  const std::string t = runtime::Trim(text);
  return !(t.empty() || t == "0" || runtime::TextEquals(t, "False"));
}

bool ReadFlag(const MediaTypeIniReader& read, const std::string& section, bool missing) {
  const std::optional<std::string> value = read(section, "download");
  return value ? IsTrueText(*value) : missing;
}

// Splits a "|" list, leaving out blank items.
std::vector<std::string> SplitList(const std::optional<std::string>& text) {
  std::vector<std::string> items;
  if (!text) return items;
  std::size_t start = 0;
  // The bound includes size() so that a text ending in a bar gives one last blank item, which is
  // dropped. "a||b" yields "a" and "b".
  while (start <= text->size()) {
    std::size_t bar = text->find('|', start);
    if (bar == std::string::npos) bar = text->size();
    std::string item = runtime::Trim(std::string_view(*text).substr(start, bar - start));
    if (!item.empty()) items.push_back(std::move(item));
    start = bar + 1;
  }
  return items;
}

// Index of the item equal to `text` ignoring case, or -1.
int Find(const std::vector<std::string>& list, std::string_view text) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (runtime::TextEquals(list[i], text)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

MediaTypeRules BuildMediaTypeRules(const MediaTypeIniReader& read) {
  MediaTypeRules rules;
  const bool d = ReadFlag(read, "Media Types Dflt", true);
  rules.download_default = d;
  for (const std::string& type : SplitList(read("Media Types Dflt", "CDSTypes"))) {
    // A listed type without a download entry counts as off, while a listed subtype without one
    // takes the default d.
    const bool type_flag = ReadFlag(read, type, false);
    int pos = Find(rules.types, type);
    if (type_flag != d && pos < 0) {
      rules.types.push_back(type);
      rules.type_flags.push_back(type_flag);
      pos = static_cast<int>(rules.types.size()) - 1;
    }
    for (const std::string& subtype : SplitList(read(type, "CDSSubTypeExcpns"))) {
      const std::string item = type + "/" + subtype;
      // With default true, image off and no entry for image/png, the subtype reads true, differs
      // from its type and becomes an exception, so PNG stays allowed.
      if (ReadFlag(read, item, d) == type_flag) continue;
      if (Find(rules.exceptions, item) < 0) rules.exceptions.push_back(item);
      // An exception works only through its type's flag, so a type equal to the default still
      // needs a rule once one subtype differs.
      if (pos < 0) {
        rules.types.push_back(type);
        rules.type_flags.push_back(type_flag);
        pos = static_cast<int>(rules.types.size()) - 1;
      }
    }
    if (pos >= 0) rules.type_flags[static_cast<std::size_t>(pos)] = type_flag;
  }
  return rules;
}

MediaTypeRules& DCS_MediaTypeRules() {
  static MediaTypeRules rules;
  return rules;
}

void DCS_LoadMediaTypes(const MediaTypeIniReader& read) { DCS_MediaTypeRules() = BuildMediaTypeRules(read); }

void DCS_LoadMediaTypes(const std::string& req_queue_path) {
  DCS_LoadMediaTypes([&](const std::string& section, const std::string& key) -> std::optional<std::string> {
    // Missing-entry mode 1 answers the not-found marker instead of a message.
    std::string value = INI_GetV(section, key, req_queue_path, INI_MissingMode::kMarker);
    if (value == INI_NotFound) return std::nullopt;
    return value;
  });
}

bool DCS_MediaTypeAllowed(const MediaTypeRules& rules, std::string_view content_type) {
  std::string_view major;
  std::string_view rest = content_type;
  const std::size_t slash = content_type.find('/');
  if (slash != std::string_view::npos) {
    major = content_type.substr(0, slash);
    rest = content_type.substr(slash + 1);
  }
  // Parameters are cut off: "text/html; charset=utf-8" leaves "html". Without a semicolon find
  // gives npos and the whole rest is kept.
  const std::string_view subtype = rest.substr(0, rest.find(';'));
  const int pos = Find(rules.types, major);
  // A content type without a slash has an empty major type, which matches no rule because blank
  // list items were dropped, so it gets the default.
  if (pos < 0) return rules.download_default;
  bool allowed = rules.type_flags[static_cast<std::size_t>(pos)];
  std::string item(major);
  item += '/';
  item += subtype;
  if (Find(rules.exceptions, item) >= 0) allowed = !allowed;
  return allowed;
}

}  // namespace velto
