#include "channel/lcl_file_read.h"

#include "channel/lcl_page_fs.h"
#include "runtime/filesys.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"

namespace velto {

bool LCL_ReadChecked(const std::string& path, std::size_t limit, std::string& bytes_OUT, bool& cut_OUT) {
  bytes_OUT.clear();
  cut_OUT = false;
  // 1. The name check the opener makes, from the open scope's listing
  // where it can answer: the entry's kind needs no look, as the open below
  // tells a regular file from anything else.
  if (!LCL_SurelyPresent(path)) {
    std::string msg;
    VbBool exists = kFalse;
    if (!LCL_CheckFileName(path, msg, exists) || !exists) return false;
  }
  // 2. One open for reading of a regular file with bytes in it.
  std::string native;
  try {
    if (!LCL_NativePath(path, native)) native = runtime::ToNative(path);
  } catch (const runtime::VbError&) {
    return false;
  }
  if (runtime::ReadHeadNative(native, limit, bytes_OUT, cut_OUT)) return true;
  bytes_OUT.clear();
  cut_OUT = false;
  return false;
}

}  // namespace velto
