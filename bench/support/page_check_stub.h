// The page check reduced to the page table, for the benchmarks that fill
// set windows' lists from request files: the URL's local file (or the
// override file), the page key and record, and then either a look at the
// disk (a present file is a usable copy) or a fetch left pending. Both sides
// of a comparison then do the same work: the disk checks and the component
// walk of the real page check are not part of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "channel/lcl_names.h"
#include "common/core/showflags.h"
#include "common/core/vbtypes.h"
#include "pages/lst_colour.h"
#include "pages/uau_table.h"
#include "runtime/paths.h"

namespace velto::bench {

// The local file, the page key (under `key_cache`) and the page record.
inline std::int32_t TablePage(const std::string& url, const std::string& kind, double time, std::int32_t parent,
                              const std::string& cache, const std::string& key_cache,
                              const std::string& override_file, std::string& fragment, std::string& norm,
                              std::string& file) {
  std::string scheme;
  VbBool flag = kFalse;
  file = LCL_LocalFileForURL(url, scheme, flag, norm, fragment, cache, kFalse, kFalse);
  if (!override_file.empty()) file = override_file;
  bool added = false;
  const std::int32_t page = UAU_AppendKey(key_cache, norm, added);
  UAU_AddPage(file, kind, time, parent, page, added);
  return page;
}

// A page whose file is on disk is present (pages keyed without the pages
// folder token, as the saved set's lists key them).
inline bool PresentOnDiskCheck(std::string&, const std::string& url, const std::string& kind, ShowFlags&,
                               std::int32_t& page, std::string&, std::string& fragment, VbBool& is_local,
                               VbBool& present, double time, std::int32_t parent, const std::string& cache,
                               const std::string& override_file, VbBool, std::string& norm, std::string& file) {
  page = TablePage(url, kind, time, parent, cache, cache == kLclPagesToken ? std::string() : cache, override_file,
                   fragment, norm, file);
  is_local = kFalse;
  std::error_code ec;
  present = ToVbBool(std::filesystem::exists(runtime::ToNative(file), ec));
  return true;
}

// Every page waits for its fetch: pending in the table, its fetch id set.
inline bool PendingFetchCheck(std::string&, const std::string& url, const std::string& kind, ShowFlags&,
                              std::int32_t& page, std::string& comp, std::string& fragment, VbBool& is_local,
                              VbBool& present, double time, std::int32_t parent, const std::string& cache,
                              const std::string& override_file, VbBool, std::string& norm, std::string& file) {
  page = TablePage(url, kind, time, parent, cache, cache, override_file, fragment, norm, file);
  is_local = kFalse;
  present = kFalse;
  UAU_AddPending(page);
  UAU_PutFld(kUauFldFetchId, page, "2]" + std::to_string(page));
  comp = "-" + std::to_string(page);
  return true;
}

// The colour of a checked link: Green when its page is present, else Blue.
inline std::int16_t PresentIsGreen(bool, bool present, const std::string&, std::string&) {
  return present ? kClrGreen : kClrBlue;
}

}  // namespace velto::bench
