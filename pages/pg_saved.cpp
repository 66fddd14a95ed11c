#include "pages/pg_saved.h"

#include <vector>

#include "channel/lcl_block.h"
#include "channel/lcl_want.h"
#include "common/text/chunk.h"
#include "common/text/url.h"
#include "pages/pg_check.h"
#include "runtime/text.h"

namespace velto {

namespace {

struct Block {
  std::vector<std::string> keys, values;
  explicit Block(const std::string& file, const std::string_view* bytes = nullptr) {
    if (bytes == nullptr) {
      LCL_ReadInfoBlock(file, keys, values, kGrabInfoLines, false);
    } else {
      LCL_InfoBlockOfBytes(*bytes, keys, values, kGrabInfoLines);
    }
  }
  std::string Get(std::string_view key) const { return LCL_InfoGet(keys, values, key); }
  VbBool Flag(std::string_view key) const { return IsTrueTxt(Get(key)); }
};

// The common reading of both page-information operations.
void ReadCommon(const Block& b, std::string& title_OUT, std::string& page_url_OUT,
                std::string& sel_url_OUT, VbBool& localised_OUT, VbBool& frames_OUT) {
  sel_url_OUT = b.Get(kLclKeyHref);
  page_url_OUT = b.Get(kGrabKeyLocation);
  title_OUT = b.Get(kGrabKeyTitle);
  if (sel_url_OUT.empty()) sel_url_OUT = page_url_OUT;
  localised_OUT = b.Flag(kLclKeyLocalised);
  frames_OUT = b.Flag(kGrabKeyFrames);
}

}  // namespace

void GRAB_ReadPageInfo(const std::string& file, ShowFlags& opts_OUT, std::string& title_OUT,
                       std::string& page_url_OUT, std::string& sel_url_OUT, VbBool& localised_OUT,
                       std::string& cache_folder_OUT, VbBool& frames_OUT, const std::string_view* bytes) {
  const Block b(file, bytes);
  ReadCommon(b, title_OUT, page_url_OUT, sel_url_OUT, localised_OUT, frames_OUT);
  // The show flags in their record order: plug-ins, scripts, images, fetch
  // scripts, fetch images, fetch other components.
  const VbBool en = b.Flag("EN"), ep = b.Flag("EP"), em = b.Flag("EM");
  opts_OUT = ShowFlags();
  opts_OUT.EN = en;
  opts_OUT.EP = ep;
  opts_OUT.EM = em;
  opts_OUT.FetchScripts = ep;
  opts_OUT.FetchImages = em;
  opts_OUT.FetchOther = kTrue;
  // The cache folder only when it is one of the cache folders.
  cache_folder_OUT = b.Get(kLclKeyCacheDir);
  if (!cache_folder_OUT.empty() && !PG_IsCacheFolder(cache_folder_OUT)) {
    WU_LogIgnoredPath("GRAB_ReadPageInfo", std::string(kLclKeyCacheDir) + " of " + file, cache_folder_OUT);
    cache_folder_OUT.clear();
  }
}

void GRAB_PageInfo(const std::string& file, std::string& title_OUT, std::string& page_url_OUT,
                   std::string& sel_url_OUT, VbBool& localised_OUT, VbBool& frames_OUT) {
  ReadCommon(Block(file), title_OUT, page_url_OUT, sel_url_OUT, localised_OUT, frames_OUT);
}

void GRAB_ResolvePage(const std::string& file, std::string& title_OUT, std::string& page_url_OUT,
                      std::string& sel_url_OUT, VbBool& is_local_copy_OUT, std::string& local_path_OUT,
                      VbBool& frames_OUT) {
  VbBool localised = kFalse;
  GRAB_PageInfo(file, title_OUT, page_url_OUT, sel_url_OUT, localised, frames_OUT);
  is_local_copy_OUT = kFalse;
  local_path_OUT.clear();
  // 1. A drive path counts as a file URL; the URL handed back stays as read.
  std::string combined;
  const H_URLParts parts = H_SplitURL(H_PathToFileURL(sel_url_OUT), combined);
  if (runtime::LCase(parts.Scheme) != "file") return;
  // 2. The file the browser showed, and whether it is a localised copy.
  local_path_OUT = H_FileURLToPath(sel_url_OUT);
  std::string title, page_url, sel_url;
  VbBool frames = kFalse;
  GRAB_PageInfo(local_path_OUT, title, page_url, sel_url, is_local_copy_OUT, frames);
  if (!is_local_copy_OUT) return;
  // 3. A file outside the cache folders is no copy of Velto's, whatever its
  // block says.
  if (!PG_InsideCacheFolders(local_path_OUT)) {
    WU_LogIgnoredPath("GRAB_ResolvePage", "The localised copy", local_path_OUT);
    is_local_copy_OUT = kFalse;
    local_path_OUT.clear();
    return;
  }
  // 4. The copy's recorded address and title stand for the page.
  if (!sel_url.empty()) {
    page_url_OUT = sel_url;
    sel_url_OUT = sel_url;
    if (!title.empty()) title_OUT = title;
  }
}

}  // namespace velto
