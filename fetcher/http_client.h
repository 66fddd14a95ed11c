// The HTTP GET client of the page fetcher: fetches one URL at a time over
// HTTP/1.1 into a file, directly or through an HTTP, SOCKS4/4a or SOCKS5
// proxy, on the program's one thread. Every step after the start runs on a
// socket notification; progress is reported through events delivered
// synchronously to one listener, which may call back into the same client
// (start the next fetch from inside a redirect, cancel from inside an error).
//
// A fetch moves through named phases (w_inetget::Phase), each entered
// through one function, and every failure carries a reason (FetchFailure)
// besides the code its listener is told.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fetcher/fetch_failure.h"
#include "fetcher/http_response.h"
#include "fetcher/proxy.h"
#include "runtime/pinned_file.h"
#include "runtime/resolved_path.h"

namespace velto {

// Connection status of one client, as the fetcher reads it.
struct W_GUStatus {
  std::int16_t GU_Connected = 0;  // -1 while a connection of this fetch is open
  std::string GU_ReplyHeader;
  std::int64_t GU_BytesRecd = 0;
  std::int64_t GU_ContentLength = -1;
  std::string GU_Location;
  std::string GU_ContentType;
  std::int32_t GU_HttpStatus = 0;
};

// The program's one shared status record, filled by W_GetGUStatus.
W_GUStatus& WIG_SharedStatus();

// The configured User-Agent header line (empty: the built-in one).
std::string& WIG_UserAgentLine();
// The built-in User-Agent line.
std::string WIG_DefaultUserAgentLine();

// Settings of a client; an omitted setting is 0, False or empty.
struct WInetGetParms {
  std::int32_t OptnlPacketSize_IN = 0;
  std::int32_t OptnlID_IN = 0;
  std::int32_t ProxyType_IN = kProxyDirect;
  std::string ProxyHost_IN;
  std::int32_t ProxyPort_IN = 0;
  std::string SocksUsername_IN;
  std::string SocksPassword_IN;
  bool SocksUseRemoteDNS_IN = false;
  std::int32_t ProxyAuthentication_IN = 0;
};

// The listener of a client's events.
class WInetGetEvents {
 public:
  virtual ~WInetGetEvents() = default;
  virtual void WComplete(std::int32_t /*ID*/) {}
  virtual void WFailed(std::int32_t /*Why*/, std::int32_t /*ID*/) {}
  virtual void WBytesRecd(std::int64_t /*lByteCount*/, std::int32_t /*ID*/) {}
  virtual void WReqSent(std::int32_t /*ID*/) {}
  virtual void WObjectMoved(std::string& /*sNewUrl*/, std::int32_t /*ID*/, std::string_view /*bBytes*/,
                            std::int64_t /*lBytes*/) {}
  virtual void WErr(std::int32_t /*Err_IN*/) {}
};

// A URL the client accepts, split up.
struct FetchUrl {
  std::string host;    // lower case
  std::int32_t port = 80;
  bool port_given = false;
  // The request target: from the first "/" after the host, case kept; a
  // query straight after the host gets a "/" in front ("?q" gives "/?q").
  // Empty when the URL has neither.
  std::string path;
};
// Accepts "http://" URLs with a usable host and port; false otherwise. The
// host and port end at the first "/" or "?".
bool ParseFetchUrl(std::string_view url, FetchUrl& parts_OUT);
// Percent-encodes the bytes a request line must not carry raw: controls,
// blanks and bytes from 0x7F up.
std::string EncodeRequestTarget(std::string_view target);
std::string Base64Encode(std::string_view bytes);

class w_inetget {
 public:
  w_inetget();
  ~w_inetget();
  w_inetget(const w_inetget&) = delete;
  w_inetget& operator=(const w_inetget&) = delete;

  // The one listener (not owned); nullptr for none.
  void SetListener(WInetGetEvents* listener) { listener_ = listener; }
  // True when construction could not make the hidden socket window (failure
  // code 2); such a client is not registered and never fetches.
  bool ConstructionFailed() const { return construction_failed_; }

