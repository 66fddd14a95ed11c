// The style sheet scanner: finds the url(...) references and @import
// statements of style text (a STYLE block of a page, or a received style
// sheet), records each as a component under its style kind ("STYLE." and the
// lower-case property, or "STYLE.@import"), and replaces it by the file URL of
// the local copy.
//
// Matching: "url(" is found in any letter case and its address keeps its own
// quotes (blanks around them allowed); an unquoted address gets double
// quotes. References inside /* */ comments are not recorded. A localised
// style sheet starts with an empty line, "/* " and the page information block
// ending in "ORL--> */"; localising it again replaces that block instead of
// adding a second one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channel/lcl_component.h"

namespace velto {

// Turns "@import 'x.css';" (a quoted address) into "@import url('x.css');".
void LCL_ImportToURL(std::string& text_INOUT);
// The distinct references of the text (after LCL_ImportToURL, which changes
// it): address, reference text ("url(" + raw inner text + ")") and property,
// three parallel lists starting with one empty item.
void LCL_ScanStyleURLs(std::string& text_INOUT, std::vector<std::string>& addresses_OUT,
                       std::vector<std::string>& references_OUT,
                       std::vector<std::string>& properties_OUT);
// Records and replaces every reference of the text; `prefix` is "STYLE";
// relative addresses resolve against `ctx.URL` without query and fragment.
void LCL_RewriteStyleURLs(const std::string& prefix, std::string& text_INOUT, LclPageContext& ctx);
// Localises a received style sheet in place; Summary is "True|0" (or
// "True|-1" when the file was cut short) when it was rewritten, else "".
// With `whole_OUT`, the whole file as it now lies when the step knows it
// (the sheet it wrote, or the one read whole and left as it was), else
// empty.
void LCL_LocaliseStyleFile(const std::string& path, const std::string& url,
                           std::string& mark_list_INOUT, const ShowFlags& flags,
                           double request_time, std::int32_t page_index,
                           const std::string& cache_folder, std::string& summary_OUT,
                           std::string* whole_OUT = nullptr);

}  // namespace velto
