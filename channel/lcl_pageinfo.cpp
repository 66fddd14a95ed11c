#include "channel/lcl_pageinfo.h"

#include "common/files/fn.h"
#include "common/ini/ini.h"

namespace velto {

std::string LCL_PageInfoIniPath(const std::string& file) {
  return FN_Dir(file, "\\") + std::string(kLclPageInfoName);
}

std::string LCL_GetContentType(const std::string& file) {
  return INI_GetV(std::string(kLclContentTypeSection), FN_FileName(file, "\\"),
                  LCL_PageInfoIniPath(file), INI_MissingMode::kEmpty);
}

void LCL_PutContentType(const std::string& file, const std::string& content_type) {
  INI_PutV(std::string(kLclContentTypeSection), FN_FileName(file, "\\"), IniValue(content_type),
           LCL_PageInfoIniPath(file), -1);
}

std::string LCL_GetContainerPage(const std::string& file) {
  return INI_GetV(std::string(kLclContainerSection), FN_FileName(file, "\\"),
                  LCL_PageInfoIniPath(file), INI_MissingMode::kEmpty);
}

void LCL_PutContainerPage(const std::string& file, const std::string& container) {
  INI_PutV(std::string(kLclContainerSection), FN_FileName(file, "\\"), IniValue(container),
           LCL_PageInfoIniPath(file), -1);
}

void LCL_PutFetchErr(const std::string& file, const LclFetchErrRecord& record) {
  const std::string ini = LCL_PageInfoIniPath(file);
  INI_PutV(file, std::string(kLclLastErrKey), IniValue(record.LastErr), ini, -1);
  INI_PutV(file, std::string(kLclHttpHdrKey), IniValue(record.HttpHdr), ini, -1);
  INI_PutV(file, std::string(kLclHttpReplyKey), IniValue(record.HTTPReply), ini, -1);
  INI_PutV(file, std::string(kLclBytesKey), IniValue(record.Bytes), ini, -1);
}

LclFetchErrRecord LCL_GetFetchErr(const std::string& file) {
  const std::string ini = LCL_PageInfoIniPath(file);
  LclFetchErrRecord r;
  r.LastErr = static_cast<std::int32_t>(INI_GetNum(file, std::string(kLclLastErrKey), ini, INI_MissingMode::kZero));
  r.HttpHdr = INI_GetV(file, std::string(kLclHttpHdrKey), ini, INI_MissingMode::kEmpty);
  r.HTTPReply =
      static_cast<std::int32_t>(INI_GetNum(file, std::string(kLclHttpReplyKey), ini, INI_MissingMode::kZero));
  r.Bytes = INI_GetV(file, std::string(kLclBytesKey), ini, INI_MissingMode::kEmpty);
  return r;
}

}  // namespace velto
