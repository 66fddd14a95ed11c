#include "pages/uau_lasterr.h"

#include "channel/fetcherr.h"
#include "channel/lcl_pageinfo.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/fm.h"
#include "common/files/fo.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "pages/uau_table.h"
#include "platform/clipboard.h"
#include "runtime/convert.h"

namespace velto {

namespace {

// One value of the cache file's section; "*** not found ***" when missing.
std::string InfoValue(const std::string& file, std::string_view key) {
  return INI_GetV(file, std::string(key), LCL_PageInfoIniPath(file), INI_MissingMode::kMarker);
}

// The Open File message: the path (also put on the clipboard), the length
// and the head of the file, or why it could not be read.
std::string FileText(const std::string& file) {
  platform::SetClipboardText(file);
  std::string text, reason, details;
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t to_read = 0;
  const bool read = !file.empty() && FO_ReadText(file, 1, kUauShowFileLimit, kFalse, text, cut, to_read, reason,
                                                 past_end, details) != kFalse;
  const std::string cr = gCR();
  std::string msg = "PAFN (has been copied to clipboard): " + cr + file + cr + "  FileLength: " +
                    runtime::CStr(file.empty() ? -1.0 : FM_FileLen(file)) + " [" +
                    (cut != kFalse ? "Showing first 10k bytes ONLY" : "Showing All") + "]" + gCRCR();
  if (!read) msg += "Error message when open: " + cr + (reason.empty() ? details : reason) + gCRCR();
  if (!text.empty()) msg += "Contents of file: " + cr + text;
  return msg;
}

}  // namespace

std::string UAU_LastErrText(std::int32_t page) {
  const std::string file = UAU_GetFld(1, page);
  // 1. LastErr is 0 when missing; the other values say they are missing.
  const std::string last = InfoValue(file, kLclLastErrKey);
  const auto code = static_cast<std::int32_t>(last.starts_with(INI_NotFound) ? 0 : TXT_Val(last));
  const std::string cr = gCR(), crcr = gCRCR();
  // 2. The details, one value per paragraph.
  return "InxUAU=" + std::to_string(page) + cr + "WhyFailed: " + std::to_string(code) + " - " +
         DC_FetchErrText(code) + crcr + "HTTP Reply Code: " + InfoValue(file, kLclHttpReplyKey) + crcr +
         "Bytes: " + InfoValue(file, kLclBytesKey) + crcr + "HTTP Header:" + cr + InfoValue(file, kLclHttpHdrKey);
}

void UAU_ShowLastErr(std::int32_t page) {
  ErrTrap t("UAU_ShowLastErr");
  t([&] {
    const std::string details = UAU_LastErrText(page);
    // 3. OK (or Esc) ends; Open File shows the file, then the details again.
    while (MB_Msg(details, "&OK|Open &File", MBO_Esc(1), "") == 2) {
      MB_MsgOK(FileText(UAU_GetFld(1, page)));
    }
  });
}

}  // namespace velto
