// Components of a page being localised: each reference the rewriters find
// (an image, frame, style sheet, script, refresh target, url() in style text)
// is recorded under its kind in the page's component lists, checked through
// the host's page check when its kind is wanted, and answered with the file
// URL of its local copy, which the rewriters write in place of the address.
//
// Safety rules kept here for every rewriter:
// - A file: component is followed (handed to the page check, which may copy
//   the file into the cache) only when the page itself is a local file inside
//   the data folder; a web page can never make the program read local files.
// - Local references are file URLs of the native location, percent-encoded,
//   and every value written into HTML goes through LCL_HtmlAttr, so a quote or
//   "<" in an address never becomes markup.
// - On a page localised before, a reference to a local copy is recorded under
//   the address the old block gave for it, so localising again changes
//   nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "channel/lcl_block.h"
#include "common/core/showflags.h"

namespace velto {

// What a rewriter passes to every component reference of one file.
struct LclPageContext {
  std::string URL;            // the file's own address
  std::string* MarkList = nullptr;
  ShowFlags Flags;
  double RequestTime = 0;
  std::int32_t PageIndex = -1;
  std::string CacheFolder;
  LclComponentLists* Lists = nullptr;
  // Local file (lower case) -> address, from the block of an earlier run.
  std::unordered_map<std::string, std::string> OldAddresses;
  // The page is a file of this machine (file: components may then be
  // followed).
  bool LocalPage = false;
  // Local files the engine named itself during this walk, by address (a
  // page references the same image many times; each name is made once).
  std::unordered_map<std::string, std::string> Named;
};

// Prepares a context: the page's own address, and whether it is local.
void LCL_InitPageContext(LclPageContext& ctx, const std::string& url);
// Takes the addresses of the components an earlier run recorded.
void LCL_TakeOldAddresses(LclPageContext& ctx, const std::vector<std::string>& keys,
                          const std::vector<std::string>& values);

// The URL without fragment, parameters and query.
std::string LCL_URLNoQuery(const std::string& url);

// A BASE tag's address taken as the page's base: its scheme, host and path
// into `base_url_OUT`, and true; false, the base kept, for an empty or
// relative address.
bool LCL_TakeBaseHref(const std::string& href, std::string& base_url_OUT);
// The path with every "\" turned into "/".
std::string LCL_SlashPath(std::string path);
// Shown form: "<!-- name1 -->" / "<!-- name2 -->"; hidden form: "<!-- name1"
// / "name2 -->", so the element between them is inside one comment.
void LCL_MarkerComments(bool show, std::string_view name1, std::string_view name2,
                        std::string& prefix_OUT, std::string& suffix_OUT);
// Calls the host tick when `index` reached `next_tick` (pumping pending
// window messages when the host asks for it), then sets the next tick.
void LCL_Tick(std::int32_t index, std::int32_t& next_tick, std::int32_t interval);
// Text made safe inside a quoted attribute value: & ' " < > as references.
std::string LCL_HtmlAttr(std::string_view text);

// The link resolved against the base address (the HTML text layer's
// resolution: dot segments removed, absolute links unchanged).
std::string LCL_ResolveLink(const std::string& link, const std::string& base);

// Records the component `abs_url` under `kind` and answers the file URL of
// its local copy.
std::string LCL_ComponentRef(const std::string& abs_url, const std::string& kind,
                             LclPageContext& ctx);

}  // namespace velto
