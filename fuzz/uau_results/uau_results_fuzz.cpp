// Taking results into the page table on arbitrary input. The input is up to
// three parts split at NUL bytes: a result record as a queue entry holds it,
// the text of the cache files the table names, and a second record.
// - Each record is applied as read, as a result for a known page (so the
//   id check passes and the deeper steps run) and as a component the
//   localiser asks for under a known page; every call returns.
// - The same record applied twice leaves the table as the first left it.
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
#include "channel/lcl_state.h"
#include "channel/lcl_want.h"
#include "fuzz/fuzz_files.h"
#include "pages/uau_extra.h"
#include "pages/uau_results.h"
#include "pages/uau_table.h"
#include "runtime/vb_error.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPlanted = "C:/Velto Data/pages/a.com/index.htm 'C:/Velto Data/pages/a.com/x.gif'";

const std::string& Root() {
  static const std::string root = velto::fuzz::MakeRoot("uau-results-fuzz");
  return root;
}

void Write(const std::string& native, const std::string& text) { velto::fuzz::WriteFile(native, text); }
std::string Part(const std::string& input, int n) { return velto::fuzz::InputPart(input, n); }

struct Snapshot {
  std::vector<std::string> keys, recs, extra;
  std::vector<std::int32_t> pending;
  std::vector<std::uint8_t> flags;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
  using namespace velto;
  const auto& t = UAU_Table();
  return {t.UAUKeyList.Items(), t.UAUPageRec.Items(), UAU_ExtraInfoList().Items(), t.FetchPendingList.Items(),
          WU_State().WU_FlagList};
}

void ApplyTwice(const velto::DCReqRec& rec) {
  using namespace velto;
  bool c1 = false, c2 = false;
  std::int32_t p1 = 0, p2 = 0;
  std::string e1, e2;
  try {
    UAU_ApplyResult(rec, c1, p1, e1);
  } catch (const runtime::VbError&) {
    // A run-time error is an answer; only a crash is a failure.
    return;
  }
  const Snapshot once = Take();
  UAU_ApplyResult(rec, c2, p2, e2);
  if (!(Take() == once) || c1 != c2 || p1 != p2 || e1 != e2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string drive = fuzz::FreshDrive(Root());
  // The data folder, its cache files and a file beside it.
  const std::string pages = drive + "/Velto Data/pages/a.com/";
  Write(pages + "index.htm", Part(input, 1));
  Write(pages + "x.gif", Part(input, 1));
  Write(drive + "/outside/keep.htm", kPlanted);

  fuzz::AnswerErrorsInData();
  WU_State().reset();
  LCL_State().PagesInProgress.clear();
  LCL_State().gPAFN_DirPages = "C:\\Velto Data\\pages\\";
  UAU_Init();
  UAU_ResetExtraInfo();
  UAU_ResetResults();
  bool added = false;
  const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", "http://a.com/", added);
  UAU_AddPage("C:\\Velto Data\\pages\\a.com\\index.htm", "HTML", 46000, -1, page, added);
  UAU_AddListed(page);
  UAU_AddPending(page);
  const std::int32_t image = UAU_AppendKey("gPAFN_DirPages", "http://a.com/x.gif", added);
  UAU_AddPage("C:\\Velto Data\\pages\\a.com\\x.gif", "IMG.SRC", 0, page, image, added);

  for (int part : {0, 2}) {
    const DCReqRec rec = DC_TextToRec(Part(input, part));
    ApplyTwice(rec);
    DCReqRec known = rec;
    known.ReqId = page;
    known.URL = "http://a.com/";
    known.FirstURL.clear();
    known.Opts.CacheFolder = "gPAFN_DirPages";
    ApplyTwice(known);
    DCReqRec comp = rec;
    comp.ReqId = -1;
    comp.State.ParentKey = UAU_GetKey(page);
    ApplyTwice(comp);
  }

  // Nothing outside the data folder changed.
  fuzz::CheckOnlyDataChanged(drive, kPlanted);
  return 0;
}
