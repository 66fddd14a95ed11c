// SOCKS4, SOCKS4a and SOCKS5 handshakes of the HTTP client: the messages
// byte for byte, and the readers of the proxy's replies. A reply is read to
// its full length across as many reads as it takes, so a proxy that sends it
// byte by byte is understood as well as one that sends it at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fetcher/fetch_failure.h"

namespace velto {

// Proxy types of the HTTP client.
inline constexpr std::int32_t kProxyDirect = 0;
inline constexpr std::int32_t kProxyHttp = 1;
inline constexpr std::int32_t kProxySocks4 = 2;
inline constexpr std::int32_t kProxySocks5 = 3;

// SOCKS5 methods.
inline constexpr std::uint8_t kSocks5NoAuth = 0;
inline constexpr std::uint8_t kSocks5UserPass = 2;
inline constexpr std::uint8_t kSocks5NoAcceptable = 255;
// SOCKS4 "request granted".
inline constexpr std::uint8_t kSocks4Granted = 90;
// Longest host name, user name or password a SOCKS5 message can carry.
inline constexpr std::size_t kSocks5MaxText = 255;

using Ipv4Bytes = std::array<std::uint8_t, 4>;

// Messages. Numbers go high byte first; texts go as their bytes.
std::string Socks4Request(std::uint16_t port, const Ipv4Bytes& address, std::string_view user,
                          bool remote_dns, std::string_view host);
std::string Socks5Greeting(std::uint8_t method);
// Raises run-time error 5 when the user name or the password is longer than
// 255 bytes.
std::string Socks5AuthRequest(std::string_view user, std::string_view password);
// With remote DNS the host name goes as a domain address (at most 255 bytes;
// longer raises run-time error 5), else the IPv4 address.
std::string Socks5ConnectRequest(bool remote_dns, const Ipv4Bytes& address, std::string_view host,
                                 std::uint16_t port);

// Reads one proxy reply across reads.
class SocksReplyReader {
 public:
  enum class Kind { kSocks4, kSocks5Method, kSocks5Auth, kSocks5Connect };
  enum class Status { kMore, kDone, kMalformed };

  void Start(Kind kind);
  // Takes bytes of the reply; `consumed_OUT` says how many belong to it. The
  // reply is done once it is complete, or as soon as its status byte says the
  // request was refused (a refusing proxy need not send the rest). A first
  // byte that is not the reply's version makes it malformed at once.
  Status Feed(std::string_view data, std::size_t& consumed_OUT);
  // The byte at offset 1: the status (SOCKS4, SOCKS5 auth and connect) or the
  // chosen method (SOCKS5 greeting).
  std::uint8_t code() const { return static_cast<std::uint8_t>(bytes_.size() > 1 ? bytes_[1] : 0); }
  bool refused() const;

 private:
  // The first byte: the version this kind of reply must carry.
  bool VersionOk(std::uint8_t version) const;
  std::size_t Needed() const;

  Kind kind_ = Kind::kSocks4;
  std::string bytes_;
  Status status_ = Status::kMore;
};

// What a handshake needs to know.
struct SocksTarget {
  std::int32_t proxy_type = kProxySocks4;
  std::string user;
  std::string password;
  bool remote_dns = false;
  std::uint8_t method = kSocks5NoAuth;  // the SOCKS5 method offered besides "none"
  std::string host;                      // lower case
  std::uint16_t port = 80;
  Ipv4Bytes address{255, 255, 255, 255};  // used without remote DNS
};

// One SOCKS handshake, step by step: the client sends NextMessage(), feeds
// the proxy's bytes to Feed(), and sends again when told.
class SocksHandshake {
 public:
  enum class Result {
    kMore,     // the reply is not complete yet
    kSend,     // reply accepted; send NextMessage()
    kDone,     // the proxy granted the connection
    kFailed,   // refused: failure_code() says why (9, 10 or 11)
  };

  void Start(const SocksTarget& target);
  // The message of the current step.
  std::string NextMessage() const;
  Result Feed(std::string_view data, std::size_t& consumed_OUT);
  bool done() const { return step_ == Step::kDone; }
  std::int32_t failure_code() const { return failure_code_; }
  FetchFailure failure_reason() const { return failure_reason_; }
  // The SOCKS5 method the proxy chose for this handshake.
  std::uint8_t chosen_method() const { return chosen_method_; }

 private:
  enum class Step { kSocks4Request, kSocks5Greeting, kSocks5Auth, kSocks5Connect, kDone, kFailed };
  Result Fail(std::int32_t code, FetchFailure reason);
  void StartReply();

  SocksTarget target_;
  Step step_ = Step::kDone;
  SocksReplyReader reader_;
  std::uint8_t chosen_method_ = kSocks5NoAuth;
  std::int32_t failure_code_ = -1;
  FetchFailure failure_reason_ = FetchFailure::kNone;
};

}  // namespace velto
