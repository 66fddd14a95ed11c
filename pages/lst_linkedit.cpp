/*
 * Reads a link's comment from its request file and writes a changed link text to both the
 * in-memory source list and that file.
 */
#include "pages/lst_linkedit.h"

#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "pages/lst_items.h"

namespace velto {

std::string LST_ItemComments(const std::string& item) {
  std::string link_no;
  const std::string req_file = LST_ItemReqFile(item, link_no);
  std::string comment;
  // Chunk 3 "2;7" reads section [7]; "2" alone goes straight to [Main].
  if (!link_no.empty()) comment = INI_GetV(link_no, "Save_Comments", req_file, INI_MissingMode::kEmpty);
  // An empty comment on the link counts as none, so clearing it brings the request-wide one back.
  if (comment.empty()) comment = INI_GetV("Main", "Save_Comments", req_file, INI_MissingMode::kEmpty);
  return comment;
}

void LST_SetLinkText(std::int32_t link_index, const L_ListS& link_arr, L_ListS& link_src_arr,
                     const std::string& new_text, const std::string& from_req_file,
                     const std::string& link_no) {
  // The source entry's position is chunk 2 of the link entry.
  const auto src_index = LST_ItemIndex(CHUNK_Get(2, link_arr(link_index)));
  // The list goes first: an index error stops here, before the file changes.
  link_src_arr(src_index) = from_req_file + "|" + new_text;
  INI_PutV(link_no, "LnkTxts", new_text, from_req_file);
}

}  // namespace velto
