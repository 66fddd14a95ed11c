#include "fetcher/http_client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "fetcher/media_types.h"
#include "fetcher/w_inetgetsub.h"
#include "platform/loop.h"
#include "platform/net.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

#ifndef VELTO_FETCHER_INFO_URL
#define VELTO_FETCHER_INFO_URL "http://velto.invalid/pagegrabber.htm"
#endif

namespace velto {

namespace net = platform::net;

namespace {

constexpr std::int32_t kDefaultPacketSize = 1024;
constexpr std::int32_t kMaxPort = 65535;
constexpr std::int16_t kTrue = -1;

// Failure codes the client raises.
constexpr std::int32_t kFailIncomplete = 0;
constexpr std::int32_t kFailCancelled = 1;
constexpr std::int32_t kFailSend = 3;
constexpr std::int32_t kFailInvalid = 4;
constexpr std::int32_t kFailConnectSite = 6;
constexpr std::int32_t kFailOutputFile = 7;
constexpr std::int32_t kFailConnectProxy = 8;
constexpr std::int32_t kFailProxyRefused = 9;
constexpr std::int32_t kFailBadUrl = 12;
constexpr std::int32_t kFailRuntime = 15;
constexpr std::int32_t kFailAuthNeeded = 18;
constexpr std::int32_t kFailForbidden = 19;
constexpr std::int32_t kFailMediaType = 20;

bool IsRawByte(unsigned char c) { return c <= 0x20 || c >= 0x7F; }

Ipv4Bytes ToBytes(std::uint32_t network_order) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&network_order);
  return {b[0], b[1], b[2], b[3]};
}

}  // namespace

W_GUStatus& WIG_SharedStatus() {
  static W_GUStatus status;
  return status;
}

std::string& WIG_UserAgentLine() {
  static std::string line;
  return line;
}

std::string WIG_DefaultUserAgentLine() {
  return std::string("User-Agent: Mozilla/4.0 (compatible; +") + VELTO_FETCHER_INFO_URL + ")";
}

// ---- URL and request text -----------------------------------------------------------

bool ParseFetchUrl(std::string_view url, FetchUrl& parts_OUT) {
  parts_OUT = FetchUrl();
  constexpr std::string_view kScheme = "http://";
  if (url.size() < kScheme.size() + 1 || !runtime::TextEquals(url.substr(0, kScheme.size()), kScheme)) {
    return false;
  }
  const std::size_t slash = url.find_first_of("/?", kScheme.size());
  const std::size_t end = slash == std::string_view::npos ? url.size() : slash;
  const std::string host_port = runtime::LCase(url.substr(kScheme.size(), end - kScheme.size()));
  // User information in front of the host is refused.
  if (host_port.find('@') != std::string::npos) return false;
  const std::size_t colon = host_port.find(':');
  parts_OUT.host = host_port.substr(0, colon);
  if (colon != std::string::npos) {
    std::int64_t port = 0;
    if (!ReadDecimal(std::string_view(host_port).substr(colon + 1), port)) return false;
    if (port <= 0 || port > kMaxPort) return false;
    parts_OUT.port = static_cast<std::int32_t>(port);
    parts_OUT.port_given = true;
  }
  if (parts_OUT.host.empty()) return false;
  for (unsigned char c : parts_OUT.host) {
    if (IsRawByte(c)) return false;
  }
  if (slash != std::string_view::npos) {
    // A target always starts with "/".
    parts_OUT.path = url[slash] == '/' ? std::string(url.substr(slash)) : "/" + std::string(url.substr(slash));
  }
  return true;
}

