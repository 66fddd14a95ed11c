// The page check the sets tests fill lists with: the URL's local file (or
// the file a saved page names), the page's key and record, and present when
// that file exists; and the colour choice that makes a present page Green.
#pragma once

#include <cstdint>
#include <string>

#include "channel/lcl_names.h"
#include "common/core/showflags.h"
#include "common/core/vbtypes.h"
#include "common/files/pafn.h"
#include "pages/lst_colour.h"
#include "pages/uau_table.h"

namespace velto::testing {

inline bool FileCheck(std::string&, const std::string& url, const std::string& kind, ShowFlags&, std::int32_t& page,
                      std::string&, std::string& fragment, VbBool& is_local, VbBool& present, double time,
                      std::int32_t parent, const std::string& cache, const std::string& override_file, VbBool,
                      std::string& norm, std::string& file) {
  std::string scheme;
  VbBool flag = kFalse;
  file = LCL_LocalFileForURL(url, scheme, flag, norm, fragment, cache, kFalse, kFalse);
  if (!override_file.empty()) file = override_file;
  is_local = kFalse;
  bool added = false;
  page = UAU_AppendKey(cache == kLclPagesToken ? "" : cache, norm, added);
  UAU_AddPage(file, kind, time, parent, page, added);
  std::string unused;
  present = ToVbBool(PAFN_FileExists(file, kFalse, unused) != kFalse);
  return true;
}

inline std::int16_t PresentIsGreen(bool, bool present, const std::string&, std::string&) {
  return present ? kClrGreen : kClrBlue;
}

}  // namespace velto::testing
