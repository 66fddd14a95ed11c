#include "pages/req_files.h"

#include <vector>

#include "channel/lcl_names.h"
#include "common/core/err.h"
#include "common/files/fn.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "pages/sets_settings.h"
#include "platform/profile.h"
#include "runtime/convert.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

const std::string kMain = "Main";

// A whole number read from an entry; missing or not a number = 0.
std::int32_t ReadLong(const std::string& section, const std::string& key, const std::string& file) {
  return runtime::TruncToLong(TXT_Val(INI_GetV(section, key, file, INI_MissingMode::kEmpty)));
}

// A link text as stored: line feeds, returns and tabs removed.
std::string CleanLinkText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '\n' && c != '\r' && c != '\t') out += c;
  }
  return out;
}

std::int32_t Upper(const L_ListS& list) { return L_UbndS(list, 0); }

// The entries that append the links to a request file whose MaxNo and
// AbsURLs are given: the link sections first, then [Main] AbsURLs and
// MaxNo, so that the list never names a section that is not written.
void LinkEntries(std::int32_t max_no, std::string abs_urls, const L_ListS& urls, const L_ListS& texts,
                 const L_ListS& overrides, std::int32_t min_size, const std::string& kind,
                 std::vector<IniEntry>& entries_OUT) {
  // 1. Base = MaxNo + 1; the links follow it.
  const std::int32_t base = max_no + 1;
  const std::int32_t n = Upper(urls);
  // 3. One section per link; its number joins the list.
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::string section = std::to_string(base + i);
    entries_OUT.push_back({section, "AbsURLs", IniValue(L_GetS(urls, i, ""))});
    entries_OUT.push_back({section, "LnkTxts", IniValue(CleanLinkText(L_GetS(texts, i, "")))});
    entries_OUT.push_back({section, "OverrdPAFN",
                           IniValue(L_GetS(overrides, i, "") + "|" + std::to_string(min_size) + "|" + kind)});
    abs_urls += "|" + section;
  }
  // 4. The list without a leading "|", and the new MaxNo.
  if (!abs_urls.empty() && abs_urls.front() == '|') abs_urls.erase(0, 1);
  entries_OUT.push_back({kMain, "AbsURLs", IniValue(abs_urls)});
  entries_OUT.push_back({kMain, "MaxNo", IniValue(base + n)});
}

}  // namespace

void REQ_NextNo(std::string& set_section_OUT, std::int32_t& req_no_OUT) {
  ErrTrap t("REQ_NextNo");
  // 1. The current set window's section.
  t([&] {
    SetWin* win = SET_State().CurrentSetWin;
    if (win == nullptr) runtime::Raise(runtime::kErrObjectVariableNotSet);
    set_section_OUT = win->dSetSecName();
  });
  // 2. Its last number plus one, stored at once; the lock keeps two programs
  // from taking the same number.
  t([&] {
    const std::string ini = SET_SetsIni();
    platform::ProfileLock lock(ini);
    req_no_OUT = ReadLong(set_section_OUT, "MaxReqNo", ini) + 1;
    INI_PutV(set_section_OUT, "MaxReqNo", IniValue(req_no_OUT), ini);
  });
}