  void W_SetInstNProxyParm(const WInetGetParms& parms = {});
  // Fetches into `FileName_IN`, settled (links resolved) when the fetch
  // starts.
  bool W_GetURL_OK(std::string URL_IN, const std::string& FileName_IN, bool AllowCache_IN = false,
                   bool OptnlUseHttpAuthorization = false, const std::string& OptnlHttpUser = {},
                   const std::string& OptnlHttpPass = {}, std::string DebugData_IN = {});
  // The same into the output file as the caller's check settled it: the body
  // is written in the folder the check looked at, and a link put in its
  // folder chain or at its name after the check is never followed.
  bool W_GetURL_OK(std::string URL_IN, const runtime::ResolvedPath& File_IN, bool AllowCache_IN = false,
                   bool OptnlUseHttpAuthorization = false, const std::string& OptnlHttpUser = {},
                   const std::string& OptnlHttpPass = {}, std::string DebugData_IN = {});
  bool W_Disconnect_OK(std::int32_t OptnlErr_IN = 0);
  void W_GetGUStatus();
  const W_GUStatus& Status() const { return status_; }
  std::int32_t SocketHandle() const { return socket_; }
  // One socket notification: the event word and the error word.
  void W_ProcessMessage(std::int32_t Message, std::int32_t error = 0);

  // The request text the send step sends for the current fetch.
  std::string BuildRequest() const;
  const std::string& DebugData() const { return debug_data_; }
  // The SOCKS5 method offered (the configured proxy authentication).
  std::int32_t ProxyAuthentication() const { return proxy_auth_; }

  // Where a fetch stands. A fetch goes forward through these phases, skipping
  // those it does not need (resolving for a dotted address, the proxy
  // handshake without SOCKS), and ends in kClosing from any of them.
  enum class Phase : std::uint8_t {
    kIdle,            // no fetch started yet
    kResolving,       // looking up a host name
    kConnecting,      // the TCP connect is under way
    kProxyHandshake,  // SOCKS messages and replies
    kSending,         // the request is being sent
    kHeader,          // reading the response header
    kBody,            // reading the body into the output file
    kClosing,         // the fetch has ended (or is ending); nothing more is raised
  };
  Phase phase() const { return phase_; }
  static std::string_view PhaseName(Phase phase);

  // Why the last fetch failed (kNone after a complete one), and that reason
  // as the error log records it (with the chunk error of a malformed body).
  FetchFailure LastFailure() const { return failure_; }
  std::string LastFailureText() const;
  // True when the last fetch failed because its output could not be made or
  // written for want of space (ENOSPC or EDQUOT kept from the failing create,
  // write, close or rename): the page itself was fine, the disk was full.
  bool LastFailureWasDiskFull() const;
  // Sets the last failure and the output's system error as a failed fetch
  // would (the slot tests, which cannot fill a disk).
  void SetLastFailureForTest(FetchFailure reason, int output_errno) {
    failure_ = reason;
    output_errno_ = output_errno;
  }
  // Bytes of the current fetch waiting in the socket, not read yet.
  std::uint32_t BytesWaiting() const;

  // Reads taken for one FD_READ notification are bounded by this many bytes,
  // so that one fast server cannot hold the loop while other fetches' data
  // wait; the socket layer notifies again while data remain.
  static constexpr std::int32_t kMaxBytesPerNotification = 64 * 1024;
  // Interim (1xx) responses skipped before one fetch's final response; more
  // fail the fetch with code 4.
  static constexpr std::int32_t kMaxInterimResponses = 16;
  // Appended to the output file's name for the file a fetch writes into.
  static constexpr std::string_view kDownloadStagingEnding = ".~dl";
  static constexpr std::size_t kOutputBufferBytes = 64 * 1024;

 private:
  template <typename Fn>
  bool Trap(Fn&& fn);

