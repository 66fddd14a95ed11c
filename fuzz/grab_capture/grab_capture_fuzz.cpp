// The grab's readers of a browser capture on arbitrary capture files: the
// page information (followed to a localised copy), the analysis that finds
// the base address and the selected HTML, the access-error mark of the
// selection, and the collection of links and images from the page and from
// its selection.
// - Every call returns.
// - The access-error warning is framed, and its frame URL holds no mark end.
// - After the scheme step of a web page only http links are left.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "channel/lcl_localise.h"
#include "channel/lcl_state.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "fuzz/fuzz_files.h"
#include "pages/pg_saved.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "sets/grab/grab_links.h"
#include "common/text/url.h"

namespace {

const std::string& Root() {
  static const std::string root = velto::fuzz::MakeRoot("grab-capture-fuzz");
  return root;
}

void CheckSchemes(velto::GrabLinks& links) {
  using namespace velto;
  std::string warnings;
  GRAB_DropBadSchemes(links, false, false, warnings);
  for (std::int32_t i = 1; i <= links.Count(); ++i) {
    std::string scheme, host, path, params, query, combined, fragment;
    H_SplitURL(links.urls(i), scheme, host, path, params, query, combined, fragment);
    if (runtime::LCase(scheme) != "http") std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string drive = Root() + "/drive_c";
  fuzz::WriteFile(drive + "/Velto Data/pages/~saved/cap.htm", fuzz::InputPart(input, 0));
  fuzz::WriteFile(drive + "/Velto Data/pages/h.test/copy.htm", fuzz::InputPart(input, 1));
  HostHooks() = SilentHostHooks();
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  LCL_State().gPAFN_DirPages = "C:\\Velto Data\\pages\\";
  LCL_State().PagesInProgress.clear();
  LCL_SetMaxLenHTML(4096);
  const std::string cap = "C:\\Velto Data\\pages\\~saved\\cap.htm";
  try {
    std::string title, page_url, sel, local;
    VbBool copy = kFalse, frames = kFalse;
    GRAB_ResolvePage(cap, title, page_url, sel, copy, local, frames);
    // The analysis as the grab runs it: streams kept, base and selection.
    LclHtmlLists lists;
    std::string marks;
    ShowFlags opts;
    opts.FetchOther = kTrue;
    LclAnalyseResult analysed;
    LCL_AnalysePage({.Path = cap,
                     .URL = sel,
                     .Flags = opts,
                     .KeepLists = true,
                     .WriteMode = false,
                     .SelectionMode = true,
                     .BaseOnlyMode = true,
                     .TickInterval = -1,
                     .CacheFolder = "gPAFN_DirPages"},
                    marks, lists, analysed);
    const std::string& selection = analysed.Selection;
    const std::string& base = analysed.BaseURL;
    std::string warning, frame;
    if (GRAB_AccessErrCut(selection, warning, frame)) {
      if (!warning.starts_with("***** WARNING. ") || !warning.ends_with(" *****")) std::abort();
      if (frame.find("." + std::string(kGrabAccessErr)) != std::string::npos) std::abort();
    }
    VbArray<std::string> names, tags, texts;
    names.Assign(0, lists.TagNames());
    tags.Assign(0, lists.TagTexts());
    texts.Assign(0, lists.Texts());
    for (bool selected : {false, true}) {
      for (bool images : {false, true}) {
        GrabLinks links;
        std::string warnings, problem;
        GRAB_CollectLinks(selected, selection, fuzz::InputPart(input, 0), base.empty() ? "http://h.test/" : base, names, tags, texts, images,
                          true, links, warnings, problem);
        GRAB_DropCacheLinks(links);
        CheckSchemes(links);
      }
    }
  } catch (const runtime::VbError&) {
    // A run-time error is an answer; only a crash is a failure.
  }
  return 0;
}
