// Media-type rules of the page fetcher: which response bodies may be
// downloaded. A default for every type, major types with a setting of their
// own, and subtypes whose setting differs from their type's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct MediaTypeRules {
  bool download_default = true;          // types without a rule of their own
  std::vector<std::string> types;        // major types with a rule; any case
  std::vector<bool> type_flags;          // parallel to `types`
  std::vector<std::string> exceptions;   // "type/subtype" items that invert their type's flag
};

// Reads one INI entry of the request queue file; nullopt when missing.
using MediaTypeIniReader =
    std::function<std::optional<std::string>(const std::string& section, const std::string& key)>;

// Builds the rules from the settings ([Media Types Dflt], one section per
// listed type and one per listed subtype). Missing settings allow downloads.
MediaTypeRules BuildMediaTypeRules(const MediaTypeIniReader& read);

// Loads the rules of the process once at start-up, from the request queue
// file (DC_ReqURL.ini) or from another reader of the same entries.
void DCS_LoadMediaTypes(const std::string& req_queue_path);
void DCS_LoadMediaTypes(const MediaTypeIniReader& read);
// The rules of the process (everything allowed until loaded).
MediaTypeRules& DCS_MediaTypeRules();

// Whether a body of this content type (trimmed, lower case) may be written.
bool DCS_MediaTypeAllowed(const MediaTypeRules& rules, std::string_view content_type);

}  // namespace velto
