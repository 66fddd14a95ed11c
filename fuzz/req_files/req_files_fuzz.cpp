// The request-file readers on arbitrary input: the input is a request file
// (and, after a NUL byte, the sets file that lists it). Reading the set's
// figures and taking the file's links into a set window's lists must return
// without crashing, and every file written (a link number dropped from the
// request file) stays inside the data folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "common/core/host_hooks.h"
#include "common/core/page_check.h"
#include "common/files/pafn.h"
#include "common/text/txt.h"
#include "pages/req_add.h"
#include "pages/req_summary.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "platform/profile.h"
#include "runtime/module_state.h"
#include "runtime/paths.h"

namespace {

namespace fs = std::filesystem;

const std::string& Root() {
  static const std::string root = [] {
    std::string r = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                    "/velto-reqfiles-fuzz-" + std::to_string(getpid());
    fs::create_directories(r + "/drive_c/Velto Data/param");
    fs::create_directories(r + "/drive_c/Velto Data/pages");
    velto::runtime::SetPrefix(r);
    return r;
  }();
  return root;
}

// A set window that keeps nothing but answers like one.
class NullWin : public velto::SetWin {
 public:
  std::string dSetSecName() const override { return "1"; }
  std::int32_t dNxtInxToShow(std::int16_t) const override { return 0; }
  std::string dCDSPinis() const override { return {}; }
  void SetCDSPinis(const std::string&) override {}
  bool MenuChecked(const std::string&) const override { return false; }
  void SetMenuChecked(const std::string&, bool) override {}
  std::int32_t pPutArr_Inx(std::int16_t, std::int32_t, const std::string&, std::int16_t, std::int16_t,
                           bool) override {
    return ++count_;
  }
  void pMoveListItem(std::int32_t, std::int16_t, std::int16_t, std::int32_t& to) override { to = -1; }
  void pSetCnt(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) override {}
  std::int32_t pUbndLst(std::int16_t) const override { return count_; }
  std::string LinkTextForListItem(const std::string&, std::string&, std::string&) const override { return {}; }
  std::string ListItem(std::int16_t, std::int32_t) const override { return {}; }

 private:
  std::int32_t count_ = 0;
};

// The page check stand-in: the page's key and record only.
void KeyOnlyCheck(std::string&, const velto::PageCheckRequest& req, std::string&, velto::PageCheckResult& res) {
  using namespace velto;
  const std::string& cache = req.cache_folder;
  std::string scheme;
  VbBool flag = kFalse;
  res.page_file = LCL_LocalFileForURL(req.url, scheme, flag, res.norm_url, res.fragment, cache, kFalse, kFalse);
  bool added = false;
  res.page = UAU_AppendKey(cache == kLclPagesToken ? "" : cache, res.norm_url, added);
  UAU_AddPage(res.page_file, req.kind, 0, -1, res.page, added);
  res.is_local = kFalse;
  res.present = kFalse;
}

void Write(const std::string& native, const std::string& text) {
  std::ofstream(native, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string root = Root();
  runtime::ResetModuleStates();
  TXT_InitConsts();
  platform::ProfileClearCache();
  HostHooks() = SilentHostHooks();
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  LCL_State().gPAFN_DirPages = "C:\\Velto Data\\pages\\";
  SET_State().HoardSetsIni = "C:\\Velto Data\\param\\HoardSets.ini";
  // The lists are built with KeyOnlyCheck and the page engine's colour choice.
  HostHooks().PG_CheckPage = KeyOnlyCheck;
  UAU_Init();

  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string data_dir = root + "/drive_c/Velto Data";
  Write(data_dir + "/pages/r.INI", input.substr(0, nul));
  Write(data_dir + "/param/HoardSets.ini",
        nul == std::string::npos ? "[1]\r\nSrcPAFNs4Hoardix=C:\\Velto Data\\pages\\r.INI\r\n" : input.substr(nul + 1));

  ReqLinksWant want;
  want.sites = want.urls = want.texts = want.overrides = want.cache_folders = true;
  want.sites_uq = 2;
  ReqLinksFound found;
  REQ_ReadLinks("1", want, found);

  NullWin win;
  std::string files = "C:\\Velto Data\\pages\\r.INI";
  bool missing = false;
  GRAB_AddReqToLists(files, win, nullptr, false, missing, true);

  // Nothing was written outside the data folder.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string p = e.path().string();
    if (p.rfind(data_dir, 0) != 0 && p != root + "/drive_c") std::abort();
  }
  return 0;
}
