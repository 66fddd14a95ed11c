// Runs a SOCKS handshake against proxy bytes from the input, once whole and
// once byte by byte; the first input byte picks the proxy type, the offered
// method and remote DNS. Both runs must send the same messages and end alike.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fetcher/proxy.h"

namespace {

struct Outcome {
  std::vector<std::string> sent;
  velto::SocksHandshake::Result result = velto::SocksHandshake::Result::kMore;
  std::int32_t code = -1;
  velto::FetchFailure reason = velto::FetchFailure::kNone;
  std::size_t used = 0;
};

Outcome Run(const velto::SocksTarget& target, std::string_view replies, bool bytewise) {
  velto::SocksHandshake hs;
  hs.Start(target);
  Outcome o;
  o.sent.push_back(hs.NextMessage());
  while (o.used < replies.size()) {
    std::size_t used = 0;
    o.result = hs.Feed(replies.substr(o.used, bytewise ? 1 : replies.size() - o.used), used);
    o.used += used;
    if (o.result == velto::SocksHandshake::Result::kSend) o.sent.push_back(hs.NextMessage());
    if (o.result == velto::SocksHandshake::Result::kDone || o.result == velto::SocksHandshake::Result::kFailed ||
        used == 0) {
      break;
    }
  }
  o.code = hs.failure_code();
  o.reason = hs.failure_reason();
  // A failure always has a reason; no reason without a failure.
  if ((o.code >= 0) != (o.reason != velto::FetchFailure::kNone)) std::abort();
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  velto::SocksTarget target;
  target.proxy_type = (data[0] & 1) ? velto::kProxySocks5 : velto::kProxySocks4;
  target.method = (data[0] & 2) ? velto::kSocks5UserPass : velto::kSocks5NoAuth;
  target.remote_dns = (data[0] & 4) != 0;
  target.user = "user";
  target.password = "password";
  target.host = "example.com";
  target.address = {127, 0, 0, 1};
  const std::string_view replies(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Outcome whole = Run(target, replies, false);
  const Outcome bytes = Run(target, replies, true);
  if (whole.sent != bytes.sent || whole.result != bytes.result || whole.code != bytes.code ||
      whole.used != bytes.used || whole.reason != bytes.reason) {
    std::abort();
  }
  if (whole.result == velto::SocksHandshake::Result::kFailed && (whole.code < 9 || whole.code > 11)) std::abort();
  return 0;
}
