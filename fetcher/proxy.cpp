/*
 * Builds the SOCKS request messages and runs the handshake as a state machine without touching a
 * socket itself. SocksHandshake holds the current step: NextMessage writes that step's request,
 * and Feed passes the answer to SocksReplyReader and moves on, finishes or fails. SOCKS4 needs one
 * exchange; SOCKS5 needs a greeting, a password exchange if the proxy picks that method, and a
 * connect. Start must come first, and the reader is restarted at every step change because the
 * expected version and length depend on the step.
 */
#include "fetcher/proxy.h"

#include <algorithm>

#include "runtime/vb_error.h"

namespace velto {

namespace {

// High byte first whatever the host's byte order: port 8080 is 0x1F90 and goes out as 1F 90.
void PutPort(std::string& out, std::uint16_t port) {
  out.push_back(static_cast<char>(port >> 8));
  out.push_back(static_cast<char>(port & 0xFF));
}

void PutAddress(std::string& out, const Ipv4Bytes& address) {
  for (std::uint8_t b : address) out.push_back(static_cast<char>(b));
}

void PutCountedText(std::string& out, std::string_view text) {
  // The length travels in a single byte, so the check must come before the cast; a size of 256
  // would otherwise be sent as 0.
  if (text.size() > kSocks5MaxText) {
    runtime::Raise(runtime::kErrInvalidCall, "SOCKS5 text longer than 255 bytes");
  }
  out.push_back(static_cast<char>(text.size()));
  out.append(text);
}

// SOCKS5 address types.
constexpr std::uint8_t kAtypIpv4 = 1;
constexpr std::uint8_t kAtypDomain = 3;
constexpr std::uint8_t kAtypIpv6 = 4;

// SOCKS5 reply to a connect: version, status, reserved, address type.
constexpr std::size_t kSocks5ConnectFixed = 4;
constexpr std::size_t kSocks4ReplyBytes = 8;
constexpr std::size_t kSocks5ShortReplyBytes = 2;
// Version bytes a reply must start with: SOCKS4 replies carry 0, SOCKS5
// replies 5; the user name and password reply carries its own version 1
// (some servers answer it with 5, which is accepted too).
constexpr std::uint8_t kSocks4ReplyVersion = 0;
constexpr std::uint8_t kSocks5Version = 5;
constexpr std::uint8_t kSocks5AuthVersion = 1;

}  // namespace

std::string Socks4Request(std::uint16_t port, const Ipv4Bytes& address, std::string_view user,
                          bool remote_dns, std::string_view host) {
  // The braces make a string of the two bytes 4 and 1, version and connect command; parentheses
  // would give four bytes of value 1.
  std::string out{4, 1};
  PutPort(out, port);
  // SOCKS4a: an address 0.0.0.x asks the proxy to resolve the name that
  // follows the user id.
  PutAddress(out, remote_dns ? Ipv4Bytes{0, 0, 0, 1} : address);
  // SOCKS4 texts carry no length; a zero byte ends the user id, and it is sent even when the user
  // is empty.
  out.append(user);
  out.push_back('\0');
  if (remote_dns) {
    out.append(host);
    out.push_back('\0');
  }
  return out;
}

std::string Socks5Greeting(std::uint8_t method) {
  // The second byte counts the methods that follow. Any method other than "none" is offered
  // together with "none", so the proxy may still skip authentication.
  if (method == kSocks5NoAuth) return std::string{5, 1, 0};
  return std::string{5, 2, static_cast<char>(method), 0};
}

std::string Socks5AuthRequest(std::string_view user, std::string_view password) {
  // The leading 1 is the version of the password exchange, not of SOCKS5 itself.
  std::string out{1};
  PutCountedText(out, user);
  PutCountedText(out, password);
  return out;
}

std::string Socks5ConnectRequest(bool remote_dns, const Ipv4Bytes& address, std::string_view host,
                                 std::uint16_t port) {
  std::string out{5, 1, 0};
  if (remote_dns) {
    out.push_back(static_cast<char>(kAtypDomain));
    PutCountedText(out, host);
  } else {
    out.push_back(static_cast<char>(kAtypIpv4));
    PutAddress(out, address);
  }
  // The port follows the address in both forms, so it is written once after the branch.
  PutPort(out, port);
  return out;
}

// ---------------------------------------------------------------- replies

void SocksReplyReader::Start(Kind kind) {
  kind_ = kind;
  bytes_.clear();
  status_ = Status::kMore;
}

bool SocksReplyReader::refused() const {
  // code() gives 0 until the second byte is there, and for SOCKS4 a 0 would already look like a
  // refusal.
  if (bytes_.size() < 2) return false;
  switch (kind_) {
    case Kind::kSocks4:
      return code() != kSocks4Granted;
    case Kind::kSocks5Method:
      // Only the "no acceptable method" answer counts here; a method that was never offered is
      // turned down later by SocksHandshake::Feed.
      return code() == kSocks5NoAcceptable;
    case Kind::kSocks5Auth:
    case Kind::kSocks5Connect:
      return code() != 0;
  }
  return false;
}

bool SocksReplyReader::VersionOk(std::uint8_t version) const {
  switch (kind_) {
    case Kind::kSocks4:
      return version == kSocks4ReplyVersion;
    case Kind::kSocks5Method:
    case Kind::kSocks5Connect:
      return version == kSocks5Version;
    case Kind::kSocks5Auth:
      return version == kSocks5AuthVersion || version == kSocks5Version;
  }
  return false;
}

// The full length of the reply as far as the bytes so far tell it; 0 when
// the address type of a connect reply is unknown.
std::size_t SocksReplyReader::Needed() const {
  switch (kind_) {
    case Kind::kSocks4:
      return kSocks4ReplyBytes;
    case Kind::kSocks5Method:
    case Kind::kSocks5Auth:
      return kSocks5ShortReplyBytes;
    case Kind::kSocks5Connect:
      break;
  }
  // The length becomes known in stages: the address type is the fourth byte, and for a domain the
  // fifth byte holds the name's length. An 11-byte name makes 4 + 1 + 11 + 2 = 18 bytes, against
  // 10 for IPv4 and 22 for IPv6.
  if (bytes_.size() < kSocks5ConnectFixed) return kSocks5ConnectFixed;
  switch (static_cast<std::uint8_t>(bytes_[3])) {
    case kAtypIpv4:
      return kSocks5ConnectFixed + 4 + 2;
    case kAtypIpv6:
      return kSocks5ConnectFixed + 16 + 2;
    case kAtypDomain:
      if (bytes_.size() < kSocks5ConnectFixed + 1) return kSocks5ConnectFixed + 1;
      return kSocks5ConnectFixed + 1 + static_cast<std::uint8_t>(bytes_[4]) + 2;
    default:
      return 0;
  }
}

SocksReplyReader::Status SocksReplyReader::Feed(std::string_view data, std::size_t& consumed_OUT) {
  consumed_OUT = 0;
  // Bytes are taken one at a time so that nothing past the reply is consumed; what follows it in
  // the same read stays with the caller.
  while (status_ == Status::kMore && consumed_OUT < data.size()) {
    bytes_.push_back(data[consumed_OUT++]);
    if (bytes_.size() == 1 && !VersionOk(static_cast<std::uint8_t>(bytes_[0]))) {
      status_ = Status::kMalformed;
      break;
    }
    // This comes before the length check, so a refusal ends the reply after two bytes and is
    // reported as a refusal even if the address type would be unknown.
    if (refused()) {
      status_ = Status::kDone;
      break;
    }
    const std::size_t needed = Needed();
    if (needed == 0) {
      status_ = Status::kMalformed;
    } else if (bytes_.size() >= needed) {
      status_ = Status::kDone;
    }
  }
  return status_;
}

// ---------------------------------------------------------------- handshake

void SocksHandshake::Start(const SocksTarget& target) {
  target_ = target;
  failure_code_ = -1;
  failure_reason_ = FetchFailure::kNone;
  chosen_method_ = kSocks5NoAuth;
  // Every proxy type other than SOCKS5 takes the SOCKS4 path, so the caller must start a handshake
  // only for a SOCKS proxy.
  step_ = target.proxy_type == kProxySocks5 ? Step::kSocks5Greeting : Step::kSocks4Request;
  StartReply();
}

// Reads step_, so the step must be set before the call. The end steps expect no reply and leave
// the reader as it is.
void SocksHandshake::StartReply() {
  switch (step_) {
    case Step::kSocks4Request:
      reader_.Start(SocksReplyReader::Kind::kSocks4);
      break;
    case Step::kSocks5Greeting:
      reader_.Start(SocksReplyReader::Kind::kSocks5Method);
      break;
    case Step::kSocks5Auth:
      reader_.Start(SocksReplyReader::Kind::kSocks5Auth);
      break;
    case Step::kSocks5Connect:
      reader_.Start(SocksReplyReader::Kind::kSocks5Connect);
      break;
    case Step::kDone:
    case Step::kFailed:
      break;
  }
}

// Changes no state: repeated calls within a step give the same bytes, and a finished or failed
// handshake gives an empty string. Texts over 255 bytes raise an error from here in the SOCKS5
// password and connect steps.
std::string SocksHandshake::NextMessage() const {
  switch (step_) {
    case Step::kSocks4Request:
      return Socks4Request(target_.port, target_.address, target_.user, target_.remote_dns,
                           target_.host);
    case Step::kSocks5Greeting:
      return Socks5Greeting(target_.method);
    case Step::kSocks5Auth:
      return Socks5AuthRequest(target_.user, target_.password);
    case Step::kSocks5Connect:
      return Socks5ConnectRequest(target_.remote_dns, target_.address, target_.host, target_.port);
    case Step::kDone:
    case Step::kFailed:
      break;
  }
  return {};
}

SocksHandshake::Result SocksHandshake::Fail(std::int32_t code, FetchFailure reason) {
  step_ = Step::kFailed;
  failure_code_ = code;
  failure_reason_ = reason;
  return Result::kFailed;
}

SocksHandshake::Result SocksHandshake::Feed(std::string_view data, std::size_t& consumed_OUT) {
  consumed_OUT = 0;
  // After the end nothing is consumed and the answer is kMore, so callers must act on the earlier
  // kDone or kFailed, or ask done().
  if (step_ == Step::kDone || step_ == Step::kFailed) return Result::kMore;
  const SocksReplyReader::Status status = reader_.Feed(data, consumed_OUT);
  if (status == SocksReplyReader::Status::kMore) return Result::kMore;
  // A reply of the wrong version or with an unknown address type is no
  // usable answer, whatever step it answers.
  if (status == SocksReplyReader::Status::kMalformed) return Fail(9, FetchFailure::kProxyBadReply);
  switch (step_) {
    case Step::kSocks4Request:
      if (reader_.refused()) return Fail(9, FetchFailure::kProxyRefused);
      step_ = Step::kDone;
      return Result::kDone;
    case Step::kSocks5Greeting: {
      if (reader_.refused()) return Fail(10, FetchFailure::kProxyMethod);
      // Only a method we offered and can speak is usable; the choice holds
      // for this handshake alone.
      const std::uint8_t chosen = reader_.code();
      const bool usable = chosen == kSocks5NoAuth ||
                          (chosen == kSocks5UserPass && target_.method == kSocks5UserPass);
      if (!usable) return Fail(10, FetchFailure::kProxyMethod);
      chosen_method_ = chosen;
      // If user and password were offered but the proxy picks "none", the password step is skipped
      // and the credentials are never sent.
      step_ = chosen == kSocks5UserPass ? Step::kSocks5Auth : Step::kSocks5Connect;
      // Without the restart the reader would still hold the finished reply and take no more bytes.
      StartReply();
      return Result::kSend;
    }
    case Step::kSocks5Auth:
      // The codes tell the stages apart: 9 for a refused or malformed reply, 10 for the method
      // choice, 11 for the password.
      if (reader_.refused()) return Fail(11, FetchFailure::kProxyPassword);
      step_ = Step::kSocks5Connect;
      StartReply();
      return Result::kSend;
    case Step::kSocks5Connect:
      if (reader_.refused()) return Fail(9, FetchFailure::kProxyRefused);
      step_ = Step::kDone;
      return Result::kDone;
    case Step::kDone:
    case Step::kFailed:
      break;
  }
  return Result::kMore;
}

}  // namespace velto