std::string EncodeRequestTarget(std::string_view target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(target.size());
  for (char ch : target) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsRawByte(c)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::string Base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                            (static_cast<std::uint8_t>(bytes[i + 1]) << 8) | static_cast<std::uint8_t>(bytes[i + 2]);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string w_inetget::BuildRequest() const {
  std::string target;
  if (proxy_type_ != kProxyDirect) {
    target = url_;  // absolute, as requested
  } else {
    target = parts_.path.empty() ? "/" : parts_.path;
  }
  const std::string crlf = "\r\n";
  std::string r = "GET " + EncodeRequestTarget(target) + " HTTP/1.1" + crlf;
  r += "Accept: */*" + crlf;
  r += (WIG_UserAgentLine().empty() ? WIG_DefaultUserAgentLine() : WIG_UserAgentLine()) + crlf;
  // A virtual host on another port needs its port in Host.
  r += "Host: " + parts_.host + (parts_.port != 80 ? ":" + std::to_string(parts_.port) : "") + crlf;
  // One request per connection: a keep-alive server must not hold the fetch.
  r += "Connection: close" + crlf;
  if (proxy_type_ == kProxyHttp) r += "Proxy-Connection: Keep-Alive" + crlf;
  if (!allow_cache_) {
    r += "Pragma: no-cache" + crlf;
    r += "Cache-Control: no-cache" + crlf;
  }
  if (use_auth_ && !(http_user_.empty() && http_pass_.empty())) {
    r += "Authorization: Basic " + Base64Encode(http_user_ + ":" + http_pass_) + crlf;
  }
  r += crlf;
  return r;
}

// ---- Life ---------------------------------------------------------------------------------

w_inetget::w_inetget() {
  W_SetInstNProxyParm(WInetGetParms{kDefaultPacketSize, 0, kProxyDirect, "localhost", 80, "", "", false, 0});
  if (!WIG_EnsureWindow()) {
    // No listener can be attached yet: the failure stays with the instance.
    construction_failed_ = true;
    return;
  }
  WIG_Register(this);
}

w_inetget::~w_inetget() {
  if (lookup_ != 0) net::WSACancelAsyncRequest(lookup_);
  CloseSocketNow();
  CloseOutput();
  if (construction_failed_) return;
  WIG_Unregister(this);
  WIG_ReleaseWindow();
}

template <typename Fn>
bool w_inetget::Trap(Fn&& fn) {
  std::int32_t error = 0;
  try {
    return fn();
  } catch (const runtime::VbError& e) {
    error = e.Number();
  } catch (const std::bad_alloc&) {
    error = runtime::kErrOutOfMemory;
  }
  if (listener_) listener_->WErr(error);
  return false;
}

void w_inetget::W_SetInstNProxyParm(const WInetGetParms& parms) {
  Trap([&] {
    // A read of 0 bytes would never take anything: such a size means the default.
    packet_size_ = parms.OptnlPacketSize_IN > 0 ? parms.OptnlPacketSize_IN : kDefaultPacketSize;
    id_ = parms.OptnlID_IN;
    proxy_type_ = parms.ProxyType_IN;
    proxy_host_ = parms.ProxyHost_IN;
    proxy_port_ = parms.ProxyPort_IN;
    socks_user_ = parms.SocksUsername_IN;
    socks_password_ = parms.SocksPassword_IN;
    socks_remote_dns_ = parms.SocksUseRemoteDNS_IN;
    proxy_auth_ = parms.ProxyAuthentication_IN;
    return true;
  });
}

void w_inetget::W_GetGUStatus() {
  Trap([&] {
    WIG_SharedStatus() = status_;
    return true;
  });
}

// ---- Phases and reasons ------------------------------------------------------------------

void w_inetget::Enter(Phase next) { phase_ = next; }

std::string_view w_inetget::PhaseName(Phase phase) {
  switch (phase) {
    case Phase::kIdle: return "idle";
    case Phase::kResolving: return "resolving";
    case Phase::kConnecting: return "connecting";
    case Phase::kProxyHandshake: return "proxy handshake";
    case Phase::kSending: return "sending";
    case Phase::kHeader: return "header";
    case Phase::kBody: return "body";
    case Phase::kClosing: return "closing";
  }
  return "unknown";
}

std::string w_inetget::LastFailureText() const {
  std::string text(FetchFailureText(failure_));
  if (failure_ == FetchFailure::kChunkMalformed) text += ": " + std::string(ChunkErrorText(body_.error()));
  // The output file's failures carry the system's reason ("No space left on
  // device").
  if ((failure_ == FetchFailure::kOutputFile || failure_ == FetchFailure::kOutputWrite) && output_errno_ != 0) {
    text += ": " + std::string(std::strerror(output_errno_));
  }
  return text;
}

std::uint32_t w_inetget::BytesWaiting() const {
  std::uint32_t waiting = 0;
  if (socket_ == -1 || net::IoctlSocket(socket_, net::kFionread, &waiting) != 0) return 0;
  return waiting;
}

// ---- Starting a fetch ----------------------------------------------------------------------

void w_inetget::ResetFetchState() {
  status_ = W_GUStatus();
  header_.Reset();
  body_.Reset(false, -1);
  head_ = ResponseHead();
  interim_responses_ = 0;
  failure_ = FetchFailure::kNone;
  pending_out_.clear();
}

bool w_inetget::W_GetURL_OK(std::string URL_IN, const std::string& FileName_IN, bool AllowCache_IN,
                            bool OptnlUseHttpAuthorization, const std::string& OptnlHttpUser,
                            const std::string& OptnlHttpPass, std::string DebugData_IN) {
  return W_GetURL_OK(std::move(URL_IN), runtime::ResolvedPath(FileName_IN), AllowCache_IN, OptnlUseHttpAuthorization,
                     OptnlHttpUser, OptnlHttpPass, std::move(DebugData_IN));
}

bool w_inetget::W_GetURL_OK(std::string URL_IN, const runtime::ResolvedPath& File_IN, bool AllowCache_IN,
                            bool OptnlUseHttpAuthorization, const std::string& OptnlHttpUser,
                            const std::string& OptnlHttpPass, std::string DebugData_IN) {
  return Trap([&] {
    // 1. The request's own settings.
    debug_data_ = std::move(DebugData_IN);
    allow_cache_ = AllowCache_IN;
    use_auth_ = OptnlUseHttpAuthorization;
    http_user_ = OptnlHttpUser;
    http_pass_ = OptnlHttpPass;
    // 2. The URL must be usable; a SOCKS5 domain address carries at most
    // 255 bytes of host name.
    FetchUrl parts;
    bool accepted = ParseFetchUrl(URL_IN, parts);
    if (accepted && proxy_type_ == kProxySocks5 && socks_remote_dns_ && parts.host.size() > kSocks5MaxText) {
      accepted = false;
    }
    if (!accepted) {
      failure_ = FetchFailure::kBadUrl;
      if (listener_) listener_->WFailed(kFailBadUrl, id_);
      return false;
    }
    // 3. From here on the new fetch replaces the old one.
    const std::uint64_t fetch = ++fetch_;
    url_ = std::move(URL_IN);
    parts_ = std::move(parts);
    ResetFetchState();
    // 4. The output file is created (an old one of that name replaced).
    if (!OpenOutput(File_IN)) {
      failure_ = FetchFailure::kOutputFile;
      Enter(Phase::kClosing);
      if (listener_) listener_->WFailed(kFailOutputFile, id_);
      return false;
    }
    // 5. An earlier fetch's connection (or its connect) ends here.
    if (lookup_ != 0) {
      net::WSACancelAsyncRequest(lookup_);
      lookup_ = 0;
    }
    if (socket_ != -1) {
      CloseSocketNow();
      platform::DoEvents();
      if (fetch != fetch_) return false;
    }
    // 6. Name lookup and connect go on without blocking the loop; a failure
    // found before this returns is reported before the return (and leaves
    // the client disconnected).
    status_.GU_Connected = kTrue;
    Enter(Phase::kResolving);
    StartConnect(fetch);
    return fetch == fetch_ && status_.GU_Connected != 0;
  });
}

void w_inetget::StartConnect(std::uint64_t fetch) {
  if (Socks()) {
    socks_target_ = SocksTarget();
    socks_target_.proxy_type = proxy_type_;
    socks_target_.user = socks_user_;
    socks_target_.password = socks_password_;
    socks_target_.remote_dns = socks_remote_dns_;
    socks_target_.method = static_cast<std::uint8_t>(proxy_auth_ & 0xFF);
    socks_target_.host = parts_.host;
    socks_target_.port = static_cast<std::uint16_t>(parts_.port);
    if (!socks_remote_dns_) {
      // The client resolves the destination itself; an unknown name goes as
      // 255.255.255.255 and the proxy refuses it.
      const std::uint32_t dotted = net::InetAddr(parts_.host);
      if (dotted == net::kInaddrNone) {
        lookup_ = net::AsyncGetHostByName(parts_.host, [this, fetch](int error, std::vector<std::uint32_t> found) {
          lookup_ = 0;
          if (!Current(fetch)) return;
          if (error == 0 && !found.empty()) socks_target_.address = ToBytes(found.front());
          ResolveTarget(fetch);
        });
        if (lookup_ == 0) ConnectFailed(fetch);
        return;
      }
      socks_target_.address = ToBytes(dotted);
    }
  }
  ResolveTarget(fetch);
}

void w_inetget::ResolveTarget(std::uint64_t fetch) {
  const std::string& host = proxy_type_ != kProxyDirect ? proxy_host_ : parts_.host;
  const std::int32_t port = proxy_type_ != kProxyDirect ? proxy_port_ : parts_.port;
  if (port < 1 || port > kMaxPort) {
    ConnectFailed(fetch);
    return;
  }
  const std::uint32_t dotted = net::InetAddr(host);
  if (dotted != net::kInaddrNone) {
    OpenSocket(fetch, dotted);
    return;
  }
  lookup_ = net::AsyncGetHostByName(host, [this, fetch](int error, std::vector<std::uint32_t> found) {
    lookup_ = 0;
    if (!Current(fetch)) return;
    if (error != 0 || found.empty()) {
      ConnectFailed(fetch);
      return;
    }
    OpenSocket(fetch, found.front());
  });
  if (lookup_ == 0) ConnectFailed(fetch);
}

void w_inetget::OpenSocket(std::uint64_t fetch, std::uint32_t address) {
  const std::int32_t port = proxy_type_ != kProxyDirect ? proxy_port_ : parts_.port;
  Enter(Phase::kConnecting);
  socket_ = net::Socket(net::kAfInet, net::kSockStream, net::kIpprotoTcp);
  if (socket_ == net::INVALID_SOCKET) {
    socket_ = -1;
    ConnectFailed(fetch);
    return;
  }
  // Linger on with time 0: closing resets the connection instead of waiting.
  net::Linger linger{1, 0};
  net::Linger check;
  int length = sizeof check;
  if (net::SetSockOpt(socket_, net::kSolSocket, net::kSoLinger, &linger, sizeof linger) != 0 ||
      net::GetSockOpt(socket_, net::kSolSocket, net::kSoLinger, &check, &length) != 0 ||
      net::WSAAsyncSelect(socket_, WIG_State().window, kWIG_SocketMessage, kWIG_SocketEvents) != 0) {
    ConnectFailed(fetch);
    return;
  }
  net::SockAddrIn sin;
  sin.sin_port = net::Htons(static_cast<std::uint16_t>(port));
  sin.sin_addr = address;
  if (net::Connect(socket_, sin) != 0 && net::WSAGetLastError() != net::WSAEWOULDBLOCK) {
    ConnectFailed(fetch);
  }
  // Otherwise FD_CONNECT reports the outcome.
}

void w_inetget::ConnectFailed(std::uint64_t fetch) {
  if (fetch != fetch_) return;
  CloseSocketNow();
  CloseOutput();
  status_.GU_Connected = 0;
  Enter(Phase::kClosing);
  const bool via_proxy = proxy_type_ != kProxyDirect;
  failure_ = via_proxy ? FetchFailure::kConnectProxy : FetchFailure::kConnectSite;
  if (listener_) listener_->WFailed(via_proxy ? kFailConnectProxy : kFailConnectSite, id_);
}

void w_inetget::OnConnect(std::int32_t error) {
  if (phase_ != Phase::kConnecting) return;
  if (error != 0) {
    ConnectFailed(fetch_);
    return;
  }
  // FD_WRITE follows and sends the first message: the proxy handshake's
  // first, or the request.
  if (Socks()) {
    handshake_.Start(socks_target_);
    Enter(Phase::kProxyHandshake);
    pending_out_ = handshake_.NextMessage();
  } else {
    Enter(Phase::kSending);
    pending_out_ = BuildRequest();
  }
}

// ---- Output file -------------------------------------------------------------------------------

bool w_inetget::LastFailureWasDiskFull() const {
  if (failure_ != FetchFailure::kOutputFile && failure_ != FetchFailure::kOutputWrite) return false;
  return output_errno_ == ENOSPC || output_errno_ == EDQUOT;
}

bool w_inetget::OpenOutput(const runtime::ResolvedPath& file) {
  CloseOutput();
  output_errno_ = 0;
  output_failed_ = false;
  if (!file.Mapped()) return false;
  // The folder settled when the fetch was checked is held from here on: the
  // body goes into a staging file made new in it (a staging file left by a
  // fetch that never ended is replaced; the output file itself stays until
  // this fetch ends), and a link put in the folder chain or at either name
  // after the check is never followed.
  int err = 0;
  if (!output_.Open(file.Native(), kDownloadStagingEnding, err)) {
    NoteOutputError(err);
    return false;
  }
  output_buffer_.clear();
  return true;
}

// Keeps the system error of the output's first failure.
void w_inetget::NoteOutputError(int err) {
  if (output_errno_ == 0) output_errno_ = err;
}

// Writes the buffered bytes out; false (and the fetch's output failed) when
// they could not all be written.
bool w_inetget::FlushOutput() {
  if (!output_buffer_.empty()) {
    if (const int err = output_.Write(output_buffer_); err != 0) {
      NoteOutputError(err);
      output_failed_ = true;
    }
  }
  output_buffer_.clear();
  return !output_failed_;
}

void w_inetget::CloseOutput() {
  if (!output_.IsOpen()) return;
  FlushOutput();
  // The fetch's data, whole or partial, replaces an existing file of that
  // name in one step.
  int err = 0;
  if (!output_.Finish(err)) {
    NoteOutputError(err);
    output_failed_ = true;
  }
}

BodyDecoder::Status w_inetget::DecodeToOutput(std::string_view bytes) {
  // The decoded bytes go straight into the output buffer, which is written
  // out once it holds kOutputBufferBytes; with no file to take them (none
  // open, or a write failed) they are decoded and dropped.
  if (!output_.IsOpen() || output_failed_) {
    discard_.clear();
    return body_.Feed(bytes, discard_);
  }
  if (output_buffer_.capacity() < kOutputBufferBytes) output_buffer_.reserve(kOutputBufferBytes);
  const BodyDecoder::Status st = body_.Feed(bytes, output_buffer_);
  if (output_buffer_.size() >= kOutputBufferBytes) FlushOutput();
  return st;
}

char* w_inetget::ReceiveBuffer() {
  const auto size = static_cast<std::size_t>(std::max(packet_size_, 1));
  if (receive_buffer_.size() != size) receive_buffer_.assign(size, '\0');
  return receive_buffer_.data();
}

void w_inetget::CloseSocketNow() {
  if (socket_ == -1) return;
  net::CloseSocket(socket_);
  socket_ = -1;
}

// ---- Notifications -------------------------------------------------------------------------------

void w_inetget::W_ProcessMessage(std::int32_t Message, std::int32_t error) {
  Trap([&] {
    switch (Message) {
      case net::FD_CONNECT:
        OnConnect(error);
        break;
      case net::FD_READ:
        ReceivePath();
        break;
      case net::FD_WRITE:
        SendStep();
        break;
      case net::FD_CLOSE:
        // A reset (not an orderly close) loses the bytes in flight: noted,
        // so that a body without a length is not taken as complete.
        if (error != 0 && Current(fetch_)) failure_ = FetchFailure::kConnectionReset;
        EndFetch(0, -1);
        break;
      default:
        break;
    }
    return true;
  });
}

// ---- Send step ------------------------------------------------------------------------------------------

// Sends what is pending; true when all of it went. A failed send ends the
// fetch with the code of what was being sent.
bool w_inetget::SendPending() {
  while (!pending_out_.empty()) {
    const int n = net::Send(socket_, pending_out_.data(), static_cast<int>(pending_out_.size()));
    if (n == net::SOCKET_ERROR) {
      if (net::WSAGetLastError() == net::WSAEWOULDBLOCK) return false;  // FD_WRITE resumes
      if (phase_ == Phase::kSending) {
        FailNow(kFailSend, FetchFailure::kSendRequest);
      } else {
        FailNow(kFailConnectProxy, FetchFailure::kSendHandshake);
      }
      return false;
    }
    pending_out_.erase(0, static_cast<std::size_t>(n));
  }
  return true;
}

void w_inetget::SendStep() {
  if (status_.GU_Connected == 0 || socket_ == -1) return;
  // A handshake message goes out and its reply comes back through the
  // receive path, which queues the next message (or the request).
  if (phase_ == Phase::kProxyHandshake) {
    SendPending();
    return;
  }
  if (phase_ != Phase::kSending) return;
  if (!SendPending()) return;
  Enter(Phase::kHeader);
  if (listener_) listener_->WReqSent(id_);
}

void w_inetget::FailNow(std::int32_t code, FetchFailure reason) {
  Enter(Phase::kClosing);
  failure_ = reason;
  pending_out_.clear();
  status_.GU_Connected = 0;
  CloseSocketNow();
  CloseOutput();
  if (listener_) listener_->WFailed(code, id_);
}

// ---- Receive path ---------------------------------------------------------------------------------

void w_inetget::ReceivePath() {
  std::int32_t budget = std::max(kMaxBytesPerNotification, packet_size_);
  while (ReadOnce(budget)) {
  }
}

// One read and its handling. True asks for another read at once: the read
// filled the buffer and the notification's byte budget is not used up.
bool w_inetget::ReadOnce(std::int32_t& budget_INOUT) {
  if (status_.GU_Connected == 0 || socket_ == -1) return false;
  if (phase_ != Phase::kProxyHandshake && phase_ != Phase::kSending && phase_ != Phase::kHeader &&
      phase_ != Phase::kBody) {
    return false;
  }
  const std::uint64_t fetch = fetch_;
  char* buffer = ReceiveBuffer();
  const int n = net::Recv(socket_, buffer, packet_size_);
  if (n == net::SOCKET_ERROR && net::WSAGetLastError() != net::WSAEWOULDBLOCK) {
    // The connection broke (reset): the end decides what that means here.
    failure_ = FetchFailure::kConnectionReset;
    EndFetch(0, -1);
    return false;
  }
  if (n <= 0) return false;
  const std::string_view bytes(buffer, static_cast<std::size_t>(n));
  budget_INOUT -= n;
  const bool again = n == packet_size_ && budget_INOUT > 0;

  if (phase_ == Phase::kProxyHandshake) {
    // The proxy's reply; what follows it in the same read cannot belong to
    // the HTTP response, which is not even asked for yet.
    std::size_t used = 0;
    switch (handshake_.Feed(bytes, used)) {
      case SocksHandshake::Result::kMore:
        return again;
      case SocksHandshake::Result::kFailed:
        FailNow(handshake_.failure_code(), handshake_.failure_reason());
        return false;
      case SocksHandshake::Result::kSend:
        pending_out_ = handshake_.NextMessage();
        SendStep();
        return false;
      case SocksHandshake::Result::kDone:
        Enter(Phase::kSending);
        pending_out_ = BuildRequest();
        SendStep();
        return false;
    }
  }

  if (phase_ == Phase::kSending || phase_ == Phase::kHeader) {
    // A server may answer before the whole request went out.
    std::string_view rest = bytes;
    while (Current(fetch) && phase_ != Phase::kBody) {
      const std::size_t used = header_.Feed(rest);
      status_.GU_ReplyHeader = header_.text();
      if (header_.state() == HeaderReader::State::kTooLarge) {
        EndFetch(0, kFailInvalid, FetchFailure::kHeaderTooLarge);
        return false;
      }
      if (header_.state() == HeaderReader::State::kPending) return again;
      rest = rest.substr(used);
      HandleHeaderEnd(rest);
      // An interim response was skipped: what followed it is read as the
      // next header. Otherwise the header handling took the rest.
      if (header_.state() != HeaderReader::State::kPending) return false;
    }
    return false;
  }
  if (phase_ == Phase::kBody) HandleBody(bytes);
  return again && Current(fetch);
}

void w_inetget::HandleHeaderEnd(std::string_view first_body) {
  const std::uint64_t fetch = fetch_;
  status_.GU_ReplyHeader = header_.text();
  head_ = ParseResponseHead(status_.GU_ReplyHeader);
  status_.GU_ContentLength = head_.content_length;
  status_.GU_Location = head_.location;
  status_.GU_ContentType = head_.content_type;
  status_.GU_HttpStatus = head_.status;

  // An interim response (100 Continue, 103 Early Hints ...) is not the
  // answer: it is dropped and the next header read. 101 switches protocols
  // and stays final.
  if (head_.status >= 100 && head_.status <= 199 && head_.status != 101) {
    if (++interim_responses_ > kMaxInterimResponses) {
      EndFetch(0, kFailInvalid, FetchFailure::kTooManyInterim);
      return;
    }
    header_.Reset();
    const std::int16_t connected = status_.GU_Connected;
    status_ = W_GUStatus();
    status_.GU_Connected = connected;
    return;
  }

  std::int32_t code = -1;
  FetchFailure reason = FetchFailure::kNone;
  switch (head_.kind) {
    case StatusKind::kUnreadable:
      code = kFailInvalid;
      reason = FetchFailure::kStatusUnreadable;
      break;
    case StatusKind::kInvalid:
      code = kFailInvalid;
      reason = FetchFailure::kStatusRefused;
      break;
    case StatusKind::kAuthNeeded:
      code = kFailAuthNeeded;
      reason = FetchFailure::kAuthNeeded;
      break;
    case StatusKind::kForbidden:
      code = kFailForbidden;
      reason = FetchFailure::kForbidden;
      break;
    case StatusKind::kRedirect:
      if (head_.location.empty()) {
        status_.GU_HttpStatus = kStatusRedirectWithoutLocation;
        code = kFailInvalid;
        reason = FetchFailure::kRedirectWithoutLocation;
      }
      break;
    case StatusKind::kSuccess:
      if (head_.bad_content_length) {
        code = kFailInvalid;
        reason = FetchFailure::kBadContentLength;
      } else if (head_.conflicting_content_length) {
        code = kFailInvalid;
        reason = FetchFailure::kConflictingContentLength;
      } else if (!DCS_MediaTypeAllowed(DCS_MediaTypeRules(), status_.GU_ContentType)) {
        code = kFailMediaType;
        reason = FetchFailure::kMediaType;
      }
      break;
  }
  if (code >= 0) {
    EndFetch(0, code, reason);
    return;
  }
  if (head_.kind == StatusKind::kRedirect) {
    // The listener decides what follows; the connection stays open.
    std::string new_url = status_.GU_Location;
    Enter(Phase::kBody);
    if (listener_) {
      listener_->WObjectMoved(new_url, id_, first_body, static_cast<std::int64_t>(first_body.size()));
    }
    return;
  }
  Enter(Phase::kBody);
  // A response without a body is complete with its header: the decoder
  // starts out complete.
  if (HasEmptyBody(head_)) {
    body_.Reset(false, 0);
    EndFetch(0, -1);
    return;
  }
  body_.Reset(head_.chunked, head_.content_length);
  if (!first_body.empty() && fetch == fetch_) HandleBody(first_body);
}

void w_inetget::HandleBody(std::string_view bytes) {
  // Nothing of a redirect's body is written.
  if (body_.status() != BodyDecoder::Status::kMore || head_.kind == StatusKind::kRedirect) return;
  const std::uint64_t fetch = fetch_;
  const BodyDecoder::Status st = DecodeToOutput(bytes);
  status_.GU_BytesRecd = body_.decoded();
  if (st == BodyDecoder::Status::kMalformed) {
    // A chunked body that breaks its framing is a bad response, not a
    // connection lost early: what follows cannot be told apart from body
    // bytes, so the data so far is not offered as a page.
    EndFetch(0, kFailInvalid, FetchFailure::kChunkMalformed);
    return;
  }
  if (listener_) listener_->WBytesRecd(status_.GU_BytesRecd, id_);
  if (fetch != fetch_) return;
  if (st == BodyDecoder::Status::kComplete) EndFetch(0, -1);
}

// ---- Ending a fetch ---------------------------------------------------------------------------------

void w_inetget::Drain() {
  if (socket_ == -1 || head_.kind == StatusKind::kRedirect) return;
  char* buffer = ReceiveBuffer();
  while (body_.status() == BodyDecoder::Status::kMore) {
    const int n = net::Recv(socket_, buffer, packet_size_);
    if (n == net::SOCKET_ERROR && net::WSAGetLastError() != net::WSAEWOULDBLOCK) {
      failure_ = FetchFailure::kConnectionReset;
    }
    if (n <= 0) return;
    HandleBody(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

void w_inetget::EndFetch(std::int32_t error, std::int32_t code, FetchFailure reason) {
  // 1. A fetch ends once; a second end (a close after a failure) only
  // confirms the disconnection.
  if (phase_ == Phase::kClosing || phase_ == Phase::kIdle) {
    status_.GU_Connected = 0;
    return;
  }
  const std::uint64_t fetch = fetch_;
  const Phase ending = phase_;
  const bool cancelled = code == kFailCancelled;
  // 2. The body is read to its end where the fetch ends by the connection's
  // own course, then the file and the connection are closed.
  if (lookup_ != 0) {
    net::WSACancelAsyncRequest(lookup_);
    lookup_ = 0;
  }
  Enter(Phase::kClosing);
  if (socket_ != -1) {
    net::Shutdown(socket_, net::kSdSend);
    if (code < 0 && error <= 0 && ending == Phase::kBody) Drain();
  }
  if (fetch != fetch_) return;
  CloseOutput();
  status_.GU_Connected = 0;
  CloseSocketNow();
  // 3. The outcome: a run-time error, the code given, or what the
  // connection's end means in the phase it ended in.
  const bool complete = ending == Phase::kBody && body_.status() == BodyDecoder::Status::kComplete;
  const bool reset = failure_ == FetchFailure::kConnectionReset;
  std::int32_t why = -1;
  if (error > 0) {
    why = kFailRuntime;
    reason = FetchFailure::kRuntimeError;
  } else if (cancelled) {
    why = kFailCancelled;
    reason = FetchFailure::kCancelled;
  } else if (code >= 0) {
    why = code;
  } else if (ending == Phase::kProxyHandshake) {
    why = kFailProxyRefused;  // the proxy closed in the middle of its handshake
    reason = FetchFailure::kProxyClosed;
  } else if (ending != Phase::kBody) {
    why = kFailInvalid;  // closed before a complete header: there is no response
    reason = FetchFailure::kClosedBeforeHeader;
  } else if (complete) {
    why = -1;
  } else if (body_.status() == BodyDecoder::Status::kMalformed) {
    why = kFailInvalid;  // found while draining
    reason = FetchFailure::kChunkMalformed;
  } else if (reset) {
    why = kFailIncomplete;
    reason = FetchFailure::kConnectionReset;
  } else if (body_.chunked()) {
    why = kFailIncomplete;
    reason = FetchFailure::kClosedMidBody;
  } else if (status_.GU_ContentLength == -1 || status_.GU_ContentLength <= status_.GU_BytesRecd ||
             head_.transfer_encoding_seen) {
    why = -1;  // a body without a length ends with the connection
  } else {
    why = kFailIncomplete;
    reason = FetchFailure::kClosedMidBody;
  }
  // A body that could not be written whole is no page: a disk problem.
  if (why < 0 && output_failed_) {
    why = kFailOutputFile;
    reason = FetchFailure::kOutputWrite;
  }
  failure_ = why < 0 ? FetchFailure::kNone : reason;
  if (!listener_) return;
  if (why < 0) {
    listener_->WComplete(id_);
  } else {
    listener_->WFailed(why, id_);
  }
}

bool w_inetget::W_Disconnect_OK(std::int32_t OptnlErr_IN) {
  return Trap([&] {
    if (status_.GU_Connected == 0) return false;
    EndFetch(OptnlErr_IN, kFailCancelled);
    return true;
  });
}

}  // namespace velto
