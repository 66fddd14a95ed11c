// Feeds a response to the header reader and the body decoder twice: once
// whole and once cut into pieces whose sizes come from the input's first
// bytes. The readers are resumable, so both runs must agree exactly.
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
};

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
    if (!in_body) {
      const std::size_t used = header.Feed(piece);
      if (header.state() == velto::HeaderReader::State::kTooLarge) break;
      if (header.state() != velto::HeaderReader::State::kDone) continue;
      const velto::ResponseHead head = velto::ParseResponseHead(header.text());
      body.Reset(head.chunked, head.content_length);
      in_body = true;
      piece.remove_prefix(used);
    }
    if (body.status() == velto::BodyDecoder::Status::kMore) body.Feed(piece, o.body);
  }
  o.header_state = header.state();
  o.header = header.text();
  o.body_status = body.status();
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
      whole.body != pieces.body || whole.body_status != pieces.body_status) {
    std::abort();
  }
  if (whole.header.size() > velto::kMaxHeaderBytes + 4) std::abort();
  return 0;
}
