// Summaries of what a set has asked for, read from its request files and
// list items without changing the lists: the figures of a set's request
// files (for the start-up selection of sets), the sites and link texts of a
// colour list (list summaries, index pages), the short site name of a URL
// shown in dialogs, and the key name of a key definition's option.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"
#include "common/core/vbtypes.h"
#include "pages/set_win.h"

namespace velto {

// What REQ_ReadLinks collects; every list is a "|" chunk string.
struct ReqLinksWant {
  bool sites = false;
  std::int16_t sites_uq = 0;  // 0 append, 1 unique exactly, 2 unique ignoring case
  bool urls = false;
  bool texts = false;
  bool overrides = false;  // override files, minimums and kinds
  bool cache_folders = false;
  std::int16_t cache_folders_uq = 0;
  std::string sets_file;         // empty: HoardSets.ini
  std::string path_replacement;  // "from|to": applied to every request file path, ignoring case
};
struct ReqLinksFound {
  std::int32_t req_file_count = 0;
  std::int32_t link_count = 0;
  bool missing = false;  // a request file without [Main] AbsURLs
  std::string sites, urls, texts, override_files, cache_folders, minimums, kinds;
};
void REQ_ReadLinks(const std::string& set_section, const ReqLinksWant& want, ReqLinksFound& found_OUT);

// The site names of the items' pages, each once in order of first
// occurrence, joined with ", ".
std::string LST_SiteList(const L_ListS& items);
// The items' link texts (cut to 27 characters and " .." when longer than 30,
// without returns and line feeds), each once, joined with " // ".
std::string LST_LinkTextLines(SetWin& win, const L_ListS& items);
// The host's characteristic label in upper case; without a host the scheme in
// lower case ("file").
std::string URL_SiteName(const std::string& url);
// label_OUT: the last label before the top-level domain that is not a generic
// one (COM, CO, NET, ORG, EDU, OR), else the whole host. Returns the label and
// the rest of the host after it.
std::string URL_HostCore(const std::string& host, std::string& label_OUT);
// number "." first list "." second list, every "|" written "_" (5.1_2.0).
std::string KEY_OptKeyName(std::int16_t number, const VbArray<std::int16_t>& first,
                           const VbArray<std::int16_t>& second);

}  // namespace velto
