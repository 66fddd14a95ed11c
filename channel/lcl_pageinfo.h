// The page information file: one INI file "~!err.ini" per cache folder that
// remembers, per cached file, the media type it came with ([ContentType],
// keyed by the bare file name), the container page that wraps it
// ([ContainerPage], same key), and for a failed fetch whose partial data was
// kept the fetch error, the reply header, the HTTP status and the byte counts
// (a section named by the file's full path). Everything goes through the INI
// layer, so multi-line headers and values holding "=" or quotes survive.
//
// Beside it in the same folder, the localiser's record of finished requests
// "~!lmdone.ini": per cache file (keyed by the bare file name) the request it
// was last finished from, so that a repeated result of that request keeps
// the file. A file of its own, so that the page information file holds only
// its own sections and each of the two grows at its end. Like every name
// starting with "~!" that is not an exception name ("~!1<n>.<ext>"), it is
// bookkeeping, never a page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ini/ini.h"

namespace velto {

inline constexpr std::string_view kLclPageInfoName = "~!err.ini";
inline constexpr std::string_view kLclContentTypeSection = "ContentType";
inline constexpr std::string_view kLclContainerSection = "ContainerPage";
inline constexpr std::string_view kLclLastErrKey = "LastErr";
inline constexpr std::string_view kLclHttpHdrKey = "HttpHdr";
inline constexpr std::string_view kLclHttpReplyKey = "HTTPReply";
inline constexpr std::string_view kLclBytesKey = "Bytes";

// The page information file of the file's folder.
std::string LCL_PageInfoIniPath(const std::string& file);

inline constexpr std::string_view kLclFinishedName = "~!lmdone.ini";
// The record of finished requests of the file's folder.
std::string LCL_FinishedIniPath(const std::string& file);

// [ContentType] and [ContainerPage] of a file ("" when absent).
std::string LCL_GetContentType(const std::string& file);
void LCL_PutContentType(const std::string& file, const std::string& content_type);

// While a batch is open, content types written are kept (reads see them at
// once) and written when the outermost batch closes, with the other entries
// put meanwhile (LCL_PutPageInfo): one change per page information file,
// not one rewrite of a growing file per copied file or per entry.
// Flush writes them earlier; a batch closed by an error still writes them.
class LclContentTypeBatch {
 public:
  LclContentTypeBatch();
  ~LclContentTypeBatch();
  LclContentTypeBatch(const LclContentTypeBatch&) = delete;
  LclContentTypeBatch& operator=(const LclContentTypeBatch&) = delete;
  static void Flush();
};
// Another entry of an INI file `ini` of a cache folder (its page
// information file or its record of finished requests), kept with the open
// batch's content types and written when they are, one change per file (at
// once when no batch is open). Reads of it see it only once it is written.
void LCL_PutPageInfo(const std::string& ini, const std::string& section, const std::string& key,
                     const IniValue& value);
std::string LCL_GetContainerPage(const std::string& file);
void LCL_PutContainerPage(const std::string& file, const std::string& container);

// The error record of a file whose partial data was used.
struct LclFetchErrRecord {
  std::int32_t LastErr = 0;
  std::string HttpHdr;
  std::int32_t HTTPReply = 0;
  std::string Bytes;  // download length "|" bytes counted
};
void LCL_PutFetchErr(const std::string& file, const LclFetchErrRecord& record);
// LastErr reads as 0 when absent.
LclFetchErrRecord LCL_GetFetchErr(const std::string& file);

}  // namespace velto
