/*
 * Maps a fetch failure reason to a fixed English phrase through a single switch, with no state
 * kept and nothing allocated.
 */
#include "fetcher/fetch_failure.h"

namespace velto {

// The view returned points at a string literal, which lives as long as the program, so a caller
// may keep it without copying.
std::string_view FetchFailureText(FetchFailure reason) {
  // There is no default case, so a compiler that warns about unhandled enumerators points out a
  // new reason that was given no text here.
  switch (reason) {
    case FetchFailure::kNone: return "no failure";
    case FetchFailure::kBadUrl: return "address refused (only http:// with a usable host and port)";
    case FetchFailure::kOutputFile: return "output file cannot be created";
    case FetchFailure::kOutputWrite: return "output file could not be written whole (disk full?)";
    case FetchFailure::kConnectSite: return "cannot connect to the site";
    case FetchFailure::kConnectProxy: return "cannot connect to the proxy";
    case FetchFailure::kSendRequest: return "request could not be sent";
    // Shares code 8 with kConnectProxy, so this wording shows that the failure came while sending
    // rather than connecting.
    case FetchFailure::kSendHandshake: return "proxy handshake message could not be sent";
    case FetchFailure::kProxyRefused: return "proxy refused the connection";
    case FetchFailure::kProxyBadReply: return "proxy reply malformed or of the wrong version";
    case FetchFailure::kProxyClosed: return "proxy closed the connection during its handshake";
    case FetchFailure::kProxyMethod: return "proxy accepted no offered authentication method";
    case FetchFailure::kProxyPassword: return "proxy refused the user name and password";
    case FetchFailure::kClosedBeforeHeader: return "connection closed before a complete response header";
    case FetchFailure::kHeaderTooLarge: return "response header too large";
    case FetchFailure::kStatusUnreadable: return "status line unreadable";
    case FetchFailure::kStatusRefused: return "status code not accepted";
    case FetchFailure::kRedirectWithoutLocation: return "redirect without Location";
    case FetchFailure::kBadContentLength: return "Content-Length not a usable length";
    case FetchFailure::kConflictingContentLength: return "Content-Length given with differing values";
    case FetchFailure::kTooManyInterim: return "too many interim (1xx) responses";
    case FetchFailure::kAuthNeeded: return "password required (401)";
    case FetchFailure::kForbidden: return "forbidden (403)";
    case FetchFailure::kMediaType: return "media type not downloaded";
    case FetchFailure::kChunkMalformed: return "chunked body malformed";
    // This and the reset below both carry code 0; only the text tells an early close from a reset.
    case FetchFailure::kClosedMidBody: return "connection closed before the whole body";
    case FetchFailure::kConnectionReset: return "connection reset during the body";
    case FetchFailure::kCancelled: return "cancelled";
    case FetchFailure::kRuntimeError: return "run-time error";
  }
  // Reached only by a value outside the enumerators, such as 200 cast to the type, which its
  // std::uint8_t base can hold; without this return, control would run off the end, which is
  // undefined behaviour.
  return "unknown";
}

}  // namespace velto