void REQ_WriteFile(const std::string& saved_page_file, const std::string& set_section,
                   std::int32_t req_no, const std::string& title, const std::string& page_url,
                   const std::string& sel_frame_url, std::string& req_file_OUT, const L_ListS& urls,
                   const L_ListS& texts, const L_ListS& overrides, const ShowFlags& flags,
                   std::int32_t min_size, const std::string& kind) {
  ErrTrap t("REQ_WriteFile");
  std::string file;
  t([&] {
    const std::string wanted = FN_Dir(saved_page_file) + FN_BaseName(saved_page_file) + ".INI";
    // The name is chosen and the file written under the folder's lock, so
    // no other program takes the same free name in between.
    platform::ProfileLock lock(wanted);
    // 1. A free name beside the saved page.
    std::string free_name;
    if (!FN_MakeUnusedName(wanted, free_name, kFalse, kTrue) || free_name.empty() ||
        free_name.starts_with("**")) {
      runtime::Raise(kErrReqNoFreeName, "No free name for the request file " + wanted);
    }
    // 2. [Main] of the request, then 4. its links: one write of a new file.
    std::vector<IniEntry> entries = {
        {kMain, "ReqSeqNo", IniValue(req_no)},
        {kMain, "locationurl", IniValue(page_url)},
        {kMain, "SelFromFramDoc.location.href", IniValue(sel_frame_url)},
        {kMain, "locationname", IniValue(title)},
        {kMain, "EM", IniValue(flags.EM != kFalse)},
        {kMain, "EN", IniValue(flags.EN != kFalse)},
        {kMain, "EP", IniValue(flags.EP != kFalse)},
    };
    LinkEntries(0, "", urls, texts, overrides, min_size, kind, entries);
    std::int16_t mode = kIniWriteDefault;
    if (!INI_PutEntries(free_name, entries, mode)) {
      runtime::Raise(kErrIniWrite, "The request file " + free_name + " could not be written");
    }
    file = free_name;
  });
  // 3. The set lists the complete file (once, ignoring case).
  t([&] {
    const std::string ini = SET_SetsIni();
    platform::ProfileLock lock(ini);
    VbBool added = kFalse;
    CHUNK_IniAddItem(set_section, "SrcPAFNs4Hoardix", ini, file, "|", CHUNK_NoExclude, kUqIgnoreCase,
                     kFalse, kFalse, added, INI_MissingMode::kEmpty);
  });
  if (!t.Failed()) req_file_OUT = file;
}

void REQ_WriteLinks(const std::string& req_file, const L_ListS& urls, const L_ListS& texts,
                    const L_ListS& overrides, std::int32_t min_size, const std::string& kind) {
  ErrTrap t("REQ_WriteLinks");
  t([&] {
    platform::ProfileLock lock(req_file);
    // 1., 2. The last link number and the list so far.
    const std::int32_t max_no = ReadLong(kMain, "MaxNo", req_file);
    const std::string abs_urls = INI_GetV(kMain, "AbsURLs", req_file, INI_MissingMode::kEmpty);
    // 3., 4. The sections, then the list and MaxNo, as one change.
    std::vector<IniEntry> entries;
    LinkEntries(max_no, abs_urls, urls, texts, overrides, min_size, kind, entries);
    std::int16_t mode = kIniWriteDefault;
    INI_PutEntries(req_file, entries, mode);
  });
}

bool REQ_FromLocalPage(const std::string& req_file) {
  bool given = false;
  for (const char* key : {"locationurl", "SelFromFramDoc.location.href"}) {
    const std::string url = INI_GetV(kMain, key, req_file, INI_MissingMode::kEmpty);
    if (url.empty()) continue;
    if (!LCL_IsFileReference(url)) return false;
    given = true;
  }
  return given;
}

void REQ_DropLinkNo(const std::string& req_file, const std::string& link_no) {
  ErrTrap t("REQ_DropLinkNo");
  t([&] {
    platform::ProfileLock lock(req_file);
    std::string positions;
    CHUNK_IniRemoveItem(kMain, "AbsURLs", req_file, link_no, "|", CHUNK_NoExclude, kTrue, positions,
                        INI_MissingMode::kEmpty);
  });
}

std::string SET_SaveSetSecName(SetWin*& win_OUT) {
  auto& st = SET_State();
  ErrTrap t("SET_SaveSetSecName");
  t([&] {
    SetWin* found = nullptr;
    if (SET_FindWin(st.SaveSetSecName, found)) {
      win_OUT = found;
      return;
    }
    // The set for saved pages is not loaded: the current set takes over.
    if (st.CurrentSetWin == nullptr) runtime::Raise(runtime::kErrObjectVariableNotSet);
    st.SaveSetSecName = st.CurrentSetWin->dSetSecName();
    win_OUT = st.CurrentSetWin;
  });
  return st.SaveSetSecName;
}

}  // namespace velto
