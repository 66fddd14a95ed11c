// The index page of a set (the " List All " button): the set window's five
// colour lists read into display records and written through the templates
// (pages/lst_index_page.h) to LastIndex.htm in the data folder's temp folder,
// or to a given path; shown in the browser when asked.
//
// Lists go in the order Green, Purple, Amber, Blue, Red. An existing file of
// the name is deleted first; when it cannot be, the page goes to a free name
// beside it. Failures are reported to the error handler as LST_WriteIndexPage.
// The set window's " List All " button reaches it as SET_Ops().SET_IndexPage.
// Showing calls SET_Ops().IE_OpenURLInWindow with the page's file URL.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pages/lst_index_page.h"
#include "sets/state/set_state.h"

namespace velto {

inline constexpr std::string_view kIdxDefaultName = "LastIndex.htm";

// The five lists of the window in page order, with their captions and sites.
std::vector<IndexList> LST_IndexLists(BlocksSetfrm& win);
// Writes the page and returns the path written ("" when nothing was).
std::string LST_WriteIndexPage(BlocksSetfrm& win, const std::string& path, bool show);

}  // namespace velto
