/*
 * Builds one HTML page out of the window's colour lists and saves it. LST_IndexLists turns each
 * list into display records, and LST_WriteIndexPage joins them with the templates, settles on a
 * file name and writes the page. Building and writing run inside an error trap; showing comes
 * after it and depends on a path having been written.
 */
#include "sets/lists/lst_index.h"

#include "common/core/err.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/fo.h"
#include "common/files/pafn.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "pages/lst_colour.h"
#include "pages/req_summary.h"
#include "pages/sets_settings.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_caption.h"

namespace velto {

namespace {

constexpr std::int16_t kIndexOrder[] = {kClrGreen, kClrPurple, kClrAmber, kClrBlue, kClrRed};

// The caption of the window's list command for the colour: chunk 1 of its
// description, without access-key marks.
std::string ListCaption(BlocksSetfrm& win, std::int16_t colour) {
  return TXT_NoAmp(CHUNK_Get(1, win.DoMnuKeys(LST_ShowListCode(colour), "-2", false)));
}

}  // namespace

std::vector<IndexList> LST_IndexLists(BlocksSetfrm& win) {
  std::vector<IndexList> lists;
  // The page URL and site are not asked for per record; the sites come once per list from
  // LST_SiteList.
  const DispRecWants wants{.from_url_and_site = false, .from_title = true, .comments = true, .from_file = true};
  for (std::int16_t colour : kIndexOrder) {
    IndexList list;
    list.colour = colour;
    list.name = ListCaption(win, colour);
    const L_ListS& items = *win.ColourList(colour);
    list.site_list = LST_SiteList(items);
    bool marked = false;
    LST_ReadDispRecs(colour, items, win.SetLinkArr(), win.SetLinkSrcArr(), list.recs, marked, wants);
    lists.push_back(std::move(list));
  }
  return lists;
}

std::string LST_WriteIndexPage(BlocksSetfrm& win, const std::string& path, bool show) {
  ErrTrap t("LST_WriteIndexPage");
  // Declared outside the trapped block and set as its last step, so an error on the way leaves it
  // empty, which also skips the browser.
  std::string written;
  t([&] {
    // 1.-4. The page from the templates and the lists.
    bool generated = false;
    const std::string page = LST_IndexPageText(LST_ReadIndexTemplates(),
                                               SET_DisplayName(win.dSetSecName, generated), LST_IndexLists(win));
    // 5. The file: the given path or temp\LastIndex.htm, replacing an old one.
    std::string target = path.empty() ? PAFN_DataPath(std::string(kIdxDefaultName), "temp", kFalse) : path;
    VbBool exists = kFalse;
    FO_CheckName(target, exists);
    if (exists != kFalse) {
      FM_DeleteFile(target, -1, kTrue);
      // Checked again because the delete may not have worked. Only a file that is still there
      // sends the page to an unused name; if none is found, target stays as it was.
      FO_CheckName(target, exists);
      std::string free_name;
      if (exists != kFalse && FN_MakeUnusedName(target, free_name, kTrue, kFalse) != kFalse) target = free_name;
    }
    std::string reason;
    if (FO_WriteString(target, page, reason, "A") == kFalse) runtime::Raise(kErrFoAccess, reason);
    written = target;
  });
  // 6. Show it in the browser.
  if (show && !written.empty()) SET_Ops().IE_OpenURLInWindow(H_PathToFileURL(written));
  return written;
}


}  // namespace velto
