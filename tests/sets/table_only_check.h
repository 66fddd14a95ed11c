// A page check for set tests that only files the URL in the page table under
// "C:\Velto Data\pages\p<index>.htm", never local: `present` says whether
// every page counts as fetched, `split_fragment` whether the part after "#"
// goes to the fragment (else it stays in the URL).
#pragma once

#include <string>

#include "pages/uau_table.h"
#include "tests/pages/stand_in_checks.h"

namespace velto::testing {

inline StandInChecks::Check TableOnlyCheck(bool present, bool split_fragment) {
  return [present, split_fragment](std::string&, const std::string& url, const std::string&, ShowFlags&,
                                   std::int32_t& page, std::string&, std::string& fragment, VbBool& is_local,
                                   VbBool& present_OUT, double, std::int32_t, const std::string&, const std::string&,
                                   VbBool, std::string& norm, std::string& file) {
    const std::size_t hash = split_fragment ? url.find('#') : std::string::npos;
    norm = url.substr(0, hash);
    fragment = hash == std::string::npos ? "" : url.substr(hash + 1);
    bool added = false;
    page = UAU_AppendKey("", norm, added);
    file = "C:\\Velto Data\\pages\\p" + std::to_string(page) + ".htm";
    UAU_AddPage(file, "", 0, -1, page, added);
    is_local = kFalse;
    present_OUT = present ? kTrue : kFalse;
    return true;
  };
}

}  // namespace velto::testing
