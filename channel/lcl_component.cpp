#include "channel/lcl_component.h"

#include "channel/lcl_names.h"
#include "channel/lcl_page_fs.h"
#include "common/core/host_hooks.h"
#include "common/core/page_check.h"
#include "common/text/url.h"
#include "platform/loop.h"
#include "runtime/text.h"
#include "web/html_entities.h"
#include "web/html_links.h"

namespace velto {

namespace {

constexpr std::int32_t kNeverTick = 2147483647;

}  // namespace

void LCL_InitPageContext(LclPageContext& ctx, const std::string& url) {
  ctx.URL = url;
  // A page of this machine, wherever it lies, names its file: components as
  // a browser opening it would load them; the page check decides which of
  // them may be read (regular files, never the param folder).
  ctx.LocalPage = LCL_IsFileReference(url);
}

void LCL_TakeOldAddresses(LclPageContext& ctx, const std::vector<std::string>& keys,
                          const std::vector<std::string>& values) {
  // Entries are the lines "<kind><n>=<local file>|<address>".
  for (std::size_t i = 1; i < keys.size() && i < values.size(); ++i) {
    const std::string& key = keys[i];
    if (key.empty() || key.back() < '0' || key.back() > '9') continue;
    const std::size_t bar = values[i].find('|');
    if (bar == std::string::npos || bar == 0) continue;
    ctx.OldAddresses.emplace(runtime::LCase(values[i].substr(0, bar)), values[i].substr(bar + 1));
  }
}

std::string LCL_URLNoQuery(const std::string& url) {
  std::string fragment;
  const std::string cut = H_CutFragment(url, fragment);
  std::string scheme, host, path, params, query, combined, frag2;
  H_SplitURL(cut, scheme, host, path, params, query, combined, frag2);
  return H_JoinURL(scheme, host, path, "", "", "");
}

bool LCL_TakeBaseHref(const std::string& href, std::string& base_url_OUT) {
  std::string scheme, host, path, params, query, combined, fragment;
  H_SplitURL(href, scheme, host, path, params, query, combined, fragment);
  if (href.empty() || scheme.empty()) return false;
  base_url_OUT = H_JoinURL(scheme, host, path, "", "", "");
  return true;
}

std::string LCL_SlashPath(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

void LCL_MarkerComments(bool show, std::string_view name1, std::string_view name2,
                        std::string& prefix_OUT, std::string& suffix_OUT) {
  if (show) {
    prefix_OUT = "<!-- " + std::string(name1) + " -->";
    suffix_OUT = "<!-- " + std::string(name2) + " -->";
  } else {
    prefix_OUT = "<!-- " + std::string(name1);
    suffix_OUT = std::string(name2) + " -->";
  }
}

void LCL_Tick(std::int32_t index, std::int32_t& next_tick, std::int32_t interval) {
  if (interval < 0) {
    next_tick = kNeverTick;
    return;
  }
  if (index < next_tick) return;
  if (!CHKKY_Tick()) platform::DoEvents();
  next_tick = index > kNeverTick - interval ? kNeverTick : index + interval;
}

std::string LCL_HtmlAttr(std::string_view text) { return HTML_EscText(text); }

std::string LCL_ResolveLink(const std::string& link, const std::string& base) {
  return HTML_AbsURL(link, base);
}

std::string LCL_ComponentRef(const std::string& abs_url_in, const std::string& kind,
                             LclPageContext& ctx) {
  std::string abs_url = abs_url_in;
  // A reference to a local copy made by an earlier run stands for the
  // address that copy was made from.
  if (!ctx.OldAddresses.empty() && LCL_IsFileReference(abs_url)) {
    const auto it = ctx.OldAddresses.find(runtime::LCase(H_FileURLToPath(abs_url)));
    if (it != ctx.OldAddresses.end()) abs_url = it->second;
  }
  std::string local, name;
  bool checked = false;
  // 1. Wanted kinds go through the host's page check; a file: component
  // only from a local page.
  if (LCL_IsWantedComponent(kind, ctx.Flags) && (ctx.LocalPage || !LCL_IsFileReference(abs_url))) {
    std::string seen, mark_unused;
    std::string& marks = ctx.MarkList ? *ctx.MarkList : mark_unused;
    PageCheckResult res;
    res.page = -1;
    checked = PG_CheckPage(
        seen, {abs_url, kind, ctx.Flags, ctx.RequestTime, ctx.PageIndex, ctx.CacheFolder, "", false, ctx.LocalPage},
        marks, res);
    if (checked) {
      ctx.Flags = res.opts;
      name = res.norm_url;
      local = res.page_file;
    }
    if (checked && local.empty()) checked = false;
  }
  // 2. Otherwise the engine names the file itself.
  if (!checked) {
    auto [it, added] = ctx.Named.try_emplace(abs_url);
    if (added) {
      std::string scheme, norm, fragment;
      VbBool is_file = kFalse;
      it->second = LCL_LocalFileForURL(abs_url, scheme, is_file, norm, fragment, ctx.CacheFolder,
                                       kFalse, kFalse);
    }
    local = it->second;
    name = abs_url;
  }
  // 3. The page's block lists the component under its kind.
  if (ctx.Lists) {
    const std::int32_t k = ctx.Lists->AddKind(kind);
    const std::int32_t e = ctx.Lists->AddEntry(local + "|" + name);
    ctx.Lists->KindIndex[static_cast<std::size_t>(e)] = k;
  }
  // 4. The native location, so a real browser opens it from disk.
  std::string native;
  return LCL_NativePath(local, native) ? H_NativeToFileURL(native) : H_PathToFileURL(local);
}

}  // namespace velto
