// The page check the sets tests fill lists with: the URL's local file (or
// the file a saved page names), the page's key and record, and present when
// that file exists; and the colour choice that makes a present page Green.
#pragma once

#include <cstdint>
#include <string>

#include "channel/lcl_names.h"
#include "common/core/page_check.h"
#include "common/core/vbtypes.h"
#include "common/files/pafn.h"
#include "pages/lst_colour.h"
#include "pages/uau_table.h"

namespace velto::testing {

inline bool FileCheck(std::string&, const PageCheckRequest& req, std::string&, PageCheckResult& res) {
  const std::string& cache = req.cache_folder;
  std::string scheme;
  VbBool flag = kFalse;
  res.page_file = LCL_LocalFileForURL(req.url, scheme, flag, res.norm_url, res.fragment, cache, kFalse, kFalse);
  if (!req.override_file.empty()) res.page_file = req.override_file;
  res.is_local = kFalse;
  bool added = false;
  res.page = UAU_AppendKey(cache == kLclPagesToken ? "" : cache, res.norm_url, added);
  UAU_AddPage(res.page_file, req.kind, req.request_time, req.parent, res.page, added);
  std::string unused;
  res.present = ToVbBool(PAFN_FileExists(res.page_file, kFalse, unused) != kFalse);
  return true;
}

inline std::int16_t PresentIsGreen(bool, bool present, const std::string&, std::string&) {
  return present ? kClrGreen : kClrBlue;
}

}  // namespace velto::testing