  // The one place the phase changes.
  void Enter(Phase next);
  bool Current(std::uint64_t fetch) const { return fetch == fetch_ && phase_ != Phase::kClosing; }
  void ResetFetchState();
  bool OpenOutput(const runtime::ResolvedPath& file);
  void NoteOutputError(int err);
  void CloseOutput();
  bool FlushOutput();
  // Decodes body bytes into the output buffer (see output_buffer_).
  BodyDecoder::Status DecodeToOutput(std::string_view bytes);
  // The receive buffer, of the packet size.
  char* ReceiveBuffer();
  void CloseSocketNow();
  bool Socks() const { return proxy_type_ == kProxySocks4 || proxy_type_ == kProxySocks5; }

  // Connecting, without blocking the loop.
  void StartConnect(std::uint64_t fetch);
  void ResolveTarget(std::uint64_t fetch);
  void OpenSocket(std::uint64_t fetch, std::uint32_t address);
  void ConnectFailed(std::uint64_t fetch);
  void OnConnect(std::int32_t error);

  void SendStep();
  bool SendPending();
  void FailNow(std::int32_t code, FetchFailure reason);

  void ReceivePath();
  bool ReadOnce(std::int32_t& budget_INOUT);
  void HandleHeaderEnd(std::string_view first_body);
  void HandleBody(std::string_view bytes);
  // Ends the fetch. `code` -1 ends it by the state it is in (complete, or
  // incomplete by the rules of a closed connection), any other code fails it
  // with that code and `reason`. `error` above 0 is a run-time error (15).
  void EndFetch(std::int32_t error, std::int32_t code, FetchFailure reason = FetchFailure::kNone);
  void Drain();

  WInetGetEvents* listener_ = nullptr;
  bool construction_failed_ = false;

  // Settings.
  std::int32_t packet_size_ = 1024;
  std::int32_t id_ = 0;
  std::int32_t proxy_type_ = kProxyDirect;
  std::string proxy_host_ = "localhost";
  std::int32_t proxy_port_ = 80;
  std::string socks_user_;
  std::string socks_password_;
  bool socks_remote_dns_ = false;
  std::int32_t proxy_auth_ = 0;

  // Per fetch.
  std::uint64_t fetch_ = 0;
  std::string url_;
  FetchUrl parts_;
  bool allow_cache_ = false;
  bool use_auth_ = false;
  std::string http_user_;
  std::string http_pass_;
  std::string debug_data_;
  // The body is written to a staging file beside the output file and takes
  // the output file's name when the fetch ends, so the output file only ever
  // holds a finished fetch's data: a result posted before a restart still
  // finds its download whole while the same request is fetched again.
  // Written through a buffer of its own (kOutputBufferBytes): no stream
  // layer that asks for the file's status before its first write.
  runtime::PinnedFile output_;
  // Decoded body bytes not written yet: written out once they reach
  // kOutputBufferBytes, and when the fetch ends.
  std::string output_buffer_;
  // Decoded bytes with no file to take them, dropped after each read.
  std::string discard_;
  // The one receive buffer (packet size), kept from read to read.
  std::vector<char> receive_buffer_;
  // A write to the output file failed (a full disk): the fetch cannot count
  // as complete.
  bool output_failed_ = false;
  // The system error of the output file's first failed create, write, close
  // or rename (0: none, or none known); the failure's text names it.
  int output_errno_ = 0;
  std::int32_t socket_ = -1;
  std::int32_t lookup_ = 0;

  Phase phase_ = Phase::kIdle;
  W_GUStatus status_;
  HeaderReader header_;
  BodyDecoder body_;
  ResponseHead head_;
  std::int32_t interim_responses_ = 0;
  // The failure of the fetch; while the fetch runs, a cause noted early (a
  // reset connection) that decides how a later end is reported.
  FetchFailure failure_ = FetchFailure::kNone;
  // Bytes of the current message (handshake or request) the socket did not
  // take yet.
  std::string pending_out_;
  SocksTarget socks_target_;
  SocksHandshake handshake_;
};

}  // namespace velto
