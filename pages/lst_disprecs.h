// List display records: what the list dialog and the index page show of each
// item of a colour list, read from the item, its link lists, its page record
// and its request file.
//
// Records are numbered from 1 like the items; element 0 stays empty. The
// from-page values and the comment are read only when asked for, since they
// cost a request-file read per item. Reading a long list shows the status text
// "Now Reading <colour> list. ..." once it has taken longer than 0.2 s, so a
// short list never flashes a window.
//
// A failure (an item pointing outside the link lists or the request list) is
// reported to the error handler as LST_ReadDispRecs and ends the reading; the
// records read so far stay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/core/llist.h"

namespace velto {

struct ListDispRec {
  std::string URL;        // the link's address, fragment included
  std::string LinkText;   // the link text
  std::string Site;       // site name of URL
  std::string LocalFile;  // the file to show for the item
  std::string FromSite;   // site of the grabbed-from page (asked)
  std::string FromTitle;  // its title, `locationname` (asked)
  std::string FromURL;    // its address, `locationurl` (asked)
  std::string FromFile;   // its file, `Pafn` (asked; missing: the not-found marker)
  std::string Comments;   // the item's comment (asked)
  std::string ReqFile;    // the item's request file
  std::string ErrText;    // Red list: the error text
  std::int32_t Marks = 0; // notes: extra information, pending components, error marks
};

// Which of the costly values LST_ReadDispRecs reads.
struct DispRecWants {
  bool from_url_and_site = false;
  bool from_title = false;
  bool comments = false;
  bool from_file = false;
};

// Fills `recs_OUT` (0 .. the list's upper bound) for colour list `colour`
// (kClrBlue ... kClrPurple). `marked_OUT` becomes true when the list is Red,
// Amber, Green or Purple and holds an item.
void LST_ReadDispRecs(std::int16_t colour, const L_ListS& items, const L_ListS& link_arr,
                      const L_ListS& link_src_arr, std::vector<ListDispRec>& recs_OUT,
                      bool& marked_OUT, const DispRecWants& wants);

}  // namespace velto
