/*
 * Stores and reads what is remembered about cached files in INI files beside them. Content types
 * and LCL_PutPageInfo entries are queued in one shared TypeBatch while a batch is open, and Flush
 * writes them per file when the outermost batch closes. Content type reads look in the queue
 * before the disk. Container pages and fetch errors bypass the queue and are written at once.
 */
#include "channel/lcl_pageinfo.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/core/err.h"
#include "common/files/fn.h"
#include "common/ini/ini.h"
#include "platform/profile.h"
#include "runtime/text.h"

namespace velto {

namespace {

// The open batches: their depth, the entries kept per page information file
// (in the order written) and the latest type per file and name (lower case).
struct TypeBatch {
  int depth = 0;
  std::map<std::string, std::vector<IniEntry>> pending;
  std::map<std::string, std::string> latest;
};
TypeBatch& Batch() {
  // One instance serves the whole process, so nested batches count on the same depth.
  static TypeBatch batch;
  return batch;
}
std::string BatchKey(const std::string& ini, const std::string& name) {
  // A Windows file name cannot hold "|", so two different pairs never share a key.
  return runtime::LCase(ini) + "|" + runtime::LCase(name);
}

}  // namespace

LclContentTypeBatch::LclContentTypeBatch() { ++Batch().depth; }

LclContentTypeBatch::~LclContentTypeBatch() {
  // Two nested batches take the depth 1, 2, 1, 0, and only the last step writes. An error must not
  // leave a destructor, as that would end the program.
  if (--Batch().depth == 0) IgnoreErrors([] { Flush(); });
}

void LclContentTypeBatch::Flush() {
  auto& b = Batch();
  auto pending = std::move(b.pending);
  // A moved-from map has no guaranteed contents, so it is emptied explicitly before new entries
  // can be queued.
  b.pending.clear();
  b.latest.clear();
  // The files of one folder (a page information file and the record of
  // finished requests beside it) are written in one hold of the folder's
  // lock, in place of a hold for each. One folder's lock at a time.
  std::map<std::string, std::vector<std::string>> by_folder;
  // The lower-case key puts C:\A\~!err.ini and c:\a\~!lmdone.ini into one group, under one lock.
  for (const auto& [ini, entries] : pending) by_folder[runtime::LCase(FN_Dir(ini, "\\"))].push_back(ini);
  for (const auto& [folder, files] : by_folder) {
    std::optional<platform::ProfileLock> hold;
    // A lone file has no second write to join, so it gets no outer hold. The hold ends with this
    // pass of the loop, before the next folder's begins.
    if (files.size() > 1) hold.emplace(files.front());
    for (const std::string& ini : files) {
      std::int16_t mode = kIniWriteDefault;
      INI_PutEntries(ini, pending[ini], mode);
    }
  }
}

std::string LCL_PageInfoIniPath(const std::string& file) {
  return FN_Dir(file, "\\") + std::string(kLclPageInfoName);
}

std::string LCL_FinishedIniPath(const std::string& file) {
  return FN_Dir(file, "\\") + std::string(kLclFinishedName);
}

std::string LCL_GetContentType(const std::string& file) {
  const auto& b = Batch();
  if (!b.latest.empty()) {
    auto it = b.latest.find(BatchKey(LCL_PageInfoIniPath(file), FN_FileName(file, "\\")));
    // A queued empty type counts as found: with text/html on disk and "" queued, the answer is "".
    if (it != b.latest.end()) return it->second;
  }
  return INI_GetV(std::string(kLclContentTypeSection), FN_FileName(file, "\\"),
                  LCL_PageInfoIniPath(file), INI_MissingMode::kEmpty);
}

void LCL_PutContentType(const std::string& file, const std::string& content_type) {
  // No type where none is stored changes nothing a reader sees: no write.
  if (content_type.empty() && LCL_GetContentType(file).empty()) return;
  auto& b = Batch();
  if (b.depth > 0) {
    const std::string ini = LCL_PageInfoIniPath(file);
    const std::string name = FN_FileName(file, "\\");
    // The queue keeps each write in order, while `latest` keeps the last one: putting two types
    // for one name leaves two entries here and one there.
    b.pending[ini].push_back({std::string(kLclContentTypeSection), name, IniValue(content_type)});
    b.latest[BatchKey(ini, name)] = content_type;
    return;
  }
  INI_PutV(std::string(kLclContentTypeSection), FN_FileName(file, "\\"), IniValue(content_type),
           LCL_PageInfoIniPath(file), kIniWriteDefault);
}

void LCL_PutPageInfo(const std::string& ini, const std::string& section, const std::string& key,
                     const IniValue& value) {
  auto& b = Batch();
  if (b.depth > 0) {
    // `latest` is not touched, so LCL_GetContentType does not see an entry queued this way before
    // Flush.
    b.pending[ini].push_back({section, key, value});
    return;
  }
  INI_PutV(section, key, value, ini, kIniWriteDefault);
}

std::string LCL_GetContainerPage(const std::string& file) {
  return INI_GetV(std::string(kLclContainerSection), FN_FileName(file, "\\"),
                  LCL_PageInfoIniPath(file), INI_MissingMode::kEmpty);
}

void LCL_PutContainerPage(const std::string& file, const std::string& container) {
  INI_PutV(std::string(kLclContainerSection), FN_FileName(file, "\\"), IniValue(container),
           LCL_PageInfoIniPath(file), kIniWriteDefault);
}

void LCL_PutFetchErr(const std::string& file, const LclFetchErrRecord& record) {
  const std::string ini = LCL_PageInfoIniPath(file);
  // The section is the full path, unlike the bare name used as key elsewhere, so each file has its
  // own four keys.
  INI_PutV(file, std::string(kLclLastErrKey), IniValue(record.LastErr), ini, kIniWriteDefault);
  INI_PutV(file, std::string(kLclHttpHdrKey), IniValue(record.HttpHdr), ini, kIniWriteDefault);
  INI_PutV(file, std::string(kLclHttpReplyKey), IniValue(record.HTTPReply), ini, kIniWriteDefault);
  INI_PutV(file, std::string(kLclBytesKey), IniValue(record.Bytes), ini, kIniWriteDefault);
}

LclFetchErrRecord LCL_GetFetchErr(const std::string& file) {
  const std::string ini = LCL_PageInfoIniPath(file);
  LclFetchErrRecord r;
  // A file without a record gives 0 and empty texts, the same as a record holding just those
  // values.
  r.LastErr = static_cast<std::int32_t>(INI_GetNum(file, std::string(kLclLastErrKey), ini, INI_MissingMode::kZero));
  r.HttpHdr = INI_GetV(file, std::string(kLclHttpHdrKey), ini, INI_MissingMode::kEmpty);
  r.HTTPReply =
      static_cast<std::int32_t>(INI_GetNum(file, std::string(kLclHttpReplyKey), ini, INI_MissingMode::kZero));
  r.Bytes = INI_GetV(file, std::string(kLclBytesKey), ini, INI_MissingMode::kEmpty);
  return r;
}

}  // namespace velto
