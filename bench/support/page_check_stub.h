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
#include "common/core/page_check.h"
#include "common/core/vbtypes.h"
#include "pages/lst_colour.h"
#include "pages/uau_table.h"
#include "runtime/paths.h"

namespace velto::bench {

// The local file, the page key (under `key_cache`) and the page record.
// The result's fragment, normalised URL and page file are filled in.
inline std::int32_t TablePage(const PageCheckRequest& req, const std::string& key_cache, PageCheckResult& res) {
  std::string scheme;
  VbBool flag = kFalse;
  std::string& file = res.page_file;
  // As the page check: where an override file stands for the URL's file,
  // only the URL's parts are taken.
  if (req.override_file.empty()) {
    file = LCL_LocalFileForURL(req.url, scheme, flag, res.norm_url, res.fragment, req.cache_folder, kFalse, kFalse);
  } else {
    res.norm_url = LCL_NormalisedURL(req.url, scheme, flag, res.fragment);
    file = req.override_file;
  }
  bool added = false;
  const std::int32_t page = UAU_AppendKey(key_cache, res.norm_url, added);
  UAU_AddPage(file, req.kind, req.request_time, req.parent, page, added);
  return page;
}

// A page whose file is on disk is present (pages keyed without the pages
// folder token, as the saved set's lists key them).
inline bool PresentOnDiskCheck(std::string&, const PageCheckRequest& req, std::string&, PageCheckResult& res) {
  const std::string& cache = req.cache_folder;
  res.page = TablePage(req, cache == kLclPagesToken ? std::string() : cache, res);
  res.is_local = kFalse;
  std::error_code ec;
  res.present = ToVbBool(std::filesystem::exists(runtime::ToNative(res.page_file), ec));
  return true;
}

// Every page waits for its fetch: pending in the table, its fetch id set.
inline bool PendingFetchCheck(std::string&, const PageCheckRequest& req, std::string& comp, PageCheckResult& res) {
  const std::int32_t page = res.page = TablePage(req, req.cache_folder, res);
  res.is_local = kFalse;
  res.present = kFalse;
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
