// Feeds a response to the header reader and the body decoder twice: once
// whole and once cut into pieces whose sizes come from the input's first
// bytes. Interim (1xx) responses are skipped as the client skips them, and
// the header after them read. The readers are resumable, so both runs must
// agree exactly, down to the reason a chunked body was refused.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fetcher/http_response.h"

namespace {

struct Outcome {
  velto::HeaderReader::State header_state;
  std::string header;
  std::string body;
  velto::BodyDecoder::Status body_status = velto::BodyDecoder::Status::kMore;
  velto::ChunkError chunk_error = velto::ChunkError::kNone;
  int interim = 0;
  std::int32_t status = 0;
  bool bad_length = false;
};

// As many interim responses as the client skips.
constexpr int kMaxInterim = 16;

Outcome Run(std::string_view response, std::string_view splits) {
  Outcome o;
  velto::HeaderReader header;
  velto::BodyDecoder body;
  bool in_body = false;
  std::size_t at = 0;
  std::size_t split = 0;
  while (at < response.size()) {
    std::size_t len = response.size() - at;
    if (!splits.empty()) {
      len = std::min<std::size_t>(len, 1 + static_cast<unsigned char>(splits[split++ % splits.size()]));
    }
    std::string_view piece = response.substr(at, len);
    at += len;
    bool stop = false;
    while (!in_body && !stop) {
      const std::size_t used = header.Feed(piece);
      if (header.state() == velto::HeaderReader::State::kTooLarge) stop = true;
      if (header.state() != velto::HeaderReader::State::kDone) break;
      const velto::ResponseHead head = velto::ParseResponseHead(header.text());
      o.status = head.status;
      o.bad_length = head.bad_content_length || head.conflicting_content_length;
      if (o.bad_length) {
        // A length that is no length, or two lengths that differ, is refused.
        if (head.content_length != -1) std::abort();
        stop = true;
        break;
      }
      piece.remove_prefix(used);
      if (head.status >= 100 && head.status <= 199 && head.status != 101) {
        if (++o.interim > kMaxInterim) stop = true;
        header.Reset();
        continue;
      }
      body.Reset(head.chunked, head.content_length);
      in_body = true;
    }
    if (stop) break;
    if (in_body && body.status() == velto::BodyDecoder::Status::kMore) body.Feed(piece, o.body);
  }
  o.header_state = header.state();
  o.header = header.text();
  o.body_status = body.status();
  o.chunk_error = body.error();
  if ((o.chunk_error != velto::ChunkError::kNone) != (o.body_status == velto::BodyDecoder::Status::kMalformed)) {
    std::abort();
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t nsplits = data[0] % 16;
  if (size < 1 + nsplits) return 0;
  const std::string_view splits(reinterpret_cast<const char*>(data) + 1, nsplits);
  const std::string_view response(reinterpret_cast<const char*>(data) + 1 + nsplits, size - 1 - nsplits);
  const Outcome whole = Run(response, {});
  const Outcome pieces = Run(response, splits.empty() ? std::string_view("\0", 1) : splits);
  if (whole.header_state != pieces.header_state || whole.header != pieces.header ||
      whole.body != pieces.body || whole.body_status != pieces.body_status ||
      whole.chunk_error != pieces.chunk_error || whole.interim != pieces.interim ||
      whole.status != pieces.status || whole.bad_length != pieces.bad_length) {
    std::abort();
  }
  if (whole.header.size() > velto::kMaxHeaderBytes + 4) std::abort();
  return 0;
}
