// Why a fetch of the HTTP client failed. The listener is told a failure code
// from the channel's outcome list (DC_FetchErrText), and several causes share
// one code: code 4 stands for an unreadable or refused status line, a
// redirect without Location, an unusable or conflicting Content-Length, an
// oversized header, an interim response that never ends, a chunked body that
// breaks its framing and a connection closed before any header. The reason tells them apart; the fetcher writes its text to the
// error log with the failed request, and tests assert it. The failure codes
// themselves never change.
#pragma once

#include <cstdint>
#include <string_view>

namespace velto {

enum class FetchFailure : std::uint8_t {
  kNone,
  // Before a connection.
  kBadUrl,                  // code 12
  kOutputFile,              // code 7
  kOutputWrite,             // code 7 (the body could not be written whole)
  kConnectSite,             // code 6
  kConnectProxy,            // code 8
  // Sending.
  kSendRequest,             // code 3
  kSendHandshake,           // code 8
  // Proxy handshakes.
  kProxyRefused,            // code 9
  kProxyBadReply,           // code 9
  kProxyClosed,             // code 9
  kProxyMethod,             // code 10
  kProxyPassword,           // code 11
  // The response header.
  kClosedBeforeHeader,      // code 4
  kHeaderTooLarge,          // code 4
  kStatusUnreadable,        // code 4
  kStatusRefused,           // code 4
  kRedirectWithoutLocation, // code 4
  kBadContentLength,        // code 4
  kConflictingContentLength,  // code 4
  kTooManyInterim,          // code 4
  kAuthNeeded,              // code 18
  kForbidden,               // code 19
  kMediaType,               // code 20
  // The body.
  kChunkMalformed,          // code 4; the chunk error says more
  kClosedMidBody,           // code 0
  kConnectionReset,         // code 0
  // Ended from outside.
  kCancelled,               // code 1
  kRuntimeError,            // code 15
};

// A short English text for the error log ("status line unreadable").
std::string_view FetchFailureText(FetchFailure reason);

}  // namespace velto
