#include "common/files/img.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/files/fo.h"
#include "runtime/vbfile.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

constexpr std::size_t kHeadSize = 65536;
// The JPEG scan stops here, so that a marker and its two length bytes always
// lie inside the head.
constexpr std::size_t kScanLimit = 65525;

bool IsStartOfFrame(unsigned char m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks the segment chain from the first FF D8 FF to a start-of-frame
// marker. `b` holds the head's `size` bytes and at least three zero bytes
// after them; no marker starts in the zeros, so the scan ends at `size`.
bool LooksLikeJpeg(const std::vector<unsigned char>& b, std::size_t size) {
  const std::size_t limit = std::min(size, kScanLimit);
  // The next FF byte from `from`, or `limit`.
  auto next_ff = [&](std::size_t from) {
    if (from >= limit) return limit;
    const void* at = std::memchr(b.data() + from, 0xFF, limit - from);
    return at == nullptr ? limit : static_cast<std::size_t>(static_cast<const unsigned char*>(at) - b.data());
  };
  std::size_t p = next_ff(0);
  while (p < limit && !(b[p + 1] == 0xD8 && b[p + 2] == 0xFF)) p = next_ff(p + 1);
  if (p >= limit) return false;
  std::size_t pos = p + 2;
  while (pos < limit) {
    pos = next_ff(pos);
    while (pos < limit && b[pos + 1] == 0xFF) pos = next_ff(pos + 1);
    if (pos >= limit) return false;
    const std::size_t marker = pos + 1;
    if (IsStartOfFrame(b[marker])) return true;
    const std::size_t length = static_cast<std::size_t>(b[marker + 1]) * 256 + b[marker + 2];
    pos = marker + length;
  }
  return false;
}

}  // namespace

std::int16_t IMG_KindOfBytes(std::string_view bytes) {
  // The head, and zeros after it for the checks that read past its end.
  const std::size_t size = std::min(bytes.size(), kHeadSize);
  std::vector<unsigned char> b(std::max<std::size_t>(size, 26) + 3, 0);
  std::copy_n(reinterpret_cast<const unsigned char*>(bytes.data()), size, b.begin());
  if (b[0] == 'B' && b[1] == 'M') return kImgBmp;
  if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return kImgGif;
  if (b[0] == 137 && b[1] == 'P' && b[2] == 'N') {
    const unsigned char colour_type = b[25];
    if (colour_type == 0 || colour_type == 2 || colour_type == 3 || colour_type == 4 || colour_type == 6) {
      return kImgPng;
    }
  }
  return LooksLikeJpeg(b, size) ? kImgJpeg : kImgNone;
}

std::int16_t IMG_Kind(std::string_view path, VbBool& open_failed_OUT) {
  std::string head;
  std::int16_t fnum = 0;
  open_failed_OUT = kFalse;
  // The opener checks the name; a missing file is no error here.
  FO_State().FO_MissingMode = "C";
  VbBool check = kFalse;
  std::string reason, details;
  bool opened = false;
  try {
    opened = FO_Open(std::string(path), "I", fnum, check, reason, details) != kFalse;
  } catch (const runtime::VbError&) {
    opened = false;
  }
  FO_State().FO_MissingMode = "E";
  if (!opened) {
    open_failed_OUT = kTrue;
    return kImgNone;
  }
  try {
    const std::int32_t len = runtime::LOF(fnum);
    head.assign(static_cast<std::size_t>(std::min<std::int32_t>(len, static_cast<std::int32_t>(kHeadSize))), '\0');
    if (!head.empty()) runtime::Get(fnum, 1, head);
  } catch (const runtime::VbError&) {
    head.clear();
  }
  runtime::Close(fnum);
  return IMG_KindOfBytes(head);
}

}  // namespace velto
