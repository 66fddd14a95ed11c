// Saving a single image or link target by request: the item is not copied
// from the browser; a request for it goes into the set chosen in the Save
// Page Options dialog, and the page fetcher stores it at the chosen path
// (the link's OverrdPAFN) like any requested page. The item stays in that
// set's Blue list until it is fetched.
//
// Contract:
// - SAV_SaveItem asks with the options definition "SvFile"; Cancel leaves
//   no request file and no list entry. A request file that cannot be
//   written leaves none either, and the user is told "Item not saved." with
//   the reason.
// - The request file lies in "<folder>~data\"; its single link is the item
//   URL with the link text and OverrdPAFN = folder + name + "." + the URL's
//   extension (1 to 4 characters) or "qimg". Kind "GrabIMG" marks an image;
//   a link has no kind.
// - [Main] EM, EN and EP are True; [Main] Pafn is the cached copy of the
//   page the item was saved from (empty when that page is not known).
#pragma once

#include <string>

namespace velto {

void SAV_SaveItem(const std::string& item_url, const std::string& title, const std::string& doc_url,
                  const std::string& link_text, bool as_flag, const std::string& kind);

}  // namespace velto
