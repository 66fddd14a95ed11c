// Link information: with the option "show information for each link" a
// localised page shows, in front of every link, a pink label with the link's
// number and, when the linked page is already cached, a small "Cached" link
// to the local copy. The block lists the address of every numbered link
// ("L~<n>"). Labels are bracketed by the markers ",,1" and ",,2" (shown:
// "<!-- ,,1 -->" ... "<!-- ,,2 -->"; hidden: one comment from "<!-- ,,1" to
// ",,2 -->"), so they can be shown or hidden without another rewrite, and a
// later rewrite removes them and numbers the links again from 1.
#pragma once

#include <cstdint>
#include <string>

namespace velto {

inline constexpr std::int32_t kErrLinkInfoBadName = 10131;

// Puts the label of one A tag in front of `element_INOUT` and appends its
// link lines; nothing for an end tag or an A without HREF. A local name that
// fails the file-name check raises error 10131; a name whose folder is not
// made yet (a host not cached) is no failure, its target is simply not cached.
void LCL_LinkInfoForAnchor(const std::string& tag, std::string& element_INOUT,
                           const std::string& base_url, std::int32_t& link_count_INOUT,
                           std::string& link_lines_INOUT, bool show,
                           const std::string& cache_folder);

// Reads, splits and rewrites a localised page with (`add_links`) or without
// labels. Nothing is written for a page that cannot be read or was cut at the
// length limit; `completed_INOUT` becomes false when the user stopped the
// progress report (the file then stays as it was).
void LCL_RewriteLinkInfo(const std::string& path, const std::string& url, bool show,
                         bool add_links, std::int32_t tick_interval,
                         const std::string& cache_folder, bool& completed_INOUT);

}  // namespace velto
