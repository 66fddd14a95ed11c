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
  return [present, split_fragment](std::string&, const PageCheckRequest& req, std::string&, PageCheckResult& res) {
    const std::string& url = req.url;
    const std::size_t hash = split_fragment ? url.find('#') : std::string::npos;
    res.norm_url = url.substr(0, hash);
    res.fragment = hash == std::string::npos ? "" : url.substr(hash + 1);
    bool added = false;
    res.page = UAU_AppendKey("", res.norm_url, added);
    res.page_file = "C:\\Velto Data\\pages\\p" + std::to_string(res.page) + ".htm";
    UAU_AddPage(res.page_file, "", 0, -1, res.page, added);
    res.is_local = kFalse;
    res.present = present ? kTrue : kFalse;
    return true;
  };
}

}  // namespace velto::testing
