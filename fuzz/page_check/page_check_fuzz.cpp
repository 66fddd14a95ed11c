// The page check and the saved page readers on arbitrary page files. The
// input is two parts split at a NUL byte: the text of a cached page (and of
// the image beside it), and the text of a saved page file as the browser
// capture writes it.
// - The page is checked in the pages folder and in another cache folder,
//   then checked again as a known page; every call returns.
// - A page file the check answers, and a localised copy the readers accept,
//   lie inside the data folder.
// - Nothing is written outside the data folder: a file planted beside it
//   keeps its bytes, and no other file appears there.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "channel/dcreq.h"
#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "channel/lcl_want.h"
#include "common/ui/err_handler.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "pages/pg_check.h"
#include "pages/pg_saved.h"
#include "fuzz/fuzz_files.h"
#include "pages/uau_extra.h"
#include "pages/uau_table.h"
#include "runtime/vb_error.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPlanted = "<!--ORL\r\nIs.Localised=True\r\nSelFromFramDoc.location.href=http://x/\r\nORL-->\r\n";
constexpr const char* kData = "C:\\Velto Data\\";

const std::string& Root() {
  static const std::string root = velto::fuzz::MakeRoot("page-check-fuzz");
  return root;
}

void Write(const std::string& native, const std::string& text) { velto::fuzz::WriteFile(native, text); }
std::string Part(const std::string& input, int n) { return velto::fuzz::InputPart(input, n); }

bool InData(const std::string& path) {
  return path.empty() || velto::LCL_IsInsideFolder(path, kData);
}

void Check(const std::string& url, const std::string& cache) {
  using namespace velto;
  std::string seen, comp;
  PageCheckRequest req{url, "HTML", {}, 0, -1, cache, "", false};
  req.opts.EM = req.opts.FetchImages = req.opts.FetchOther = req.opts.FetchScripts = kTrue;
  PageCheckResult res;
  res.page = -1;
  PG_Check(seen, req, comp, res);
  if (!InData(res.page_file)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string drive = fuzz::FreshDrive(Root());
  // The data folder, a cached page and image, a capture, and a localised
  // page outside the data folder.
  const std::string pages = drive + "/Velto Data/pages/a.com/";
  Write(pages + "index.htm", Part(input, 0));
  Write(pages + "x.gif", Part(input, 0));
  Write(drive + "/Velto Data/param/cap.htm", Part(input, 1));
  Write(drive + "/outside/keep.htm", kPlanted);

  HostHooks() = SilentHostHooks();
  HostHooks().PG_AddExtraInfo = UAU_AddExtraInfo;
  UAU_InstallCheck();
  ERR_InstallHooks();
  fuzz::AnswerErrorsInData();
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  PAFN_State().gPAFN_MainIni = "C:\\Velto Data\\param\\Hoardix.ini";
  WU_State().reset();
  PG_State().reset();
  LCL_State().PagesInProgress.clear();
  LCL_State().gPAFN_DirPages = "C:\\Velto Data\\pages\\";
  DC_InitReqQueue("C:\\Velto Data\\param\\");
  UAU_Init();
  UAU_ResetExtraInfo();

  try {
    for (int run = 0; run < 2; ++run) {
      Check("http://a.com/index.htm", "gPAFN_DirPages");
      Check("http://a.com/index.htm", "C:\\Velto Data\\Sets\\One\\");
      Check("http://a.com/x.gif", "gPAFN_DirPages");
    }
    std::string title, page_url, sel, local, cache;
    VbBool copy = kFalse, frames = kFalse, localised = kFalse;
    GRAB_ResolvePage("C:\\Velto Data\\param\\cap.htm", title, page_url, sel, copy, local, frames);
    if (copy && !InData(local)) std::abort();
    ShowFlags opts;
    GRAB_ReadPageInfo("C:\\Velto Data\\param\\cap.htm", opts, title, page_url, sel, localised, cache, frames);
    if (!cache.empty() && !InData(cache + "~")) std::abort();
  } catch (const runtime::VbError&) {
    // A run-time error is an answer; only a crash is a failure.
  }

  // Nothing outside the data folder changed.
  fuzz::CheckOnlyDataChanged(drive, kPlanted);
  return 0;
}
